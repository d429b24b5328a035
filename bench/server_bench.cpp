// The game server on a mid-game world: one successful action end to end, one full snapshot,
// and the same action on a world whose memory book holds 3,000 memories.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

#include "../tests/server/server_harness.hpp"

namespace {

using tw::Json;
using tw::LocalServer;
using tw::testing::ServerHarness;

// A harvest-like action: pays a task reward, writes an event, advances quests, changes the farm.
Json bench_harvest(LocalServer& s, Json& w, const std::string& user, const Json& payload) {
  // The crop only labels the quest step and the feed entry. No crop in the world is looked up or
  // removed, so the action can be repeated without end.
  std::string crop = tw::jstr(payload, "crop", "carrot");
  s.earn_task(w, 6);
  s.add_xp(w, user, 2);
  s.stat_inc(w, "harvest_total", 2);
  s.quest_event(w, "harvest", 2, crop);
  s.feed(w, Json(user), "harvest", {{"crop", crop}, {"qty", 2}});
  // Marks the farm section as changed, which is what brings it into the patch.
  s.dirty("farm");
  return Json{{"crop", crop}, {"qty", 2}};
}

// A typical action (petting an animal): one record changes, rewards, a quest step, an event.
Json bench_care(LocalServer& s, Json& w, const std::string& user, const Json& payload) {
  // Searches the animals by id and changes the first match in place through the reference. The run
  // uses the first animal in the list, so the search ends at once.
  std::string id = tw::jstr(payload, "animal");
  for (auto& a : w["animals"]) {
    if (tw::jstr(a, "id") != id) continue;
    // Happiness stops at 100: 80 becomes 85, while 98 becomes 100. A record without the field
    // counts as 70. The template argument is spelled out because the two operands have different
    // integer types.
    a["happiness"] = std::min<int64_t>(100, tw::jint(a, "happiness", 70) + 5);
    a["happiness_at"] = s.now();
    a["last_pet_at"] = s.now();
    s.add_xp(w, user, 1);
    s.earn_task(w, 2);
    s.quest_event(w, "pet", 1, tw::jstr(a, "species"));
    s.feed(w, Json(user), "pet", {{"name", tw::jstr(a, "name")}});
    s.dirty("animals");
    return Json{{"animal", id}, {"happiness", a["happiness"]}};
  }
  // Reached only when no animal has the id; the empty result below then completes the function.
  s.fail("unknown_animal");
  return Json();
}

// A harness with one world of two members, filled by hand and then played for 420 requests. The
// number of memories is the one thing that differs between instances, so a difference in time
// between them points to the memory book.
struct MidGame {
  std::unique_ptr<ServerHarness> h;
  std::string pet;

  explicit MidGame(int memories) {
    std::string root = TANSY_SOURCE_DIR;
    // Uses the packaged data when it is found under the source directory, and the harness's own
    // data otherwise. Times from the two cases are not comparable, since the tables differ.
    bool real = std::ifstream(root + "/data/balance.json").good();
    h = real ? std::make_unique<ServerHarness>(ServerHarness::FromFolder{}, root)
             : std::make_unique<ServerHarness>();
    h->add_user("u1", "Ann");
    h->add_user("u2", "Bo");
    Json& w = h->add_world("w1", {"u1", "u2"});
    double now = h->now;

    std::vector<std::string> crops = h->data.crops.keys();
    // The lists are indexed below with i % size, so an empty one would divide by zero. One
    // stand-by name each keeps the size at 1 or more.
    if (crops.empty()) crops.push_back("carrot");
    std::vector<std::string> species = h->data.animals.keys();
    if (species.empty()) species.push_back("chicken");
    std::vector<std::string> furniture = h->data.furniture.keys();
    if (furniture.empty()) furniture.push_back("chair");

    for (int i = 0; i < 48; ++i) {
      // Six rows of eight cells, 100 apart: i = 13 gives 200 + 100 + 5 = 305. The crop made in the
      // same round uses the same number, so each one stands on tilled ground.
      w["farm"]["tilled"].push_back(200 + (i / 8) * 100 + i % 8);
      w["crops"].push_back({{"id", "c_" + std::to_string(1000000000 + i)},
                            {"plot", 200 + (i / 8) * 100 + i % 8},
                            {"crop", crops[i % crops.size()]},
                            {"planted_by", "u1"},
                            {"planted_at", now - 3600.0 * (i % 30)},
                            {"water_count", i % 3},
                            {"last_watered_at", now - 1800.0 * (i % 5)},
                            {"wilted", 0}});
    }
    for (int i = 0; i < 12; ++i) {
      // Times are set relative to now, so each animal has been waiting a different while: the
      // first was fed this moment, the last 11 hours ago.
      w["animals"].push_back({{"id", LocalServer::uuid()},
                              {"species", species[i % species.size()]},
                              {"name", "Animal " + std::to_string(i)},
                              {"born_at", now - 86400},
                              {"happiness", 80},
                              {"happiness_at", now - 7200},
                              {"fed_at", now - 3600.0 * i},
                              {"watered_at", now - 1800.0 * i},
                              {"level", 1 + i % 3},
                              {"care_points", i},
                              {"last_pet_at", nullptr},
                              {"last_collected_at", now - 4000},
                              {"next_product_at", now + 600.0 * i}});
    }
    for (auto it = w["rooms"].begin(); it != w["rooms"].end(); ++it) {
      // Each room the new world came with gets 40 objects in four rows of ten, counted from 1: i =
      // 13 stands at x 4, y 2.
      for (int i = 0; i < 40; ++i)
        it.value()["objects"].push_back({{"id", LocalServer::rid("o_")},
                                         {"type", furniture[i % furniture.size()]},
                                         {"x", 1 + i % 10},
                                         {"y", 1 + i / 10},
                                         {"rot", i % 4}});
    }
    // Oldest first: the first event is 200 minutes old and the last one minute.
    for (int i = 0; i < 200; ++i)
      w["events"].push_back({{"id", i + 2},
                             {"actor_id", i % 2 ? "u1" : "u2"},
                             {"kind", "harvest"},
                             {"payload", {{"crop", "carrot"}, {"qty", 2}}},
                             {"created_at", now - 60.0 * (200 - i)}});
    w["next_event_id"] = 201;
    // Newest first, 1,000 seconds apart.
    for (int i = 0; i < memories; ++i)
      w["memories"].push_back({{"id", LocalServer::rid("m_")},
                               {"title", "A memory"},
                               {"description", "Something we did together on the farm."},
                               {"event_type", "manual"},
                               {"metadata", Json::object()},
                               {"created_by", "u1"},
                               {"created_at", now - 1000.0 * i}});
    w["inventory"] = {{"carrot", 2}, {"wood", 40}, {"hoe", 1}};
    w["features"] = {{"fence", true}, {"second_floor", true}};

    // The handlers must be registered before the loop below, which already calls them by name.
    h->s().actions().on("bench_harvest", bench_harvest);
    h->s().actions().on("bench_care", bench_care);
    // Kept as a string and not as a reference into w, because requests work on a copy of the world
    // and commit it.
    pet = w["animals"][0]["id"].get<std::string>();
    // A full action log and a realistic recent-actions list, built by real requests.
    for (int i = 0; i < 420; ++i) {
      // The time moves on 15 seconds per request, 6,300 in all, so the log carries spread-out
      // times. One request in three is a harvest, which makes 140 of them and 280 pettings, with
      // the two users taking turns.
      h->now += 15;
      if (i % 3 == 0)
        h->act(i % 2 ? "u1" : "u2", "bench_harvest", {{"crop", crops[i % crops.size()]}});
      else
        h->act(i % 2 ? "u1" : "u2", "bench_care", {{"animal", pet}});
    }
  }
};

// Built on first use, so a filtered run pays only for the worlds it needs. The instance is then
// shared: its time, log and feed carry on from one benchmark and repetition to the next.
MidGame& mid_game() {
  static MidGame g(60);
  return g;
}

// Kept apart from mid_game so that the two sizes never mix.
MidGame& many_memories() {
  static MidGame g(3000);
  return g;
}

// The default world is looked up only when the caller passes none. Each iteration acts as u1 on
// the world as the last one left it.
void run_action(benchmark::State& state, const std::string& action, const Json& payload,
                MidGame& g = mid_game()) {
  bool ok = true;
  for (auto _ : state) {
    g.h->now += 15;  // keeps the rate limit and the recent-actions window realistic
    Json r = g.h->act("u1", action, payload);
    // One failure is enough to spoil the run, since a refused action costs less than a full one.
    // It is remembered here and reported once, after the loop.
    ok = ok && r["ok"].get<bool>();
    benchmark::DoNotOptimize(r);
  }
  if (!ok) state.SkipWithError("an action failed");
}

// One successful action end to end: validation, replay lookup, rate limit, world copy,
// time hooks, handler, goals, patch, log, commit.
void BM_GameAction(benchmark::State& state) { run_action(state, "bench_care", {{"animal", mid_game().pet}}); }
// Five repetitions, reported only as mean, median and spread, so that one noisy run stands out
// less.
BENCHMARK(BM_GameAction)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same with the farm section in the patch (48 crops evaluated and sent).
void BM_GameActionFarmPatch(benchmark::State& state) {
  run_action(state, "bench_harvest", {{"crop", "carrot"}});
}
BENCHMARK(BM_GameActionFarmPatch)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same action on a world with 3,000 memories: its cost must not grow with the book.
void BM_GameActionManyMemories(benchmark::State& state) {
  // Passing the world explicitly also means that the smaller one is not built for this benchmark.
  run_action(state, "bench_care", {{"animal", many_memories().pet}}, many_memories());
}
BENCHMARK(BM_GameActionManyMemories)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FullWorldState(benchmark::State& state) {
  MidGame& g = mid_game();
  for (auto _ : state) {
    // world_state is called directly here and not through act, so the request has to be begun by
    // hand. The time stands still in this loop.
    g.h->s().begin_request();
    Json s = g.h->s().world_state(g.h->world("w1"));
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FullWorldState)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
