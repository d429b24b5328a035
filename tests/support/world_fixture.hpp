#pragma once
// A small world for the game-side tests: a headless engine on a manual clock, game data made
// of the documents a test gives (areas among them), the mirror, a tile factory over a small
// manifest, and a stand-in for the interface that records what the game asked of it.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/scheduler.hpp"
#include "core/settings.hpp"
#include "core/world.hpp"
#include "characters/player_character.hpp"
#include "engine/harness.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"
#include "world/input_setup.hpp"
#include "world/interactable.hpp"
#include "world/tile_factory.hpp"
#include "support/temp_dir.hpp"

namespace tw::test {

// What the game asked of the interface.
struct StandInUi : UiLink {
  struct Toast {
    std::string text, icon;
  };
  std::vector<Toast> toasts;
  std::vector<std::string> opened;
  std::vector<Json> opened_args;
  std::vector<std::string> tutorial_areas;
  int area_changes = 0;
  int contexts = 0;
  Interactable* context = nullptr;
  bool modal = false;
  bool stick_held = false;
  double energy_now = 100.0;
  Json away = Json::array();
  int away_asks = 0;
  Json character_record;

  void info(const std::string& text, const std::string& icon = "") override { toasts.push_back({text, icon}); }
  void open(const std::string& key, const Json& args = Json::object()) override {
    opened.push_back(key);
    opened_args.push_back(args);
  }
  bool modal_open() const override { return modal; }
  bool joystick_active() const override { return stick_held; }
  double energy() const override { return energy_now; }
  void set_context(Interactable* target) override {
    context = target;
    ++contexts;
  }
  void on_area_changed(AreaView*) override { ++area_changes; }
  void tutorial_on_area(const std::string& key) override { tutorial_areas.push_back(key); }
  Json away_items() const override {
    ++const_cast<StandInUi*>(this)->away_asks;
    return away;
  }
  void clear_away_items() override { away = Json::array(); }
  Json character() const override { return character_record; }
};

// A usable object that counts its uses.
struct TestObject : Interactable {
  int uses = 0;
  bool usable = true;
  bool offers_prompt = true;
  explicit TestObject(std::string name = "Object") : Interactable(std::move(name)) { setup_shape({16, 16}, {0, -8}); }
  bool can_interact() const override { return usable; }
  bool shows_prompt() const override { return offers_prompt; }
  std::string get_prompt() const override { return "Pet the cat"; }
  std::string get_icon() const override { return "heart"; }
  void interact(PlayerCharacter&) override { ++uses; }
};

// A layout legend most fixtures share: walls, floor, grass, water, a hedge.
inline Json basic_legend() {
  return {{"#", {{"tile", "wall_top"}, {"solid", true}}},
          {".", {{"tile", "$floor"}}},
          {"g", {{"tile", "grass"}}},
          {"w", {{"tile", "water"}, {"solid", true}}},
          {"h", {{"tile", "hedge"}, {"solid", true}}},
          {"W", {{"tile", "$wall_face"}, {"solid", true}}}};
}

// An area document from its rows (width and height from the rows unless given).
inline Json area_doc(const std::string& id, const std::vector<std::string>& rows, Json extra = Json::object(),
                     const std::string& kind = "indoor") {
  Json d = {{"id", id}, {"name", id}, {"kind", kind}, {"layout", rows}, {"legend", basic_legend()}};
  d["width"] = rows.empty() ? 0 : int64_t(rows[0].size());
  d["height"] = int64_t(rows.size());
  for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
  return d;
}

// Tile names on a sheet: every name the fixtures paint, a few with numbered variants.
inline Json basic_manifest() {
  return {{"tiles",
           {{"void", {0, 0}},
            {"grass_0", {1, 0}},
            {"grass_1", {2, 0}},
            {"grass_2", {3, 0}},
            {"grass_3", {4, 0}},
            {"water_0", {7, 0}},
            {"hedge", {14, 0}},
            {"floor_wood", {4, 1}},
            {"floor_stone", {10, 1}},
            {"wall_cream_upper", {12, 1}},
            {"wall_cream_lower", {13, 1}},
            {"wall_top", {12, 2}}}}};
}

struct WorldFixture {
  Harness h;
  Scheduler sched;
  GameData data;
  // The device clock's Unix seconds; a test may move it on.
  double device_time = 1.7e9;
  Clock clock{data, [this] { return device_time; }};
  World world{data, clock};
  std::unique_ptr<TileFactory> tiles;
  StandInUi ui;
  GameServices services;
  std::unique_ptr<testing::TempDir> folder;
  std::unique_ptr<Settings> settings;

  // Areas by id (one of the nine area ids each) and any other packaged documents.
  explicit WorldFixture(const std::map<std::string, Json>& areas = {}, std::map<std::string, Json> docs = {},
                        Json manifest = basic_manifest()) {
    for (const auto& [id, doc] : areas) docs["data/areas/" + id + ".json"] = doc;
    if (!docs.count("data/balance.json")) docs["data/balance.json"] = Json::object();
    auto old = log::set_sink([](log::Level, const std::string&) {});
    data.load_documents(docs);
    log::set_sink(old);
    clock.set_world(&world);
    world.set_my_user_id("me");
    tiles = std::make_unique<TileFactory>(std::move(manifest), gfx::Texture{});
    h.engine().set_scheduler(&sched);
    InputSetup::ensure(h.engine().input().map());
    services.engine = &h.engine();
    services.scheduler = &sched;
    services.data = &data;
    services.clock = &clock;
    services.world = &world;
    services.tiles = tiles.get();
    services.ui_link = &ui;
  }
  ~WorldFixture() {
    // Nodes hold the services by reference: they go first.
    Node* root = h.root();
    while (!root->children().empty()) root->remove_child(root->children().back().get());
  }

  // Player settings in a folder of their own (reduced motion, the control mode).
  Settings& use_settings() {
    if (!settings) {
      folder = std::make_unique<testing::TempDir>();
      settings = std::make_unique<Settings>(folder->path.string(), "A");
      auto old = log::set_sink([](log::Level, const std::string&) {});
      settings->load();
      log::set_sink(old);
      services.settings = settings.get();
    }
    return *settings;
  }

  // The area of that id, set up under the root (no scene root, no camera).
  AreaView* area(const std::string& id) {
    auto* a = h.root()->make_child<AreaView>(services);
    a->setup(id);
    return a;
  }
  // The player standing in the area at a point.
  PlayerCharacter* player_in(AreaView* a, Vec2 at) {
    auto* p = a->entities->make_child<PlayerCharacter>(services);
    p->enter_area(a, at);
    return p;
  }
  TestObject* object_in(AreaView* a, Vec2 at, const std::string& name = "Object") {
    auto* o = a->entities->make_child<TestObject>(name);
    o->set_position(at);
    return o;
  }

  // A world with the own member record and the given world, room and member fields.
  void load_world(Json world_fields = Json::object(), Json rooms = Json::object(), Json me = Json::object()) {
    Json w = {{"id", "w1"}, {"unlocks", Json::array()}, {"features", Json::object()}};
    for (auto it = world_fields.begin(); it != world_fields.end(); ++it) w[it.key()] = it.value();
    Json m = {{"user_id", "me"}, {"name", "Me"}};
    for (auto it = me.begin(); it != me.end(); ++it) m[it.key()] = it.value();
    world.apply_full({{"world", w}, {"members", Json::array({m})}, {"rooms", rooms}});
  }
};

}  // namespace tw::test
