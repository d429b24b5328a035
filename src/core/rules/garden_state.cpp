/*
 * Reads tile coordinates, rectangles and the farm's occupancy record from JSON, and writes that
 * record back under the same keys. Coordinates pass through one clamp, so the placement rules can
 * add them without overflow.
 */
#include "core/rules/garden_state.hpp"

#include <algorithm>

namespace tw {

namespace {
constexpr int64_t kCoordLimit = 1000000000;

// Elements that are not numbers are dropped one by one and the rest of the list is kept.
std::vector<int64_t> int_list(const Json& v) {
  std::vector<int64_t> out;
  if (!v.is_array()) return out;
  for (const Json& e : v)
    if (e.is_number()) out.push_back(to_int(e));
  return out;
}
}  // namespace

int64_t clamp_coord(int64_t v) { return std::clamp<int64_t>(v, -kCoordLimit, kCoordLimit); }

int64_t tile_coord(const Json& v, int64_t def) { return clamp_coord(to_int(v, def)); }

std::optional<Rect> Rect::from_list(const Json& v) {
  // A short list or a single value that is not a number rejects the whole rectangle instead of
  // reading it as 0; elements past the fourth are ignored.
  if (!v.is_array() || v.size() < 4) return std::nullopt;
  for (size_t i = 0; i < 4; ++i)
    if (!v[i].is_number()) return std::nullopt;
  return Rect{tile_coord(v[0]), tile_coord(v[1]), tile_coord(v[2]), tile_coord(v[3])};
}

std::optional<Cell> cell_from_list(const Json& v) {
  if (!v.is_array() || v.size() < 2 || !v[0].is_number() || !v[1].is_number()) return std::nullopt;
  return Cell{tile_coord(v[0]), tile_coord(v[1])};
}

GardenState GardenState::from_json(const Json& j) {
  GardenState g;
  g.features = jobj(j, "features");
  g.building_pos = jobj(j, "building_pos");
  g.objects = jarr(j, "objects");
  g.spots = jarr(j, "spots");
  g.tilled = int_list(jget(j, "tilled"));
  g.crop_cells = int_list(jget(j, "crop_cells"));
  g.obstacles = jarr(j, "obstacles");
  return g;
}

Json GardenState::to_json() const {
  Json j = Json::object();
  j["features"] = features;
  j["building_pos"] = building_pos;
  j["objects"] = objects;
  j["spots"] = spots;
  j["tilled"] = tilled;
  j["crop_cells"] = crop_cells;
  j["obstacles"] = obstacles;
  return j;
}

}  // namespace tw
