#pragma once
#include <cstdint>
#include <string>

#include "core/json.hpp"

namespace tw {

// data/items/items.json, keyed by item id.
struct ItemDefinition {
  std::string id;
  std::string name;      // default: the id
  std::string category;  // seed, crop, supply, meal, product, material, ...
  int64_t sell_price = 0;
  int64_t stack_max = 999;
  std::string description;
  bool edible = false;
  int64_t energy = 0;  // restored by eating
  int64_t food = 0;    // restored by eating

  static ItemDefinition from_dict(const std::string& id, const Json& d);
};

}  // namespace tw
