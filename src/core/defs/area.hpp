#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/defs/common.hpp"
#include "core/json.hpp"

namespace tw {

// What one layout character draws.
struct LegendEntry {
  std::string tile;  // tile name; "$floor" / "$wall_face" take the room's styles
  bool solid = false;
  bool operator==(const LegendEntry&) const = default;
};

// data/areas/<id>.json, one file per area.
struct AreaDefinition {
  std::string id;                // required
  std::string name;              // default: the id
  std::string kind = "indoor";   // or "outdoor"
  bool available = true;         // false: shows as coming soon
  Vec2i size;                    // "width", "height" (tiles), required
  std::vector<std::string> layout;  // row y is layout[y], one character per tile
  OrderedMap<LegendEntry> legend;   // keyed by the one-character text
  Json raw = Json::object();        // the whole file, for every other key

  // The legend entry of a layout character, or nullptr.
  const LegendEntry* legend_for(char c) const;

  // "placement_rect" [x0, y0, x1, y1] with inclusive corners; absent: an empty rectangle at (0, 0).
  Rect2i placement_rect() const;
  // "exits", [] when absent.
  const Json& exits() const;
  // The cell under `name` in "spawns", else the "default" one, else (1, 1).
  Vec2i spawn(const std::string& name = "default") const;

  // `fallback_id` stands in when the file lacks "id".
  static AreaDefinition from_dict(const Json& d, const std::string& fallback_id = "");
  static std::vector<std::string> missing_required(const Json& d);
};

}  // namespace tw
