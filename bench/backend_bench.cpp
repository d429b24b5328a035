// One game action through the sandbox host: lock, load, handle, save, unlock, on a sandbox
// holding 1, 10 or 100 mid-game worlds (no simulated latency), by one instance alone and by
// two instances taking turns on the same file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/game_data.hpp"
#include "core/json.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"
#include "networking/sandbox_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

using tw::Json;

// The server's clock moves half a second per read, so a long run never meets the rate limit.
struct SteppingClock {
  // The start lies after the 1.8e9 stamps of the prepared history, so that history is in the past
  // for the server.
  double t = 1.9e9;
  double operator()() { return t += 0.5; }
};

// Both backends read the signed-in user from this object through a captured this, so a Sandbox
// must stay at one address while they live. Members are destroyed in reverse order: the backends
// go first, then the user, the data and the directory they work with.
struct Sandbox {
  tw::testing::TempDir dir;
  tw::GameData data;
  std::shared_ptr<SteppingClock> clock = std::make_shared<SteppingClock>();
  std::string user;
  std::vector<std::string> couple;  // the two members of the world that plays
  std::unique_ptr<tw::LocalBackend> a, b;
  size_t file_bytes = 0;

  // Builds an instance under the given profile. Instances made here share one data directory,
  // which is what makes them two programs on the same file.
  std::unique_ptr<tw::LocalBackend> make(const std::string& profile) {
    tw::LocalBackendOptions o;
    o.data_dir = dir.path;
    o.profile = profile;
    o.latency_ms = 0;
    // The closure holds its own shared pointer to the one clock. As both instances step the same
    // clock, time keeps rising when the turn passes from one to the other.
    auto c = clock;
    o.server.clock = [c] { return (*c)(); };
    auto backend = std::make_unique<tw::LocalBackend>(data, o);
    // Asked through a callback, so assigning user changes who acts in both instances at once,
    // without a new sign-in.
    backend->signed_in_user = [this] { return user; };
    return backend;
  }

  explicit Sandbox(int worlds) {
    tw::sandbox_test::load(data);
    a = make("A");
    b = make("B");
    // The order matters: the founder needs a character and a world before there is an invite code,
    // and user must be switched to the partner before the join. Instance a makes all these calls
    // for both people.
    std::string f = tw::Net::uuid4(), p = tw::Net::uuid4();
    couple = {f, p};
    user = f;
    a->call_now("save_character", Json{{"p_name", "Ann"}, {"p_appearance", Json::object()}});
    Json created = a->call_now("create_world", Json{{"p_name", "World 0"}});
    user = p;
    a->call_now("save_character", Json{{"p_name", "Bo"}, {"p_appearance", Json::object()}});
    a->call_now("join_world", Json{{"p_code", tw::jstr(tw::jobj(created, "invite"), "code")}});
    fill_mid_game(worlds);
  }

  // What a few weeks of play leave behind: a full feed, memories, furniture, a busy farm,
  // animals, the audit trail, recent actions and a full action log; then other couples'
  // worlds like it.
  void fill_mid_game(int worlds) {
    Json& db = a->db();
    // Only the world just created exists at this point, so the first entry is the one that plays.
    Json& world = db["worlds"].begin().value();
    const std::string who = couple[0];
    Json& events = world["events"];
    for (int i = 0; i < 200; ++i)
      events.push_back({{"id", 100 + i}, {"actor_id", who}, {"kind", "harvest"},
                        {"payload", {{"item", "carrot"}, {"qty", 2}, {"cell", 400 + i}}}, {"created_at", 1.8e9 + i}});
    for (int i = 0; i < 60; ++i)
      world["memories"].push_back({{"id", "m_" + std::to_string(1000000000 + i)}, {"title", "A sunny day"},
                                   {"description", "We planted carrots together and watched the sunset."},
                                   {"event_type", "manual"}, {"metadata", Json::object()}, {"created_by", who},
                                   {"created_at", 1.8e9 + i}});
    for (const char* room : {"bedroom", "kitchen", "living_room", "farm"}) {
      // Objects fill two rows of ten: i = 13 lands at x 3, y 1.
      for (int i = 0; i < 20; ++i)
        world["rooms"][room]["objects"].push_back(
            {{"id", "o_" + std::to_string(2000000000 + i)}, {"type", "potted_plant"}, {"x", i % 10}, {"y", i / 10}, {"rot", 0}});
    }
    // Cells 1000 to 1079 are tilled and the crops below take the first 50 of them, which leaves 30
    // tilled and empty.
    for (int i = 0; i < 80; ++i) world["farm"]["tilled"].push_back(1000 + i);
    for (int i = 0; i < 50; ++i)
      world["crops"].push_back({{"id", "c_" + std::to_string(3000000000LL + i)}, {"cell", 1000 + i}, {"crop", "carrot"},
                                {"planted_at", 1.8e9}, {"watered", 1}, {"last_watered_at", 1.8e9}, {"planted_by", who}});
    for (int i = 0; i < 10; ++i)
      world["animals"].push_back({{"id", tw::Net::uuid4()}, {"species", "chicken"}, {"name", "Hen"}, {"x", 5}, {"y", 5},
                                  {"ate_at", 1.8e9}, {"drank_at", 1.8e9}, {"petted_at", 1.8e9}, {"collected_at", 1.8e9},
                                  {"escaped_at", nullptr}, {"born_at", 1.8e9}});
    for (int i = 0; i < 300; ++i)
      world["audit"].push_back({{"user", who}, {"action", "sell"},
                                {"delta", {{"coins", 12}, {"cozy_stars", 0}, {"xp", 3}, {"items", {{"carrot", -2}}}}},
                                {"t", 1.8e9 + i}});
    for (int i = 0; i < 60; ++i)
      world["recent_actions"].push_back({{"user", who}, {"action", "water"}, {"payload", {{"x", 3}, {"y", 4}}}, {"t", 1.8e9 + i}});
    world["stats"] = {{"harvests", 420}, {"crops_planted", 380}, {"coins_earned", 12000}, {"kisses", 50}};
    // Each entry is keyed by a fresh request id and carries a whole stored response, as a real log
    // would, so the log adds its share to what is parsed and written per action. Entries alternate
    // between the two members.
    for (int i = 0; i < 400; ++i) {
      Json response = {{"ok", true}, {"action", "water"}, {"result", {{"cell", 705}}},
                       {"patch", {{"wallet", {{"coins", 500}, {"cozy_stars", 3}}},
                                  {"farm", {{"plot_count", 12}, {"tilled", Json::array()}}}, {"server_time", 1.8e9}}},
                       {"version", 300 + i}, {"server_time", 1.8e9}};
      db["action_log"][tw::Net::uuid4()] = {{"user", couple[i % 2]}, {"action", "water"}, {"response", response}, {"t", 1.0e9 + i}};
    }
    // Other couples: copies of this world under fresh ids and members.
    const Json model = world;
    // Both models are copies taken before the loop, so adding worlds and users to db cannot change
    // what is being copied.
    const Json model_user = db["users"][who];
    // Starts at 1 because the world that plays is already there: worlds = 1 adds none, worlds = 10
    // adds nine.
    for (int w = 1; w < worlds; ++w) {
      Json copy = model;
      const std::string id = tw::Net::uuid4();
      copy["id"] = id;
      // Each copied member gets a new id, and a user record and a membership under that id, so
      // that no person belongs to two worlds.
      for (Json& m : copy["members"]) {
        const std::string member = tw::Net::uuid4();
        m["user_id"] = member;
        db["users"][member] = model_user;
        db["memberships"][member] = id;
      }
      db["worlds"][id] = std::move(copy);
    }
    // The edits above went straight into the memory of a. Saving puts them into the file, where b
    // can find them. The size is then taken from a compact dump of the same data.
    a->save_db();
    file_bytes = a->db().dump().size();
  }

  // Plays one note as the founder when i is even and as the partner when it is odd. The new
  // request id makes each call an action of its own and not a repeat of an earlier one.
  Json note(tw::LocalBackend& via, int i) {
    user = couple[i % 2];
    return via.call_now("game_action", Json{{"p_action", "note"},
                                             {"p_payload", {{"text", "Love you " + std::to_string(i)}}},
                                             {"p_request_id", tw::Net::uuid4()}});
  }
};

// Sorts the caller's samples in place, then picks by index. With 200 samples the median is ms[100]
// and the 99th percentile ms[198]; with 40 samples 40 * 99 / 100 gives 39, which is simply the
// slowest call.
void report(benchmark::State& state, std::vector<double>& ms, const Sandbox& sb) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["file_kb"] = static_cast<double>(sb.file_bytes) / 1024.0;
}

// One instance acting alone: its own last write is still the file, so nothing is re-read.
void BM_SandboxGameAction(benchmark::State& state) {
  // Built outside the loop, so filling the worlds is not measured. The file keeps changing through
  // the run, as each note is saved on top of the last.
  Sandbox sb(static_cast<int>(state.range(0)));
  std::vector<double> ms;
  int i = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Json r = sb.note(*sb.a, i++);
    // The sample is closed before the result is checked, so it covers the call alone.
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (!tw::jbool(r, "ok")) state.SkipWithError(("action failed: " + r.dump()).c_str());
  }
  report(state, ms, sb);
}
// With a fixed count the library does not rerun the function to search for one, which would build
// the whole sandbox again each time.
BENCHMARK(BM_SandboxGameAction)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_SandboxGameAction)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(40);

// Two instances taking turns: every call first reads what the other one wrote.
void BM_SandboxGameActionTakingTurns(benchmark::State& state) {
  Sandbox sb(static_cast<int>(state.range(0)));
  std::vector<double> ms;
  int i = 0;
  for (auto _ : state) {
    // The instance is chosen before i++ below, and by the same parity that note uses: a plays the
    // founder and b the partner throughout.
    tw::LocalBackend& via = (i % 2 == 0) ? *sb.a : *sb.b;
    auto t0 = std::chrono::steady_clock::now();
    Json r = sb.note(via, i++);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (!tw::jbool(r, "ok")) state.SkipWithError(("action failed: " + r.dump()).c_str());
  }
  report(state, ms, sb);
}
BENCHMARK(BM_SandboxGameActionTakingTurns)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
