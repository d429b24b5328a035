/*
 * Stores tiles in one dense row-by-row array covering the bounding box of the cells set so far.
 * set_cell grows the box through ensure, while erase_cell only empties a cell and leaves the box
 * as it is. Each lookup subtracts _origin first, so negative cells work like others. _used must
 * change whenever a cell turns from empty to filled or back, because draw and used_cells rely on
 * it.
 */
#include "engine/scene/tile_layer.hpp"

#include <cmath>

namespace tw {

bool TileLayer::ensure(Cell c) {
  if (_w > 0 && c.x >= _origin.x && c.y >= _origin.y && c.x < _origin.x + _w && c.y < _origin.y + _h) return true;
  // An empty layer starts as a box of just this cell. Otherwise a 4x3 box at (0,0) asked for
  // (-2,5) becomes 6x6 at (-2,0), and the old first tile moves to column 2.
  Cell lo = _w > 0 ? _origin : c;
  Cell hi = _w > 0 ? Cell{_origin.x + _w - 1, _origin.y + _h - 1} : c;
  lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
  hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  // Computed in 64 bits, since the distance between two far cells can overflow an int. A refusal
  // leaves the grid unchanged.
  int64_t nw64 = int64_t(hi.x) - lo.x + 1, nh64 = int64_t(hi.y) - lo.y + 1;
  if (nw64 > kMaxSpan || nh64 > kMaxSpan) return false;
  int nw = int(nw64), nh = int(nh64);
  std::vector<Tile> grid(size_t(nw) * size_t(nh));
  for (int y = 0; y < _h; ++y)
    for (int x = 0; x < _w; ++x) {
      int gx = _origin.x + x - lo.x, gy = _origin.y + y - lo.y;
      grid[size_t(gy) * size_t(nw) + size_t(gx)] = _cells[size_t(y) * size_t(_w) + size_t(x)];
    }
  _cells = std::move(grid);
  _origin = lo;
  _w = nw;
  _h = nh;
  return true;
}

bool TileLayer::set_cell(Cell c, int source, Cell atlas) {
  if (source < 0) {
    erase_cell(c);
    return true;
  }
  // A runaway coordinate must not allocate a huge grid.
  if (!ensure(c)) return false;
  Tile& cell = _cells[size_t(c.y - _origin.y) * size_t(_w) + size_t(c.x - _origin.x)];
  // Replacing a tile that is already there must not count twice.
  if (cell.source < 0) ++_used;
  cell.source = int16_t(source);
  cell.ax = int16_t(atlas.x);
  cell.ay = int16_t(atlas.y);
  return true;
}

void TileLayer::erase_cell(Cell c) {
  if (_w == 0 || c.x < _origin.x || c.y < _origin.y || c.x >= _origin.x + _w || c.y >= _origin.y + _h) return;
  Tile& cell = _cells[size_t(c.y - _origin.y) * size_t(_w) + size_t(c.x - _origin.x)];
  if (cell.source >= 0) --_used;
  cell = Tile{};
}

void TileLayer::clear() {
  _cells.clear();
  _w = _h = 0;
  _origin = {};
  _used = 0;
}

TileLayer::Tile TileLayer::cell(Cell c) const {
  if (_w == 0 || c.x < _origin.x || c.y < _origin.y || c.x >= _origin.x + _w || c.y >= _origin.y + _h) return {};
  return _cells[size_t(c.y - _origin.y) * size_t(_w) + size_t(c.x - _origin.x)];
}

bool TileLayer::is_solid(Cell c) const {
  Tile cl = cell(c);
  // Looks only at the source's collides flag; collision_enabled has no effect on the answer.
  if (cl.source < 0 || !_set) return false;
  const TileSource* s = _set->source(cl.source);
  return s && s->collides;
}

std::vector<Cell> TileLayer::used_cells() const {
  std::vector<Cell> out;
  out.reserve(_used);
  for (int y = 0; y < _h; ++y)
    for (int x = 0; x < _w; ++x)
      if (_cells[size_t(y) * size_t(_w) + size_t(x)].source >= 0) out.push_back({_origin.x + x, _origin.y + y});
  return out;
}

Cell TileLayer::local_to_map(Vec2 p) const {
  float t = float(tile_size());
  // floor rather than a plain cast: with 16 pixel tiles, x = -1 belongs to cell -1, while
  // truncation would give 0.
  return {int(std::floor(p.x / t)), int(std::floor(p.y / t))};
}

void TileLayer::draw(Canvas& canvas) {
  if (!_set || _used == 0) return;
  const int t = tile_size();
  // Only the cells inside the visible part of the screen.
  int x0 = _origin.x, y0 = _origin.y, x1 = _origin.x + _w - 1, y1 = _origin.y + _h - 1;
  Rect2 vis = canvas.visible_rect();
  // Without a visible area the whole grid is drawn. Otherwise the range is cut to the grid, which
  // keeps the indexing below in bounds; if nothing overlaps, the loops do not run.
  if (vis.has_area()) {
    x0 = std::max(x0, int(std::floor(vis.pos.x / float(t))));
    y0 = std::max(y0, int(std::floor(vis.pos.y / float(t))));
    x1 = std::min(x1, int(std::floor(vis.end().x / float(t))));
    y1 = std::min(y1, int(std::floor(vis.end().y / float(t))));
  }
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const Tile& c = _cells[size_t(y - _origin.y) * size_t(_w) + size_t(x - _origin.x)];
      if (c.source < 0) continue;
      const TileSource* s = _set->source(c.source);
      if (!s || !s->texture.valid()) continue;
      canvas.texture_region(s->texture.id, {float(c.ax * t), float(c.ay * t), float(t), float(t)},
                            {float(x * t), float(y * t), float(t), float(t)});
    }
}

}  // namespace tw
