#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace tw {

// One entry of a shop's "offers" list.
struct ShopItemDefinition {
  std::string id;       // required; unique across all shops
  std::string shop_id;  // carried
  std::string item;     // item sold
  std::string animal;   // species sold
  int64_t price = 0;
  std::string currency = "coins";  // or "cozy_stars"; anything else makes the offer unavailable
  std::string requires_unlock;
  std::string requires_feature;

  static ShopItemDefinition from_dict(const Json& d, const std::string& shop_id);
};

// data/shops/shops.json, keyed by shop id.
struct ShopRecord {
  std::string id;
  std::string name;  // default: the shop id
  std::string keeper;
  std::string greeting;
  std::vector<ShopItemDefinition> offers;  // list order
};

}  // namespace tw
