// The world scene's costs, without a GPU: loading the farm (the busiest area) and the town
// (the largest grid), the farm's plain reachable set, a corner-to-corner walk's path, and one
// frame of the farm with the player walking, and one at night in a storm with the partner
// beside the player, one check of the decorating ghost on the farm, and a room sync of 40
// pieces. Goals: area load under 30 ms (it happens behind the travel fade), reachable set,
// path and ghost check under 1 ms each, each frame and the room sync under 2 ms of CPU.
#include <benchmark/benchmark.h>

#include <memory>

#include "animals/animal_node.hpp"
#include "animals/animal_pen.hpp"
#include "animals/fox_visitor.hpp"
#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/defs/furniture.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "engine/engine_textures.hpp"
#include "core/rules/game_rules.hpp"
#include "farming/farm_plots.hpp"
#include "house/room_objects.hpp"
#include "engine/scene/particles.hpp"
#include "multiplayer/partner.hpp"
#include "networking/realtime.hpp"
#include "world/area_dressing.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"
#include "world/input_setup.hpp"
#include "characters/remote_player.hpp"
#include "world/tile_factory.hpp"
#include "world/weather_fx.hpp"
#include "world/world_root.hpp"

namespace {

using namespace tw;

// The packaged data and pictures, loaded once for every benchmark.
struct Game {
  Engine engine;
  EngineTextureSource textures{engine.textures()};
  GameData data;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<World> world;
  std::unique_ptr<TileFactory> tiles;
  GameServices services;

  Game() {
    log::set_sink([](log::Level, const std::string&) {});
    engine.set_viewport_size({640, 360});
    data.set_texture_source(&textures);
    data.load_all();
    clock = std::make_unique<Clock>(data);
    world = std::make_unique<World>(data, *clock);
    tiles = std::make_unique<TileFactory>(data);
    tiles->tileset();
    services.engine = &engine;
    services.data = &data;
    services.textures = &textures;
    services.clock = clock.get();
    services.world = world.get();
    services.tiles = tiles.get();
    InputSetup::ensure(engine.input().map());
  }
  static Game& get() {
    static Game g;
    return g;
  }
};

void BM_AreaLoad(benchmark::State& state, const char* key) {
  Game& g = Game::get();
  for (auto _ : state) {
    auto* area = g.engine.root()->make_child<AreaView>(g.services);
    area->setup(key);
    benchmark::DoNotOptimize(area->reachable().size());
    state.PauseTiming();
    g.engine.root()->remove_child(area);
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_AreaLoad, farm, "farm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AreaLoad, town, "town")->Unit(benchmark::kMillisecond);

void BM_FarmReachable(benchmark::State& state) {
  Game& g = Game::get();
  auto* area = g.engine.root()->make_child<AreaView>(g.services);
  area->setup("farm");
  for (auto _ : state) {
    area->invalidate_nav();
    benchmark::DoNotOptimize(area->reachable().size());
  }
  g.engine.root()->remove_child(area);
}
BENCHMARK(BM_FarmReachable)->Unit(benchmark::kMicrosecond);

// A walk from the top-left walkable cell to the bottom-right one: the grid is built from the
// area's solid cells and searched, as every tap does.
void BM_TownCornerPath(benchmark::State& state) {
  Game& g = Game::get();
  auto* area = g.engine.root()->make_child<AreaView>(g.services);
  area->setup("town");
  const CellSet& reach = area->reachable();
  const std::vector<Cell> cells = reach.cells();
  auto* player = area->entities->make_child<PlayerCharacter>(g.services);
  player->enter_area(area, AreaView::tile_to_world(cells.front()));
  const Vec2 goal = AreaView::tile_to_world(cells.back());
  size_t steps = 0;
  for (auto _ : state) {
    player->walk_to(goal);
    steps = player->path().size();
  }
  state.counters["waypoints"] = double(steps);
  g.engine.root()->remove_child(area);
}
BENCHMARK(BM_TownCornerPath)->Unit(benchmark::kMicrosecond);

// The whole scene on the farm: the player walks back and forth along a row while the frame
// runs its update, collisions, focus scans and drawing into the draw list.
void BM_FarmFrame(benchmark::State& state) {
  Game& g = Game::get();
  auto* root = g.engine.root()->make_child<WorldRoot>(g.services);
  root->load_area("farm");
  g.engine.step(1.0 / 60);
  PlayerCharacter* player = root->player();
  int frame = 0;
  for (auto _ : state) {
    if (frame++ % 240 == 0) player->walk_to(player->position() + Vec2(frame % 480 < 240 ? 96.0f : -96.0f, 0.0f));
    g.engine.step(1.0 / 60);
  }
  state.counters["draw_items"] = double(g.engine.draw_list().commands().size());
  g.engine.root()->remove_child(root);
}
BENCHMARK(BM_FarmFrame)->Unit(benchmark::kMicrosecond);

// What the plots' 2 s timer does on a full farm: every one of 48 crops evaluated again and
// its plot redrawn.
void BM_FarmPlotsRefresh48(benchmark::State& state) {
  Game& g = Game::get();
  const double now = g.clock->now();
  Json tilled = Json::array(), crops = Json::array();
  for (int i = 0; i < 48; ++i) {
    const int64_t id = GameRules::cell_id(10 + i % 12, 12 + i / 12);
    tilled.push_back(id);
    crops.push_back({{"plot", id}, {"crop", "tomato"}, {"planted_at", now - 60.0 * i}, {"water_count", i % 3},
                     {"last_watered_at", now - 30.0 * i}});
  }
  g.world->apply_full({{"world", {{"id", "w1"}, {"clock_epoch", now}}},
                       {"farm", {{"tilled", tilled}, {"crops", crops}, {"obstacles", Json::array()}, {"plot_count", 48}}}});
  auto* area = g.engine.root()->make_child<AreaView>(g.services);
  area->setup("farm");
  g.engine.step(1.0 / 60);
  for (auto _ : state) area->farm_view->refresh();
  state.counters["plots"] = double(area->farm_view->plots().size());
  g.engine.root()->remove_child(area);
  g.world->apply_full(Json());
}
BENCHMARK(BM_FarmPlotsRefresh48)->Unit(benchmark::kMicrosecond);

// The farm at night in a storm with every feature built: lamp glows, 150 drops, lightning,
// butterflies, the night sky and the partner's avatar walking beside the player.
void BM_FarmNightStormFrame(benchmark::State& state) {
  Game& g = Game::get();
  const double now = Clock::system_unix_time();
  Json features = Json::object();
  for (const char* f : {"fence", "barn", "greenhouse", "workshop", "pond", "flower_garden"}) features[f] = true;
  Json world = {{"id", "w1"},
                {"unlocks", Json::array()},
                {"features", features},
                {"clock_epoch", now - (22.0 - 6.0) * 75.0},
                {"stats", {{"weather_override", {{"weather", "storm"}, {"from", now - 10}, {"until", now + 86400}}}}}};
  Json partner = {{"user_id", "p2"}, {"name", "Robin"}, {"appearance", {{"hair", "hair_06"}}}};
  g.world->set_my_user_id("me");
  g.world->apply_full({{"world", world},
                       {"members", Json::array({{{"user_id", "me"}, {"name", "Ann"}}, partner})},
                       {"rooms", Json::object()}});
  g.clock->set_world(g.world.get());
  g.clock->tick(0.0);
  g.clock->tick(1.0);
  RealtimeHooks rh;
  rh.run_clock = [&g] { return g.engine.run_time(); };
  Realtime rt("A", true, rh, nullptr, nullptr);
  PartnerHooks ph;
  ph.run_clock = rh.run_clock;
  Partner mate(g.data, *g.world, *g.clock, rt, ph, "linux");
  g.services.partner = &mate;

  auto* root = g.engine.root()->make_child<WorldRoot>(g.services);
  root->load_area("farm");
  mate.online = true;
  g.engine.step(1.0 / 60);
  PlayerCharacter* player = root->player();
  int frame = 0;
  for (auto _ : state) {
    if (frame % 240 == 0) player->walk_to(player->position() + Vec2(frame % 480 < 240 ? 96.0f : -96.0f, 0.0f));
    const Vec2 beside = player->position() + Vec2(20.0f, 0.0f);
    mate.buffer.push(g.engine.run_time(), {beside.x, beside.y}, "right", "walk", "farm");
    ++frame;
    g.engine.step(1.0 / 60);
  }
  state.counters["draw_items"] = double(g.engine.draw_list().commands().size());
  state.counters["drops"] = double(root->weather()->rain()->alive_count());
  state.counters["partner_shown"] = root->avatar()->visible() ? 1.0 : 0.0;
  state.counters["glows_shown"] = root->area()->glows->visible() ? 1.0 : 0.0;
  g.engine.root()->remove_child(root);
  g.services.partner = nullptr;
}
BENCHMARK(BM_FarmNightStormFrame)->Unit(benchmark::kMicrosecond);

// The farm at night after a fox raid: twelve pen and pond animals, a dog and a cat following
// the player, who walks along the pen so that some animals wake and wander, and the raid fox
// pacing beside the pen.
void BM_FarmAnimalsFrame(benchmark::State& state) {
  Game& g = Game::get();
  const double now = Clock::system_unix_time();
  Json features = Json::object();
  for (const char* f : {"fence", "pond", "barn"}) features[f] = true;
  Json world = {{"id", "w1"}, {"unlocks", Json::array()}, {"features", features}, {"clock_epoch", now - (22.0 - 6.0) * 75.0}};
  Json animals = Json::array();
  const char* pen[] = {"chicken", "chicken", "chicken", "chicken", "chicken", "chicken",
                       "cow",     "cow",     "sheep",   "sheep",   "fish",    "fish"};
  const char* moods[] = {"curious", "shy", "chatty", "sleepy", "dramatic"};
  int i = 0;
  for (const char* species : pen) {
    Json a = {{"id", "a" + std::to_string(i)}, {"species", species}, {"name", "A" + std::to_string(i)},
              {"personality", moods[i % 5]}, {"born_at", now - 86400}, {"fed_at", now - 600 * i},
              {"watered_at", now - 3000 * i}, {"next_product_at", now + 600 - 120 * i}};
    animals.push_back(a);
    ++i;
  }
  for (const char* species : {"dog", "cat"})
    animals.push_back({{"id", species}, {"species", species}, {"name", species}, {"born_at", now - 86400},
                       {"fed_at", now - 600}});
  g.world->set_my_user_id("me");
  g.world->apply_full({{"world", world},
                       {"members", Json::array({{{"user_id", "me"}, {"name", "Ann"}}})},
                       {"rooms", Json::object()},
                       {"animals", animals},
                       {"fox_recent", true},
                       {"fox_last", {{"outcome", "raid"}, {"day", 1}}}});
  g.clock->set_world(g.world.get());
  g.clock->tick(0.0);
  g.clock->tick(1.0);

  auto* root = g.engine.root()->make_child<WorldRoot>(g.services);
  root->load_area("farm");
  g.engine.step(1.0 / 60);
  PlayerCharacter* player = root->player();
  player->set_position(AreaView::tile_to_world({23, 8}));
  g.engine.step(1.0 / 60);
  int frame = 0;
  for (auto _ : state) {
    if (frame % 240 == 0) player->walk_to(player->position() + Vec2(frame % 480 < 240 ? 96.0f : -96.0f, 0.0f));
    ++frame;
    g.engine.step(1.0 / 60);
  }
  AreaView* area = root->area();
  state.counters["draw_items"] = double(g.engine.draw_list().commands().size());
  state.counters["animals"] = double(area->pen ? area->pen->nodes.size() : 0) + double(area->dressing->pets().size());
  state.counters["fox"] = area->pen && area->pen->fox ? 1.0 : 0.0;
  g.engine.root()->remove_child(root);
  g.world->apply_full(Json());
}
BENCHMARK(BM_FarmAnimalsFrame)->Unit(benchmark::kMicrosecond);

// One check of the decorating ghost on a busy farm, as each nudge or tap makes it: the
// shared placement rules with the farm's occupancy, then the path check of an object piece.
void BM_FarmGhostUpdate(benchmark::State& state) {
  Game& g = Game::get();
  const double now = g.clock->now();
  Json features = Json::object();
  for (const char* f : {"fence", "barn", "greenhouse", "workshop", "pond", "flower_garden"}) features[f] = true;
  Json tilled = Json::array();
  for (int i = 0; i < 24; ++i) tilled.push_back(GameRules::cell_id(10 + i % 8, 12 + i / 8));
  Json objects = Json::array();
  for (int i = 0; i < 12; ++i)
    objects.push_back({{"id", "o" + std::to_string(i)}, {"type", "garden_gnome"}, {"x", 3 + 2 * i}, {"y", 19}, {"rot", 0}});
  g.world->apply_full({{"world", {{"id", "w1"}, {"clock_epoch", now}, {"features", features}}},
                       {"farm", {{"tilled", tilled}, {"crops", Json::array()}, {"obstacles", Json::array()}}},
                       {"rooms", {{"farm", {{"objects", objects}}}}}});
  auto* area = g.engine.root()->make_child<AreaView>(g.services);
  area->setup("farm");
  g.engine.step(1.0 / 60);
  const FurnitureDefinition* bench = g.data.furniture.find("wooden_bench");
  int64_t i = 0, refused = 0;
  for (auto _ : state) {
    const int64_t x = 2 + (i % 28), y = 2 + (i / 28) % 16;
    ++i;
    std::string code = GameRules::validate_placement(g.data, area->def, g.world->room_objects("farm"), "wooden_bench",
                                                     x, y, 0, "", features, g.world->garden_state());
    if (code.empty() && bench) {
      const Vec2i fp = bench->footprint(0);
      std::vector<Cell> cells;
      for (int64_t yy = y; yy < y + fp.y; ++yy)
        for (int64_t xx = x; xx < x + fp.x; ++xx) cells.push_back({xx, yy});
      if (area->placement_cuts_off(cells)) code = "blocks_way";
    }
    if (!code.empty()) ++refused;
    benchmark::DoNotOptimize(code);
  }
  state.counters["refused_share"] = i ? double(refused) / double(i) : 0.0;
  g.engine.root()->remove_child(area);
  g.world->apply_full(Json());
}
BENCHMARK(BM_FarmGhostUpdate)->Unit(benchmark::kMicrosecond);

// A room of 40 pieces that all turned since the last sync: every node is rebuilt, the
// blocked cells and the lamps' glows are made again and the reach cache goes stale. Two
// mirrors hold the two arrangements, so only the sync itself is timed.
void BM_RoomSync40(benchmark::State& state) {
  Game& g = Game::get();
  static const char* const kTypes[] = {"potted_plant", "wooden_chair", "floor_lamp", "rug_round", "nightstand"};
  World first(g.data, *g.clock), second(g.data, *g.clock);
  World* turned[2] = {&first, &second};
  for (int64_t rot : {0, 1}) {
    Json objects = Json::array();
    for (int i = 0; i < 40; ++i)
      objects.push_back({{"id", "o" + std::to_string(i)}, {"type", kTypes[i % 5]}, {"x", 1 + i % 10},
                         {"y", 3 + i / 10}, {"rot", rot * 2}});
    turned[rot]->apply_full({{"world", {{"id", "w1"}}}, {"rooms", {{"bedroom", {{"unlocked", true}, {"objects", objects}}}}}});
  }
  World* kept = g.services.world;
  g.services.world = turned[0];
  auto* area = g.engine.root()->make_child<AreaView>(g.services);
  area->setup("bedroom");
  g.engine.step(1.0 / 60);
  int64_t n = 0;
  for (auto _ : state) {
    g.services.world = turned[(++n) % 2];
    area->room_objects->sync();
    state.PauseTiming();
    g.engine.step(1.0 / 60);  // the replaced nodes leave at the end of the frame
    state.ResumeTiming();
  }
  state.counters["pieces"] = double(area->room_objects->nodes.size());
  g.engine.root()->remove_child(area);
  g.services.world = kept;
}
BENCHMARK(BM_RoomSync40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
