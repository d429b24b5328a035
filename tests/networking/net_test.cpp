/*
 * Drives Net against a scripted backend and a recording notifier, on a clock that moves only when
 * a test ticks it. A test fills the script, then run() spawns the call and ticks until its answer
 * is in; Net's calls, toasts, sounds and signals land in vectors that the test compares
 * afterwards. Retry waits cost no real time, as they are measured on the same scheduler clock that
 * the backend stamps on each call. The tests of texts and ids need no backend and use Net
 * directly.
 */
#include <gtest/gtest.h>

#include <deque>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/scheduler.hpp"
#include "networking/net.hpp"

namespace tw {
namespace {

struct Call {
  std::string fn;
  Json args;
  // Run-clock time at which the call arrived, before any delay, so the gap between two entries
  // covers the retry wait.
  double at;
};

// Answers from a script, each after `delay` run-clock seconds; records every call.
class FakeBackend : public BackendImpl {
 public:
  // Holds the scheduler by reference. The fixture declares sched before net, which owns this
  // backend, so the scheduler outlives it.
  explicit FakeBackend(Scheduler& s) : sched(s) {}
  Scheduler& sched;
  // Answers still to give, the front one next. Once it is empty, further calls get a default
  // success.
  std::deque<Json> script;
  std::vector<Call> calls;
  std::vector<std::string> other;  // pass-through operations that reached us
  double delay = 0.0;

  // The parameters are taken by value, so the coroutine keeps its own copies while it waits. The
  // call is recorded before the wait, so calls still under way are counted too.
  Task<Json> call_fn(std::string fn, Json args) override {
    calls.push_back({fn, args, sched.now()});
    if (delay > 0) co_await sched.wait(delay);
    // The script is read after the wait, so overlapping calls take their answers in the order they
    // finish waiting.
    if (script.empty()) co_return Json{{"ok", true}, {"server_time", 1.7e9}};
    Json a = script.front();
    script.pop_front();
    co_return a;
  }
  // Goes into other and not into calls, which therefore counts only what came through call_fn.
  void call_fn_keepalive(const std::string& fn, const Json& args) override {
    other.push_back("keepalive:" + fn + ":" + args.dump());
  }
  Task<Json> delete_account() override {
    other.push_back("delete_account");
    co_return Json{{"ok", true}};
  }
  // The fourth argument is deliberately unnamed and does not appear in the recorded text.
  Task<Json> recover_account(std::string email, std::string world, std::string birth, std::string) override {
    other.push_back("recover:" + email + "|" + world + "|" + birth);
    co_return Json{{"ok", false}, {"error", "no_match"}};
  }
};

struct Shown {
  std::string text, kind, icon;
};

class FakeNotifier : public NetNotifier {
 public:
  std::vector<Shown> toasts;
  std::vector<std::string> sounds;
  void toast(const std::string& t, const std::string& k, const std::string& i) override { toasts.push_back({t, k, i}); }
  void play_sound(const std::string& n) override { sounds.push_back(n); }
};

// The one failure that Net tries again; the tests show other error codes ending a call at once.
Json network() { return Json{{"ok", false}, {"error", "network"}}; }

// Wraps an answering task as a Task<void> for the scheduler to spawn. It writes the answer before
// the flag, so whoever sees done set may read out. Both pointers must stay valid until then.
Task<void> capture(Task<Json> t, Json* out, bool* done) {
  *out = co_await t;
  *done = true;
}

class NetTest : public ::testing::Test {
 protected:
  NetTest() {
    // Brings the scheduler to 100 s before anything is built, so that its now() and the fixture's
    // clock agree from the start.
    sched.tick(clock);
    ConfigInput in;
    // No variable is ever found, which keeps the settings of the machine running the tests out of
    // the config.
    in.getenv = [](const std::string&) { return std::optional<std::string>(); };
    in.app_version = "1.2.3";
    config = std::make_unique<Config>(in);
    auto b = std::make_unique<FakeBackend>(sched);
    // The plain pointer is taken before the move. Net owns the backend from then on, and the
    // pointer is good as long as net lives.
    backend = b.get();
    net = std::make_unique<Net>(sched, *config, std::move(b));
    net->set_notifier(&notifier);
    net->connection_changed.connect([this](bool v) { changes.push_back(v); });
    net->action_done.connect([this](const std::string& name, const Json& a) { done_events.push_back({name, a}); });
  }

  // Runs a call to its end at 20 frames a second; returns the answer, `elapsed` the run time.
  Json run(Task<Json> t, double* elapsed = nullptr) {
    Json out;
    bool finished = false;
    const double start = clock;
    sched.spawn(capture(std::move(t), &out, &finished));
    // At most 2000 steps of 0.05 s, that is 100 s of run clock, far more than the 8 s of the
    // longest retry series here. A call that never ends fails the check below instead of hanging
    // the test.
    for (int i = 0; i < 2000 && !finished; ++i) {
      clock += 0.05;
      sched.tick(clock);
    }
    EXPECT_TRUE(finished);
    // Counts whole frames, so it is a multiple of 0.05 and can run slightly over the true wait.
    if (elapsed) *elapsed = clock - start;
    return out;
  }

  Scheduler sched;
  double clock = 100.0;
  std::unique_ptr<Config> config;
  FakeBackend* backend = nullptr;
  FakeNotifier notifier;
  // Declared after sched, config and notifier, so it is destroyed before the things it was given
  // to use.
  std::unique_ptr<Net> net;
  std::vector<bool> changes;
  std::vector<std::pair<std::string, Json>> done_events;
};

TEST_F(NetTest, ActionFailingWithNetworkFourTimesRetriesWithOneIdAndReportsOnce) {
  // Exactly as many failures as there are attempts. A fifth attempt would find the script empty,
  // get the default success and fail the checks.
  for (int i = 0; i < 4; ++i) backend->script.push_back(network());
  double elapsed = 0;
  Json a = run(net->action("water", Json{{"x", 3}, {"y", 4}}), &elapsed);

  EXPECT_EQ(jstr(a, "error"), "network");
  ASSERT_EQ(backend->calls.size(), 4u);
  // The id of the first attempt is the yardstick: the same id on each later one marks them as
  // repeats of one request, not as new actions.
  const std::string rid = jstr(backend->calls[0].args, "p_request_id");
  for (const Call& c : backend->calls) {
    EXPECT_EQ(c.fn, "game_action");
    EXPECT_EQ(jstr(c.args, "p_request_id"), rid);
    EXPECT_EQ(jstr(c.args, "p_action"), "water");
    EXPECT_EQ(jget(c.args, "p_payload"), (Json{{"x", 3}, {"y", 4}}));
  }
  // Waits of 0.6, 1.5 and 3.5 s between the four attempts, none after the last.
  EXPECT_NEAR(backend->calls[1].at - backend->calls[0].at, 0.6, 0.051);
  // A wait can end only on a frame, up to 0.05 s late, hence the tolerance of 0.051.
  EXPECT_NEAR(backend->calls[2].at - backend->calls[1].at, 1.5, 0.051);
  EXPECT_NEAR(backend->calls[3].at - backend->calls[2].at, 3.5, 0.051);
  // 0.6 + 1.5 + 3.5 = 5.6 s. Three waits, each at most a frame late, add up to 0.15 s, inside the
  // 0.2 allowed.
  EXPECT_NEAR(elapsed, 5.6, 0.2);

  // Four failures give two toasts: one note while it retries and one error when it gives up.
  ASSERT_EQ(notifier.toasts.size(), 2u);
  EXPECT_EQ(notifier.toasts[0].text, "Looks like the connection is taking a little nap. We'll retry.");
  EXPECT_EQ(notifier.toasts[0].kind, "info");
  EXPECT_EQ(notifier.toasts[0].icon, "offline");
  EXPECT_EQ(notifier.toasts[1].text,
            "We couldn't save that just yet. Your progress is safe; we'll sync when you're back online.");
  EXPECT_EQ(notifier.toasts[1].kind, "error");
  EXPECT_EQ(notifier.sounds, std::vector<std::string>{"error"});
  // Listeners hear only the final answer, not the failed attempts before it.
  ASSERT_EQ(done_events.size(), 1u);
  EXPECT_EQ(done_events[0].first, "water");
  EXPECT_EQ(done_events[0].second, a);
  EXPECT_FALSE(net->online());
  // The signal fires when the state changes, so four failures in a row report a single false.
  EXPECT_EQ(changes, std::vector<bool>{false});
}

TEST_F(NetTest, ActionSucceedingOnTheThirdAttemptAppliesThePatchOnce) {
  std::vector<std::pair<Json, int64_t>> applied;
  // from_broadcast tells a patch in the player's own answer from one that came over the realtime
  // channel; here it must be false.
  net->links.apply_patch = [&](const Json& p, int64_t v, bool from_broadcast) {
    EXPECT_FALSE(from_broadcast);
    applied.push_back({p, v});
  };
  backend->script = {network(), network(),
                     Json{{"ok", true}, {"action", "till"}, {"result", {}}, {"patch", {{"farm", {{"tilled", {705}}}}}},
                          {"version", 12}, {"server_time", 1.7e9}}};
  Json a = run(net->action("till", Json{{"plot", 705}}));

  EXPECT_TRUE(jbool(a, "ok"));
  ASSERT_EQ(backend->calls.size(), 3u);
  EXPECT_EQ(jstr(backend->calls[2].args, "p_request_id"), jstr(backend->calls[0].args, "p_request_id"));
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].second, 12);
  EXPECT_EQ(applied[0].first, (Json{{"farm", {{"tilled", {705}}}}}));
  // Two failures but one toast: the retry note is shown once per action, and the later success
  // takes no error toast or sound.
  ASSERT_EQ(notifier.toasts.size(), 1u);
  EXPECT_EQ(notifier.toasts[0].kind, "info");
  EXPECT_TRUE(notifier.sounds.empty());
  EXPECT_TRUE(net->online());
  // Offline at the first failure, online again at the answer that got through.
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

TEST_F(NetTest, OtherFailuresAreFinalAndQuietActionsShowNothing) {
  backend->script = {Json{{"ok", false}, {"error", "not_enough_coins"}, {"detail", nullptr}}};
  Json a = run(net->action("buy", Json{{"offer", "hay"}}));
  EXPECT_EQ(jstr(a, "error"), "not_enough_coins");
  // The error is not "network", so there is no second attempt.
  EXPECT_EQ(backend->calls.size(), 1u);
  ASSERT_EQ(notifier.toasts.size(), 1u);
  EXPECT_EQ(notifier.toasts[0].kind, "warning");
  EXPECT_EQ(notifier.toasts[0].text, "Not enough coins yet. Selling a few crops at the market helps!");
  EXPECT_EQ(notifier.sounds.size(), 1u);
  EXPECT_TRUE(net->online());  // an answer got through, whatever it said

  notifier.toasts.clear();
  notifier.sounds.clear();
  backend->script = {network(), network(), network(), network()};
  // The last argument makes the action quiet: it still retries and still ends in an error, but
  // shows no toast and plays no sound.
  a = run(net->action("energy", Json{{"value", 40}}, true));
  EXPECT_EQ(jstr(a, "error"), "network");
  // One call from "buy" plus four attempts of "energy".
  EXPECT_EQ(backend->calls.size(), 5u);
  EXPECT_TRUE(notifier.toasts.empty());
  EXPECT_TRUE(notifier.sounds.empty());
  // Quiet actions still raise action_done: one event for each of the two actions.
  EXPECT_EQ(done_events.size(), 2u);

  // Each action gets its own request id.
  EXPECT_NE(jstr(backend->calls[0].args, "p_request_id"), jstr(backend->calls[1].args, "p_request_id"));
}

TEST_F(NetTest, SessionStartRetriesNetworkWithGrowingWaitsAndNoToast) {
  for (int i = 0; i < 4; ++i) backend->script.push_back(network());
  double elapsed = 0;
  Json a = run(net->session_start(), &elapsed);
  EXPECT_EQ(jstr(a, "error"), "network");
  ASSERT_EQ(backend->calls.size(), 4u);
  // The sum is 8.0 s with four waits for four attempts, whereas action() has only three waits,
  // none after its last attempt.
  EXPECT_NEAR(elapsed, 0.5 + 1.5 + 2.5 + 3.5, 0.2);
  EXPECT_TRUE(notifier.toasts.empty());
  // Read before calls is cleared below, since client may refer into the recorded call.
  const Json& client = jobj(backend->calls[0].args, "p_client");
  EXPECT_EQ(jstr(client, "version"), "1.2.3");
  EXPECT_EQ(jint(client, "protocol"), 7);
  EXPECT_EQ(jstr(client, "platform"), config->platform_id());

  // Any answer but "network" ends the retries at once.
  backend->calls.clear();
  backend->script = {Json{{"ok", false}, {"error", "update_required"}}};
  a = run(net->get_world_state(), &elapsed);
  EXPECT_EQ(jstr(a, "error"), "update_required");
  EXPECT_EQ(backend->calls.size(), 1u);
}

// The simulation answers inside Net: the call takes about 0.2 s and fails with "network", yet
// neither the backend nor the busy signal notices it.
TEST_F(NetTest, SimulatedOfflineAnswersNetworkWithoutReachingTheBackend) {
  std::vector<bool> busy;
  net->busy_changed.connect([&](bool b) { busy.push_back(b); });
  net->simulate_offline();
  EXPECT_TRUE(net->is_simulating_offline());
  double elapsed = 0;
  Json a = run(net->call_rpc("get_world_state"), &elapsed);
  EXPECT_EQ(jstr(a, "error"), "network");
  EXPECT_NEAR(elapsed, 0.2, 0.051);
  EXPECT_TRUE(backend->calls.empty());
  EXPECT_TRUE(busy.empty());
  EXPECT_FALSE(net->online());

  // The pass-throughs take no part in the simulation.
  net->session_ping_keepalive("sess_1", "farm", true);
  a = run(net->delete_account());
  EXPECT_TRUE(jbool(a, "ok"));
  a = run(net->recover_account("a@b.c", "Our Place", "2000-01-02", "secret123"));
  EXPECT_EQ(jstr(a, "error"), "no_match");
  // The ping, the deletion and the recovery each left one entry, although the simulation was still
  // on.
  EXPECT_EQ(backend->other.size(), 3u);
  EXPECT_TRUE(backend->calls.empty());

  // Ten seconds later the backend is reached again.
  for (int i = 0; i < 220; ++i) sched.tick(clock += 0.05);
  // 220 ticks of 0.05 s make 11 s, which is past the ten seconds of the simulation.
  EXPECT_FALSE(net->is_simulating_offline());
  a = run(net->call_rpc("server_time"));
  EXPECT_TRUE(jbool(a, "ok"));
  EXPECT_EQ(backend->calls.size(), 1u);
  // Only the call that reached the backend shows up: true at its start, false at its end.
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_TRUE(net->online());
}

TEST_F(NetTest, CallRpcReportsServerTimeAndBusyAcrossOverlappingCalls) {
  std::vector<std::pair<double, double>> observed;
  net->links.observe_server_time = [&](double t, double took) { observed.push_back({t, took}); };
  std::vector<bool> busy;
  net->busy_changed.connect([&](bool b) { busy.push_back(b); });
  // Keeps the first call open for half a second, long enough for the second to overlap it.
  backend->delay = 0.5;
  Json a1, a2;
  bool d1 = false, d2 = false;
  sched.spawn(capture(net->call_rpc("session_ping"), &a1, &d1));
  sched.spawn(capture(net->call_rpc("server_time"), &a2, &d2));
  // No tick has run yet, so spawn itself carries each task as far as its first wait.
  EXPECT_EQ(net->in_flight(), 2);
  for (int i = 0; i < 40 && !(d1 && d2); ++i) sched.tick(clock += 0.05);
  ASSERT_TRUE(d1 && d2);
  // Each start and each end sends whether calls are still open: first start true, second start
  // true, first end true with one left, second end false.
  EXPECT_EQ(busy, (std::vector<bool>{true, true, true, false}));
  ASSERT_EQ(observed.size(), 2u);
  EXPECT_DOUBLE_EQ(observed[0].first, 1.7e9);
  // The second value is how long the call took, here the backend's 0.5 s delay give or take a
  // frame.
  EXPECT_NEAR(observed[0].second, 0.5, 0.051);
}

TEST_F(NetTest, WrapperArguments) {
  Json a = run(net->session_ping("", "", false));
  Json args = backend->calls.back().args;
  EXPECT_EQ(backend->calls.back().fn, "session_ping");
  // The two empty strings are treated differently: an empty room is sent as an explicit null,
  // while an empty session is left out.
  EXPECT_TRUE(args.contains("p_room"));
  EXPECT_TRUE(args["p_room"].is_null());
  EXPECT_FALSE(args.contains("p_session"));
  EXPECT_EQ(args["p_ended"], false);

  run(net->session_ping("sess_abc", "kitchen", true));
  EXPECT_EQ(backend->calls.back().args, (Json{{"p_room", "kitchen"}, {"p_ended", true}, {"p_session", "sess_abc"}}));

  run(net->create_world("Home"));
  // The fallback 9999 lies outside the allowed range, so a missing argument fails the upper check
  // instead of passing unseen.
  const int tz = jint(backend->calls.back().args, "p_tz_offset_minutes", 9999);
  EXPECT_GE(tz, -840);
  EXPECT_LE(tz, 840);
  // The limit is 840 minutes, or 14 hours, either way: 900 becomes 840, -900 becomes -840, and 330
  // is left as it is.
  EXPECT_EQ(Net::clamp_tz_offset(900), 840);
  EXPECT_EQ(Net::clamp_tz_offset(-900), -840);
  EXPECT_EQ(Net::clamp_tz_offset(330), 330);

  // A prepared call with the function name and arguments it should produce. The tasks are built
  // together but run one by one, so checking the latest recorded call relies on a task doing
  // nothing until it is run.
  struct Row {
    Task<Json> task;
    const char* fn;
    Json args;
  };
  std::vector<Row> rows;
  rows.push_back({net->save_character("Ivy", Json{{"hair", "bob"}}), "save_character",
                  Json{{"p_name", "Ivy"}, {"p_appearance", {{"hair", "bob"}}}}});
  rows.push_back({net->join_world("PINE-ABC"), "join_world", Json{{"p_code", "PINE-ABC"}}});
  rows.push_back({net->create_invite(), "create_invite", Json::object()});
  rows.push_back({net->leave_world(), "leave_world", Json::object()});
  rows.push_back({net->unlink_partner(), "unlink_partner", Json::object()});
  rows.push_back({net->close_world("CLOSE"), "close_world", Json{{"p_confirm", "CLOSE"}}});
  rows.push_back({net->save_profile_details("2001-02-03", "female"), "save_profile_details",
                  Json{{"p_birth_date", "2001-02-03"}, {"p_gender", "female"}}});
  for (Row& r : rows) {
    // Running consumes the task, so it is moved out of its row; fn and args stay behind for the
    // checks.
    run(std::move(r.task));
    EXPECT_EQ(backend->calls.back().fn, r.fn);
    EXPECT_EQ(backend->calls.back().args, r.args) << r.fn;
  }
}

// A new code needs its own entry and a new total here. The table keeps its order, which the checks
// of the first and last entries rely on.
TEST(NetTexts, TableCoversEveryCodeOnceAndUnknownCodesGetTheGenericText) {
  const auto& table = Net::MESSAGES();
  EXPECT_EQ(table.size(), 103u);
  std::set<std::string> codes;
  for (const auto& [code, text] : table) {
    // insert reports false for a code already in the set, so a duplicate is named in the failure.
    EXPECT_TRUE(codes.insert(code).second) << code;
    EXPECT_FALSE(text.empty()) << code;
  }
  EXPECT_EQ(table.front().first, "network");
  EXPECT_EQ(table.back().first, "update_required");

  Scheduler s;
  ConfigInput in;
  in.getenv = [](const std::string&) { return std::optional<std::string>(); };
  Config cfg(in);
  // No backend is needed, since friendly() only turns an answer into text.
  Net net(s, cfg, nullptr);
  EXPECT_EQ(net.friendly(Json{{"error", "need_water"}}), "Your watering can is empty. Fill it up at the well.");
  // A missing tool the obstacle's own check could not see (the partner sold it meanwhile).
  EXPECT_EQ(net.friendly(Json{{"error", "need_axe"}}),
            "You'll need an axe for that. Hazel's General Store in town sells one.");
  EXPECT_EQ(net.friendly(Json{{"error", "need_saw"}}),
            "You'll need a saw for that. Hazel's General Store in town sells one.");
  EXPECT_EQ(net.friendly(Json{{"error", "too_young"}}), "Sorry, you need to be at least 13 to play Tansywick.");
  EXPECT_EQ(net.friendly(Json{{"error", "already_claimed"}}), "Already collected.");
  // An unknown code, an answer without a code and a value that is no object at all end in the same
  // general text.
  EXPECT_EQ(net.friendly(Json{{"error", "no_such_code"}}),
            "We couldn't do that just yet. Your progress is safe; please try again.");
  EXPECT_EQ(net.friendly(Json::object()), "We couldn't do that just yet. Your progress is safe; please try again.");
  EXPECT_EQ(net.friendly(Json("not even a dictionary")),
            "We couldn't do that just yet. Your progress is safe; please try again.");
}

TEST(NetTexts, BagFullNamesTheItemWithTheBalanceLimits) {
  // Swallows whatever loading this cut-down data logs. The sink is shared by the whole program, so
  // the old one is put back straight after the load.
  log::Sink old = log::set_sink([](log::Level, const std::string&) {});
  GameData data;
  data.load_documents({{"data/items/items.json", Json{{"items", {{"egg", {{"name", "Egg"}}}}}}},
                       {"data/balance.json", Json{{"inventory", {{"bag_kinds", 16}, {"bag_per_kind", 8}}}}}});
  log::set_sink(old);
  Scheduler s;
  ConfigInput in;
  in.getenv = [](const std::string&) { return std::optional<std::string>(); };
  Config cfg(in);
  Net net(s, cfg, nullptr, &data);
  // Captured by reference below, so changing it changes what the next friendly() call sees in the
  // bag.
  int64_t held = 0;
  net.links.item_qty = [&](const std::string& item) { return item == "egg" ? held : 0; };

  const Json egg = {{"ok", false}, {"error", "bag_full"}, {"detail", "egg"}};
  // With no egg held, the egg would be a new kind, so the text gives the limit on kinds, 16 from
  // the balance data.
  EXPECT_EQ(net.friendly(egg),
            "Your bag is full (16 kinds of things). Sell, use or store something to make room for egg.");
  // One egg is enough to switch to the per-kind text with its limit of 8; the choice depends on
  // holding the item, not on having reached the limit.
  held = 1;
  EXPECT_EQ(net.friendly(egg), "No room for more egg: your bag holds 8 of each kind. Sell, use or store some first.");

  // Used when the detail is null or names no known item. Its numbers are part of the fixed text
  // and do not follow the 16 and 8 loaded above.
  const std::string fixed =
      "Your bag is full (20 kinds, 2 of each). Sell, eat, plant or store something to make room.";
  EXPECT_EQ(net.friendly(Json{{"error", "bag_full"}, {"detail", nullptr}}), fixed);
  EXPECT_EQ(net.friendly(Json{{"error", "bag_full"}, {"detail", "unicorn"}}), fixed);
}

TEST(NetIds, Uuid4HasTheVersionAndVariantDigits) {
  // In a version 4 UUID the third group starts with 4, and the fourth with 8, 9, a or b, because
  // its top two bits are 10.
  const std::regex shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 500; ++i) {
    const std::string id = Net::uuid4();
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
  }
  // The set drops repeats, so 500 entries mean that no two ids were equal.
  EXPECT_EQ(seen.size(), 500u);
}

}  // namespace
}  // namespace tw
