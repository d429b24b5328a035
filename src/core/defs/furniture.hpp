#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/defs/common.hpp"
#include "core/json.hpp"

namespace tw {

// data/furniture/furniture.json, keyed by furniture id.
struct FurnitureDefinition {
  std::string id;
  int64_t w = 1;  // tiles at rotation 0
  int64_t h = 1;
  std::string layer = "object";  // or "floor", "wall"
  bool heavy = false;            // moving it takes both players
  std::vector<std::string> placeable{"indoor"};  // area kinds where it may stand
  bool rotatable = false;
  std::string station;  // cooking station kind; null or absent: ""
  bool fixed = false;   // cannot be picked up
  bool light = false;   // glows at night
  bool seat = false;
  bool bed = false;

  // Size in tiles after `rot` quarter turns: (h, w) for odd turns, else (w, h).
  Vec2i footprint(int64_t rot) const;

  static FurnitureDefinition from_dict(const std::string& id, const Json& d);
};

}  // namespace tw
