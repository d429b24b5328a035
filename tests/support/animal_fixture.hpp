#pragma once
// A small farm with a pen (its fence anchors, gate and pond), the packaged animal
// definitions and phases, the animals and the fox report given as the server would, the hour
// set through the world record and seeded random sources for the pen and the pets.
#include <algorithm>
#include <string>

#include "animals/animal_node.hpp"
#include "animals/animal_pen.hpp"
#include "animals/fox_visitor.hpp"
#include "engine/scene/sprite.hpp"
#include "support/dressing_fixture.hpp"
#include "world/area_dressing.hpp"

namespace tw::test {

inline Json pen_farm_extra() {
  return {{"garden", true},
          {"pen_rect", {24, 3, 6, 4}},
          {"pond_rect", {14, 2, 4, 3}},
          {"feature_structures",
           Json::array({{{"feature", "pond"}, {"sprite", "pond"}, {"x", 14}, {"y", 2}, {"w", 4}, {"h", 3},
                         {"solid", {14, 2, 4, 3}}}})}};
}

inline std::map<std::string, Json> animal_docs() {
  std::map<std::string, Json> d = packaged_docs();
  d["data/animals/animals.json"] = packaged("data/animals/animals.json");
  d["data/crops/crops.json"] = Json::parse(R"({"crops": {
    "tomato": {"name": "Tomato", "seed_item": "tomato_seed", "growth_seconds": 600, "water_required": 1,
               "harvest_item": "tomato", "seasons": ["spring", "summer", "autumn", "winter"]},
    "apple": {"name": "Apple Tree", "seed_item": "apple_sapling", "growth_seconds": 600, "water_required": 1,
              "harvest_item": "apple", "orchard": true, "perennial": true}}})");
  return d;
}

struct AnimalFixture {
  static constexpr double T0 = 1.7e9;
  DressingFixture d;
  WorldFixture& f = d.f;
  Json animals = Json::array();
  bool fox_recent = false;
  Json fox_last = Json::object();
  double run = 0.0;

  explicit AnimalFixture(Json farm_extra = pen_farm_extra()) : d(small_world(std::move(farm_extra)), animal_docs()) {
    d.set_hour(12);
  }

  // A record that needs nothing: fed, watered and with its product far off.
  static Json animal(const std::string& id, const std::string& species, Json extra = Json::object()) {
    Json a = {{"id", id},           {"species", species},    {"name", id},          {"personality", "curious"},
              {"born_at", T0 - 600}, {"fed_at", T0 - 60},     {"watered_at", T0 - 60}, {"next_product_at", T0 + 3600},
              {"home_x", nullptr},   {"home_y", nullptr},     {"escaped", false}};
    for (auto it = extra.begin(); it != extra.end(); ++it) a[it.key()] = it.value();
    return a;
  }

  // The whole state again (the hour, features, farm, animals and the fox report); the
  // clock polls so that a phase change is announced.
  void load() {
    d.load();
    push_animals();
    tick();
  }
  void push_animals() {
    f.world.apply_patch({{"animals", animals}, {"fox_recent", fox_recent}, {"fox_last", fox_last}});
  }
  void tick() {
    run = std::max(run, 1.0) + 1.0;
    f.clock.tick(run);
  }
  // Moves the game to that hour through the world record alone and lets the clock notice.
  void hour(double h) {
    d.set_hour(h);
    Json w = {{"id", "w1"}, {"unlocks", Json::array()}};
    for (auto it = d.world_fields.begin(); it != d.world_fields.end(); ++it) w[it.key()] = it.value();
    f.world.apply_patch({{"world", w}});
    tick();
  }

  AreaView* farm() { return f.area("farm"); }
  AnimalPen* pen(AreaView* a) { return a->pen; }
  void frames(int n) { f.h.step(n); }
};

// The first seed from `from` on whose first roll the test holds.
template <class Pred>
uint32_t seed_where(Pred first_roll_ok, uint32_t from = 1) {
  for (uint32_t s = from;; ++s) {
    AnimalRandom r(s);
    if (first_roll_ok(r.roll())) return s;
  }
}

}  // namespace tw::test
