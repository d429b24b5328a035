// The developer tool action.
#include <gtest/gtest.h>

#include <fstream>

#include "server_harness.hpp"

namespace tw::testing {
namespace {

// Exercises the debug action: who may use it, how its payloads are checked, and what its
// operations do to the world. The fixture runs a development server for a couple and sends
// operations as u1 through one helper. The tests outside the fixture build their own server
// because they need a different build flag, other limits or the packaged data. Most checks read
// the stored world after an operation, since the reply alone does not show whether the change was
// kept.
std::map<std::string, Json> debug_docs() {
  auto d = server_test_docs();
  // One item each of the tool and meal categories, because the testing kit hands out different
  // amounts by category: 1 basket, but 5 stews.
  d["data/items/items.json"]["items"]["basket"] = Json::parse(R"({"category": "tool"})");
  d["data/items/items.json"]["items"]["stew"] = Json::parse(R"({"category": "meal"})");
  // The barn asks for 120 stone, more than the 50 the bag can stack, so it cannot be paid in one
  // go. The coins that "huge" asks for are too many, and completing it ends in bad_payload.
  d["data/projects/projects.json"] = Json::parse(R"({"projects": {
    "barn": {"requirements": {"coins": 300, "stone": 120}, "reward": {"feature": "barn"}},
    "huge": {"requirements": {"coins": 200000}}
  }})");
  d["data/world/weather.json"] = Json::parse(R"({"weather": {"sunny": {}, "storm": {}}})");
  d["data/world/seasons.json"] = Json::parse(R"({"seasons": {"spring": {}, "winter": {}}})");
  // "b" requires "a", which lets one unlock request show that its prerequisite is granted along
  // with it.
  d["data/world/unlocks.json"] = Json::parse(R"({"unlocks": {
    "a": {"kind": "other", "cozy_stars": 5}, "b": {"kind": "other", "cozy_stars": 7, "requires": "a"}}})");
  d["data/animals/animals.json"]["animals"]["dog"]["default_names"] = Json::parse(R"(["Rex", "Bo"])");
  return d;
}

class Debug : public ::testing::Test {
 protected:
  void SetUp() override {
    h.add_user("u1", "Ann");
    h.add_user("u2", "Bo");
    h.add_world("w1", {"u1", "u2"});
  }
  static std::string error(const Json& r) { return r.value("error", std::string("<ok>")); }
  // The payload is taken by value, so adding the operation name leaves the caller's object alone.
  Json op(const std::string& name, Json extra = Json::object()) {
    extra["op"] = name;
    return h.act("u1", "debug", extra);
  }
  ServerHarness h{debug_docs(), /*dev_build=*/true};
};

TEST(DebugGate, RefusedOutsideDevelopmentBuilds) {
  ServerHarness h(debug_docs(), false);
  h.add_user("u1", "Ann");
  h.add_world("w1", {"u1"});
  // An operation that does not exist gets the same not_available, so the build gate comes before
  // the name check and reveals nothing about which names exist.
  for (const char* op : {"add_coins", "no_such_op"})
    EXPECT_EQ(h.act("u1", "debug", {{"op", op}, {"amount", 5}})["error"], "not_available") << op;
  // A host may grant it per request.
  h.s().set_dev_build(true);
  EXPECT_TRUE(h.act("u1", "debug", {{"op", "add_coins"}, {"amount", 5}})["ok"].get<bool>());
}

TEST_F(Debug, OperationNamesAndPayloadsAreChecked) {
  EXPECT_EQ(error(h.act("u1", "debug", Json::object())), "bad_payload");
  EXPECT_EQ(op("nope")["detail"], "op");
  EXPECT_EQ(error(op("give_item", {{"item", "carrot"}, {"qty", 1000}})), "bad_payload");
  // For these lookups the detail names the payload field that was wrong, not the rejected value.
  EXPECT_EQ(op("set_weather", {{"weather", "hail"}})["detail"], "weather");
  EXPECT_EQ(op("set_season", {{"season", "monsoon"}})["detail"], "season");
  EXPECT_EQ(op("spawn_animal", {{"species", "dragon"}})["detail"], "species");
  EXPECT_EQ(error(op("spawn_crop", {{"plot", 105}, {"crop", "kale"}})), "unknown_crop");
  EXPECT_EQ(error(op("complete_quest", {{"quest", "nope"}})), "unknown_quest");
  EXPECT_EQ(error(op("complete_project", {{"project", "huge"}})), "bad_payload");
}

TEST_F(Debug, WalletItemAndWorldOperations) {
  Json kit = op("grant_testing_kit");
  ASSERT_TRUE(kit["ok"].get<bool>()) << kit.dump();
  const Json& inv = h.world()["inventory"];
  EXPECT_EQ(inv["hoe"], 1);       // stack limit respected
  EXPECT_EQ(inv["stone"], 50);    // material, capped by its stack
  EXPECT_EQ(inv["wood"], 200);
  EXPECT_EQ(inv["carrot_seed"], 20);
  EXPECT_EQ(inv["stew"], 5);
  EXPECT_EQ(inv["basket"], 1);
  // The kit adds 10000 to the 50 coins a new world starts with.
  EXPECT_EQ(h.world()["coins"], 10050);
  EXPECT_EQ(h.world()["members"][0]["water"], 6);
  EXPECT_TRUE(op("grant_testing_kit")["ok"].get<bool>());  // again: already full, still fine

  EXPECT_TRUE(op("give_item", {{"item", "carrot"}, {"qty", 5}})["ok"].get<bool>());  // bag limits bypassed
  EXPECT_TRUE(op("set_synergy", {{"value", 100}})["ok"].get<bool>());
  EXPECT_EQ(h.world()["synergy"], 100);
  EXPECT_TRUE(op("add_stars", {{"amount", 20}})["ok"].get<bool>());
  // "b" is requested while "a" is still locked. Both end up unlocked, the prerequisite first,
  // which is why asking for "a" afterwards gives already_unlocked.
  Json u = op("unlock_now", {{"unlock", "b"}});
  ASSERT_TRUE(u["ok"].get<bool>()) << u.dump();
  EXPECT_EQ(u["result"]["unlock"], "b");
  EXPECT_EQ(h.world()["unlocks"], Json({"a", "b"}));
  EXPECT_EQ(error(op("unlock_now", {{"unlock", "a"}})), "already_unlocked");

  Json p = op("complete_project", {{"project", "barn"}});
  ASSERT_TRUE(p["ok"].get<bool>()) << p.dump();
  EXPECT_TRUE(h.world()["features"]["barn"].get<bool>());
  // With at most 50 stone in the bag at a time, 120 takes at least three contributions, for
  // example 50 + 50 + 20.
  EXPECT_EQ(h.world()["projects"]["barn"]["contributions"]["stone"], 120);  // in stack-sized steps
  EXPECT_EQ(error(op("complete_project", {{"project", "barn"}})), "already_complete");

  Json dog = op("spawn_animal", {{"species", "dog"}});
  ASSERT_TRUE(dog["ok"].get<bool>());
  const Json& spawned = h.world()["animals"][0];
  // The first of the default names, since the request gives none.
  EXPECT_EQ(spawned["name"], "Rex");
  // A full new record, fed and ready to produce at once.
  EXPECT_EQ(spawned["happiness"], 80);
  EXPECT_EQ(spawned["fed_at"], h.now);
  EXPECT_EQ(spawned["next_product_at"], h.now);
  EXPECT_EQ(spawned["level"], 1);
  EXPECT_TRUE(spawned["last_collected_at"].is_null());
  // Spawning the dog also sets the feature of that name, so the patch has to carry the world
  // section besides the animal.
  EXPECT_TRUE(h.world()["features"]["dog"].get<bool>());
  EXPECT_TRUE(dog["patch"].contains("world"));

  // The plot was not tilled before; spawning tills it. The second call shows that an occupied plot
  // is no obstacle and that plot 305 is not listed twice.
  ASSERT_TRUE(op("spawn_crop", {{"plot", 305}, {"crop", "carrot"}})["ok"].get<bool>());
  ASSERT_TRUE(op("spawn_crop", {{"plot", 305}, {"crop", "carrot"}})["ok"].get<bool>());
  EXPECT_EQ(h.world()["crops"].size(), 1u);  // replaced
  EXPECT_EQ(h.world()["farm"]["tilled"], Json({305}));
}

// The distinct-item limit is not lifted for the developer tool: a bag that cannot take a new
// kind ends the kit, and the whole operation is dropped.
TEST(DebugKit, BagAtItsDistinctLimitEndsTheKit) {
  // With two kinds allowed and both already in the bag, the first new kind the kit tries to add
  // has no place.
  auto docs = debug_docs();
  docs["data/balance.json"]["inventory"]["max_distinct_items"] = 2;
  ServerHarness h(docs, /*dev_build=*/true);
  h.add_user("u1", "Ann");
  h.add_world("w1", {"u1"});
  h.world()["inventory"] = Json{{"stew", 1}, {"hoe", 1}};
  // A copy, not a reference, so that it keeps the values from before the action. It shows that
  // neither coins nor items of a half-finished kit remain.
  const Json before = h.world();
  Json r = h.act("u1", "debug", {{"op", "grant_testing_kit"}});
  EXPECT_EQ(r["error"], "inventory_full") << r.dump();
  EXPECT_TRUE(r["detail"].is_null());
  EXPECT_EQ(h.world()["coins"], before["coins"]);
  EXPECT_EQ(h.world()["inventory"], before["inventory"]);
}

// The packaged item data fits a fresh bag whole, so the limit above never stops the real kit.
TEST(DebugKit, PackagedDataKitFitsAFreshWorld) {
  std::string root = TANSY_SOURCE_DIR;
  // GTEST_SKIP leaves the test at once, so a checkout without the data folder reports a skip, not
  // a failure.
  if (!std::ifstream(root + "/data/balance.json").good()) GTEST_SKIP() << "no packaged data";
  ServerHarness h(ServerHarness::FromFolder{}, root, /*dev_build=*/true);
  h.add_user("u1", "Ann");
  h.add_world("w1", {"u1"});
  // The kit must fit on top of what new players already carry, so the bag starts with the packaged
  // starting items, not empty.
  h.world()["inventory"] = h.data.cfg("start.inventory");
  Json r = h.act("u1", "debug", {{"op", "grant_testing_kit"}});
  EXPECT_TRUE(r["ok"].get<bool>()) << r.dump();
}

TEST_F(Debug, WeatherSeasonAndQuests) {
  ASSERT_TRUE(op("set_weather", {{"weather", "storm"}, {"seconds", 600}})["ok"].get<bool>());
  const Json& wo = h.world()["stats"]["weather_override"];
  EXPECT_EQ(wo["weather"], "storm");
  // Checks the length of the override, not its absolute times.
  EXPECT_DOUBLE_EQ(wo["until"].get<double>() - wo["from"].get<double>(), 600.0);
  EXPECT_TRUE(h.world().contains("storm_slot"));
  // "clear" is not in the weather table, yet it is accepted: it removes the override, where
  // another unlisted name such as "hail" is refused.
  ASSERT_TRUE(op("set_weather", {{"weather", "clear"}})["ok"].get<bool>());
  EXPECT_FALSE(h.world()["stats"].contains("weather_override"));
  ASSERT_TRUE(op("set_season", {{"season", "winter"}})["ok"].get<bool>());
  EXPECT_EQ(h.world()["stats"]["season_override"], "winter");
  // Leaving the season out ends the override, so the key is gone and not merely null.
  ASSERT_TRUE(op("set_season")["ok"].get<bool>());
  EXPECT_FALSE(h.world()["stats"].contains("season_override"));

  Json all = op("complete_all_quests");
  ASSERT_TRUE(all["ok"].get<bool>());
  EXPECT_GT(all["result"]["completed"].get<int64_t>(), 0);
  std::string qid;
  // Each row must be complete, and the last id seen is kept for the call below, which shows that
  // completing a finished quest again is no error.
  for (auto& [k, row] : h.world()["quests"].items()) {
    EXPECT_TRUE(row["completed_at"].is_number()) << k;
    qid = row["quest_id"];
  }
  EXPECT_TRUE(op("complete_quest", {{"quest", qid}})["ok"].get<bool>());
}

// Time advances by moving stored times back while h.now stays put. 2 * 86400 + 5 is 172805
// seconds, so a crop planted at h.now ends up planted at h.now - 172805.
TEST_F(Debug, AdvanceTimeAgesTheWorld) {
  h.world()["crops"].push_back(Json{{"id", "c_1"}, {"plot", 101}, {"crop", "carrot"}, {"planted_at", h.now},
                                    {"last_watered_at", nullptr}, {"water_count", 0}, {"wilted", 0}});
  op("add_coins", {{"amount", 1}});  // the time-driven pass settles the fox clock first
  h.world()["farm"]["fox_checked_day"] = h.world()["farm"].value("fox_checked_day", 100);
  const int64_t fox_day = h.world()["farm"]["fox_checked_day"];
  h.world()["upkeep"] = {{"greenhouse", h.now + 50}};
  Json r = op("advance_time", {{"seconds", 2 * 86400 + 5}});
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  const Json& w = h.world();
  EXPECT_DOUBLE_EQ(w["crops"][0]["planted_at"].get<double>(), h.now - 2 * 86400 - 5);
  // A time that was never set stays null; shifting must not turn it into a number.
  EXPECT_TRUE(w["crops"][0]["last_watered_at"].is_null());
  // This field counts days, not seconds, so it drops by the 2 whole days and the extra 5 seconds
  // are ignored.
  EXPECT_EQ(w["farm"]["fox_checked_day"], fox_day - 2);
  // Times in the future shift as well: an upkeep due in 50 seconds is now 172755 seconds overdue.
  EXPECT_DOUBLE_EQ(w["upkeep"]["greenhouse"].get<double>(), h.now + 50 - 2 * 86400 - 5);
  EXPECT_DOUBLE_EQ(w["members"][0]["energy_at"].get<double>(), h.now - 2 * 86400 - 5);
  EXPECT_TRUE(r["patch"].contains("members"));
}

TEST_F(Debug, ResetWorldKeepsMembersVersionSeedAndEventIds) {
  h.world()["coins"] = 999;
  h.world()["inventory"]["carrot"] = 3;
  op("add_coins", {{"amount", 1}});
  // Stored as plain numbers before the reset, because the world they come from is about to be
  // rebuilt.
  int64_t next_event = h.world()["next_event_id"];
  int64_t version = h.world()["state_version"];
  int64_t seed = h.world()["seed"];
  Json r = op("reset_world");
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  const Json& w = h.world();
  EXPECT_EQ(w["members"].size(), 2u);
  // The version goes on by one, as after an ordinary action, and does not start over.
  EXPECT_EQ(w["state_version"], version + 1);
  EXPECT_EQ(w["seed"], seed);
  EXPECT_EQ(w["coins"], 50);
  EXPECT_TRUE(w["inventory"].empty());
  // At least the old value, so an event id from before the reset is not handed out again. The
  // reset may use up ids of its own, hence no exact match.
  EXPECT_GE(w["next_event_id"].get<int64_t>(), next_event);
  for (const char* k : {"world", "rooms", "inventory", "farm", "animals", "cooking_jobs", "quests", "projects", "memories"})
    EXPECT_TRUE(r["patch"].contains(k)) << k;
}

TEST_F(Debug, SpawnSpotsRunsTheSpawner) {
  bool ran = false;
  // Replaces the real spawner with one that just records the call. It captures a local variable,
  // which is fine because the server belongs to this test's fixture and the hook is not called
  // after the test.
  h.s().actions().hooks.refresh_spots = [&](LocalServer&, Json&) { ran = true; };
  ASSERT_TRUE(op("spawn_spots")["ok"].get<bool>());
  EXPECT_TRUE(ran);
  EXPECT_DOUBLE_EQ(h.world()["rooms"]["kitchen"]["spots_updated_at"].get<double>(), h.now - 172800);
}

}  // namespace
}  // namespace tw::testing
