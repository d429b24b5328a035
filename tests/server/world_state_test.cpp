// Snapshots and patches: which sections each dirty key selects, their order and contents.
#include <cmath>
#include <fstream>

#include "server_fixture.hpp"

namespace tw::testing {
namespace {

// Names come out in the order the Json type yields them. The expected lists below are not
// alphabetical, so comparing with them checks the order of the sections as well as their presence,
// and relies on Json keeping insertion order.
std::vector<std::string> keys_of(const Json& j) {
  std::vector<std::string> out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

// Reaches the state by two routes: patch_for runs a whole action and returns the patch its dirty
// keys select, while full asks for the complete snapshot directly.
class WorldState : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // The handler marks the requested keys and changes nothing else, so what a patch holds depends
    // on the keys alone.
    on("test_dirty", [](LocalServer& s, Json&, const std::string&, const Json& p) {
      for (const auto& k : jarr(p, "keys")) s.dirty(k.get<std::string>());
      return Json::object();
    });
  }
  Json patch_for(const std::vector<std::string>& keys) {
    Json r = h.act("u1", "test_dirty", {{"keys", keys}});
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void; the dump shows the refusal when the action fails.
    EXPECT_TRUE(r["ok"].get<bool>()) << r.dump();
    return r["patch"];
  }
  Json full() {
    // Nothing is kept between calls, so a test can edit h.world() and call full() again to see the
    // effect of that edit.
    h.s().begin_request();
    return h.s().world_state(h.world());
  }
};

TEST_F(WorldState, PatchSectionsPerDirtyKey) {
  using V = std::vector<std::string>;
  struct Case {
    V dirty, sections;
  };
  // With nothing marked, wallet and server_time still go out. Marking "world" sends the world
  // section in place of wallet and brings upkeep and damage along. Some keys go by another name
  // than their section ("inv" gives inventory, "jobs" gives cooking_jobs), and "animals" and
  // "quests" select extra sections as well.
  const Case cases[] = {
      {{}, {"wallet", "server_time"}},
      {{"world"}, {"world", "upkeep", "damage", "server_time"}},
      {{"members"}, {"wallet", "members", "server_time"}},
      {{"rooms"}, {"wallet", "rooms", "server_time"}},
      {{"inv"}, {"wallet", "inventory", "server_time"}},
      {{"farm"}, {"wallet", "farm", "server_time"}},
      {{"upkeep"}, {"wallet", "upkeep", "server_time"}},
      {{"storage"}, {"wallet", "storage", "server_time"}},
      {{"damage"}, {"wallet", "damage", "server_time"}},
      {{"animals"}, {"wallet", "animals", "fox_recent", "fox_last", "server_time"}},
      {{"jobs"}, {"wallet", "cooking_jobs", "server_time"}},
      {{"quests"}, {"wallet", "quests", "daily_bonus_claimed", "server_time"}},
      {{"life_book"}, {"wallet", "life_book", "server_time"}},
      {{"projects"}, {"wallet", "projects", "server_time"}},
      {{"memories"}, {"wallet", "memories", "server_time"}},
      {{"feed"}, {"wallet", "feed", "server_time"}},
      // Marked in any order, sent in the fixed order.
      {{"feed", "inv", "world", "members", "upkeep"},
       {"world", "members", "inventory", "upkeep", "damage", "feed", "server_time"}},
  };
  // Without this call the empty first case would also carry quests and daily_bonus_claimed, and
  // its comparison would fail.
  patch_for({});  // the first request of the day picks the quests, which marks "quests"
  for (const auto& c : cases) EXPECT_EQ(keys_of(patch_for(c.dirty)), c.sections) << c.dirty.size();
}

TEST_F(WorldState, RoomKeysSelectRooms) {
  Json two = patch_for({"room:farm", "room:kitchen"});
  EXPECT_EQ(keys_of(two["rooms"]), (std::vector<std::string>{"kitchen", "farm"}));  // stored order
  // The plain "rooms" key wins over a single room's key: all five rooms are sent, not just the
  // farm.
  Json all = patch_for({"rooms", "room:farm"});
  EXPECT_EQ(all["rooms"].size(), 5u);
  const Json& k = two["rooms"]["kitchen"];
  EXPECT_EQ(keys_of(k), (std::vector<std::string>{"unlocked", "floor", "wall", "objects", "spots",
                                                   "version", "updated_by"}));
  // No one has edited the kitchen here, yet the key is present with an explicit null.
  EXPECT_TRUE(k["updated_by"].is_null());
}

TEST_F(WorldState, PatchCarriesTheNewVersionInWalletAndAnswer) {
  // Even an action that marks no key gets a version. The answer and the wallet must show the same
  // number, or a client could not tell which state the patch leads to.
  Json r = h.act("u1", "test_dirty", {{"keys", Json::array()}});
  EXPECT_EQ(r["version"], 1);
  EXPECT_EQ(r["patch"]["wallet"]["state_version"], 1);
  EXPECT_EQ(r["patch"]["server_time"], h.now);
}

TEST_F(WorldState, FullSnapshotHasEverySectionButWallet) {
  Json s = full();
  // The snapshot has world where a patch may have wallet, and it adds invite, which none of the
  // patch cases above selects.
  EXPECT_EQ(keys_of(s), (std::vector<std::string>{
                            "world", "members", "rooms", "inventory", "farm", "upkeep", "storage",
                            "damage", "animals", "fox_recent", "fox_last", "cooking_jobs", "quests",
                            "daily_bonus_claimed", "life_book", "projects", "memories", "feed",
                            "invite", "server_time"}));
  EXPECT_TRUE(s["invite"].is_null());
  EXPECT_TRUE(s["fox_last"].is_null());
  const Json& w = s["world"];
  EXPECT_EQ(w["xp_level_start"], 0);
  EXPECT_EQ(w["xp_level_next"], 50);
  EXPECT_EQ(w["synergy"], 60);
  // Derived from the synergy of 60 checked above, and compared as a double with a small tolerance
  // because it is not a whole number.
  EXPECT_DOUBLE_EQ(w["reward_mult"].get<double>(), 0.84);
  EXPECT_EQ(w["building_pos"], Json::object());
}

TEST_F(WorldState, MembersCarryNamesAndHealthDefaults) {
  Json& m = h.world()["members"][1];
  // Only member 1 gets health fields. Member 0 shows the defaults: full energy, dated at the
  // request time.
  m["exhausted_at"] = h.now - 100;
  m["injured_at"] = h.now - 50;
  m["water"] = 4;
  Json members = full()["members"];
  EXPECT_EQ(members[0]["name"], "Ann");
  EXPECT_EQ(members[0]["energy"], 100.0);
  EXPECT_EQ(members[0]["energy_at"], h.now);
  EXPECT_FALSE(members[0]["injured"].get<bool>());
  EXPECT_TRUE(members[0]["danger_until"].is_null());
  EXPECT_EQ(members[1]["water"], 4);
  EXPECT_TRUE(members[1]["injured"].get<bool>());
  // The deadline is eight hours after exhaustion, not after the injury: -100 + 28800 puts it 28700
  // seconds ahead of now. The stored injured_at is turned into the injured flag and is not sent
  // itself.
  EXPECT_EQ(members[1]["danger_until"], h.now - 100 + 8 * 3600);
  EXPECT_FALSE(members[1].contains("injured_at"));
  // A member without a saved character.
  h.world()["members"][1]["user_id"] = "ghost";
  // An unknown user id keeps its place in the list; only the name becomes null.
  EXPECT_TRUE(full()["members"][1]["name"].is_null());
}

TEST_F(WorldState, FoxReportScaresHensForOneDay) {
  // A day number is a count of whole 86400-second days, the unit in which fox_last stores its day.
  // A raid on today - 1 still counts as recent, one on today - 2 does not.
  int64_t today = static_cast<int64_t>(std::floor(h.now / 86400));
  h.world()["animals"] = Json::array({{{"id", "a1"}, {"species", "chicken"}, {"fed_at", h.now}},
                                      {{"id", "a2"}, {"species", "dog"}, {"fed_at", h.now}}});
  h.world()["stats"]["fox_last"] = {{"day", today - 1}, {"outcome", "raid"}, {"dog", false}};
  Json s = full();
  EXPECT_TRUE(s["fox_recent"].get<bool>());
  EXPECT_TRUE(s["animals"][0]["scared"].get<bool>());
  // The dog shares the yard and the raid but is not scared.
  EXPECT_FALSE(s["animals"][1]["scared"].get<bool>());
  EXPECT_EQ(s["fox_last"]["outcome"], "raid");
  // Only the day changes, so the calm hens in the next snapshot come from the report's age alone.
  h.world()["stats"]["fox_last"]["day"] = today - 2;
  s = full();
  EXPECT_FALSE(s["fox_recent"].get<bool>());
  EXPECT_FALSE(s["animals"][0]["scared"].get<bool>());
  // A chase scares nobody.
  h.world()["stats"]["fox_last"] = {{"day", today}, {"outcome", "chased"}};
  // This report is dated today, inside the window, so it is the outcome and not the age that
  // leaves the hens calm.
  EXPECT_FALSE(full()["animals"][0]["scared"].get<bool>());
}

TEST_F(WorldState, AnimalsAreEvaluatedAtTheRequestTime) {
  h.world()["animals"] = Json::array(
      {{{"id", "sick"}, {"species", "chicken"}, {"happiness", 95}, {"happiness_at", h.now},
        {"born_at", h.now - 200000}, {"fed_at", h.now - 200000}, {"escaped_at", h.now}},
       {{"id", "ok"}, {"species", "chicken"}, {"happiness", 70}, {"happiness_at", h.now - 36000},
        {"born_at", h.now}, {"fed_at", h.now}}});
  Json a = full()["animals"];
  EXPECT_TRUE(a[0]["sick"].get<bool>());
  // Happiness of 95 was stored at this very moment, so decay cannot explain the 30. This hen has
  // gone unfed for 200000 seconds, about 55 hours, and reads as sick.
  EXPECT_EQ(a[0]["happiness"], 30);
  EXPECT_TRUE(a[0]["escaped"].get<bool>());
  // 70 was stored 36000 seconds ago and 20 points are gone, which is two points an hour.
  EXPECT_EQ(a[1]["happiness"], 50);  // 10 hours of decay
  EXPECT_FALSE(a[1]["escaped"].get<bool>());
  EXPECT_TRUE(a[1].contains("product_ready"));
}

TEST_F(WorldState, ListsAreCutAndOrdered) {
  Json& w = h.world();
  // The ids run down from m60 to m0, 61 in all. The first 60 stored are kept in their order, so m0
  // falls off the end.
  for (int i = 0; i < 61; ++i) w["memories"].push_back({{"id", "m" + std::to_string(60 - i)}});
  // The feed is cut at the other end: of 200 events the last 40 stay, 161 to 200, still oldest
  // first.
  for (int i = 1; i <= 200; ++i) w["events"].push_back({{"id", i}});
  // A job is left out once collected_at holds a time. A null and a missing field both mean it is
  // still waiting, so j2 and j3 remain.
  w["jobs"] = Json::array({{{"id", "j1"}, {"collected_at", h.now}},
                           {{"id", "j2"}, {"collected_at", nullptr}},
                           {{"id", "j3"}, {"left", 2}}});
  // Stored out of plot order on purpose: the snapshot sorts them by plot, 104, 305, 10001, which
  // gives c2, c1, c3.
  w["crops"] = Json::array({{{"id", "c1"}, {"plot", 305}, {"crop", "carrot"}},
                            {{"id", "c2"}, {"plot", 104}, {"crop", "carrot"}},
                            {{"id", "c3"}, {"plot", 10001}, {"crop", "unknown"}}});
  Json s = full();
  ASSERT_EQ(s["memories"].size(), 60u);
  EXPECT_EQ(s["memories"][0]["id"], "m60");
  EXPECT_EQ(s["memories"][59]["id"], "m1");
  ASSERT_EQ(s["feed"].size(), 40u);
  EXPECT_EQ(s["feed"][0]["id"], 161);
  EXPECT_EQ(s["feed"][39]["id"], 200);
  ASSERT_EQ(s["cooking_jobs"].size(), 2u);
  EXPECT_EQ(s["cooking_jobs"][0]["id"], "j2");
  // A job stored without "left" is sent with an explicit null.
  EXPECT_TRUE(s["cooking_jobs"][0]["left"].is_null());
  EXPECT_EQ(s["cooking_jobs"][1]["left"], 2);
  const Json& crops = s["farm"]["crops"];
  ASSERT_EQ(crops.size(), 3u);
  EXPECT_EQ(crops[0]["id"], "c2");
  EXPECT_EQ(crops[0]["status"], "thirsty");
  EXPECT_FALSE(crops[2].contains("status"));  // an unknown crop is sent as stored
  EXPECT_EQ(s["farm"]["gate_open"], false);
}

TEST_F(WorldState, QuestsLifeBookAndInvite) {
  h.s().begin_request();
  std::string today = h.s().day_key(h.world());
  Json& w = h.world();
  // A quest is sent when its period is today's key or "all". The one from a past day stays stored
  // but is left out, so b comes first.
  w["quests"] = {{"a|d:2000-01-01", {{"quest_id", "a"}, {"period", "d:2000-01-01"}}},
                 {"b|" + today, {{"quest_id", "b"}, {"period", today}}},
                 {"c|all", {{"quest_id", "c"}, {"period", "all"}}}};
  w["stats"]["daily_bonus_day"] = today;
  w["life_book"] = {{"ch3", {{"chapter_id", "ch3"}}}, {"ch1", {{"chapter_id", "ch1"}}}};
  // PINE and MOSS both qualify and expire together, and MOSS is the one sent. The others each fail
  // one condition: FERN expires exactly now, which already counts as expired, LEAF has been used,
  // and ROSE belongs to another world.
  h.db["invites"] = {
      {"PINE-AAA", {{"world_id", "w1"}, {"expires_at", h.now + 10}, {"used_at", nullptr}, {"revoked_at", nullptr}}},
      {"MOSS-BBB", {{"world_id", "w1"}, {"expires_at", h.now + 10}, {"used_at", nullptr}, {"revoked_at", nullptr}}},
      {"FERN-CCC", {{"world_id", "w1"}, {"expires_at", h.now}, {"used_at", nullptr}, {"revoked_at", nullptr}}},
      {"LEAF-DDD", {{"world_id", "w1"}, {"expires_at", h.now + 10}, {"used_at", h.now}, {"revoked_at", nullptr}}},
      {"ROSE-EEE", {{"world_id", "w2"}, {"expires_at", h.now + 10}, {"used_at", nullptr}, {"revoked_at", nullptr}}}};
  Json s = full();
  ASSERT_EQ(s["quests"].size(), 2u);
  EXPECT_EQ(s["quests"][0]["quest_id"], "b");
  EXPECT_TRUE(s["daily_bonus_claimed"].get<bool>());
  ASSERT_EQ(s["life_book"].size(), 2u);
  EXPECT_EQ(s["life_book"][0]["chapter_id"], "ch1");  // book order
  EXPECT_EQ(s["invite"], (Json{{"code", "MOSS-BBB"}, {"expires_at", h.now + 10}}));
}

TEST_F(WorldState, MalformedRecordsReadAsDefaults) {
  Json& w = h.world();
  // The bare number is dropped from the list, while the object with an unreadable energy is kept
  // and given the default of 100.
  w["members"] = Json::array({5, {{"user_id", "u1"}, {"energy", "lots"}}});
  w["rooms"]["kitchen"] = "broken";
  w["farm"] = nullptr;
  w["animals"] = Json::array({"x"});
  w["stats"] = Json::array();
  w["coins"] = "many";
  // The broken kitchen, animals and stats have no expectation of their own; for them the check is
  // that the snapshot is built at all.
  Json s = full();
  EXPECT_EQ(s["members"].size(), 1u);
  EXPECT_EQ(s["members"][0]["energy"], 100.0);
  EXPECT_EQ(s["world"]["coins"], 0);
  EXPECT_EQ(s["farm"]["crops"], Json::array());
}

}  // namespace
}  // namespace tw::testing

namespace tw::testing {
namespace {

// The packaged data: every action group registered, the real balance and content.
TEST(WorldStateRealData, ASnapshotAndAnActionWorkOnThePackagedData) {
  std::string root = TANSY_SOURCE_DIR;
  // Without the data folder the test is skipped rather than failed, so the suite can also run
  // where the data is absent.
  if (!std::ifstream(root + "/data/balance.json").good()) GTEST_SKIP() << "no packaged data";
  ServerHarness h(ServerHarness::FromFolder{}, root);
  h.add_user("u1", "Ann");
  h.add_world("w1", {"u1"});
  h.s().begin_request();
  Json s = h.s().world_state(h.world());
  EXPECT_TRUE(s["world"].is_object());
  EXPECT_EQ(s["rooms"].size(), 5u);
  h.world()["features"]["second_floor"] = true;
  h.world()["upkeep"] = {{"second_floor", h.now + 86400}};
  // The item is the first entry of the loaded data, so no item name is fixed here. The emptiness
  // test comes before entry(0), and the ASSERT below stops the test if there was nothing to pick.
  std::string item = h.data.items.empty() ? "" : h.data.items.entry(0).first;
  ASSERT_FALSE(item.empty());
  // One piece in stock is just enough for the qty of 1 stored below.
  h.world()["inventory"][item] = 1;
  Json r = h.act("u1", "store", {{"item", item}, {"qty", 1}});
  EXPECT_TRUE(r["ok"].get<bool>()) << r.dump();
}

}  // namespace
}  // namespace tw::testing
