#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/defs/common.hpp"
#include "core/json.hpp"

namespace tw {

// data/animals/animals.json, keyed by species id.
struct AnimalDefinition {
  std::string id;
  std::string name;  // default: the id
  int64_t cost = 0;
  std::string product_item;  // null or absent: ""
  std::string product_text;
  int64_t production_seconds = 3600;
  std::vector<std::string> feed_items;
  std::string requires_unlock;  // null or absent: ""
  int64_t max_count = 1;
  Vec2i frame_size{16, 16};  // carried; the animal art manifest gives frame sizes
  std::vector<std::string> default_names;
  std::vector<std::string> personalities;
  std::string kind = "livestock";  // or "pet"
  std::string habitat = "pen";     // or "pond"
  bool needs_water = false;
  std::string requires_feature;  // null or absent: ""
  bool guard = false;            // guards the pen against the fox
  int64_t barn_bonus = 0;

  static AnimalDefinition from_dict(const std::string& id, const Json& d);
};

}  // namespace tw
