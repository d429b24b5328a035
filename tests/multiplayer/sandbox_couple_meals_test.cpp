// Two sandbox instances of one couple cook a dish together and then eat together, each with
// the actions and co-op pings its cooking and eat panels send, over the real relay. After each
// moment both mirrors must hold the synergy the server holds.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "support/couple_sandbox.hpp"
#include "support/relay_ports.hpp"
#include "support/temp_dir.hpp"

namespace tw {
namespace {

using test::Player;

// Fixture for a couple of players built over the same data folder, relay base port and server
// options. The constructor wires both players and records the co-op pings each one hears. A test
// calls pair_up first, then sends actions and pings, and runs frames so that they reach the other
// side. The expect_same_synergy helper then compares both mirrors with a value fetched from the
// server.
class SandboxCoupleMeals : public ::testing::Test {
 protected:
  SandboxCoupleMeals() {
    quiet = log::set_sink([](log::Level, const std::string&) {});
    data.load_documents(test::sandbox_docs());
    ConfigInput in;
    in.getenv = [](const std::string&) { return std::optional<std::string>(); };
    config = std::make_unique<Config>(in);
    // The clock reads server_now through this, so a test moves server time just by adding to that
    // field.
    server.clock = [this] { return server_now; };
    server.random = [this] { return rng(); };
    server.dev_build = true;
    const int base = testing::free_relay_base();
    a = std::make_unique<Player>(data, *config, sched, run, dir.path, "A", "Ann", base, server);
    b = std::make_unique<Player>(data, *config, sched, run, dir.path, "B", "Bo", base, server);
    // Pings are filed under the profile that hears them, not the sender. The kinds pile up in
    // order, while last_ping keeps only the newest payload.
    for (Player* p : {a.get(), b.get()})
      p->partner->coop_ping.connect([p, this](const std::string& kind, const Json& payload) {
        heard[p->profile].push_back(kind);
        last_ping[p->profile] = payload;
      });
  }
  ~SandboxCoupleMeals() override { log::set_sink(quiet); }

  // Full states are answered once, after all n frames, so a request raised by that answer waits
  // for the next call.
  void frames(int n = 3) {
    for (int i = 0; i < n; ++i) test::both_frame(*a, *b, sched, run);
    for (Player* p : {a.get(), b.get()})
      if (p->wants_full_state) p->answer_resync();
  }

  // Ann makes the world, Bo joins with its code, and both see each other online on the farm.
  void pair_up() {
    // A failed ASSERT only leaves this helper, so the calling test has to check HasFatalFailure
    // before going on.
    ASSERT_TRUE(jbool(a->await(a->net->save_character("Ann", Json::object())), "ok"));
    ASSERT_TRUE(jbool(b->await(b->net->save_character("Bo", Json::object())), "ok"));
    const Json created = a->await(a->net->create_world("Our Place"));
    ASSERT_TRUE(jbool(created, "ok")) << created.dump().substr(0, 300);
    a->world.apply_full(jget(created, "state"));
    // The id comes from Ann's mirror, so the full state must be applied before it is read.
    const std::string id = jstr(a->world.world(), "id");
    a->rt->connect_world(id);
    const Json joined = b->await(b->net->join_world(jstr(jobj(created, "invite"), "code")));
    ASSERT_TRUE(jbool(joined, "ok")) << joined.dump().substr(0, 300);
    b->world.apply_full(jget(joined, "state"));
    b->rt->connect_world(id);
    for (Player* p : {a.get(), b.get()}) p->partner->set_my_room("kitchen");
    // Waits at most 30 rounds of 3 frames, 90 in all. Being online is not enough, as Ann's mirror
    // must also list Bo as a member.
    for (int i = 0; i < 30 && !(a->partner->online && b->partner->online && a->world.members().size() == 2); ++i)
      frames();
    ASSERT_TRUE(a->partner->online && b->partner->online);
    ASSERT_EQ(a->world.members().size(), 2u);
  }

  Json give(Player& p, const std::string& item, int64_t qty) {
    return p.act("debug", Json{{"op", "give_item"}, {"item", item}, {"qty", qty}});
  }

  // The fallbacks differ, -1 here and -2 for the server, so a synergy missing on both sides cannot
  // pass as equal.
  int64_t synergy(const Player& p) const { return jint(p.world.world(), "synergy", -1); }
  int64_t server_synergy() {
    // The fetched state is only read here and not applied to Ann's mirror, which would otherwise
    // be compared with itself.
    Json s = a->await(a->net->get_world_state());
    return jint(jobj(jget(s, "state"), "world"), "synergy", -2);
  }
  void expect_same_synergy(const char* after) {
    const int64_t truth = server_synergy();
    EXPECT_EQ(synergy(*a), truth) << after;
    EXPECT_EQ(synergy(*b), truth) << after;
    std::cout << "[A/B] after " << after << " both mirrors show synergy " << synergy(*a) << " (server " << truth
              << ")\n";
  }

  log::Sink quiet;
  GameData data;
  testing::TempDir dir;
  std::unique_ptr<Config> config;
  Scheduler sched;
  double run = 1.0;
  double server_now = 1767261600.0;  // 2026-01-01 10:00 UTC
  std::mt19937_64 rng{11};
  ServerOptions server;
  // Declared after the data, config, scheduler and folder they are built from, so the players are
  // destroyed before those.
  std::unique_ptr<Player> a, b;
  std::map<std::string, std::vector<std::string>> heard;
  std::map<std::string, Json> last_ping;
};

TEST_F(SandboxCoupleMeals, BoStartsADishAnnJoinsWithinTheWindowAndBothEatTogether) {
  pair_up();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(jbool(give(*b, "turnip", 2), "ok"));
  frames();

  // Bo's "Cook": the action, then the invitation the panel sends.
  const Json started = b->act("cook_start", Json{{"recipe", "turnip_soup"}});
  ASSERT_TRUE(jbool(started, "ok")) << started.dump().substr(0, 300);
  const std::string job = jstr(jobj(started, "result"), "job");
  b->partner->send_coop("cook_invite", Json{{"job", job}, {"recipe", "turnip_soup"}});
  frames();
  // The exact match also rules out a repeated invitation.
  ASSERT_EQ(heard["A"], std::vector<std::string>{"cook_invite"});
  EXPECT_EQ(jstr(last_ping["A"], "job"), job);
  std::cout << "[B] started turnip soup as job " << job << "; [A] heard the invitation\n";

  // Ann's "Cook together", a minute into the three-minute window.
  server_now += 60;
  // The job id is taken from the ping Ann heard, not from Bo's answer, so joining relies on what
  // the invitation carried.
  const Json joined = a->act("cook_join", Json{{"job", jstr(last_ping["A"], "job")}});
  ASSERT_TRUE(jbool(joined, "ok")) << joined.dump().substr(0, 300);
  frames();
  for (Player* p : {a.get(), b.get()}) {
    ASSERT_EQ(p->world.cooking_jobs().size(), 1u) << p->profile;
    const Json& j = p->world.cooking_jobs()[0];
    EXPECT_TRUE(jbool(j, "coop")) << p->profile;
    // The starter comes first and the joiner second, so index 1 below is Ann: "You" on her own
    // mirror, "Ann" on Bo's.
    EXPECT_EQ(jget(j, "participants"), (Json::array({b->user, a->user}))) << p->profile;
    EXPECT_EQ(p->world.member_name(jget(j, "participants")[1]), p == a.get() ? "You" : "Ann");
  }
  expect_same_synergy("the co-op job");

  // Ready after its cooking time; Bo collects the bonus.
  server_now += 120;
  // The server clock now stands 180 seconds past the start of the job, 60 before Ann joined and
  // 120 after.
  const Json collected = b->act("cook_collect", Json{{"job", job}});
  ASSERT_TRUE(jbool(collected, "ok")) << collected.dump().substr(0, 300);
  EXPECT_TRUE(jget(jobj(collected, "result"), "coop").is_object()) << collected.dump().substr(0, 300);
  frames();
  EXPECT_TRUE(a->world.cooking_jobs().empty());
  EXPECT_EQ(b->world.qty("turnip_soup"), 1);
  expect_same_synergy("collecting the co-op dish");

  // Both sit down; Bo eats first (alone), Ann within the window: a dinner together.
  ASSERT_TRUE(jbool(give(*a, "turnip_soup", 1), "ok"));
  for (Player* p : {a.get(), b.get()}) ASSERT_TRUE(jbool(p->act("rest", Json{{"kind", "sit"}}), "ok"));
  frames();
  // Taken before either meal, so the final check covers the gain from both.
  const int64_t before = server_synergy();
  const Json first = b->act("eat", Json{{"item", "turnip_soup"}});
  ASSERT_TRUE(jbool(first, "ok")) << first.dump().substr(0, 300);
  EXPECT_FALSE(jbool(jobj(first, "result"), "together"));
  b->partner->send_coop("eat", Json{{"item", "turnip_soup"}});
  frames();
  // Only the last entry is checked, because Ann's list still begins with the cooking invitation.
  EXPECT_EQ(heard["A"].back(), "eat");

  server_now += 30;
  const Json second = a->act("eat", Json{{"item", "turnip_soup"}});
  ASSERT_TRUE(jbool(second, "ok")) << second.dump().substr(0, 300);
  const Json& meal = jobj(second, "result");
  ASSERT_TRUE(jbool(meal, "together")) << second.dump().substr(0, 300);
  // A missing field reads as 0 and fails this check.
  EXPECT_GT(jint(meal, "synergy", 0), 0);
  a->partner->send_coop("eat", Json{{"item", "turnip_soup"}});
  a->partner->send_coop("couple_done", Json{{"kind", "eat_together"}});
  frames();
  // Joining the dish was an action without a ping, so Bo's list holds just these two, in sending
  // order.
  EXPECT_EQ(heard["B"], (std::vector<std::string>{"eat", "couple_done"}));
  EXPECT_EQ(jstr(last_ping["B"], "kind"), "eat_together");
  EXPECT_GT(server_synergy(), before);
  expect_same_synergy("eating together");
  std::cout << "[A] dinner together gained " << jint(meal, "synergy", 0) << " synergy; [B] heard "
            << heard["B"].size() << " pings\n";
}

}  // namespace
}  // namespace tw
