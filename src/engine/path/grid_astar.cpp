/*
 * Stores one solid flag per cell, row by row, and searches that grid for the cheapest path.
 * find_path keeps its working arrays local and only reads the grid, so a search leaves nothing
 * behind for the next one. It expands cells from a priority queue, remembers where each was
 * reached from, and walks those links back to build the result.
 */
#include "engine/path/grid_astar.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace tw {

void GridAStar::resize(int w, int h) {
  _w = std::max(0, w);
  _h = std::max(0, h);
  _solid.assign(size_t(_w) * size_t(_h), 0);
}

void GridAStar::set_solid(Cell c, bool solid) {
  if (in_bounds(c)) _solid[index(c)] = solid ? 1 : 0;
}

// An empty function frees every cell.
void GridAStar::fill_solid(const std::function<bool(Cell)>& solid_at) {
  for (int y = 0; y < _h; ++y)
    for (int x = 0; x < _w; ++x) _solid[index({x, y})] = solid_at && solid_at({x, y}) ? 1 : 0;
}

std::vector<Cell> GridAStar::find_path(Cell from, Cell to, bool allow_partial) const {
  if (!in_bounds(from) || is_solid(from)) return {};
  if (from == to) return {from};
  const size_t n = size_t(_w) * size_t(_h);
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> g(n, inf);
  std::vector<int> came(n, -1);
  std::vector<uint8_t> closed(n, 0);
  auto h = [&](Cell c) {
    float dx = float(c.x - to.x), dy = float(c.y - to.y);
    return std::sqrt(dx * dx + dy * dy);
  };
  struct Open {
    float f, h;
    uint32_t seq;
    int idx;
  };
  // Lowest f first; ties to the lower estimate, then to the earlier discovery.
  auto worse = [](const Open& a, const Open& b) {
    if (a.f != b.f) return a.f > b.f;
    if (a.h != b.h) return a.h > b.h;
    return a.seq > b.seq;
  };
  std::priority_queue<Open, std::vector<Open>, decltype(worse)> open(worse);
  uint32_t seq = 0;
  int start = int(index(from));
  g[size_t(start)] = 0;
  open.push({h(from), h(from), seq++, start});
  int best = start;
  float best_h = h(from);
  float best_g = 0;
  // Straight moves first, then diagonals.
  static const Cell kSteps[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  const float kDiag = std::sqrt(2.0f);
  bool reached = false;
  while (!open.empty()) {
    Open cur = open.top();
    open.pop();
    // A cell is pushed again whenever a cheaper way to it turns up; the outdated entries are
    // dropped here.
    if (closed[size_t(cur.idx)]) continue;
    closed[size_t(cur.idx)] = 1;
    Cell c{cur.idx % _w, cur.idx / _w};
    float cg = g[size_t(cur.idx)];
    // Tracks the fallback end for a partial path: the smallest estimate, then the lower cost.
    if (cur.h < best_h || (cur.h == best_h && cg < best_g)) {
      best = cur.idx;
      best_h = cur.h;
      best_g = cg;
    }
    if (c == to) {
      reached = true;
      break;
    }
    for (int k = 0; k < 8; ++k) {
      Cell d = kSteps[k];
      Cell nb = c + d;
      // This also applies to the goal, so a solid goal is never reached and the path ends at the
      // fallback cell.
      if (is_solid(nb)) continue;
      bool diag = d.x != 0 && d.y != 0;
      if (diag && (is_solid({c.x + d.x, c.y}) || is_solid({c.x, c.y + d.y}))) continue;
      size_t ni = index(nb);
      if (closed[ni]) continue;
      float ng = cg + (diag ? kDiag : 1.0f);
      // The small margin stops rounding differences between equally long routes from counting as
      // improvements.
      if (ng + 1e-5f < g[ni]) {
        g[ni] = ng;
        came[ni] = cur.idx;
        float nh = h(nb);
        open.push({ng + nh, nh, seq++, int(ni)});
      }
    }
  }
  if (!reached && !allow_partial) return {};
  int end = reached ? int(index(to)) : best;
  std::vector<Cell> path;
  // The start keeps -1 in came, which ends the walk; the cells come out goal first.
  for (int i = end; i != -1; i = came[size_t(i)]) path.push_back({i % _w, i / _w});
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace tw
