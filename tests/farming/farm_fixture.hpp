#pragma once
// A small garden for the farm tests: a grass farm with a path, a doorway and a building, a
// greenhouse with three beds, crops that need one watering, a fruit tree, obstacle types, and
// a gateway whose answers the test scripts.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/config.hpp"
#include "engine/engine_textures.hpp"
#include "farming/farm_plots.hpp"
#include "farming/garden_cursor.hpp"
#include "farming/obstacle_node.hpp"
#include "farming/obstacles_view.hpp"
#include "farming/plot_node.hpp"
#include "multiplayer/partner.hpp"
#include "networking/backend_impl.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"
#include "support/world_fixture.hpp"

namespace tw::farmtest {

// Answers every game action from a script (else ok) and records it.
struct ScriptedBackend : BackendImpl {
  struct Call {
    std::string action;
    Json payload;
  };
  std::vector<Call> calls;
  std::deque<Json> answers;
  // Takes one scripted answer per call, in order, and falls back to a bare ok once the queue is
  // empty. The front is copied before the pop because popping destroys it. The function name is
  // ignored: only the action and payload inside the arguments are kept.
  Task<Json> call_fn(std::string, Json args) override {
    calls.push_back({jstr(args, "p_action"), jget(args, "p_payload")});
    Json a = answers.empty() ? Json{{"ok", true}} : answers.front();
    if (!answers.empty()) answers.pop_front();
    co_return a;
  }
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.action);
    return out;
  }
};

struct FarmUi : test::StandInUi {
  std::vector<std::string> hints, events, warnings, successes;
  bool decorating_now = false;
  bool hint(const std::string& key, const std::string&, const std::string&, double, bool) override {
    hints.push_back(key);
    return true;
  }
  void warn(const std::string& text, const std::string&) override { warnings.push_back(text); }
  void success(const std::string& text, const std::string&) override { successes.push_back(text); }
  void notify_event(const std::string& e) override { events.push_back(e); }
  bool decorating() const override { return decorating_now; }
};

// The server time in seconds at which each test starts. Crops are planted relative to it, so T0 -
// 2000 means 2000 seconds old at the start.
constexpr double T0 = 1.7e9;

inline std::map<std::string, Json> farm_docs() {
  std::map<std::string, Json> d;
  // The tests count on these numbers. Both crops grow for 600 s on 2 waterings, so one watering
  // carries a plant for 300 s. After that it wilts at 3600 dry seconds and dies at 86400. The
  // greenhouse allows 2 plots although its area lists 3 beds, which lets a test see the limit at
  // work.
  d["data/balance.json"] = {{"crops", {{"wilt_after_seconds", 3600}, {"die_after_seconds", 86400}}},
                            {"greenhouse", {{"plots", 2}}}};
  d["data/items/items.json"] = Json::parse(R"({"items": {
    "tomato_seed": {"name": "Tomato Seeds"}, "tomato": {"name": "Tomato", "sell_price": 5},
    "apple_sapling": {"name": "Apple Sapling"}, "apple": {"name": "Apple"},
    "hoe": {"name": "Hoe", "stack_max": 1}, "axe": {"name": "Axe", "stack_max": 1},
    "saw": {"name": "Saw", "stack_max": 1}, "wood": {"name": "Wood"}
  }})");
  d["data/crops/crops.json"] = Json::parse(R"({"crops": {
    "tomato": {"name": "Tomato", "plural": "Tomatoes", "seed_item": "tomato_seed", "growth_seconds": 600,
               "water_required": 2, "harvest_item": "tomato", "harvest_quantity": 3, "seasons": ["spring"]},
    "apple": {"name": "Apple Tree", "plural": "Apples", "seed_item": "apple_sapling", "growth_seconds": 600,
              "water_required": 2, "harvest_item": "apple", "harvest_quantity": 2, "orchard": true,
              "perennial": true}
  }})");
  d["data/world/obstacles.json"] = Json::parse(R"({"obstacles": {
    "bush": {"sprite": "bush", "verb": "Pull out the bush", "gives": {"wood": 1}},
    "tree_old": {"sprite": "tree_old", "sprite_h": 3, "tool": "axe", "verb": "Chop the old tree", "becomes": "stump"},
    "stump": {"sprite": "stump", "tool": "saw", "verb": "Saw the stump"}
  }})");
  return d;
}

inline Json farm_area() {
  std::vector<std::string> rows(14, std::string(20, 'g'));
  rows[5] = std::string(20, 'p');
  Json legend = test::basic_legend();
  legend["p"] = {{"tile", "path"}};
  // The map is 20 by 14 tiles with row 5 as the path. The placement rectangle leaves a border one
  // tile wide, the exit sits at (0, 8), and the shed blocks x 14 to 16 and y 9 to 10. The cursor
  // tests pick their refused tiles from these places, so moving one means changing their tables.
  Json a = test::area_doc("farm", rows,
                          {{"garden", true},
                           {"placement_rect", {1, 1, 18, 12}},
                           {"exits", Json::array({{{"rect", {0, 8, 1, 1}}, {"to", "town"}}})},
                           {"structures", Json::array({{{"sprite", "shed"}, {"x", 14}, {"y", 9}, {"solid", {14, 9, 3, 2}}}})}},
                          "outdoor");
  a["legend"] = legend;
  return a;
}

inline Json greenhouse_area() {
  Json a = test::area_doc("greenhouse", std::vector<std::string>(8, std::string(10, '.')),
                          {{"greenhouse_plots", Json::array({{2, 3}, {3, 3}, {4, 3}})}});
  return a;
}

inline Json manifest() {
  Json m = test::basic_manifest();
  // Column and row in the tile sheet, not pixels: {5, 3} is the region that starts at (80, 48)
  // with 16-pixel tiles.
  m["tiles"]["soil_dry"] = {5, 3};
  m["tiles"]["soil_wet"] = {6, 3};
  m["tiles"]["path"] = {8, 0};
  return m;
}

class FarmTest : public ::testing::Test {
 protected:
  FarmTest() : f({{"farm", farm_area()}, {"greenhouse", greenhouse_area()}}, farm_docs(), manifest()) {
    f.services.ui_link = &ui;
    source = std::make_unique<EngineTextureSource>(f.h.engine().textures());
    f.data.set_texture_source(source.get());
    ConfigInput in;
    in.getenv = [](const std::string&) { return std::optional<std::string>(); };
    config = std::make_unique<Config>(in);
    auto b = std::make_unique<ScriptedBackend>();
    // Keeps a plain pointer for the tests before ownership moves into Net; it is valid as long as
    // net lives.
    backend = b.get();
    net = std::make_unique<Net>(f.sched, *config, std::move(b), &f.data);
    rt = std::make_unique<Realtime>("A", true, RealtimeHooks{}, nullptr, nullptr);
    partner = std::make_unique<Partner>(f.data, f.world, f.clock, *rt, PartnerHooks{});
    f.services.net = net.get();
    f.services.realtime = rt.get();
    f.services.partner = partner.get();
    f.clock.observe_server_time(T0);
    set_world();
  }
  ~FarmTest() override {
    // Members are destroyed in reverse order, so f, which holds the node tree, would go last,
    // after the UI, Net and Partner that its nodes can reach. Emptying the tree here makes the
    // nodes go while those services still exist.
    Node* root = f.h.root();
    while (!root->children().empty()) root->remove_child(root->children().back().get());
  }

  // The world with that farm record, bag and can.
  void set_world(Json farm = Json::object(), Json bag = Json::object(), int64_t water = 5) {
    Json w = {{"id", "w1"}, {"unlocks", Json::array()}, {"features", Json::object()}};
    // A farm written as {} arrives as a null Json: contains() is false for it and the first []
    // turns it into an object. The same holds in set_farm.
    if (!farm.contains("tilled")) farm["tilled"] = Json::array();
    if (!farm.contains("crops")) farm["crops"] = Json::array();
    if (!farm.contains("obstacles")) farm["obstacles"] = Json::array();
    if (!farm.contains("plot_count")) farm["plot_count"] = 6;
    f.world.apply_full({{"world", w},
                        {"members", Json::array({{{"user_id", "me"}, {"name", "Me"}, {"water", water}}})},
                        {"farm", farm},
                        {"inventory", bag}});
  }
  void set_farm(Json farm) {
    // Missing lists are sent as empty ones, so the patch also clears what an earlier call had set:
    // a farm with only crops removes the tilled plots. The bag and the can are not part of this
    // patch.
    if (!farm.contains("tilled")) farm["tilled"] = Json::array();
    if (!farm.contains("crops")) farm["crops"] = Json::array();
    if (!farm.contains("obstacles")) farm["obstacles"] = Json::array();
    if (!farm.contains("plot_count")) farm["plot_count"] = 6;
    f.world.apply_patch({{"farm", farm}}, -1, false);
  }
  AreaView* open(const std::string& id = "farm") {
    a = f.area(id);
    f.h.step();
    return a;
  }
  // Moves the server time to T0 + seconds (each move is larger than the clock's smoothing).
  void at(double seconds) { f.clock.observe_server_time(T0 + seconds); }
  // Lets the frames run (timers, tasks, tweens) for that many seconds.
  void run(double seconds) {
    // Counts 60 frames to the second, and the half rounds to the nearest frame: run(2.1) steps 126
    // frames.
    const int frames = int(seconds * 60.0 + 0.5);
    f.h.step(frames);
  }

  gfx::TextureId ui_icon(const std::string& name) { return EngineTextureSource::handle(f.data.ui_icon(name)).id; }
  gfx::TextureId picture(const std::string& path) { return EngineTextureSource::handle(f.data.tex(path)).id; }

  test::WorldFixture f;
  FarmUi ui;
  std::unique_ptr<EngineTextureSource> source;
  std::unique_ptr<Config> config;
  ScriptedBackend* backend = nullptr;
  std::unique_ptr<Net> net;
  std::unique_ptr<Realtime> rt;
  std::unique_ptr<Partner> partner;
  AreaView* a = nullptr;
};

inline Json crop(int64_t plot, const std::string& id, double planted, Json extra = Json::object()) {
  Json c = {{"plot", plot}, {"crop", id}, {"planted_at", planted}};
  // Keys in extra win over the three above. Without water_count and last_watered_at the crop has
  // never been watered and is thirsty from planting.
  for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
  return c;
}

}  // namespace tw::farmtest
