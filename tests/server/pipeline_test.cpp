// The game-action pipeline: replay, early checks, rate limit, log trimming, copy-and-commit,
// the function table and the dispatcher's special cases.
#include <stdexcept>
#include <string>

#include "core/log.hpp"
#include "server/records.hpp"
#include "server_fixture.hpp"

namespace tw::testing {
namespace {

// `levels` arrays, one inside the other.
Json nested(int levels) {
  // This innermost array counts as the first level: nested(1) is [] and nested(3) is [[[]]]. Zero
  // or less also gives [], because the loop does not run.
  Json v = Json::array();
  for (int i = 1; i < levels; ++i) {
    Json outer = Json::array();
    // Moved, because a copy would duplicate the whole nest built so far on each round.
    outer.push_back(std::move(v));
    v = std::move(outer);
  }
  return v;
}

// Sends requests through the server and checks what was answered, logged and committed. Two probe
// actions do the work: test_earn pays coins, and test_fail spoils the working world before it
// fails. Both raise the same run counter, so a test can tell an answer made by a handler from one
// that was replayed or refused earlier. The derived Dispatch fixture adds handlers under real
// action names to show which checks come before them.
class Pipeline : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // Replacing the struct clears all hooks at once; a test that needs one sets just that one
    // again.
    h.s().actions().hooks = ServerHooks{};  // the pipeline alone, without the world's passes
    on("test_earn", [this](LocalServer& s, Json& w, const std::string&, const Json& p) {
      ++runs;
      s.earn(w, "coins", jint(p, "coins", 5));
      return Json{{"paid", jint(p, "coins", 5)}};
    });
    on("test_fail", [this](LocalServer& s, Json& w, const std::string&, const Json&) {
      ++runs;
      w["coins"] = 0;  // must not survive the failure
      s.fail("nope", "because");
      return Json();
    });
  }
  int runs = 0;
};

TEST_F(Pipeline, ReplayRunsOnceAndAnswersTheStoredAnswer) {
  Json first = h.act("u1", "test_earn", {{"coins", 5}}, "r1");
  ASSERT_TRUE(first["ok"].get<bool>()) << first.dump();
  EXPECT_FALSE(first.contains("replayed"));
  // The clock moves on, so the second call is a later request with an old id.
  h.now += 1;
  // The payload is not compared.
  Json again = h.act("u1", "test_earn", {{"coins", 999}}, "r1");
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(again["replayed"].get<bool>());
  // The replayed mark is the one difference allowed, so it is taken off before the whole answers
  // are compared.
  again.erase("replayed");
  EXPECT_EQ(again, first);
  // 50 coins at the start and one payment of 5. Version 1 likewise shows a single commit.
  EXPECT_EQ(h.world()["coins"], 55);
  EXPECT_EQ(h.world()["state_version"], 1);

  // A request id belongs to the user and the action that first used it. If either differs, the
  // answer is bad_request_id and neither the handler nor the replay is reached.
  EXPECT_EQ(h.act("u2", "test_earn", {}, "r1")["error"], "bad_request_id");
  EXPECT_EQ(h.act("u1", "test_fail", {}, "r1")["error"], "bad_request_id");
  EXPECT_EQ(runs, 1);
}

TEST_F(Pipeline, FailuresAreReplayedAsFailures) {
  Json failed = h.act("u1", "test_fail", {}, "f1");
  EXPECT_EQ(failed["error"], "nope");
  EXPECT_EQ(failed["detail"], "because");
  EXPECT_EQ(failed["action"], "test_fail");
  // The failure was stored under f1, so the second call reads it back and the handler's count
  // stays at 1.
  Json again = h.act("u1", "test_fail", {}, "f1");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(again["error"], "nope");
  EXPECT_TRUE(again["replayed"].get<bool>());

  // no_world is logged and replayed too.
  Json nw = h.act("u3", "test_earn", {}, "n1");
  EXPECT_EQ(nw["error"], "no_world");
  Json nw2 = h.act("u3", "test_earn", {}, "n1");
  EXPECT_EQ(nw2["error"], "no_world");
  EXPECT_TRUE(nw2["replayed"].get<bool>());
}

TEST_F(Pipeline, EarlyChecksLogNothingSoACorrectedRetryRuns) {
  struct Case {
    // Held as Json so that a row can send null or an object where a string is expected.
    Json request_id;
    std::string action;
    Json payload;
    std::string error;
  };
  // Already longer than the 4096 characters allowed for the whole payload.
  std::string big(4100, 'x');
  // Each row should be refused before logging. nested(16) inside the payload object makes 17
  // levels, one too many, and 65 characters is one more than an id may have. An id that is itself
  // a deep object gets the nesting answer, bad_payload, and not one about ids.
  const Case cases[] = {
      {Json(), "test_earn", Json::object(), "missing_request_id"},
      {"", "test_earn", Json::object(), "missing_request_id"},
      {"e1", "Test_earn", Json::object(), "unknown_action"},
      {"e1", "1test", Json::object(), "unknown_action"},
      {"e1", "", Json::object(), "unknown_action"},
      {"e1", "test-earn", Json::object(), "unknown_action"},
      {"e1", "test_earn", Json::array(), "bad_payload"},
      {"e1", "test_earn", Json{{"text", big}}, "bad_payload"},
      {"e1", "test_earn", Json{{"x", nested(16)}}, "bad_payload"},
      {std::string(65, 'r'), "test_earn", Json::object(), "bad_request_id"},
      {std::string(60000, 'r'), "test_earn", Json::object(), "bad_request_id"},
      {Json{{"id", nested(20)}}, "test_earn", Json::object(), "bad_payload"},
  };
  for (const auto& c : cases) {
    Json args = {{"p_action", c.action}, {"p_payload", c.payload}, {"p_request_id", c.request_id}};
    Json r = h.call("u1", "game_action", args);
    EXPECT_EQ(r["error"], c.error) << c.action;
    EXPECT_FALSE(r["ok"].get<bool>());
    EXPECT_TRUE(r["detail"].is_null());
    EXPECT_TRUE(r.contains("server_time"));
  }
  EXPECT_TRUE(h.db["action_log"].empty());
  EXPECT_EQ(runs, 0);
  // e1 was refused several times above and still runs here. Had one of those refusals been logged,
  // this call would replay it.
  EXPECT_TRUE(h.act("u1", "test_earn", {}, "e1")["ok"].get<bool>());
}

TEST_F(Pipeline, NestingIsBoundedForEveryArgumentAndNothingDeepIsStored) {
  // Sixteen levels pass; the seventeenth is refused before the handler, the log or the
  // recent actions see it.
  Json fits = h.act("u1", "test_earn", {{"x", nested(15)}}, std::string(64, 'a'));
  ASSERT_TRUE(fits["ok"].get<bool>()) << fits.dump();
  EXPECT_EQ(h.world()["recent_actions"].back()["payload"]["x"], nested(15));
  // Taken after the accepted action. Comparing it at the end shows that neither deep call left a
  // log entry or any other write.
  const Json db_before = h.db;
  Json deep = h.act("u1", "test_earn", {{"x", nested(254)}}, "deep-1");
  EXPECT_EQ(deep["error"], "bad_payload");
  EXPECT_EQ(runs, 1);
  // Other backend functions: a deep argument changes nothing either.
  Json ping = h.call("u1", "session_ping", {{"p_room", Json{{"r", nested(300)}}}});
  EXPECT_EQ(ping["error"], "bad_payload");
  EXPECT_EQ(h.db, db_before);
}

TEST_F(Pipeline, PayloadSizeLimitCountsCompactCharacters) {
  // {"t":"..."} is 8 characters of framing.
  Json fits = {{"t", std::string(4096 - 8, 'a')}};
  Json over = {{"t", std::string(4096 - 7, 'a')}};
  EXPECT_NE(h.act("u1", "test_earn", fits)["error"], "bad_payload");
  EXPECT_EQ(h.act("u1", "test_earn", over)["error"], "bad_payload");
}

TEST_F(Pipeline, RateLimitAnswersSlowDownAndLogsIt) {
  // The clock stands still, so these 40 successes fill u1's budget for one window.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(h.act("u1", "test_earn")["ok"].get<bool>()) << i;
  Json slow = h.act("u1", "test_earn", {}, "slow-1");
  EXPECT_EQ(slow["error"], "slow_down");
  // Unlike the early checks, a slow_down is stored under its id, which is why it can be replayed
  // below.
  EXPECT_TRUE(h.db["action_log"].contains("slow-1"));
  // The partner has a budget of their own, and a replay never counts.
  EXPECT_TRUE(h.act("u2", "test_earn")["ok"].get<bool>());
  EXPECT_TRUE(h.act("u1", "test_earn", {}, "slow-1")["replayed"].get<bool>());
  // The logged slow_down answers count too: 9.9 s later the window still holds 41 entries.
  h.now += 9.9;
  EXPECT_EQ(h.act("u1", "test_earn")["error"], "slow_down");
  h.now += 0.2;  // the first 40 are now 10.1 s old
  // The window now holds nothing of u1's but the refusal from 0.2 s ago.
  EXPECT_TRUE(h.act("u1", "test_earn")["ok"].get<bool>());
  // 40 runs by u1, one by u2 and one after the window had moved on. The refusals and the replay
  // never reached the handler.
  EXPECT_EQ(runs, 42);
}

TEST_F(Pipeline, LogDropsTheHundredOldestPastFourHundred) {
  for (int i = 0; i < 400; ++i) {
    h.act("u1", "test_earn", {}, "t" + std::to_string(i));
    // A second between calls gives the entries distinct ages and keeps u1 well below 40 requests
    // in ten seconds.
    h.now += 1;
  }
  EXPECT_EQ(h.db["action_log"].size(), 400u);
  h.act("u1", "test_earn", {}, "t400");
  // The 401st entry goes over the bound of 400, so t0 to t99 are dropped: 401 - 100 = 301.
  EXPECT_EQ(h.db["action_log"].size(), 301u);
  EXPECT_FALSE(h.db["action_log"].contains("t0"));
  EXPECT_FALSE(h.db["action_log"].contains("t99"));
  EXPECT_TRUE(h.db["action_log"].contains("t100"));
  EXPECT_TRUE(h.db["action_log"].contains("t400"));
}

TEST_F(Pipeline, FailedActionLeavesTheStoredWorldUntouchedIncludingTimeProcessing) {
  // This pass finds something on every request: it sets a slot and adds a feed event, both in the
  // working copy that the handler gets next.
  h.s().actions().hooks.process_world = [](LocalServer& s, Json& w) {
    w["storm_slot"] = 77;
    s.feed(w, Json(), "storm_damage", {{"buildings", Json::array({"greenhouse"})}});
  };
  Json before = h.world();
  Json r = h.act("u1", "test_fail");
  EXPECT_EQ(r["error"], "nope");
  // Both the pass's writes and the handler's zeroed coins must be gone.
  EXPECT_EQ(h.world(), before);

  // A well-formed name without a handler runs the pass, then answers unknown_action.
  Json u = h.act("u1", "no_such_action");
  EXPECT_EQ(u["error"], "unknown_action");
  EXPECT_EQ(u["action"], "no_such_action");
  EXPECT_EQ(h.world(), before);

  // Success commits what the pass found, and the patch carries its feed event.
  Json ok = h.act("u1", "test_earn");
  ASSERT_TRUE(ok["ok"].get<bool>());
  EXPECT_EQ(h.world()["storm_slot"], 77);
  // The pass ran in three requests, yet there is one event and version 1, since the work of the
  // first two was thrown away.
  EXPECT_EQ(ok["patch"]["feed"].size(), 1u);
  EXPECT_EQ(ok["version"], 1);
  EXPECT_EQ(h.world()["state_version"], 1);
}

TEST_F(Pipeline, AnExceptionInsideARequestCommitsNothing) {
  // Pays first and throws afterwards, so a commit of half-done work would show in the coins.
  on("test_throw", [](LocalServer& s, Json& w, const std::string&, const Json&) -> Json {
    s.earn(w, "coins", 10);
    throw std::runtime_error("broken record");
  });
  std::vector<std::string> logged;
  // The sink refers to the local list, so the old one is put back straight after the call, before
  // a check could leave the test early.
  auto old = tw::log::set_sink([&](tw::log::Level, const std::string& m) { logged.push_back(m); });
  Json before = h.world();
  Json r = h.act("u1", "test_throw", {}, "x1");
  tw::log::set_sink(old);
  EXPECT_FALSE(r["ok"].get<bool>());
  EXPECT_EQ(r["error"], "server_error");
  EXPECT_EQ(h.world(), before);
  // An exception stores no answer, whereas fail() does, so a retry with the same id would run the
  // handler again.
  EXPECT_FALSE(h.db["action_log"].contains("x1"));
  ASSERT_FALSE(logged.empty());
  // A stored world of the wrong shape is answered, not crashed on.
  h.world()["members"] = "oops";
  h.world()["stats"] = 5;
  h.world()["quests"] = Json::array();
  Json odd = h.act("u1", "test_earn");
  // The damaged world may give a success or an error; what matters is that a proper answer comes
  // back.
  EXPECT_TRUE(odd.contains("ok"));
}

TEST_F(Pipeline, AFunctionThatThrowsLeavesTheDatabaseExactlyAsItWas) {
  h.add_user("u4", "Di");
  h.add_world("w2", {"u4"});
  h.add_world("w3", {"u3"});
  h.db["invites"]["PINE-ABC"] = {{"world_id", "w1"}, {"expires_at", h.now + 60}};
  // Puts an entry in the action log, so the comparison covers a table that is not empty.
  h.act("u1", "test_earn", {}, "kept-1");
  // Every kind of write, then a throw: the whole database, order included, is as before.
  h.s().actions().on_function("test_wreck", [](LocalServer& s, const std::string&, const Json&) -> Json {
    s.users()["u1"]["character"]["name"] = "Changed";
    s.invites().erase("PINE-ABC");
    s.memberships()["u9"] = "w9";
    s.attempts()["u1"] = Json::array({1});
    // Several keys are touched more than once: w1 and w3 are changed and then erased, and w2 is
    // erased and then put back with other content. The undo has to return each of them to its
    // state before the request, and the new w9 and u9 have to vanish.
    s.world_for_change("w1")["coins"] = 1;
    s.erase_world("w2");
    s.put_world("w9", Json::object());
    s.world_for_change("w3")["coins"] = 2;
    s.erase_world("w3");
    s.erase_world("w1");
    s.put_world("w2", {{"id", "again"}});
    throw std::runtime_error("half-way");
  });
  const std::string before = h.db.dump();
  auto old = tw::log::set_sink([](tw::log::Level, const std::string&) {});
  Json r = h.call("u1", "test_wreck");
  tw::log::set_sink(old);
  EXPECT_EQ(r["error"], "server_error");
  EXPECT_EQ(h.db.dump(), before);
  // No change may stay recorded once the request has been undone.
  EXPECT_FALSE(h.s().changes().any());

  // Whole-table access after keyed changes is undone as well.
  h.s().actions().on_function("test_mixed", [](LocalServer& s, const std::string&, const Json&) -> Json {
    s.world_for_change("w1")["coins"] = 1;
    s.erase_world("w2");
    // worlds() gives access to the whole table, so this write is not tied to one world as the two
    // before it are. The undo has to cover both kinds together.
    s.worlds()["w3"]["coins"] = 3;
    throw std::runtime_error("half-way");
  });
  old = tw::log::set_sink([](tw::log::Level, const std::string&) {});
  h.call("u1", "test_mixed");
  tw::log::set_sink(old);
  // The first failure restored everything, so the same snapshot still applies.
  EXPECT_EQ(h.db.dump(), before);
}

TEST_F(Pipeline, SuccessKeepsRecentActionsAndAudit) {
  h.act("u1", "test_earn", {{"coins", 3}});
  h.now += 601;
  Json r = h.act("u2", "test_earn", {{"coins", 4}});
  ASSERT_TRUE(r["ok"].get<bool>());
  const Json& recent = h.world()["recent_actions"];
  ASSERT_EQ(recent.size(), 1u);  // the first is 601 s old
  EXPECT_EQ(recent[0]["user"], "u2");
  EXPECT_EQ(recent[0]["payload"]["coins"], 4);
  const Json& audit = h.world()["audit"];
  // Recent actions drop out by age, but the audit keeps the entry that is 601 s old.
  ASSERT_EQ(audit.size(), 2u);
  EXPECT_EQ(audit[1]["delta"]["coins"], 4);
  EXPECT_EQ(audit[1]["delta"]["items"], Json::object());

  // XP alone writes no audit entry.
  on("test_xp", [](LocalServer& s, Json& w, const std::string& u, const Json&) {
    s.add_xp(w, u, 1);
    return Json::object();
  });
  h.act("u1", "test_xp");
  EXPECT_EQ(h.world()["audit"].size(), 2u);
}

TEST_F(Pipeline, EventsAndAuditSurviveTheCommit) {
  // 199 entries with ids 2 to 200. Two more make 201, one above the 200 that are kept, so id 2 is
  // dropped and id 3 comes first.
  for (int i = 0; i < 199; ++i) h.world()["events"].push_back({{"id", i + 2}, {"kind", "old"}});
  // The counter holds the last id given out, not the next free one: from 200, the two events get
  // 201 and 202.
  h.world()["next_event_id"] = 200;
  h.world()["audit"] = Json::array({{{"user", "u1"}, {"action", "old"}}});
  on("test_events", [](LocalServer& s, Json& w, const std::string& u, const Json&) {
    s.feed(w, Json(u), "one");
    s.feed(w, Json(u), "two");
    s.earn(w, "coins", 1);
    return Json::object();
  });
  ASSERT_TRUE(h.act("u1", "test_events")["ok"].get<bool>());
  const Json& events = h.world()["events"];
  ASSERT_EQ(events.size(), 200u);
  EXPECT_EQ(events[0]["id"], 3);  // the oldest dropped
  EXPECT_EQ(events[198]["kind"], "one");
  EXPECT_EQ(events[199]["id"], 202);
  ASSERT_EQ(h.world()["audit"].size(), 2u);
  EXPECT_EQ(h.world()["audit"][0]["action"], "old");

  // An action that starts the lists over (a world reset) keeps its own lists.
  on("test_reset", [](LocalServer& s, Json& w, const std::string& u, const Json&) {
    // This event goes into a list that is replaced just afterwards, so the commit must not bring
    // it back.
    s.feed(w, Json(u), "before");
    w["events"] = Json::array();
    w["audit"] = Json::array();
    s.feed(w, Json(u), "after");
    return Json::object();
  });
  ASSERT_TRUE(h.act("u1", "test_reset")["ok"].get<bool>());
  ASSERT_EQ(h.world()["events"].size(), 1u);
  EXPECT_EQ(h.world()["events"][0]["kind"], "after");
  EXPECT_EQ(h.world()["audit"], Json::array());
}

TEST_F(Pipeline, TheMemoryBookStaysOutOfTheCopyYetEveryActionSeesIt) {
  // The reference serves to fill the book. Later checks fetch the list from the world again, since
  // a commit may replace what it refers to.
  Json& book = h.world()["memories"];
  // The one first_harvest sits at index 50, so a look at either end of the book would miss it.
  for (int i = 0; i < 100; ++i)
    book.push_back({{"id", "m_old" + std::to_string(i)}, {"event_type", i == 50 ? "first_harvest" : "manual"},
                    {"title", "Old " + std::to_string(i)}});
  // Asks for the same one-off memory as often as "once" says, then adds an ordinary one. The
  // failure comes last, when the memories have already been made. The returned flags tell which
  // requests for a one-off memory made one.
  on("test_remember", [](LocalServer& s, Json& w, const std::string& u, const Json& p) {
    Json firsts = Json::array();
    for (int i = 0; i < jint(p, "once", 1); ++i) firsts.push_back(s.memory_once(w, Json(u), jstr(p, "type"), "Once", ""));
    s.memory(w, Json(u), "manual", "Always", "");
    if (jbool(p, "fail")) s.fail("nope");
    return Json{{"firsts", firsts}};
  });
  const Json before = h.world();

  // A failed action leaves the book and the world exactly as they were.
  EXPECT_EQ(h.act("u1", "test_remember", {{"type", "first_x"}, {"fail", true}})["error"], "nope");
  EXPECT_EQ(h.world(), before);

  // A memory of a kind the book holds already is not made again.
  Json r = h.act("u1", "test_remember", {{"type", "first_harvest"}});
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(r["result"]["firsts"], Json::array({false}));
  // 100 old memories and the new "Always"; the refused one-off adds nothing.
  ASSERT_EQ(h.world()["memories"].size(), 101u);
  EXPECT_EQ(h.world()["memories"][0]["title"], "Always");
  EXPECT_EQ(h.world()["memories"][1], before["memories"][0]);

  // A new kind is made once even when asked twice in one action; new memories go first, and
  // the patch sends the newest sixty of the book.
  r = h.act("u1", "test_remember", {{"type", "first_new"}, {"once", 2}});
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(r["result"]["firsts"], Json::array({true, false}));
  const Json& now = h.world()["memories"];
  // 101 from before, one "Once" and one "Always". Within an action the later memory also stands in
  // front of the earlier one, so "Always" is at 0 and "Once" at 1.
  ASSERT_EQ(now.size(), 103u);
  EXPECT_EQ(now[0]["title"], "Always");
  EXPECT_EQ(now[1]["title"], "Once");
  EXPECT_EQ(now[2]["title"], "Always");
  const Json& sent = r["patch"]["memories"];
  ASSERT_EQ(sent.size(), 60u);
  // The first two entries come from this action and the other 58 from the stored book, so the
  // patch has to join both in the right order.
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], now[i]) << i;

  // An action that starts the book over keeps its own list.
  on("test_forget", [](LocalServer& s, Json& w, const std::string& u, const Json&) {
    s.memory(w, Json(u), "manual", "Lost", "");
    // The new list discards "Lost" and also the 103 memories stored earlier, so the commit must
    // not append the old book to it.
    w["memories"] = Json::array();
    s.memory(w, Json(u), "manual", "Kept", "");
    return Json::object();
  });
  r = h.act("u1", "test_forget");
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  ASSERT_EQ(h.world()["memories"].size(), 1u);
  EXPECT_EQ(h.world()["memories"][0]["title"], "Kept");
  EXPECT_EQ(r["patch"]["memories"], h.world()["memories"]);
}

TEST_F(Pipeline, FunctionTable) {
  Json t = h.call("u1", "server_time");
  EXPECT_EQ(t, (Json{{"ok", true}, {"server_time", h.now}}));
  EXPECT_EQ(h.call("u1", "no_such_function")["error"], "unknown_function");
  EXPECT_EQ(h.call("u1", "session_start")["ok"], true);
  // A function is given no world, only the user and the raw arguments. What it returns is the
  // answer itself, so it sets ok and server_time on its own.
  h.s().actions().on_function("test_function", [](LocalServer& s, const std::string& u, const Json& a) {
    return Json{{"ok", true}, {"user", u}, {"room", jget(a, "p_room")}, {"server_time", s.now()}};
  });
  Json ping = h.call("u1", "test_function", {{"p_room", "kitchen"}});
  EXPECT_EQ(ping["user"], "u1");
  EXPECT_EQ(ping["room"], "kitchen");
}

TEST_F(Pipeline, DatabaseIsUsedInPlaceAndRepaired) {
  Json db = Json::object();
  db["worlds"] = Json::array();  // the wrong shape
  db["users"] = {{"keep", {{"character", {{"name", "Kept"}}}}}};
  // The server works on the caller's db, so db has to outlive it and shows both the repairs and
  // later writes.
  LocalServer s(h.data, db);
  EXPECT_TRUE(db["worlds"].is_object());
  EXPECT_EQ(db["corrupt_worlds"], Json::array());  // set aside, not lost
  EXPECT_EQ(db["users"]["keep"]["character"]["name"], "Kept");
  for (const char* t : {"users", "worlds", "invites", "action_log", "attempts", "memberships"})
    EXPECT_TRUE(db[t].is_object()) << t;
  // The user has no world and x has no handler, but the answer is logged all the same, which is
  // enough to show a write.
  s.handle("keep", "game_action", {{"p_action", "x"}, {"p_request_id", "q"}});
  EXPECT_TRUE(db["action_log"].contains("q"));  // written into the caller's dictionary
  EXPECT_TRUE(s.world_of("keep").empty());
}

// ---- dispatcher special cases ----

class Dispatch : public Pipeline {
 protected:
  // All the listed names share one handler that notes when it is reached, so an empty list in seen
  // means the dispatcher refused first. The names are captured as pointers, which stay valid
  // because they point to string literals.
  void SetUp() override {
    Pipeline::SetUp();
    for (const char* a : {"plant", "buy", "sell", "cook_start", "move_building", "place_animal",
                          "energy", "repair", "debug"})
      on(a, [this, a](LocalServer& s, Json& w, const std::string&, const Json& p) {
        seen.push_back(a);
        if (std::string(a) == "plant") s.p_cell(p);
        if (std::string(a) == "move_building")
          flag_seen = s.has_feature(w, "greenhouse");
        if (std::string(a) == "place_animal") {
          // Moves the first animal whatever id the payload gives, so a test using it keeps a
          // single animal.
          w["animals"][0]["home_x"] = jint(p, "x");
          w["animals"][0]["home_y"] = jint(p, "y");
        }
        // The handler carries on after p_cell, so it has to look for a failure itself.
        if (s.failed()) return Json();
        return Json::object();
      });
  }
  void at_night() { h.world()["clock_epoch"] = h.now - 1125; }  // 21:00 on the game clock
  std::vector<std::string> seen;
  bool flag_seen = false;
};

TEST_F(Dispatch, DamagedGreenhouseRefusesGreenhousePlotsBeforeValidation) {
  h.world()["features"]["greenhouse"] = true;
  h.world()["damage"] = {{"greenhouse", {{"at", h.now}}}};
  // The crop is not a valid id either, so needs_repair shows that the damage is checked before the
  // payload.
  Json r = h.act("u1", "plant", {{"plot", 10000}, {"crop", "NOT AN ID"}});
  EXPECT_EQ(r["error"], "needs_repair");
  EXPECT_EQ(r["detail"], "greenhouse");
  EXPECT_TRUE(seen.empty());
  // A field plot is not affected.
  EXPECT_TRUE(h.act("u1", "plant", {{"plot", 105}})["ok"].get<bool>());
}

TEST_F(Dispatch, BuyChecksRepairThenShopHoursThenUpkeep) {
  // Night, damage and unpaid upkeep all apply at first and are then removed in turn. The glass
  // offer goes from needs_repair to needs_upkeep, while offers that do not need the greenhouse
  // meet the closed shops.
  at_night();
  h.world()["features"]["greenhouse"] = true;
  h.world()["damage"] = {{"greenhouse", {{"at", h.now}}}};
  EXPECT_EQ(h.act("u1", "buy", {{"offer", "glass"}})["error"], "needs_repair");
  EXPECT_EQ(h.act("u1", "buy", {{"offer", "seed_carrot"}})["error"], "shops_closed");
  EXPECT_EQ(h.act("u1", "sell", {{"item", "carrot"}})["error"], "shops_closed");
  // A clock that starts now stands at an hour when the shops are open.
  h.world()["clock_epoch"] = h.now;
  h.world().erase("damage");
  // Built, listed in the fees, never paid.
  Json r = h.act("u1", "buy", {{"offer", "glass"}});
  EXPECT_EQ(r["error"], "needs_upkeep");
  EXPECT_EQ(r["detail"], "greenhouse");
  h.world()["upkeep"] = {{"greenhouse", h.now + 100}};
  EXPECT_TRUE(h.act("u1", "buy", {{"offer", "glass"}})["ok"].get<bool>());
  // An animal offer needs the species' building; the barn is not built, so nothing is asked.
  EXPECT_TRUE(h.act("u1", "buy", {{"offer", "cow"}})["ok"].get<bool>());
  // Two buys reached the handler; the refused buys and the sell did not.
  EXPECT_EQ(seen, (std::vector<std::string>{"buy", "buy"}));
}

TEST_F(Dispatch, CookStartChecksItsStation) {
  h.world()["damage"] = {{"stove", {{"at", h.now}}}};
  // A recipe without a definition is held to the stove. Bread passes while the stove is still
  // damaged.
  Json r = h.act("u1", "cook_start", {{"recipe", "unknown_recipe"}});
  EXPECT_EQ(r["error"], "needs_repair");
  EXPECT_EQ(r["detail"], "stove");
  EXPECT_TRUE(h.act("u1", "cook_start", {{"recipe", "bread"}})["ok"].get<bool>());
}

TEST_F(Dispatch, RepairSkipsShopAndUpkeepChecks) {
  at_night();
  // At this hour buy and sell answer shops_closed, but a repair goes through.
  EXPECT_TRUE(h.act("u1", "repair", {{"building", "greenhouse"}})["ok"].get<bool>());
}

TEST_F(Dispatch, MoveBuildingIgnoresUpkeepOnlyWhileItRuns) {
  h.world()["features"]["greenhouse"] = true;  // listed in the fees, never paid
  ASSERT_TRUE(h.act("u1", "move_building", {{"feature", "greenhouse"}})["ok"].get<bool>());
  EXPECT_TRUE(flag_seen);
  // Opens a new request, so nothing from the move carries over. Without that exemption the unpaid
  // fee makes the feature count as missing.
  h.s().begin_request();
  EXPECT_FALSE(h.s().has_feature(h.world(), "greenhouse"));
}

TEST_F(Dispatch, DebugStormMovesTheStormSlotBack) {
  Json r = h.act("u1", "debug", {{"op", "set_weather"}, {"weather", "storm"}});
  ASSERT_TRUE(r["ok"].get<bool>());
  // Slots are numbered by whole 3600 s of server time. The stored number is one lower, so the
  // current slot still lies ahead of it.
  int64_t slot = static_cast<int64_t>(h.now / 3600.0);
  EXPECT_EQ(h.world()["storm_slot"], slot - 1);
  EXPECT_FALSE(h.s().bag_bypass());
}

TEST(DispatchGuards, ZeroSlotLengthNeverBreaksTheStormSlot) {
  auto docs = server_test_docs();
  // Dividing the time by this length would be a division by zero. The expected slot below uses
  // 3600 s instead.
  docs["data/balance.json"]["weather"] = {{"slot_seconds", 0}};
  ServerHarness h(docs);
  h.add_world("w1", {"u1"});
  h.s().actions().on("debug", [](LocalServer&, Json&, const std::string&, const Json&) {
    return Json::object();
  });
  ASSERT_TRUE(h.act("u1", "debug", {{"op", "set_weather"}, {"weather", "storm"}})["ok"].get<bool>());
  EXPECT_TRUE(h.world()["storm_slot"].is_number_integer());
  EXPECT_EQ(h.world()["storm_slot"], static_cast<int64_t>(h.now / 3600.0) - 1);
}

TEST_F(Dispatch, PlacingAnAnimalInThePenEndsItsEscape) {
  Json a = {{"id", "a1"}, {"species", "chicken"}, {"escaped_at", h.now - 50}, {"ate_at", nullptr}};
  h.world()["animals"].push_back(a);
  // (1, 1) is outside the pen and (21, 3) inside. The handler writes the home cell and nothing
  // else, so ending the escape and setting ate_at is the dispatcher's work.
  ASSERT_TRUE(h.act("u1", "place_animal", {{"animal", "a1"}, {"x", 1}, {"y", 1}})["ok"].get<bool>());
  EXPECT_FALSE(h.world()["animals"][0]["escaped_at"].is_null());  // outside the pen
  ASSERT_TRUE(h.act("u1", "place_animal", {{"animal", "a1"}, {"x", 21}, {"y", 3}})["ok"].get<bool>());
  EXPECT_TRUE(h.world()["animals"][0]["escaped_at"].is_null());
  EXPECT_EQ(h.world()["animals"][0]["ate_at"], h.now);
}

TEST_F(Dispatch, HealthUpdateFollowsOnlySuccessfulEnergyReports) {
  int updates = 0;
  // The energy handler does not call this hook, so a count of 1 shows that the dispatcher did, and
  // for the user who acted.
  h.s().actions().hooks.update_health = [&](LocalServer&, Json&, const std::string& u) {
    EXPECT_EQ(u, "u2");
    ++updates;
  };
  h.act("u2", "energy", {{"value", 50}});
  EXPECT_EQ(updates, 1);
  h.act("u2", "test_earn");
  EXPECT_EQ(updates, 1);
}

}  // namespace
}  // namespace tw::testing
