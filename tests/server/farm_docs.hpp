#pragma once
// Game data for the time-driven world and garden tests: a farm with a grass layout, a pen,
// legacy plots, forage anchors and obstacle types; an indoor kitchen with dirt anchors;
// field, perennial, orchard and winter crops; weather with a storm.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "couple_helper.hpp"
#include "server_harness.hpp"

namespace tw::testing {

// Rows of `w` characters: `border` around, `fill` inside.
inline Json boxed_layout(int w, int h, char border, char fill) {
  Json rows = Json::array();
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) row += (y == 0 || x == 0 || y == h - 1 || x == w - 1) ? border : fill;
    rows.push_back(row);
  }
  return rows;
}

inline std::map<std::string, Json> farm_test_docs() {
  auto d = world_test_docs();
  Json& bal = d["data/balance.json"];
  bal["upkeep"] = Json::parse(R"({"fees": {"barn": 4, "greenhouse": 5, "fence": 2}, "pay_days": [12, 48]})");
  bal["storms"] = Json::parse(R"({"repairs": {
      "barn": {"coins": 10, "wood": 2, "hours": 4},
      "greenhouse": {"coins": 10, "wood": 1, "hours": 4},
      "well": {"coins": 5, "wood": 1, "hours": 1}}})");
  Json& items = d["data/items/items.json"]["items"];
  for (const char* id : {"watering_can", "axe", "pickaxe"})
    items[id] = Json::parse(R"({"category": "supply", "stack_max": 1})");
  items["apple_sapling"] = Json::parse(R"({"category": "seed"})");
  items["apple"] = Json::parse(R"({"category": "crop", "sell_price": 9})");
  items["berry_seed"] = Json::parse(R"({"category": "seed"})");
  items["berry"] = Json::parse(R"({"category": "crop", "sell_price": 3})");
  items["kale_seed"] = Json::parse(R"({"category": "seed"})");
  items["kale"] = Json::parse(R"({"category": "crop"})");
  items["pebble"] = Json::parse(R"({"category": "junk", "sell_price": 0})");
  d["data/crops/crops.json"] = Json::parse(R"({"crops": {
    "carrot": {"seed_item": "carrot_seed", "growth_seconds": 900, "water_required": 3,
               "harvest_item": "carrot", "harvest_quantity": 2, "sell_price": 6,
               "seasons": ["spring"], "xp_reward": 5},
    "berry": {"seed_item": "berry_seed", "growth_seconds": 600, "water_required": 1,
              "harvest_item": "berry", "harvest_quantity": 3, "sell_price": 3,
              "seasons": ["spring"], "perennial": true, "xp_reward": 2, "plural": "berries"},
    "apple": {"seed_item": "apple_sapling", "growth_seconds": 3600, "water_required": 0,
              "harvest_item": "apple", "harvest_quantity": 4, "sell_price": 9,
              "seasons": ["spring"], "perennial": true, "orchard": true},
    "kale": {"seed_item": "kale_seed", "growth_seconds": 900, "water_required": 1,
             "harvest_item": "kale", "harvest_quantity": 1, "seasons": ["winter"]}
  }})");
  d["data/world/weather.json"] = Json::parse(R"({"weather": {
    "sunny": {}, "rain": {"waters_crops": true}, "storm": {"waters_crops": true}}})");
  d["data/world/spots.json"] = Json::parse(R"({"spots": {
    "dust": {"kind": "dirt"}, "messy_bed": {"kind": "dirt"},
    "mushroom": {"kind": "forage", "weight": 3}, "acorn": {"kind": "forage", "weight": 1},
    "feather": {"kind": "forage", "weight": 0}}})");
  d["data/world/obstacles.json"] = Json::parse(R"({"obstacles": {
    "rock": {"w": 1, "h": 1, "sprite_h": 1, "weight": 2, "tool": "pickaxe",
             "gives": {"stone": 2}, "coins": 3, "xp": 2},
    "bush": {"w": 1, "h": 1, "sprite_h": 1, "weight": 1, "gives": {"wood": 1}},
    "tree_oak": {"w": 1, "h": 1, "sprite_h": 3, "weight": 0, "tool": "axe",
                 "gives": {"wood": 3}, "becomes": "stump"},
    "stump": {"w": 1, "h": 1, "sprite_h": 1, "weight": 0, "plot_bonus": 4},
    "boulder": {"w": 3, "h": 2, "sprite_h": 2, "weight": 0}}})");
  d["data/furniture/furniture.json"] = Json::parse(R"({"furniture": {
    "cupboard": {"w": 1, "h": 1}, "garden_lantern": {"w": 1, "h": 1, "placeable": ["outdoor"]}}})");

  // Farm: grass inside a hedge, the pen to the right of the placement area.
  Json& farm = d["data/areas/farm.json"];
  farm["layout"] = boxed_layout(30, 20, '#', 'g');
  farm["legend"] = Json::parse(R"({"g": {"tile": "grass"}, "#": {"tile": "hedge", "solid": true}})");
  farm["placement_rect"] = Json::parse("[1, 1, 18, 18]");
  farm["pen_rect"] = Json::parse("[20, 2, 5, 4]");
  farm["legacy_plots"] = Json::parse("[[2, 3], [3, 3], [4, 3]]");
  farm["legacy_orchard_plots"] = Json::parse("[[10, 2], [12, 2]]");
  farm["forage_anchors"] = Json::parse("[[5, 5], [6, 5], [7, 5]]");

  // Kitchen: floor inside walls; the anchors lie on floor cells.
  Json& kitchen = d["data/areas/kitchen.json"];
  kitchen["kind"] = "indoor";
  kitchen["layout"] = boxed_layout(12, 10, '#', '.');
  kitchen["legend"] = Json::parse(R"({".": {"tile": "$floor"}, "#": {"tile": "$wall_face", "solid": true}})");
  kitchen["dirt_anchors"] = Json::parse(
      R"([{"type": "dust", "x": 3, "y": 3}, {"type": "dust", "x": 5, "y": 5},
          {"type": "dust", "x": 7, "y": 6}, {"type": "messy_bed", "x": 2, "y": 7}])");
  kitchen.erase("initial_objects");
  return d;
}

// A fixture with the farm data and a two-member world "w1" of "u1" and "u2".
class FarmTest : public ::testing::Test {
 protected:
  FarmTest() : h(farm_test_docs()) {}
  void SetUp() override {
    h.add_user("u1", "Ann");
    h.add_user("u2", "Bo");
    h.add_world("w1", {"u1", "u2"});
  }

  Json& w() { return h.world("w1"); }
  Json& farm() { return w()["farm"]; }
  // Runs the action and expects success; answers the result.
  Json ok(const std::string& user, const std::string& action, const Json& payload = Json::object()) {
    Json r = h.act(user, action, payload);
    EXPECT_TRUE(r["ok"].get<bool>()) << action << ": " << r.dump();
    return r.value("result", Json());
  }
  // Runs the action and answers its error code ("" on success).
  std::string err(const std::string& user, const std::string& action,
                  const Json& payload = Json::object()) {
    Json r = h.act(user, action, payload);
    return r["ok"].get<bool>() ? std::string() : r["error"].get<std::string>();
  }
  // A full fetch: runs the time pass and the spawning on the stored world.
  void fetch() { h.call("u1", "get_world_state"); }
  std::vector<std::string> event_kinds() {
    std::vector<std::string> out;
    for (const Json& e : w()["events"]) out.push_back(e["kind"].get<std::string>());
    return out;
  }
  static Json cell(int64_t x, int64_t y) {
    Json p = Json::object();
    p["x"] = x;
    p["y"] = y;
    return p;
  }

  ServerHarness h;
};

}  // namespace tw::testing
