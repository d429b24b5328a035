// Every gateway wrapper through the sandbox host and the game server over the packaged data:
// the arguments must arrive under the names the server reads, and its answers and error codes
// must come back unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/scheduler.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"
#include "sandbox_fixture.hpp"
#include "support/temp_dir.hpp"

namespace tw {
namespace {

// Turns a call that returns Json into a Task<void> the scheduler can spawn. The answer is stored
// before done is set, so a caller that sees done can read it; both pointers must stay valid until
// then.
Task<void> capture(Task<Json> t, Json* out, bool* done) {
  *out = co_await t;
  *done = true;
}

// One game instance: its own profile's sandbox host under a gateway of its own.
struct Player {
  // Not owned: the host belongs to net, which takes it over in make_player.
  LocalBackend* backend = nullptr;
  // Read by the host's sign-in hook on each call, so clearing it signs the player out at once.
  std::string user;
  std::unique_ptr<Net> net;
  // Counts the server times the gateway passes on to the clock link.
  int clock_observations = 0;
  int busy_signals = 0;
};

// Sets the process time zone for one scope; the gateway reads the offset at call time.
struct ScopedTz {
  // Stays empty if TZ was not set, so the destructor can remove the variable again instead of
  // leaving it set to an empty string.
  std::optional<std::string> old;
  explicit ScopedTz(const char* tz) {
    if (const char* v = std::getenv("TZ")) old = v;
    setenv("TZ", tz, 1);
    // The C library keeps the zone it has read; tzset makes it take up the new value.
    tzset();
  }
  ~ScopedTz() {
    if (old) setenv("TZ", old->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
};

// These helpers hand back references into the answer. With a temporary, as in member(run(...),
// user), the result has to be used within the same expression.
const Json& state_of(const Json& answer) { return jobj(answer, "state"); }
const Json& world_of(const Json& answer) { return jobj(state_of(answer), "world"); }

const Json& member(const Json& answer, const std::string& user) {
  for (const Json& m : jarr(state_of(answer), "members"))
    if (jstr(m, "user_id") == user) return m;
  // A user who is not a member yields an empty object, so a test that reads a field fails on its
  // comparison instead of crashing.
  return json_empty_object();
}

// Two players on one scheduler, one run clock and one data directory but with separate profiles,
// so that B can join the world A creates. Each test gets a new directory and new players; only the
// game data is loaded once and shared.
class GatewayWrappers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data = new GameData();
    // Log output is swallowed while the data loads, then the previous sink is put back so later
    // messages still show.
    log::Sink old = log::set_sink([](log::Level, const std::string&) {});
    data->load_all(TANSY_SOURCE_DIR);
    log::set_sink(old);
  }
  static void TearDownTestSuite() {
    delete data;
    data = nullptr;
  }

  GatewayWrappers() {
    // Brings the scheduler to the fixture's start time of 50 before any host or gateway is built
    // on it; run then only moves the clock forward.
    sched.tick(clock);
    ConfigInput in;
    in.getenv = [](const std::string&) { return std::optional<std::string>(); };
    config = std::make_unique<Config>(in);
    a = make_player("A");
    b = make_player("B");
  }

  std::unique_ptr<Player> make_player(const std::string& profile) {
    auto p = std::make_unique<Player>();
    LocalBackendOptions o;
    // The same directory for both players; the profile is what tells them apart.
    o.data_dir = dir.path;
    o.profile = profile;
    o.scheduler = &sched;  // the default simulated latency is waited on the run clock
    auto owned = std::make_unique<LocalBackend>(*data, o);
    p->backend = owned.get();
    p->user = jstr(owned->local_session(), "user_id");
    // The hooks below keep this pointer. It stays valid when the unique_ptr is returned and
    // stored, because the Player itself does not move.
    Player* raw = p.get();
    // Set while owned still holds the host; the next statement moves it into the gateway.
    owned->signed_in_user = [raw] { return raw->user; };
    p->net = std::make_unique<Net>(sched, *config, std::move(owned), data);
    p->net->links.observe_server_time = [raw](double, double) { ++raw->clock_observations; };
    p->net->busy_changed.connect([raw](bool) { ++raw->busy_signals; });
    return p;
  }

  // Runs one call to its end at 20 frames a second.
  Json run(Task<Json> t, double* elapsed = nullptr) {
    Json out;
    bool finished = false;
    const double start = clock;
    sched.spawn(capture(std::move(t), &out, &finished));
    // At most 400 frames of 0.05 s, or 20 simulated seconds, so a call that never ends fails the
    // test instead of hanging it.
    for (int i = 0; i < 400 && !finished; ++i) {
      clock += 0.05;
      sched.tick(clock);
    }
    // EXPECT and not ASSERT, since a fatal assertion needs a function returning void. An
    // unfinished call hands back a null Json.
    EXPECT_TRUE(finished);
    // Simulated seconds, in whole frames of 0.05 s.
    if (elapsed) *elapsed = clock - start;
    return out;
  }

  // Names only two layers, so the tests can also see what the server fills in for the others.
  Json character_look() {
    Json look = Json::object();
    look["hair"] = "hair_03";
    look["hair_color"] = "chestnut";
    return look;
  }

  // A with a fresh world, B with a character; returns A's create_world answer.
  Json found_world(const std::string& name = "Maple Hollow") {
    // Both characters come first: the server refuses to create a world for a player without one.
    EXPECT_TRUE(jbool(run(a->net->save_character("Ann", character_look())), "ok"));
    EXPECT_TRUE(jbool(run(b->net->save_character("Bo", Json::object())), "ok"));
    Json created = run(a->net->create_world(name));
    EXPECT_TRUE(jbool(created, "ok")) << created.dump();
    return created;
  }

  // A founds the world and B joins with the code from the create answer. A failed ASSERT here ends
  // only this helper, and the calling test runs on.
  void make_couple() {
    Json created = found_world();
    Json joined = run(b->net->join_world(jstr(jobj(created, "invite"), "code")));
    ASSERT_TRUE(jbool(joined, "ok")) << joined.dump();
  }

  static GameData* data;
  // Declared before the players and so destroyed after them: the hosts and gateways are gone
  // before the directory, scheduler and config they were given.
  testing::TempDir dir;
  Scheduler sched;
  double clock = 50.0;
  std::unique_ptr<Config> config;
  std::unique_ptr<Player> a, b;
};

GameData* GatewayWrappers::data = nullptr;

TEST_F(GatewayWrappers, SignedOutEveryWrapperGetsTheServersCodeUnretried) {
  // Signed out: the sandbox refuses before touching the file. Not a network failure, so
  // nothing is retried and the gateway stays online.
  Player& p = *a;
  p.user.clear();
  struct Row {
    const char* what;
    // A function and not a ready Task, so each call is made only when its row is reached and its
    // elapsed time is its own.
    std::function<Task<Json>()> call;
  };
  Net& net = *p.net;
  const std::vector<Row> rows = {
      {"session_start", [&] { return net.session_start(); }},
      {"get_world_state", [&] { return net.get_world_state(); }},
      {"save_character", [&] { return net.save_character("Ann", Json::object()); }},
      {"create_world", [&] { return net.create_world("Maple Hollow"); }},
      {"join_world", [&] { return net.join_world("PINE-ABC"); }},
      {"create_invite", [&] { return net.create_invite(); }},
      {"leave_world", [&] { return net.leave_world(); }},
      {"unlink_partner", [&] { return net.unlink_partner(); }},
      {"close_world", [&] { return net.close_world("CLOSE"); }},
      {"session_ping", [&] { return net.session_ping("sess_1", "kitchen"); }},
      {"save_profile_details", [&] { return net.save_profile_details("1994-05-17", "female"); }},
      {"delete_account", [&] { return net.delete_account(); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    double elapsed = 0;
    Json answer = run(r.call(), &elapsed);
    // Compares the whole object, so an added or missing key fails as well as a wrong code.
    EXPECT_EQ(answer, (Json{{"ok", false}, {"error", "not_signed_in"}}));
    EXPECT_LT(elapsed, 0.5);  // the first retry wait of a session start is 0.5 s
    EXPECT_TRUE(net.online());
    // Counted back down after a refusal too; otherwise the gateway would look busy for good.
    EXPECT_EQ(net.in_flight(), 0);
  }
}

TEST_F(GatewayWrappers, SessionStartAndWorldStateCarryTheirKeysBeforeAndAfterAWorld) {
  Json s = run(a->net->session_start());
  ASSERT_TRUE(jbool(s, "ok")) << s.dump();
  // rfind with position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(jstr(s, "session_id").rfind("sess_", 0), 0u) << s.dump();
  EXPECT_TRUE(jget(s, "character").is_null());
  EXPECT_TRUE(jget(s, "state").is_null());
  EXPECT_TRUE(jget(s, "away").is_array());
  EXPECT_TRUE(jget(s, "server_time").is_number_float());
  EXPECT_EQ(jget(s, "profile"), (Json{{"birth_date", nullptr}, {"gender", nullptr}}));
  Json g = run(a->net->get_world_state());
  EXPECT_TRUE(jbool(g, "ok"));
  // contains is asked separately: the key has to be in the answer, holding null, and not merely be
  // absent.
  EXPECT_TRUE(g.contains("state") && jget(g, "state").is_null()) << g.dump();
  // Both answers carried a server time, which reached the clock.
  EXPECT_EQ(a->clock_observations, 2);

  found_world("Maple Hollow");
  s = run(a->net->session_start());
  ASSERT_TRUE(jbool(s, "ok")) << s.dump();
  EXPECT_EQ(jstr(jget(s, "character"), "name"), "Ann");
  EXPECT_EQ(jstr(world_of(s), "name"), "Maple Hollow");
  EXPECT_NE(jstr(s, "session_id"), "");
  g = run(a->net->get_world_state());
  // Both calls must describe the same world, so the ids are compared with each other and not with
  // a fixed value.
  EXPECT_EQ(jstr(world_of(g), "id"), jstr(world_of(s), "id"));
  EXPECT_EQ(jstr(member(g, a->user), "name"), "Ann");
  // The partner-to-be has a character but no world yet.
  s = run(b->net->session_start());
  EXPECT_EQ(jstr(jget(s, "character"), "name"), "Bo");
  EXPECT_TRUE(jget(s, "state").is_null());
}

// Stored rooms are read back through get_world_state, since the ping's own answer is checked only
// for ok and the server time.
TEST_F(GatewayWrappers, PingsStoreTheRoomAnEmptyRoomKeepsItAndTheSandboxKeepaliveDoesNothing) {
  found_world();
  Json before = run(a->net->get_world_state());
  EXPECT_TRUE(jget(member(before, a->user), "last_room").is_null());
  const double seen0 = jnum(member(before, a->user), "last_seen_at");

  // Taken right before the ping, because the earlier calls have already raised the count.
  const int observed = a->clock_observations;
  Json ping = run(a->net->session_ping("sess_1", "kitchen"));
  EXPECT_TRUE(jbool(ping, "ok")) << ping.dump();
  EXPECT_TRUE(jget(ping, "server_time").is_number());
  EXPECT_EQ(a->clock_observations, observed + 1);
  Json after = run(a->net->get_world_state());
  EXPECT_EQ(jstr(member(after, a->user), "last_room"), "kitchen") << after.dump();
  // Not strictly greater, as the two times may be equal.
  EXPECT_GE(jnum(member(after, a->user), "last_seen_at"), seen0);

  // An empty room goes out as null, which leaves the stored room alone ("" would overwrite it).
  EXPECT_TRUE(jbool(run(a->net->session_ping("", "", true)), "ok"));
  after = run(a->net->get_world_state());
  EXPECT_EQ(jstr(member(after, a->user), "last_room"), "kitchen");

  // The sandbox keeps the base keepalive: nothing is sent and nothing is counted.
  const int busy = a->busy_signals;
  // Called directly and not through run, since it returns nothing to wait for. The next lines
  // check at once that no request was started.
  a->net->session_ping_keepalive("sess_1", "attic", true);
  EXPECT_EQ(a->net->in_flight(), 0);
  EXPECT_EQ(a->busy_signals, busy);
  after = run(a->net->get_world_state());
  EXPECT_EQ(jstr(member(after, a->user), "last_room"), "kitchen");
}

// Stores one valid pair, then sends pairs with one bad part each. 1994-02-30 has the right form
// but is no real day, while 17/05/1994 has the wrong form; both give bad_birth_date.
TEST_F(GatewayWrappers, ProfileDetailsAreStoredAndRefusalsKeepTheStoredOnes) {
  Json saved = run(a->net->save_profile_details("1994-05-17", "female"));
  ASSERT_TRUE(jbool(saved, "ok")) << saved.dump();
  EXPECT_EQ(jget(saved, "profile"), (Json{{"birth_date", "1994-05-17"}, {"gender", "female"}}));

  struct Row {
    const char* birth;
    const char* gender;
    const char* error;
  };
  const Row rows[] = {
      {"1994-05-17", "other", "bad_gender"},
      {"1994-02-30", "male", "bad_birth_date"},
      {"17/05/1994", "male", "bad_birth_date"},
      {"2020-06-15", "male", "too_young"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.birth) + " " + r.gender);
    EXPECT_EQ(jstr(run(a->net->save_profile_details(r.birth, r.gender)), "error"), r.error);
  }
  // Read back through a new session start, which shows that no refused row overwrote even the half
  // that was valid, such as the gender "male".
  EXPECT_EQ(jget(run(a->net->session_start()), "profile"),
            (Json{{"birth_date", "1994-05-17"}, {"gender", "female"}}));
}

TEST_F(GatewayWrappers, CharacterNameAndLookReachTheServer) {
  Json saved = run(a->net->save_character("  Ann  ", character_look()));
  ASSERT_TRUE(jbool(saved, "ok")) << saved.dump();
  const Json& c = jobj(saved, "character");
  // The spaces around the name were sent and are gone from the stored one.
  EXPECT_EQ(jstr(c, "name"), "Ann");
  EXPECT_EQ(jstr(jobj(c, "appearance"), "hair"), "hair_03");
  EXPECT_EQ(jstr(jobj(c, "appearance"), "hair_color"), "chestnut");
  // Layers left out take the catalogue defaults.
  EXPECT_EQ(jstr(jobj(c, "appearance"), "skin"), "skin_02");

  // An unknown layer refuses the whole look instead of being skipped.
  Json wings = Json::object();
  wings["wings"] = "gold";
  EXPECT_EQ(jstr(run(a->net->save_character("Ann", wings)), "error"), "bad_appearance");
  EXPECT_EQ(jstr(run(a->net->save_character("   ", Json::object())), "error"), "bad_name");
  // Neither refused save changed the stored character.
  EXPECT_EQ(jstr(jget(run(a->net->session_start()), "character"), "name"), "Ann");
}

// POSIX zone strings count hours west of UTC as positive, so "<+0530>-5:30" lies east and gives 5
// * 60 + 30 = 330 minutes. "<+15>-15" would be 900 and is held to 14 * 60 = 840.
TEST_F(GatewayWrappers, CreateWorldSendsTheNameAndTheClampedTimeZoneAndCloseWorldEndsIt) {
  EXPECT_EQ(jstr(run(a->net->create_world("Maple Hollow")), "error"), "create_character_first");
  ASSERT_TRUE(jbool(run(a->net->save_character("Ann", Json::object())), "ok"));

  // The offset comes from the process time zone; beyond 14 h the server clamps it as well.
  struct Row {
    const char* tz;
    int64_t stored;
  };
  const Row rows[] = {
      {"<+0530>-5:30", 330},
      {"<-03>3", -180},
      {"<+15>-15", 840},
      {"<-15>15", -840},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tz);
    Json created;
    {
      // The zone is changed for this one call and restored at the closing brace, before the
      // remaining calls of the row.
      ScopedTz tz(r.tz);
      created = run(a->net->create_world("Maple Hollow"));
    }
    ASSERT_TRUE(jbool(created, "ok")) << created.dump();
    EXPECT_EQ(jstr(world_of(created), "name"), "Maple Hollow");
    // The fallback 9999 matches no row, so a missing offset cannot pass as a stored one.
    EXPECT_EQ(jint(world_of(created), "tz_offset_minutes", 9999), r.stored);
    EXPECT_EQ(jstr(jobj(created, "invite"), "code").size(), 8u) << created.dump();
    // Large enough to be a point in time and not a number of seconds left.
    EXPECT_GT(jnum(jobj(created, "invite"), "expires_at"), 1e9);
    EXPECT_EQ(jstr(run(a->net->create_world("Second Home")), "error"), "already_in_world");

    // The confirmation word is checked as sent.
    EXPECT_EQ(jstr(run(a->net->close_world("close")), "error"), "confirm_required");
    // Ends the world at the close of each pass; without it the next row's create_world would
    // answer already_in_world.
    Json closed = run(a->net->close_world("CLOSE"));
    EXPECT_EQ(closed["world_deleted"], true) << closed.dump();
    EXPECT_TRUE(jget(run(a->net->get_world_state()), "state").is_null());
  }
  EXPECT_EQ(jstr(run(a->net->close_world("CLOSE")), "error"), "no_world");
}

// B first tries the revoked code and then an unknown one, and both get the same invalid_code. Only
// the newest code lets B in.
TEST_F(GatewayWrappers, InvitesAndJoiningThroughTheCode) {
  Json created = found_world();
  const std::string first = jstr(jobj(created, "invite"), "code");

  // A new code revokes the one handed out with the world.
  Json invite = run(a->net->create_invite());
  ASSERT_TRUE(jbool(invite, "ok")) << invite.dump();
  const std::string code = jstr(jobj(invite, "invite"), "code");
  EXPECT_NE(code, first);
  EXPECT_GT(jnum(jobj(invite, "invite"), "expires_at"), 1e9);
  EXPECT_EQ(jstr(run(b->net->join_world(first)), "error"), "invalid_code");
  EXPECT_EQ(jstr(run(b->net->join_world("PINE-ZZZ")), "error"), "invalid_code");
  // A refused code is an answer from the server, not a lost connection.
  EXPECT_TRUE(b->net->online());

  Json joined = run(b->net->join_world(code));
  ASSERT_TRUE(jbool(joined, "ok")) << joined.dump();
  EXPECT_EQ(jstr(world_of(joined), "status"), "active");
  EXPECT_EQ(jstr(member(joined, b->user), "role"), "partner");
  EXPECT_EQ(jstr(member(joined, b->user), "name"), "Bo");
  // Asked through A's gateway, so the join is seen in the shared world and not only in the answer
  // B received.
  EXPECT_EQ(jstr(member(run(a->net->get_world_state()), b->user), "role"), "partner");

  // With two members no further invite is given, and B, now a member, cannot use the code a second
  // time.
  EXPECT_EQ(jstr(run(a->net->create_invite()), "error"), "world_full");
  EXPECT_EQ(jstr(run(b->net->join_world(code)), "error"), "already_in_world");
}

TEST_F(GatewayWrappers, UnlinkLeaveAndCloseAnswerForTheRightMember) {
  make_couple();
  // Closing is for a world with one member left.
  EXPECT_EQ(jstr(run(a->net->close_world("CLOSE")), "error"), "partner_still_here");

  // A stays as the only member and the world goes back to waiting, open to a new invite. B then
  // has no world to leave, and A has no partner left to unlink.
  Json unlinked = run(a->net->unlink_partner());
  ASSERT_TRUE(jbool(unlinked, "ok")) << unlinked.dump();
  EXPECT_EQ(jarr(state_of(unlinked), "members").size(), 1u);
  EXPECT_EQ(jstr(world_of(unlinked), "status"), "waiting");
  EXPECT_TRUE(jget(run(b->net->get_world_state()), "state").is_null());
  EXPECT_EQ(jstr(run(b->net->leave_world()), "error"), "no_world");
  EXPECT_EQ(jstr(run(a->net->unlink_partner()), "error"), "no_partner");

  // Back together, then the partner leaves on their own: the world stays for the founder.
  Json invite = run(a->net->create_invite());
  ASSERT_TRUE(jbool(run(b->net->join_world(jstr(jobj(invite, "invite"), "code"))), "ok"));
  Json left = run(b->net->leave_world());
  ASSERT_TRUE(jbool(left, "ok")) << left.dump();
  // The world outlives B because A is still in it; when A leaves as the last member below, the
  // same key turns true.
  EXPECT_EQ(left["world_deleted"], false);
  Json g = run(a->net->get_world_state());
  EXPECT_EQ(jarr(state_of(g), "members").size(), 1u);
  EXPECT_EQ(jstr(member(g, a->user), "role"), "founder");

  left = run(a->net->leave_world());
  EXPECT_EQ(left["world_deleted"], true) << left.dump();
  EXPECT_TRUE(jget(run(a->net->get_world_state()), "state").is_null());
}

TEST_F(GatewayWrappers, AccountRecoveryAndDeletionPassThroughEvenWhileOffline) {
  make_couple();
  // Gives B the birth date that the recovery rows are matched against.
  ASSERT_TRUE(jbool(run(b->net->save_profile_details("1996-11-02", "male")), "ok"));

  struct Row {
    const char* world;
    const char* birth;
    const char* error;  // "" for a match
  };
  // The world name matches despite other letter case and outer spaces, but the date has to be
  // written in full: 1996-11-3 is not taken for 1996-11-03, nor for the stored 1996-11-02.
  const Row rows[] = {
      {"  maple HOLLOW ", "1996-11-02", ""},
      {"Maple Hollow", "1996-11-3", "no_match"},
      {"Other Place", "1996-11-02", "no_match"},
  };
  a->net->simulate_offline();
  // An ordinary call fails with "network" first, which proves the gateway is offline while the
  // recoveries below still get through.
  EXPECT_EQ(jstr(run(a->net->session_ping("", "")), "error"), "network");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.world);
    Json answer = run(a->net->recover_account("bo@example.com", r.world, r.birth, "new-password-1"));
    // True when the expected code is not the empty string, that is, for rows that should be
    // refused.
    if (*r.error) {
      // A wrong date and a wrong world give the same whole answer, so the caller cannot tell which
      // part failed.
      EXPECT_EQ(answer, (Json{{"ok", false}, {"error", r.error}}));
    } else {
      EXPECT_EQ(answer, (Json{{"ok", true}}));
    }
  }

  b->net->simulate_offline();
  const int busy = b->busy_signals;
  EXPECT_EQ(run(b->net->delete_account()), (Json{{"ok", true}}));
  // Deleting the account sends no busy signal, so the count from before the call still holds.
  EXPECT_EQ(b->busy_signals, busy);
  // The run clock started at 50, so an end time of 0.0 has already passed; the calls below need
  // both gateways connected again.
  a->net->simulate_offline_until = 0.0;
  b->net->simulate_offline_until = 0.0;

  // Seen from A, the deletion looks like a partner leaving: one member, and a world that waits
  // again.
  Json g = run(a->net->get_world_state());
  EXPECT_EQ(jarr(state_of(g), "members").size(), 1u) << g.dump();
  EXPECT_EQ(jstr(world_of(g), "status"), "waiting");
  // The record is gone with the account: no character, no stored birth date to recover by.
  EXPECT_TRUE(jget(run(b->net->session_start()), "character").is_null());
  // The world name and date that matched earlier in the test now find nothing.
  EXPECT_EQ(jstr(run(a->net->recover_account("", "Maple Hollow", "1996-11-02", "x")), "error"), "no_match");
}

}  // namespace
}  // namespace tw
