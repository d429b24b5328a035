/*
 * Builds a small game world in memory and pushes chosen conditions into it as one full state.
 * small_farm and small_world make the area documents, packaged_docs reads the balance, season,
 * weather and project data, and DressingFixture hands both to a WorldFixture, then plugs in a
 * texture source and a gateway. Tests change the fixture's Json fields directly or through
 * set_hour, set_weather and build. Those changes stay in the fixture until load sends them to the
 * mirror, so load comes after them.
 */
#pragma once
// A small farm, town and house for the dressing, board and light tests: the packaged
// phases, seasons and weather, pictures loaded from the packaged art, the hour and the
// weather set through the world record, and a gateway that answers every game action.
#include <memory>
#include <string>
#include <vector>

#include "core/paths.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/sprite.hpp"
#include "support/stand_in_net.hpp"
#include "support/world_fixture.hpp"

namespace tw::test {

// A file that can't be read gives an empty object and no error here, so a wrong path shows up
// later as absent data.
inline Json packaged(const std::string& rel) {
  std::string text;
  Json out = Json::object();
  if (read_text_file(res_path(rel), text)) parse_json(text, out);
  return out;
}

inline std::vector<std::string> grass(int w, int h) { return std::vector<std::string>(size_t(h), std::string(size_t(w), 'g')); }

// The first and last rows are solid wall and the rows between have a wall at both ends: walled(12,
// 8) gives 8 rows, 6 of them with ten floor tiles between two walls. Needs w of at least 2, since
// w - 2 is turned into an unsigned length.
inline std::vector<std::string> walled(int w, int h) {
  std::vector<std::string> rows;
  rows.push_back(std::string(size_t(w), '#'));
  for (int y = 1; y < h - 1; ++y) rows.push_back("#" + std::string(size_t(w - 2), '.') + "#");
  rows.push_back(std::string(size_t(w), '#'));
  return rows;
}

// Rectangles are x, y, width, height in tiles, on the 36 by 22 grass of small_world. Some pieces
// depend on one another: the house is solid over rows 2 to 5, so the kitchen exit lies on row 6
// just below it, and the feed mill's station stands on row 16 under a solid that ends on row 15.
// Moving one means moving the other.
inline Json small_farm(Json extra = Json::object()) {
  Json farm = {
      {"spawns", {{"default", {4, 12}}}},
      {"structures", Json::array({{{"sprite", "house_exterior"}, {"x", 2}, {"y", 2}, {"h", 4}, {"solid", {2, 2, 7, 4}}},
                                  {{"sprite", "feed_mill"}, {"x", 14}, {"y", 13}, {"h", 3}, {"solid", {14, 13, 3, 3}}},
                                  {{"sprite", "lamp_post"}, {"x", 12}, {"y", 6}, {"h", 2}, {"solid", {12, 7, 1, 1}}}})},
      {"interactables",
       Json::array({{{"x", 20}, {"y", 10}, {"action", "well"}, {"label", "Well"}, {"sprite", "well"}},
                    {{"x", 15}, {"y", 16}, {"action", "station"}, {"target", "feed_mill"}, {"label", "Feed Mill"}}})},
      {"feature_structures",
       Json::array({{{"feature", "barn"},
                     {"sprite", "barn"},
                     {"x", 28},
                     {"y", 13},
                     {"w", 5},
                     {"h", 4},
                     {"solid", {28, 13, 5, 4}},
                     {"interactable", {{"action", "upkeep"}, {"target", "barn"}, {"label", "Barn"}}}},
                    {{"feature", "greenhouse"},
                     {"sprite", "greenhouse"},
                     {"x", 2},
                     {"y", 13},
                     {"w", 5},
                     {"h", 4},
                     {"solid", {2, 13, 5, 4}},
                     {"interactable", {{"action", "enter"}, {"target", "greenhouse"}, {"label", "Greenhouse"}}}},
                    {{"feature", "shed"}, {"sprite", "well"}, {"x", 10}, {"y", 18}, {"w", 2}, {"h", 2}}})},
      {"feature_anchors", {{"fence", {24, 3, 6, 4}}, {"fence_gate", {23, 5}}}},
      {"house_variants",
       {{"second_floor+balcony", "house_exterior_tall_balcony"}, {"second_floor", "house_exterior_tall"}}},
      {"exits", Json::array({{{"rect", {5, 6, 1, 1}}, {"to", "kitchen"}, {"spawn", "default"}},
                             {{"rect", {35, 10, 1, 3}}, {"to", "town"}, {"spawn", "default"}}})}};
  // Keys in extra replace whole top-level entries without merging: an extra "exits" drops both
  // exits above.
  for (auto it = extra.begin(); it != extra.end(); ++it) farm[it.key()] = it.value();
  return farm;
}

inline std::map<std::string, Json> small_world(Json farm_extra = Json::object()) {
  return {{"farm", area_doc("farm", grass(36, 22), small_farm(std::move(farm_extra)), "outdoor")},
          {"bedroom", area_doc("bedroom", walled(12, 10), {{"name", "Bedroom"}, {"spawns", {{"default", {4, 4}}}}})},
          {"kitchen", area_doc("kitchen", walled(14, 10), {{"name", "Kitchen"}, {"spawns", {{"default", {6, 6}}}}})},
          {"town", area_doc("town", grass(30, 20), {{"name", "Town"}}, "outdoor")},
          {"attic", area_doc("attic", walled(12, 8), {{"name", "Attic"}})},
          {"greenhouse", area_doc("greenhouse", walled(12, 8), {{"name", "Greenhouse"}})}};
}

inline std::map<std::string, Json> packaged_docs() {
  Json balance = packaged("data/balance.json");
  return {{"data/balance.json", balance},
          {"data/world/seasons.json", packaged("data/world/seasons.json")},
          {"data/world/weather.json", packaged("data/world/weather.json")},
          {"data/projects/projects.json", packaged("data/projects/projects.json")}};
}

struct DressingFixture {
  // Declared first because textures and net are built from its engine, scheduler, services and
  // world.
  WorldFixture f;
  EngineTextureSource textures{f.h.engine().textures()};
  StandInNet net{f.sched, f.services, &f.world};
  Json world_fields = {{"features", Json::object()},
                       {"stats", {{"weather_override", {{"weather", "sunny"}, {"from", 0.0}, {"until", 2e9}}}}}};
  Json farm = Json::object();
  Json damage = Json::object();
  Json upkeep = Json::object();
  Json me = Json::object();

  explicit DressingFixture(std::map<std::string, Json> areas = small_world(),
                           std::map<std::string, Json> docs = packaged_docs())
      : f(areas, std::move(docs)) {
    f.data.set_texture_source(&textures);
    f.services.textures = &textures;
  }

  // The game hour the clock shows now (the world's clock epoch is set back to it).
  static double epoch_for_hour(double hour, double now = 1.7e9) {
    // Hours count from 6:00 and last 75 seconds, so hour 21 puts the epoch 15 * 75 = 1125 seconds
    // before now, and hour 2 wraps from -4 to 20, giving 1500 seconds. The default now equals
    // WorldFixture's starting device_time.
    double h = hour - 6.0;
    if (h < 0) h += 24.0;
    return now - h * 75.0;
  }
  void set_hour(double hour) { world_fields["clock_epoch"] = epoch_for_hour(hour); }
  // The weather forced for the rest of the test ("sunny" too: the slots would roll their own).
  void set_weather(const std::string& w) {
    // Replaces the whole stats object, so other stats set before this are lost. The window from 0
    // to 2e9 contains the device clock's starting 1.7e9.
    world_fields["stats"] = {{"weather_override", {{"weather", w}, {"from", 0.0}, {"until", 2e9}}}};
  }
  // Turning a feature off writes false and keeps the key.
  void build(const std::string& feature, bool on = true) { world_fields["features"][feature] = on; }
  // Sends the whole state again, as a resync would; the clock polls twice.
  void load() {
    Json w = {{"id", "w1"}, {"unlocks", Json::array()}};
    for (auto it = world_fields.begin(); it != world_fields.end(); ++it) w[it.key()] = it.value();
    Json m = {{"user_id", "me"}, {"name", "Me"}};
    for (auto it = me.begin(); it != me.end(); ++it) m[it.key()] = it.value();
    f.world.apply_full({{"world", w},
                        {"members", Json::array({m, {{"user_id", "p2"}, {"name", "Robin"}}})},
                        {"rooms", Json::object()},
                        {"farm", farm},
                        {"damage", damage},
                        {"upkeep", upkeep}});
    f.clock.tick(0.0);
    f.clock.tick(1.0);
  }
  gfx::TextureId picture_id(const std::string& name) {
    return EngineTextureSource::handle(f.data.tex("assets/sprites/structures/" + name + ".png")).id;
  }
};

}  // namespace tw::test
