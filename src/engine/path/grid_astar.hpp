#pragma once
// A* over a grid of cells: eight neighbours, a diagonal step only when both cells beside it
// are free (no corner cutting), Euclidean step costs (1 straight, sqrt 2 diagonal) and a
// Euclidean estimate. An unreachable goal gives the path to the reached cell closest to it.
#include <functional>
#include <vector>

#include "engine/math.hpp"

namespace tw {

class GridAStar {
 public:
  GridAStar() = default;
  GridAStar(int width, int height) { resize(width, height); }

  // Every cell becomes free.
  void resize(int width, int height);
  int width() const { return _w; }
  int height() const { return _h; }
  bool in_bounds(Cell c) const { return c.x >= 0 && c.y >= 0 && c.x < _w && c.y < _h; }
  // Out-of-grid cells count as solid.
  bool is_solid(Cell c) const { return !in_bounds(c) || _solid[index(c)] != 0; }
  void set_solid(Cell c, bool solid = true);
  // Fills the grid from a predicate over every cell.
  void fill_solid(const std::function<bool(Cell)>& solid_at);

  // Cells from `from` to `to`, both included. Empty when `from` is solid or outside the grid,
  // or (without allow_partial) when `to` cannot be reached. from == to gives {from}.
  std::vector<Cell> find_path(Cell from, Cell to, bool allow_partial = true) const;

 private:
  size_t index(Cell c) const { return size_t(c.y) * size_t(_w) + size_t(c.x); }
  int _w = 0, _h = 0;
  std::vector<uint8_t> _solid;
};

}  // namespace tw
