#pragma once
// Tile geometry and the farm's occupancy handed to the placement rules.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/defs/common.hpp"
#include "core/json.hpp"

namespace tw {

// Position and size in tiles; covers x..x+w-1, y..y+h-1.
struct Rect {
  int64_t x = 0;
  int64_t y = 0;
  int64_t w = 0;
  int64_t h = 0;

  bool empty() const { return w < 1 || h < 1; }
  bool contains(Cell c) const { return c.x >= x && c.x < x + w && c.y >= y && c.y < y + h; }
  bool overlaps(const Rect& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  Rect grown(int64_t n = 1) const { return Rect{x - n, y - n, w + 2 * n, h + 2 * n}; }
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }

  // [x, y, w, h] from a data file; none unless it is a list of four numbers.
  static std::optional<Rect> from_list(const Json& v);
};

// Data coordinates are clamped to +-1e9 so sums and grown rectangles never overflow.
int64_t tile_coord(const Json& v, int64_t def = 0);
int64_t clamp_coord(int64_t v);
// [x, y] from a data file; none unless it is a list of at least two numbers.
std::optional<Cell> cell_from_list(const Json& v);

struct GardenState {
  Json features = Json::object();      // feature id -> true when built
  Json building_pos = Json::object();  // feature id -> [x, y] of a moved building
  Json objects = Json::array();        // the farm room's placed furniture
  Json spots = Json::array();          // the farm room's spots ({"x", "y"})
  std::vector<int64_t> tilled;         // tilled cell ids
  std::vector<int64_t> crop_cells;     // cell ids that hold a crop
  Json obstacles = Json::array();      // the farm's obstacle records

  // Reads {"features", "building_pos", "objects", "spots", "tilled", "crop_cells",
  // "obstacles"}; missing or mistyped keys count as empty.
  static GardenState from_json(const Json& j);
  Json to_json() const;
};

}  // namespace tw
