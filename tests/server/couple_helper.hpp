#pragma once
// Builds a couple the way real players do: both save a character, one creates a world and the
// other joins with its invite code. Answers the world id ("" when a step failed).
#include <string>

#include "server_harness.hpp"

namespace tw::testing {

// Game data with what the world functions need on top of the server test data: a look
// catalogue and the five room areas with some initial content.
inline std::map<std::string, Json> world_test_docs() {
  auto d = server_test_docs();
  d["data/world/appearance.json"] = Json::parse(R"({
    "_comment": "test catalogue",
    "layers": {"skin": ["skin_1", "skin_2"], "eyes": ["eyes_1"], "hair": ["hair_01", "hair_06"],
               "shirt": ["shirt_1"], "pants": ["pants_1"], "shoes": ["shoes_1"],
               "hat": ["none", "cap"], "accessory": ["none"]},
    "colors": {"hair_color": {"brown": "#6b4423", "pink": "#f4a"},
               "shirt_color": {"sky": "#8cf", "red": "#f00"},
               "pants_color": {"blue": "#22f"}, "shoes_color": {"black": "#000"}},
    "defaults": {"skin": "skin_1", "eyes": "eyes_1", "hair": "hair_01", "shirt": "shirt_1",
                 "pants": "pants_1", "shoes": "shoes_1", "hat": "none", "accessory": "none",
                 "hair_color": "brown", "shirt_color": "red", "pants_color": "blue",
                 "shoes_color": "black"}
  })");
  d["data/balance.json"]["start"] = Json::parse(R"({"coins": 75, "cozy_stars": 1,
    "inventory": {"hoe": 1, "carrot_seed": 4}})");
  const char* rooms[] = {"bedroom", "kitchen", "living_room", "attic"};
  for (const char* r : rooms) {
    Json a = Json::object();
    a["id"] = r;
    a["width"] = 12;
    a["height"] = 10;
    a["default_floor"] = std::string("floor_") + r;
    a["default_wall"] = "wall_cream";
    d["data/areas/" + std::string(r) + ".json"] = a;
  }
  d["data/areas/kitchen.json"]["initial_objects"] =
      Json::parse(R"([{"type": "stove", "x": 2, "y": 1}, {"type": "table", "x": 5, "y": 4, "rot": 1}])");
  d["data/areas/bedroom.json"]["initial_spots"] = Json::parse(R"([{"type": "messy_bed", "x": 3, "y": 2}])");
  Json& farm = d["data/areas/farm.json"];
  farm["default_floor"] = "grass";
  farm["default_wall"] = "";
  farm["initial_obstacles"] = Json::parse(R"([{"type": "rock", "x": 4, "y": 9}, {"type": "bush", "x": 7, "y": 3}])");
  return d;
}

inline Json name_args(const std::string& name) {
  Json a = Json::object();
  a["p_name"] = name;
  a["p_appearance"] = Json::object();
  return a;
}

inline std::string make_couple(ServerHarness& h, const std::string& a = "ua", const std::string& b = "ub") {
  if (!h.call(a, "save_character", name_args("Ann"))["ok"].get<bool>()) return "";
  if (!h.call(b, "save_character", name_args("Bo"))["ok"].get<bool>()) return "";
  Json created = h.call(a, "create_world", Json::object());
  if (!created["ok"].get<bool>()) return "";
  Json join = Json::object();
  join["p_code"] = created["invite"]["code"];
  if (!h.call(b, "join_world", join)["ok"].get<bool>()) return "";
  return created["state"]["world"]["id"].get<std::string>();
}

}  // namespace tw::testing
