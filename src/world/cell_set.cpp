/*
 * Stores a grid of cells as one byte each, with a running count that insert() and erase() keep in
 * step.
 */
#include "world/cell_set.hpp"

#include <algorithm>

namespace tw {

// Negative sides become 0, and earlier contents are dropped.
void CellSet::reset(int64_t width, int64_t height) {
  _w = std::max<int64_t>(width, 0);
  _h = std::max<int64_t>(height, 0);
  _on.assign(size_t(_w) * size_t(_h), 0);
  _count = 0;
}

// True only for a newly added cell, which lets searches use it as their visited test.
bool CellSet::insert(Cell c) {
  if (!in_grid(c)) return false;
  uint8_t& f = _on[index(c)];
  if (f) return false;
  f = 1;
  ++_count;
  return true;
}

bool CellSet::erase(Cell c) {
  if (!in_grid(c)) return false;
  uint8_t& f = _on[index(c)];
  if (!f) return false;
  f = 0;
  --_count;
  return true;
}

void CellSet::clear() {
  std::fill(_on.begin(), _on.end(), uint8_t(0));
  _count = 0;
}

// Row by row, whatever the insertion order.
std::vector<Cell> CellSet::cells() const {
  std::vector<Cell> out;
  out.reserve(_count);
  for (int64_t y = 0; y < _h; ++y)
    for (int64_t x = 0; x < _w; ++x)
      if (_on[size_t(y) * size_t(_w) + size_t(x)]) out.push_back({x, y});
  return out;
}

}  // namespace tw
