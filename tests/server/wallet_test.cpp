// Wallet caps and rounding, experience and level-ups, synergy, building states and the
// world's day and week keys.
#include "server_fixture.hpp"

namespace tw::testing {
namespace {

using Wallet = ServerTest;

TEST_F(Wallet, SpendChecksInOrder) {
  struct Case {
    std::string currency;
    int64_t amount;
    std::string code;
    int64_t coins_after;
  };
  const Case cases[] = {
      {"coins", -1, "bad_amount", 50},
      {"bananas", -1, "bad_amount", 50},
      {"bananas", 0, "", 50},  // nothing to do
      {"bananas", 5, "not_available", 50},
      {"coins", 51, "not_enough_coins", 50},
      {"cozy_stars", 1, "not_enough_stars", 50},
      {"coins", 50, "", 0},
  };
  for (const auto& c : cases) {
    Json w = in_request([&](LocalServer& s, Json& w) { s.spend(w, c.currency, c.amount); });
    EXPECT_EQ(h.s().fail_code(), c.code) << c.currency << " " << c.amount;
    EXPECT_EQ(w["coins"], c.coins_after) << c.currency << " " << c.amount;
    EXPECT_EQ(h.s().is_dirty("wallet"), c.code.empty() && c.amount > 0);
  }
  // Spending 0 from an empty wallet succeeds and marks nothing.
  h.world()["coins"] = 0;
  in_request([](LocalServer& s, Json& w) { EXPECT_TRUE(s.spend(w, "coins", 0)); });
  EXPECT_TRUE(h.s().dirty_keys().empty());
}

TEST_F(Wallet, EarnStopsAtTheCapsAndRefusesUnknownCurrencies) {
  h.world()["coins"] = LocalServer::kCoinCap - 5;
  h.world()["cozy_stars"] = LocalServer::kStarCap - 1;
  Json w = in_request([](LocalServer& s, Json& w) {
    s.earn(w, "coins", 10);
    s.earn(w, "cozy_stars", 3);
  });
  EXPECT_EQ(w["coins"], 999999999);
  EXPECT_EQ(w["cozy_stars"], 999999);

  // An unknown currency is a failure, never a silent success.
  in_request([](LocalServer& s, Json& w) { EXPECT_FALSE(s.earn(w, "gems", 10)); });
  EXPECT_EQ(h.s().fail_code(), "not_available");
  in_request([](LocalServer& s, Json& w) {
    EXPECT_TRUE(s.earn(w, "gems", 0));
    EXPECT_TRUE(s.earn(w, "coins", -3));
  });
  EXPECT_FALSE(h.s().failed());
  EXPECT_TRUE(h.s().dirty_keys().empty());
}

TEST_F(Wallet, TaskPayAndXpFollowTheMultiplierWithRounding) {
  struct Case {
    int64_t synergy;
    size_t members;
    int64_t task, pay;
  };
  const Case cases[] = {
      {0, 2, 5, 3},     // 0.6 x 5 = 3
      {0, 2, 1, 1},     // never below 1
      {25, 2, 5, 4},    // 0.7 x 5 = 3.5 rounds up
      {60, 2, 10, 8},   // 0.84 x 10 = 8.4
      {0, 1, 5, 5},     // one member: always 1.0
      {0, 2, 0, 0},
      {0, 2, -4, 0},
  };
  for (const auto& c : cases) {
    h.world()["synergy"] = c.synergy;
    Json members = Json::array({{{"user_id", "u1"}}, {{"user_id", "u2"}}});
    if (c.members == 1) members.erase(1);
    h.world()["members"] = members;
    int64_t paid = -1;
    Json w = in_request([&](LocalServer& s, Json& w) { paid = s.earn_task(w, c.task); });
    EXPECT_EQ(paid, c.pay) << c.synergy << " " << c.task;
    EXPECT_EQ(w["coins"], 50 + c.pay);
  }
  h.world()["synergy"] = 0;
  h.world()["members"] = Json::array({{{"user_id", "u1"}}, {{"user_id", "u2"}}});
  Json w = in_request([](LocalServer& s, Json& w) { s.add_xp(w, "u1", 1); });
  EXPECT_EQ(w["cozy_xp"], 1);
}

TEST_F(Wallet, LevelUpsPayStarsAndWriteOneEvent) {
  h.world()["members"].erase(1);  // multiplier 1.0
  Json w = in_request([](LocalServer& s, Json& w) { s.add_xp(w, "u1", 230); });
  EXPECT_EQ(w["cozy_xp"], 230);
  EXPECT_EQ(w["level"], 4);  // thresholds 50, 125, 225
  EXPECT_EQ(w["cozy_stars"], 3);
  ASSERT_EQ(w["events"].size(), 1u);
  EXPECT_EQ(w["events"][0]["kind"], "level_up");
  EXPECT_EQ(w["events"][0]["actor_id"], "u1");
  EXPECT_EQ(w["events"][0]["payload"], (Json{{"level", 4}}));
  // Just below the next threshold: no level, no event.
  h.world() = w;
  w = in_request([](LocalServer& s, Json& w) { s.add_xp(w, "u1", 119); });
  EXPECT_EQ(w["level"], 4);
  EXPECT_EQ(w["events"].size(), 1u);
  EXPECT_TRUE(h.s().is_dirty("wallet"));
}

TEST_F(Wallet, LevelUpsStopAtTwentyPerCall) {
  auto docs = server_test_docs();
  docs["data/balance.json"]["xp"] = {{"level_base", 0}, {"level_growth", 0}};
  ServerHarness flat(docs);
  flat.add_world("w1", {"u1"});
  flat.s().begin_request();
  Json w = flat.world();
  flat.s().add_xp(w, "u1", 1);
  EXPECT_EQ(w["level"], 21);
}

TEST_F(Wallet, TheHighestStoredLevelSaturates) {
  h.world()["level"] = INT64_MAX;
  h.world()["cozy_xp"] = INT64_MAX - 1;
  Json w = in_request([](LocalServer& s, Json& w) { s.add_xp(w, "u1", 5); });
  EXPECT_EQ(w["level"], INT64_MAX);
  EXPECT_EQ(w["cozy_xp"], INT64_MAX);
  const std::vector<std::string> dirty = {"wallet"};
  Json wallet = h.s().world_state(w, &dirty)["wallet"];
  EXPECT_EQ(wallet["level"], INT64_MAX);
  EXPECT_GE(wallet["xp_level_next"].get<int64_t>(), wallet["xp_level_start"].get<int64_t>());
}

TEST_F(Wallet, SynergyGainsAndDailyCaps) {
  // Test balance: coop gains 5, twice a day; kiss gains 10, once; hold_hands gains nothing.
  h.world()["synergy"] = 50;
  Json w = in_request([](LocalServer& s, Json& w) {
    EXPECT_EQ(s.add_synergy(w, "coop"), 5);
    EXPECT_EQ(s.add_synergy(w, "coop"), 5);
    EXPECT_EQ(s.add_synergy(w, "coop"), 0);
    EXPECT_EQ(s.add_synergy(w, "hold_hands"), 0);
  });
  EXPECT_EQ(w["synergy"], 60);
  EXPECT_EQ(w["stats"]["syn_counts"], (Json{{"coop", 2}}));  // hold_hands is not counted
  // The next local day starts the counters over.
  h.world() = w;
  h.now += 86400;
  w = in_request([](LocalServer& s, Json& w) { EXPECT_EQ(s.add_synergy(w, "coop"), 5); });
  EXPECT_EQ(w["synergy"], 60 - 12 + 5);  // one day of decay settled first
  // At 100 a moment counts toward its cap but gains nothing.
  h.world()["synergy"] = 100;
  h.world()["synergy_at"] = h.now;
  w = in_request([](LocalServer& s, Json& w) { EXPECT_EQ(s.add_synergy(w, "kiss"), 0); });
  EXPECT_EQ(w["stats"]["syn_counts"]["kiss"], 1);
  EXPECT_EQ(w["synergy"], 100);
}

TEST_F(Wallet, FeatureStates) {
  Json& w = h.world();
  w["features"] = {{"fence", true}, {"barn", true}, {"greenhouse", true}, {"pond", false}};
  h.s().begin_request();
  LocalServer& s = h.s();
  EXPECT_TRUE(s.building_built(w, "feed_mill"));
  EXPECT_FALSE(s.building_built(w, "pond"));
  EXPECT_TRUE(s.has_feature(w, "barn"));        // no fee
  EXPECT_FALSE(s.has_feature(w, "fence"));      // fee, never paid
  EXPECT_TRUE(s.ctx(w).is_protected);           // the raw flag
  w["upkeep"] = {{"fence", h.now + 1}, {"greenhouse", h.now}};
  EXPECT_TRUE(s.has_feature(w, "fence"));
  EXPECT_FALSE(s.has_feature(w, "greenhouse"));  // paid until exactly now: lapsed
  w["damage"] = {{"fence", {{"at", h.now}}}};
  EXPECT_FALSE(s.has_feature(w, "fence"));
  EXPECT_FALSE(s.has_feature(w, "pond"));
  // A lantern on the farm protects too.
  w["features"] = Json::object();
  EXPECT_FALSE(s.ctx(w).is_protected);
  w["rooms"]["farm"]["objects"].push_back({{"id", "o_1"}, {"type", "garden_lantern"}, {"x", 1}, {"y", 1}});
  EXPECT_TRUE(s.ctx(w).is_protected);
}

TEST(WorldKeys, DayAndWeekKeys) {
  struct Case {
    double t;
    int64_t tz;
    std::string day, week;
  };
  const Case cases[] = {
      {1609459200, 0, "d:2021-01-01", "w:2020-53"},        // Friday 2021-01-01
      {1609718400, 0, "d:2021-01-04", "w:2021-01"},        // Monday 2021-01-04
      {1609718399.9, 0, "d:2021-01-03", "w:2020-53"},      // the Sunday before
      {1609371000, 60, "d:2020-12-31", "w:2020-53"},       // 23:30 UTC on 30 Dec, +60 min
      {1609371000, 0, "d:2020-12-30", "w:2020-53"},
      {1703980800, 0, "d:2023-12-31", "w:2023-52"},        // a Sunday
      {1704067200, -60, "d:2023-12-31", "w:2023-52"},      // 2024-01-01 00:00 UTC, -60 min
      {1704067200, 0, "d:2024-01-01", "w:2024-01"},
      {1735603200, 0, "d:2024-12-31", "w:2025-01"},        // Tuesday in ISO week 1 of 2025
      {0, 0, "d:1970-01-01", "w:1970-01"},
      {-86400, 0, "d:1969-12-31", "w:1970-01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocalServer::day_key_at(c.t, c.tz), c.day) << c.t;
    EXPECT_EQ(LocalServer::week_key_at(c.t, c.tz), c.week) << c.t;
  }
}

}  // namespace
}  // namespace tw::testing
