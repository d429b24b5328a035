#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/defs/common.hpp"
#include "core/json.hpp"

namespace tw {

// data/recipes/recipes.json, keyed by recipe id.
struct RecipeDefinition {
  std::string id;
  std::string name;       // default: the id
  AmountMap ingredients;  // item id -> quantity, file order
  std::string output_item;  // required
  int64_t output_quantity = 1;
  int64_t cook_seconds = 60;
  std::string station = "stove";  // the furniture station kind that cooks it
  int64_t xp_reward = 0;
  std::string requires_feature;  // null or absent: ""

  static RecipeDefinition from_dict(const std::string& id, const Json& d);
  static std::vector<std::string> missing_required(const Json& d);
};

}  // namespace tw
