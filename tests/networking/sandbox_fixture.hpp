/*
 * Builds a small set of JSON documents in memory, keyed by data path, and feeds them to a GameData
 * with logging silenced for the load. The documents refer to one another by id: the crop names its
 * seed and harvest items, the starting inventory names items, and the appearance defaults pick
 * from the listed layers and colours. An id changed in one document therefore has to change in the
 * others too.
 */
#pragma once
// Small game data, enough for the world functions, for sandbox host tests and benchmarks
// (which take their data folder from support/temp_dir.hpp). Free of GoogleTest.
#include <map>
#include <string>

#include "core/game_data.hpp"
#include "core/json.hpp"
#include "core/log.hpp"

namespace tw::sandbox_test {

// Returns a fresh map by value, so a caller may alter its copy before loading it without affecting
// other tests.
inline std::map<std::string, Json> docs() {
  std::map<std::string, Json> d;
  d["data/balance.json"] = Json::parse(R"({
    "phases": [{"id": "morning", "start_hour": 6}, {"id": "night", "start_hour": 21},
               {"id": "deep_night", "start_hour": 0}],
    "start": {"coins": 80, "inventory": {"hoe": 1, "watering_can": 1, "carrot_seed": 6}},
    "inventory": {"bag_exempt_categories": ["material"]}
  })");
  d["data/items/items.json"] = Json::parse(R"({"items": {
    "carrot_seed": {"name": "Carrot Seeds", "category": "seed"},
    "carrot": {"name": "Carrot", "category": "crop", "sell_price": 6},
    "hoe": {"name": "Hoe", "category": "supply", "stack_max": 1},
    "watering_can": {"name": "Watering Can", "category": "supply", "stack_max": 1},
    "wood": {"name": "Wood", "category": "material"}
  }})");
  d["data/crops/crops.json"] = Json::parse(R"({"crops": {
    "carrot": {"seed_item": "carrot_seed", "growth_seconds": 900, "water_required": 1,
               "harvest_item": "carrot", "harvest_quantity": 2, "sell_price": 6}
  }})");
  d["data/world/appearance.json"] = Json::parse(R"({
    "layers": {"skin": ["skin_1", "skin_2"], "eyes": ["eyes_1"], "hair": ["hair_01", "hair_02"],
               "shirt": ["shirt_1"], "pants": ["pants_1"], "shoes": ["shoes_1"],
               "hat": ["none"], "accessory": ["none"]},
    "colors": {"hair_color": {"brown": "#6b4423"}, "shirt_color": {"red": "#f00"},
               "pants_color": {"blue": "#22f"}, "shoes_color": {"black": "#000"}},
    "defaults": {"skin": "skin_1", "eyes": "eyes_1", "hair": "hair_01", "shirt": "shirt_1",
                 "pants": "pants_1", "shoes": "shoes_1", "hat": "none", "accessory": "none",
                 "hair_color": "brown", "shirt_color": "red", "pants_color": "blue",
                 "shoes_color": "black"}
  })");
  // Path and "id" come from the same string, so "attic" lands in data/areas/attic.json with id
  // "attic".
  for (const char* r : {"bedroom", "kitchen", "living_room", "attic"}) {
    Json a = Json::object();
    a["id"] = r;
    a["width"] = 12;
    a["height"] = 10;
    a["default_floor"] = "floor_wood";
    a["default_wall"] = "wall_cream";
    d["data/areas/" + std::string(r) + ".json"] = a;
  }
  // Has to follow the loop: the loop assigns whole area documents and would overwrite a stove
  // added earlier.
  d["data/areas/kitchen.json"]["initial_objects"] = Json::parse(R"([{"type": "stove", "x": 2, "y": 1}])");
  Json farm = Json::object();
  farm["id"] = "farm";
  farm["width"] = 40;
  farm["height"] = 30;
  farm["default_floor"] = "grass";
  farm["default_wall"] = "";
  farm["initial_obstacles"] = Json::parse(R"([{"type": "rock", "x": 4, "y": 9}])");
  d["data/areas/farm.json"] = farm;
  return d;
}

// Swaps the log sink for the length of the load and puts the previous one back, so messages logged
// afterwards reach their usual place.
inline void load(GameData& data) {
  // The small data set leaves many files out on purpose; their warnings are noise here.
  log::Sink old = log::set_sink([](log::Level, const std::string&) {});
  data.load_documents(docs());
  log::set_sink(old);
}

}  // namespace tw::sandbox_test
