// Couple moments, projects, quest claims and the daily bonus.
#include <gtest/gtest.h>

#include "server_fixture.hpp"

namespace tw::testing {
namespace {

// Checks couple moments, shared projects, quest claims and the daily bonus by sending actions as
// either partner and reading the world afterwards. A moment needs something recent from the
// partner, either a matching request or a sleep, and uses it up. Contributions build up in a
// project until its last requirement is met, which pays the reward and writes a memory. Where a
// condition would take long to earn, the tests write it straight into the world: past actions,
// coins, or the completion time of a quest.
std::map<std::string, Json> couple_docs() {
  auto d = server_test_docs();
  // The greenhouse brings its own memory text, while the loft has none and falls back to a general
  // sentence. The hidden project is refused with the same code as one that does not exist.
  d["data/projects/projects.json"] = Json::parse(R"({"projects": {
    "greenhouse": {"name": "Glass House", "requirements": {"coins": 100}, "reward": {"feature": "greenhouse"},
                   "memory": {"title": "Our glass house", "description": "Warm even in winter."}},
    "loft": {"requirements": {"coins": 40, "wood": 10}, "reward": {"feature": "second_floor", "cozy_stars": 3}},
    "hidden": {"available": false, "requirements": {"coins": 1}}
  }})");
  return d;
}

class Couple : public ::testing::Test {
 protected:
  // u4 lives alone in a second world, which is what makes the no_partner refusal reachable.
  void SetUp() override {
    h.add_user("u1", "Ann");
    h.add_user("u2", "Bo");
    h.add_world("w1", {"u1", "u2"});
    h.add_user("u4", "Di");
    h.add_world("solo", {"u4"});
  }
  // GoogleTest builds a new fixture for each test, so the clock, the worlds and the requests never
  // carry over.
  ServerHarness h{couple_docs()};
  // A reply without an error reads as "<ok>", so an unexpected success shows up clearly in a
  // failed comparison.
  static std::string error(const Json& r) { return r.value("error", std::string("<ok>")); }
  // Adds a history entry with any time t, past ones included, without running the action, so none
  // of its rewards or other effects happen.
  void recent(const std::string& user, const std::string& action, Json payload, double t) {
    h.world()["recent_actions"].push_back(Json{{"user", user}, {"action", action}, {"payload", payload}, {"t", t}});
  }
};

TEST_F(Couple, KissNeedsTheMatchingRequestOnce) {
  // A nap cannot be requested, although couple_action accepts it: it depends on the partner's
  // sleep instead.
  EXPECT_EQ(error(h.act("u1", "couple_request", {{"kind", "nap"}})), "bad_payload");
  EXPECT_EQ(error(h.act("u4", "couple_request", {{"kind", "kiss"}})), "no_partner");
  ASSERT_TRUE(h.act("u2", "couple_request", {{"kind", "kiss"}})["ok"].get<bool>());
  h.now += 5;
  // The kind does not match the pending kiss request. The refusal leaves that request in place, so
  // the kiss below still works.
  EXPECT_EQ(error(h.act("u1", "couple_action", {{"kind", "hold_hands"}})), "partner_not_ready");
  Json r = h.act("u1", "couple_action", {{"kind", "kiss"}});
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(r["result"]["synergy"], 10);
  EXPECT_EQ(h.world()["memories"][0]["event_type"], "first_kiss");
  EXPECT_EQ(h.world()["events"].back()["kind"], "couple");
  EXPECT_GT(h.world()["cozy_xp"].get<int64_t>(), 0);
  // The first kiss used up the request, and no time has passed that could have made it lapse.
  EXPECT_EQ(error(h.act("u1", "couple_action", {{"kind", "kiss"}})), "partner_not_ready");
  EXPECT_EQ(error(h.act("u1", "couple_action", {{"kind", "hug"}})), "bad_payload");
}

// The kiss request is 2 seconds old when it is refused, so age is not the reason: the newer
// hold_hands request has replaced it.
TEST_F(Couple, OnlyTheLatestRequestInsideTheWindowCounts) {
  h.act("u2", "couple_request", {{"kind", "kiss"}});
  h.now += 1;
  h.act("u2", "couple_request", {{"kind", "hold_hands"}});
  h.now += 1;
  EXPECT_EQ(error(h.act("u1", "couple_action", {{"kind", "kiss"}})), "partner_not_ready");
  EXPECT_TRUE(h.act("u1", "couple_action", {{"kind", "hold_hands"}})["ok"].get<bool>());
  h.act("u2", "couple_request", {{"kind", "kiss"}});
  // No later request replaces this one, so here age alone makes it fail.
  h.now += 91;
  EXPECT_EQ(error(h.act("u1", "couple_action", {{"kind", "kiss"}})), "partner_not_ready");
}

// kiss has a synergy gain (10) and a daily cap of 1; hold_hands and nap have no gain, so a
// moment of theirs never counts toward a cap.
TEST(CoupleMoments, EveryMomentPaysItsExperienceAndOnlyAGainCountsTowardTheCap) {
  struct Case {
    const char* kind;
    int64_t counted_before;  // today's count of the kind before the moment
    int64_t synergy;         // gained by the moment
    int64_t counted_after;
  } cases[] = {
      {"kiss", 0, 10, 1},
      {"kiss", 1, 0, 1},  // cap reached: no synergy, the experience all the same
      {"hold_hands", 0, 0, 0},
      {"hold_hands", 1, 0, 1},
      {"nap", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.kind) + " after " + std::to_string(c.counted_before);
    // A new server for each row; otherwise the counts, requests and experience of one case would
    // leak into the next.
    ServerHarness h{couple_docs()};
    h.add_world("w1", {"u1", "u2"});
    Json& stats = h.world()["stats"];
    // Marks the counts below as belonging to the current day, so the value put there stands for
    // moments already counted today.
    stats["syn_day"] = LocalServer::day_key_at(h.now, 0);
    stats["syn_counts"] = Json::object();
    // A count of 0 is left out altogether, so those rows also cover a kind with no entry yet.
    if (c.counted_before > 0) stats["syn_counts"][c.kind] = c.counted_before;
    // A nap takes no request, so the partner's sleep is placed in the history 10 seconds back.
    if (std::string(c.kind) == "nap") {
      h.world()["recent_actions"].push_back(
          Json{{"user", "u2"}, {"action", "rest"}, {"payload", {{"kind", "sleep"}}}, {"t", h.now - 10}});
    } else {
      ASSERT_TRUE(h.act("u2", "couple_request", {{"kind", c.kind}})["ok"].get<bool>()) << label;
      h.now += 1;
    }
    const int64_t xp = jint(h.world(), "cozy_xp", 0);
    Json r = h.act("u1", "couple_action", {{"kind", c.kind}});
    ASSERT_TRUE(r["ok"].get<bool>()) << label << " " << r.dump();
    EXPECT_EQ(r["result"]["synergy"], c.synergy) << label;
    // Measured as a difference, so it holds whatever the world started with. It is 2 in every row,
    // the capped kiss included.
    EXPECT_EQ(jint(h.world(), "cozy_xp", 0) - xp, 2) << label;
    EXPECT_EQ(jint(h.world()["stats"]["syn_counts"], c.kind, 0), c.counted_after) << label;
  }
}

// The sleep lies 200 seconds back with a sit after it and still counts. The sleep, not the time
// since the last nap, is what gets used up: 10 seconds later the same one is refused, and a new
// one works at once.
TEST_F(Couple, NapPaysOncePerPartnerSleep) {
  recent("u2", "rest", {{"kind", "sleep"}}, h.now - 200);
  recent("u2", "rest", {{"kind", "sit"}}, h.now - 100);  // resting differently since does not matter
  Json r = h.act("u1", "couple_action", {{"kind", "nap"}});
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  h.now += 10;
  EXPECT_EQ(error(h.act("u1", "couple_action", {{"kind", "nap"}})), "partner_not_ready");
  recent("u2", "rest", {{"kind", "sleep"}}, h.now);
  h.now += 1;
  EXPECT_TRUE(h.act("u1", "couple_action", {{"kind", "nap"}})["ok"].get<bool>());
  // The partner's last sleep is used and 401 seconds old, which leaves u1's own as the one fresh
  // entry.
  h.now += 400;
  recent("u1", "rest", {{"kind", "sleep"}}, h.now);  // one's own sleep is not the partner's
  EXPECT_EQ(error(h.act("u1", "couple_action", {{"kind", "nap"}})), "partner_not_ready");
}

TEST_F(Couple, ContributionsCompleteAProjectTogether) {
  // Coins and wood cover what the loft needs, so none of the refusals below comes from an empty
  // purse.
  h.world()["coins"] = 100;
  h.world()["inventory"]["wood"] = 20;
  struct Case {
    Json payload;
    const char* code;
  } refusals[] = {
      {{{"project", "nope"}, {"resource", "coins"}, {"qty", 1}}, "not_available"},
      {{{"project", "hidden"}, {"resource", "coins"}, {"qty", 1}}, "not_available"},
      {{{"project", "loft"}, {"resource", "stone"}, {"qty", 1}}, "not_needed"},
      {{{"project", "loft"}, {"resource", "coins"}, {"qty", 0}}, "bad_payload"},
      {{{"project", "loft"}, {"resource", "wood"}, {"qty", 100001}}, "bad_payload"},
  };
  for (const auto& c : refusals) EXPECT_EQ(error(h.act("u1", "contribute", c.payload)), c.code) << c.payload.dump();

  // 25 wood is offered with 20 in the bag and 10 required. The offer is first cut to what is
  // missing, so it succeeds, takes 10 and leaves 10.
  Json a = h.act("u1", "contribute", {{"project", "loft"}, {"resource", "wood"}, {"qty", 25}});
  ASSERT_TRUE(a["ok"].get<bool>()) << a.dump();
  EXPECT_EQ(a["result"]["amount"], 10);  // only what was missing
  EXPECT_FALSE(a["result"]["completed"].get<bool>());
  EXPECT_EQ(h.world()["inventory"]["wood"], 10);
  // A filled resource in an open project gives already_enough; after completion the answer becomes
  // already_complete.
  EXPECT_EQ(error(h.act("u2", "contribute", {{"project", "loft"}, {"resource", "wood"}, {"qty", 1}})), "already_enough");

  Json b = h.act("u2", "contribute", {{"project", "loft"}, {"resource", "coins"}, {"qty", 40}});
  ASSERT_TRUE(b["ok"].get<bool>()) << b.dump();
  EXPECT_TRUE(b["result"]["completed"].get<bool>());
  const Json& w = h.world();
  EXPECT_TRUE(w["features"]["second_floor"].get<bool>());
  // The second_floor feature also unlocks the attic, which the project data does not mention.
  EXPECT_TRUE(w["rooms"]["attic"]["unlocked"].get<bool>());
  EXPECT_EQ(w["cozy_stars"], 3);
  // One total per member, added up without regard to the resource: 10 wood for u1 and 40 coins for
  // u2.
  EXPECT_EQ(w["projects"]["loft"]["contributors"], Json({{"u1", 10}, {"u2", 40}}));
  EXPECT_EQ(w["memories"][0]["event_type"], "project_loft");
  EXPECT_EQ(w["memories"][0]["description"], "We finished a project together.");
  EXPECT_TRUE(b["patch"].contains("world"));
  EXPECT_TRUE(b["patch"]["rooms"].contains("attic"));
  EXPECT_EQ(error(h.act("u1", "contribute", {{"project", "loft"}, {"resource", "coins"}, {"qty", 1}})), "already_complete");

  // The greenhouse lacks 100, so an offer of 60 is not cut. With 50 coins it is refused outright,
  // not paid in part.
  h.world()["coins"] = 50;
  EXPECT_EQ(error(h.act("u1", "contribute", {{"project", "greenhouse"}, {"resource", "coins"}, {"qty", 60}})),
            "not_enough_coins");
  h.world()["coins"] = 500;
  Json g = h.act("u1", "contribute", {{"project", "greenhouse"}, {"resource", "coins"}, {"qty", 500}});
  EXPECT_EQ(g["result"]["amount"], 100);
  // The newest memory comes first: index 0 held the loft's until now.
  EXPECT_EQ(h.world()["memories"][0]["title"], "Our glass house");
}

TEST_F(Couple, QuestClaimsAndTheDailyBonus) {
  h.act("u1", "note", {{"text", "hi"}});  // any action picks today's quests
  Json& quests = h.world()["quests"];
  // The loop keeps the last daily row it meets. Its key reaches the stored row, and its period is
  // needed as part of every claim.
  std::string daily_key, today;
  for (auto& [key, row] : quests.items())
    if (row["kind"] == "daily") {
      daily_key = key;
      today = row["period"];
    }
  ASSERT_FALSE(daily_key.empty());
  std::string qid = quests[daily_key]["quest_id"];
  EXPECT_EQ(error(h.act("u1", "claim_quest", {{"quest", "g_plant"}, {"period", "all"}})), "unknown_quest");
  EXPECT_EQ(error(h.act("u1", "claim_quest", {{"quest", qid}, {"period", today}})), "not_complete");
  EXPECT_EQ(error(h.act("u1", "claim_daily_bonus")), "not_complete");

  // Completes today's quests directly in the world, so the claims below depend on the claiming
  // rules and not on playing the quests.
  for (auto& [key, row] : h.world()["quests"].items())
    if (row["period"] == today) row["completed_at"] = h.now;
  int64_t coins = h.world()["coins"];
  Json r = h.act("u2", "claim_quest", {{"quest", qid}, {"period", today}});
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(h.world()["quests"][daily_key]["claimed_by"], "u2");
  // Not a strict increase, since the quest picked today need not pay coins.
  EXPECT_GE(h.world()["coins"].get<int64_t>(), coins);
  // u2 claimed it, yet u1 is refused as well: a quest pays once for the couple.
  EXPECT_EQ(error(h.act("u1", "claim_quest", {{"quest", qid}, {"period", today}})), "already_claimed");

  Json bonus = h.act("u1", "claim_daily_bonus");
  ASSERT_TRUE(bonus["ok"].get<bool>()) << bonus.dump();
  EXPECT_TRUE(bonus["patch"]["daily_bonus_claimed"].get<bool>());
  EXPECT_EQ(error(h.act("u1", "claim_daily_bonus")), "already_claimed");

  // A completed quest of an earlier day has expired.
  Json old = h.world()["quests"][daily_key];
  old["period"] = "d:1999-01-01";
  old["claimed_at"] = nullptr;
  h.world()["quests"][qid + "|d:1999-01-01"] = old;
  EXPECT_EQ(error(h.act("u1", "claim_quest", {{"quest", qid}, {"period", "d:1999-01-01"}})), "expired");
}

TEST_F(Couple, DailyBonusReportsWhatWasPaid) {
  h.act("u1", "note", {{"text", "hi"}});
  for (auto& [key, row] : h.world()["quests"].items())
    if (row["kind"] == "daily") row["completed_at"] = h.now;
  // With a multiplier the amount paid differs from the base amount, so a reply that merely
  // repeated the base would not match the change in the purse.
  h.world()["synergy"] = 100;  // a multiplier above 1
  int64_t before = h.world()["coins"];
  Json bonus = h.act("u1", "claim_daily_bonus");
  ASSERT_TRUE(bonus["ok"].get<bool>());
  EXPECT_EQ(bonus["result"]["coins"].get<int64_t>(), h.world()["coins"].get<int64_t>() - before);
}

}  // namespace
}  // namespace tw::testing
