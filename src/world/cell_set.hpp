#pragma once
// A set of tile cells of one area's grid, one flag per cell: the solid sources and the
// reachability searches ask it about every cell many times a second, so it is a flat array
// rather than a hash set. Cells outside the grid are never held (they count as solid anyway).
#include <cstdint>
#include <vector>

#include "core/defs/common.hpp"

namespace tw {

class CellSet {
 public:
  CellSet() = default;
  CellSet(int64_t width, int64_t height) { reset(width, height); }

  // Empties the set and gives it a grid of width x height cells.
  void reset(int64_t width, int64_t height);
  int64_t width() const { return _w; }
  int64_t height() const { return _h; }
  bool in_grid(Cell c) const { return c.x >= 0 && c.y >= 0 && c.x < _w && c.y < _h; }

  bool contains(Cell c) const { return in_grid(c) && _on[index(c)] != 0; }
  // False when the cell was already held or lies outside the grid.
  bool insert(Cell c);
  bool erase(Cell c);
  void clear();
  size_t size() const { return _count; }
  bool empty() const { return _count == 0; }

  // The held cells, row by row.
  std::vector<Cell> cells() const;

  bool operator==(const CellSet& o) const { return _w == o._w && _h == o._h && _on == o._on; }

 private:
  size_t index(Cell c) const { return size_t(c.y) * size_t(_w) + size_t(c.x); }
  int64_t _w = 0, _h = 0;
  std::vector<uint8_t> _on;
  size_t _count = 0;
};

}  // namespace tw
