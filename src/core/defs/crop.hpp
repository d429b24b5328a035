#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace tw {

// data/crops/crops.json, keyed by crop id.
struct CropDefinition {
  std::string id;
  std::string name;    // default: the id
  std::string plural;  // default: the id + "s"
  // Required in the data (a record lacking them gets "" / 0).
  std::string seed_item;  // for a fruit tree, the sapling
  int64_t seed_cost = 0;  // carried; shop prices come from the offers
  int64_t growth_seconds = 0;
  int64_t water_required = 0;
  std::string harvest_item;
  int64_t harvest_quantity = 0;
  int64_t sell_price = 0;
  // Optional.
  std::vector<std::string> seasons;
  int64_t xp_reward = 0;
  std::vector<std::string> cooking_uses;  // carried
  bool perennial = false;  // a full harvest starts the plant over
  bool orchard = false;    // a fruit tree

  static CropDefinition from_dict(const std::string& id, const Json& d);
  // Required keys missing from a record, for the load-time warning.
  static std::vector<std::string> missing_required(const Json& d);
};

}  // namespace tw
