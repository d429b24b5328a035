#pragma once
#include <cstdint>
#include <string>

#include "core/defs/common.hpp"
#include "core/json.hpp"

namespace tw {

// data/projects/projects.json, keyed by project id.
struct ProjectDefinition {
  std::string id;
  std::string name;  // default: the id
  std::string description;
  int64_t order = 99;  // listed by ascending order
  bool available = true;
  AmountMap requirements;        // item id or "coins" -> amount, file order
  Json reward = Json::object();  // "feature" (the feature it builds), "cozy_stars"
  Json memory = Json::object();  // "title", "description": written when it completes

  // reward "feature", or "" when it builds none.
  std::string reward_feature() const;

  static ProjectDefinition from_dict(const std::string& id, const Json& d);
};

}  // namespace tw
