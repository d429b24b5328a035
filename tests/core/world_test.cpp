/*
 * Checks how a World takes over state sent by a server and answers questions about it. The fixture
 * stacks a small GameData, a Clock driven by a plain variable, and a World that uses both. Tests
 * load a full snapshot and then mostly send patches with rising versions, because a patch is
 * refused while no world is held. Signals are recorded as strings, so one vector comparison covers
 * which sections were announced and in what order. Later tests read derived answers, such as bag
 * room or paid upkeep, which combine the snapshot with balance data and server time.
 */
#include "core/world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"

namespace tw {
namespace {

// Three buildings have a fee here, so one without a fee, such as the pond, counts as paid with no
// upkeep entry at all. Seeds are exempt from the bag, which holds three kinds; the numbers in
// BagRoom depend on both.
GameData make_data() {
  GameData gd;
  Json balance = {{"upkeep", {{"fees", {{"barn", 5}, {"greenhouse", 8}, {"mill", 2}}}}},
                  {"inventory", {{"bag_exempt_categories", Json::array({"seed"})}, {"bag_kinds", 3}}}};
  Json items = {{"items",
                 {{"carrot_seed", {{"category", "seed"}}},
                  {"carrot", {{"category", "crop"}}},
                  {"egg", {{"category", "product"}}}}}};
  Json book = {{"chapters", Json::array({{{"id", "ch1"}, {"number", 1}}, {{"id", "ch2"}, {"number", 2}}})}};
  Json crops = {{"crops",
                 {{"carrot",
                   {{"seed_item", "carrot_seed"},
                    {"seed_cost", 1},
                    {"growth_seconds", 900},
                    {"water_required", 3},
                    {"harvest_item", "carrot"},
                    {"harvest_quantity", 2},
                    {"sell_price", 3}}}}}};
  // The sink is global, so the old one is kept and put back after loading; otherwise later tests
  // would run with their log output swallowed.
  auto old = log::set_sink([](log::Level, const std::string&) {});
  gd.load_documents({{"data/balance.json", balance},
                     {"data/items/items.json", items},
                     {"data/quests/life_book.json", book},
                     {"data/crops/crops.json", crops}});
  log::set_sink(old);
  return gd;
}

// Records every signal of the mirror in order.
struct Recorder {
  // Declared before scope, so on destruction the connections go first and no signal can append to
  // a vector that is already gone.
  std::vector<std::string> seen;
  ConnectionScope scope;
  // The handlers capture this, so a Recorder must stay where it was built; in a copy they would
  // still write to the old object.
  explicit Recorder(World& w) {
    auto on = [&](Signal<>& s, const char* name) {
      s.connect(scope, [this, name] { seen.push_back(name); });
    };
    on(w.world_loaded, "world_loaded");
    on(w.wallet_changed, "wallet");
    on(w.inventory_changed, "inventory");
    w.room_changed.connect(scope, [this](const std::string& k) { seen.push_back("room:" + k); });
    on(w.farm_changed, "farm");
    on(w.animals_changed, "animals");
    on(w.jobs_changed, "jobs");
    on(w.quests_changed, "quests");
    on(w.projects_changed, "projects");
    on(w.life_book_changed, "life_book");
    on(w.memories_changed, "memories");
    on(w.members_changed, "members");
    on(w.features_changed, "features");
    on(w.buildings_moved, "buildings_moved");
    on(w.upkeep_changed, "upkeep");
    on(w.storage_changed, "storage");
    on(w.damage_changed, "damage");
    w.feed_event.connect(scope, [this](const Json& e) { seen.push_back("feed:" + std::to_string(jint(e, "id"))); });
    w.sync_state_changed.connect(scope, [this](bool s) { seen.push_back(s ? "synced" : "unsynced"); });
    on(w.needs_resync, "resync");
  }
};

Json feed_events(int from, int to) {
  Json list = Json::array();
  for (int i = from; i <= to; ++i) list.push_back({{"id", i}, {"kind", "harvest"}, {"actor_id", nullptr}});
  return list;
}

// Member order matters: clock refers to gd and reads local through a callback, and world refers to
// gd and clock, so each is built after what it needs. Tests move time by changing local.
struct WorldTest : ::testing::Test {
  GameData gd = make_data();
  double local = 10000.0;
  Clock clock{gd, [this] { return local; }};
  World world{gd, clock};

  // A full state that reaches several edge cases: coins has a fraction, tilled mixes a float and
  // an integer, fence is an explicit false, and mill is in neither features nor upkeep.
  // server_time is 500 ahead of local, so the server's clock reads 10500, past the greenhouse's
  // 5000 and short of the barn's 20000.
  Json snapshot(int version = 5) {
    return {{"world",
             {{"id", "w1"},
              {"seed", 42},
              {"created_at", 100.0},
              {"tz_offset_minutes", 60},
              {"coins", 120.7},
              {"cozy_stars", 3},
              {"state_version", version},
              {"features", {{"barn", true}, {"greenhouse", true}, {"fence", false}}},
              {"building_pos", {{"barn", {4, 5}}}},
              {"unlocks", {"kitchen_door"}},
              {"stats", {{"season_override", "winter"}}}}},
            {"members",
             {{{"user_id", "me"}, {"name", "Ada"}}, {{"user_id", "them"}, {"name", "Bo"}}}},
            {"rooms",
             {{"bedroom", {{"unlocked", true}, {"objects", Json::array()}}},
              {"kitchen", {{"unlocked", false}, {"objects", Json::array()}}},
              {"farm",
               {{"unlocked", true},
                {"objects", {{{"id", "o1"}, {"type", "bench"}, {"x", 1}, {"y", 1}}}},
                {"spots", {{{"x", 2}, {"y", 3}}}}}}}},
            {"inventory", {{"carrot", 1}, {"egg", 2}, {"carrot_seed", 9}}},
            {"farm",
             {{"plot_count", 6},
              {"tilled", {101.0, 102}},
              {"crops", {{{"plot", 101}, {"crop", "carrot"}, {"planted_at", 9000.0}, {"water_count", 0}}}},
              {"obstacles", {{{"id", "b1"}, {"type", "rock"}, {"x", 9}, {"y", 9}}}}}},
            {"upkeep", {{"barn", 20000.0}, {"greenhouse", 5000.0}}},
            {"storage", Json::object()},
            {"damage", Json::object()},
            {"animals", {{{"id", "a1"}, {"species", "hen"}}}},
            {"fox_recent", true},
            {"fox_last", {{"day", 3}}},
            {"cooking_jobs", Json::array()},
            {"quests",
             {{{"quest_id", "q1"}, {"kind", "daily"}, {"completed_at", 5.0}, {"claimed_at", nullptr}},
              {{"quest_id", "q2"}, {"kind", "daily"}, {"completed_at", 5.0}, {"claimed_at", 6.0}},
              {{"quest_id", "g1"}, {"kind", "chapter"}, {"completed_at", 5.0}, {"claimed_at", nullptr}},
              {{"quest_id", "q3"}, {"kind", "weekly"}, {"completed_at", nullptr}}}},
            {"daily_bonus_claimed", true},
            {"life_book", Json::array()},
            {"projects", {{{"project_id", "p1"}, {"contributions", Json::object()}}}},
            {"memories", Json::array()},
            {"feed", feed_events(10, 12)},
            {"invite", nullptr},
            {"server_time", 10500.0}};
  }
};

TEST_F(WorldTest, FullStateLoadsEverySectionThenSignalsLoaded) {
  Recorder rec(world);
  EXPECT_FALSE(world.has_world());
  world.apply_full(snapshot());
  EXPECT_TRUE(world.has_world());
  EXPECT_TRUE(world.synced());
  EXPECT_EQ(world.version(), 5);
  EXPECT_DOUBLE_EQ(clock.offset(), 500.0);  // server_time fed the clock
  // Section order; no feed events for a full state; loaded and synced at the end.
  std::vector<std::string> want = {"wallet",   "features", "buildings_moved", "members",  "room:bedroom",
                                   "room:kitchen", "room:farm", "inventory", "farm",  "animals",
                                   "jobs",     "quests",   "life_book",  "projects", "memories",
                                   "upkeep",   "storage",  "damage",     "synced",   "world_loaded"};
  EXPECT_EQ(rec.seen, want);
  EXPECT_EQ(world.feed().size(), 3u);
  EXPECT_TRUE(world.fox_recent());
  EXPECT_TRUE(world.daily_bonus_claimed());
}

TEST_F(WorldTest, PatchVersions) {
  // Each case starts at version 5. Version 6 follows directly and is simply applied. Version 8
  // leaves a gap: the patch is still applied and the version jumps to 8, but the call returns
  // false and a resync is requested. Versions 5 and 4 are stale and change nothing; they ask for a
  // resync only when the patch is not a broadcast. Without a version the patch is applied and the
  // version stays 5.
  struct Case {
    const char* name;
    int64_t v;
    bool broadcast;
    bool answer;
    int64_t version_after;
    bool applied;
    bool resync;
  } cases[] = {
      {"next", 6, false, true, 6, true, false},
      {"gap", 8, false, false, 8, true, true},
      {"same own", 5, false, true, 5, false, true},
      {"older own", 4, false, true, 5, false, true},
      {"same broadcast", 5, true, true, 5, false, false},
      {"older broadcast", 4, true, true, 5, false, false},
      {"next broadcast", 6, true, true, 6, true, false},
      {"gap broadcast", 9, true, false, 9, true, true},
      {"no version", -1, false, true, 5, true, false},
  };
  for (const auto& c : cases) {
    World w(gd, clock);
    w.apply_full(snapshot(5));
    Recorder rec(w);
    bool answer = w.apply_patch({{"inventory", {{"egg", 7}}}}, c.v, c.broadcast);
    EXPECT_EQ(answer, c.answer) << c.name;
    EXPECT_EQ(w.version(), c.version_after) << c.name;
    EXPECT_EQ(jint(w.world(), "state_version"), c.version_after) << c.name;
    // The snapshot holds 2 eggs, so 7 can only come from the patch.
    EXPECT_EQ(w.qty("egg") == 7, c.applied) << c.name;
    std::vector<std::string> want;
    if (c.applied) want.push_back("inventory");
    if (c.resync) want.push_back("resync");
    EXPECT_EQ(rec.seen, want) << c.name;  // resync comes after the patch was applied
  }
}

TEST_F(WorldTest, PatchWithoutWorldOrNotAMap) {
  Recorder rec(world);
  // With no world held the patch is refused quietly, without the resync signal that the malformed
  // patch below causes.
  EXPECT_FALSE(world.apply_patch({{"inventory", {{"egg", 1}}}}, 1));
  EXPECT_EQ(world.qty("egg"), 0);
  EXPECT_TRUE(rec.seen.empty());

  world.apply_full(snapshot(5));
  rec.seen.clear();
  auto old = log::set_sink([](log::Level, const std::string&) {});
  // An array is no map of sections. Version 6 would have been the next one, yet it is not taken
  // over, so the version stays 5 and a resync is requested.
  EXPECT_FALSE(world.apply_patch(Json::array(), 6));
  log::set_sink(old);
  EXPECT_EQ(world.version(), 5);
  EXPECT_EQ(rec.seen, std::vector<std::string>{"resync"});
}

// One world is walked through versions 6 to 12, so a step added in the middle needs the later
// versions raised as well, or they would no longer follow directly.
TEST_F(WorldTest, SectionsReplaceOnlyWhatTheyCarry) {
  world.apply_full(snapshot());
  Recorder rec(world);

  // One room replaced, the others kept.
  world.apply_patch({{"rooms", {{"kitchen", {{"unlocked", true}, {"objects", Json::array()}}}}}}, 6);
  EXPECT_EQ(rec.seen, std::vector<std::string>{"room:kitchen"});
  EXPECT_TRUE(world.is_room_unlocked("kitchen"));
  EXPECT_TRUE(world.is_room_unlocked("bedroom"));
  EXPECT_FALSE(world.is_room_unlocked("attic"));

  // A wallet updates coins inside the world without touching features.
  rec.seen.clear();
  world.apply_patch({{"wallet", {{"coins", 500}, {"state_version", 7}}}}, 7);
  EXPECT_EQ(rec.seen, std::vector<std::string>{"wallet"});
  EXPECT_EQ(world.coins(), 500);
  EXPECT_TRUE(world.has_feature("barn"));

  // A world section equal in features and positions (keys in another order) is only a wallet change.
  rec.seen.clear();
  Json w = world.world();
  w["features"] = {{"fence", false}, {"greenhouse", true}, {"barn", true}};
  w["coins"] = 501;
  world.apply_patch({{"world", w}}, 8);
  EXPECT_EQ(rec.seen, std::vector<std::string>{"wallet"});

  rec.seen.clear();
  w["features"]["mill"] = true;
  w["building_pos"] = Json::object();
  world.apply_patch({{"world", w}}, 9);
  EXPECT_EQ(rec.seen, (std::vector<std::string>{"wallet", "features", "buildings_moved"}));

  // Map-only sections of the wrong type are ignored; an inventory that is not a map empties.
  rec.seen.clear();
  // Only inventory gets through; farm and upkeep keep what they had, so plot_count is still 6. The
  // patch as a whole still counts, which lets version 11 follow as the next one.
  world.apply_patch({{"farm", "x"}, {"upkeep", Json::array()}, {"inventory", nullptr}}, 10);
  EXPECT_EQ(rec.seen, std::vector<std::string>{"inventory"});
  EXPECT_EQ(jint(world.farm(), "plot_count"), 6);
  EXPECT_EQ(world.inventory(), Json::object());

  // fox flags travel with the animals; an absent flag leaves the held value.
  world.apply_patch({{"animals", Json::array()}, {"fox_last", "bad"}}, 11);
  EXPECT_TRUE(world.fox_recent());
  EXPECT_EQ(world.fox_last(), Json::object());
  world.apply_patch({{"animals", Json::array()}, {"fox_recent", false}}, 12);
  EXPECT_FALSE(world.fox_recent());
}

TEST_F(WorldTest, ListenersSeeEarlierSectionsOnly) {
  world.apply_full(snapshot());
  int64_t coins_seen_by_members = -1, qty_seen_by_members = -1;
  ScopedConnection c = world.members_changed.connect([&] {
    coins_seen_by_members = world.coins();
    qty_seen_by_members = world.qty("egg");
  });
  // Sections are applied one after another, each with its signal before the next is touched. When
  // members fires, coins is already 9, but the inventory still has the snapshot's 2 eggs and not
  // the patch's 4. A listener that needs a later section must wait for that section's own signal.
  world.apply_patch({{"wallet", {{"coins", 9}}}, {"members", world.members()}, {"inventory", {{"egg", 4}}}}, 6);
  EXPECT_EQ(coins_seen_by_members, 9);
  EXPECT_EQ(qty_seen_by_members, 2);
}

TEST_F(WorldTest, FeedEventsAnnouncedOnce) {
  Recorder rec(world);
  world.apply_full(snapshot());
  rec.seen.clear();
  world.apply_patch({{"feed", feed_events(12, 13)}}, 6);
  EXPECT_EQ(rec.seen, std::vector<std::string>{"feed:13"});
  EXPECT_EQ(world.feed().size(), 4u);

  // A replayed patch (no version) announces nothing new.
  rec.seen.clear();
  world.apply_patch({{"feed", feed_events(13, 13)}});
  EXPECT_TRUE(rec.seen.empty());

  // All 70 new events are announced, although not all are kept. The list would reach 74, and the
  // oldest are dropped until ids 110 to 169 remain, which is 60 events.
  world.apply_patch({{"feed", feed_events(100, 169)}}, 7);
  EXPECT_EQ(rec.seen.size(), 70u);
  ASSERT_EQ(world.feed().size(), World::kFeedKeep);
  EXPECT_EQ(jint(world.feed()[0], "id"), 110);
  EXPECT_EQ(jint(world.feed().back(), "id"), 169);

  // A new full state resets what counts as seen.
  rec.seen.clear();
  Json s = snapshot(8);
  s["feed"] = feed_events(200, 201);
  world.apply_full(s);
  // Id 150 was already announced earlier in this test, so hearing it again shows that the full
  // state dropped the old record. It is also lower than 200 and 201, so an event need not have the
  // highest id to count as new.
  world.apply_patch({{"feed", feed_events(150, 150)}}, 9);
  EXPECT_EQ(rec.seen.back(), "feed:150");
}

TEST_F(WorldTest, ClearAndNullState) {
  world.set_my_user_id("me");
  world.apply_full(snapshot());
  Recorder rec(world);
  // A null state acts like clear(): the world is dropped and the version returns to 0. No section
  // signal fires, so listeners learn only from sync_state_changed that their data is gone.
  world.apply_full(nullptr);
  EXPECT_EQ(rec.seen, std::vector<std::string>{"unsynced"});
  EXPECT_FALSE(world.has_world());
  EXPECT_EQ(world.version(), 0);
  EXPECT_EQ(world.farm(), Json({{"plot_count", 0}, {"tilled", Json::array()}, {"crops", Json::array()}}));
  EXPECT_TRUE(world.invite().is_null());
  // Kept across clear.
  EXPECT_TRUE(world.fox_recent());
  EXPECT_TRUE(world.daily_bonus_claimed());
  EXPECT_EQ(world.my_user_id(), "me");
  rec.seen.clear();
  world.clear();
  EXPECT_TRUE(rec.seen.empty());  // already unsynced: no second signal
  // Feed ids are forgotten with the world.
  world.apply_full(snapshot());
  rec.seen.clear();
  world.apply_patch({{"feed", feed_events(13, 13)}}, 6);
  EXPECT_EQ(rec.seen, std::vector<std::string>{"feed:13"});
}

TEST_F(WorldTest, ListenerThatClearsStopsTheRestOfTheState) {
  world.apply_full(snapshot());
  Recorder rec(world);
  ScopedConnection c = world.members_changed.connect([&] { world.clear(); });
  // Wallet is applied, then the members listener clears the world. The patch has to notice this
  // and stop, since going on would put an inventory into a World that has no version and no
  // members. The recorder connected first, so it notes members before the clear adds unsynced.
  EXPECT_FALSE(world.apply_patch({{"wallet", {{"coins", 1}}}, {"members", Json::array()}, {"inventory", {{"egg", 9}}}}, 6));
  EXPECT_FALSE(world.has_world());  // no half world rebuilt from the rest of the patch
  EXPECT_EQ(world.version(), 0);
  EXPECT_EQ(world.qty("egg"), 0);
  EXPECT_EQ(rec.seen, (std::vector<std::string>{"wallet", "members", "unsynced"}));

  // A full state cleared by its own listener is not reported as loaded.
  rec.seen.clear();
  // The clearing listener is still connected, so this load breaks off at members, before the steps
  // that report synced and world_loaded.
  world.apply_full(snapshot());
  EXPECT_FALSE(world.has_world());
  EXPECT_FALSE(world.synced());
  EXPECT_EQ(std::count(rec.seen.begin(), rec.seen.end(), "world_loaded"), 0);
}

TEST_F(WorldTest, RulesContextAndGardenState) {
  world.apply_full(snapshot());
  RulesContext c = world.ctx();
  EXPECT_EQ(c.seed, 42);
  EXPECT_DOUBLE_EQ(c.created, 100.0);
  EXPECT_EQ(c.tz, 60);
  EXPECT_EQ(c.so, "winter");
  EXPECT_FALSE(c.wo.has_value());
  EXPECT_FALSE(c.is_protected);  // fence is false

  // A room is replaced as a whole, so the patch must carry the existing bench and spot along with
  // the new lantern. The lantern alone turns is_protected on, since fence is still false.
  Json farm_room = world.rooms()["farm"];
  farm_room["objects"].push_back({{"id", "o2"}, {"type", "garden_lantern"}, {"x", 3}, {"y", 3}});
  world.apply_patch({{"rooms", {{"farm", farm_room}}}}, 6);
  EXPECT_TRUE(world.ctx().is_protected);

  // The garden state is gathered from three places: tilled cells, crops and obstacles from the
  // farm section, objects and spots from the farm room, features and positions from the world
  // section. The tilled 101.0 comes out as the integer 101.
  GardenState g = world.garden_state();
  EXPECT_EQ(g.tilled, (std::vector<int64_t>{101, 102}));
  EXPECT_EQ(g.crop_cells, std::vector<int64_t>{101});
  EXPECT_EQ(g.objects.size(), 2u);
  EXPECT_EQ(g.spots.size(), 1u);
  EXPECT_EQ(g.obstacles.size(), 1u);
  EXPECT_EQ(g.building_pos, Json({{"barn", {4, 5}}}));
  EXPECT_TRUE(jbool(g.features, "barn"));

  World empty(gd, clock);
  RulesContext d = empty.ctx();
  EXPECT_EQ(d.seed, 1);
  EXPECT_EQ(d.so, "");
  GardenState eg = empty.garden_state();
  EXPECT_TRUE(eg.tilled.empty());
  EXPECT_EQ(eg.objects, Json::array());
}

TEST_F(WorldTest, BuildingsAndUpkeep) {
  World fresh(gd, clock);
  EXPECT_TRUE(fresh.building_built("feed_mill"));
  EXPECT_FALSE(fresh.building_built("barn"));

  world.apply_full(snapshot());  // now = 10500 on the server's clock
  EXPECT_TRUE(world.building_paid("barn"));         // paid until 20000
  EXPECT_FALSE(world.building_paid("greenhouse"));  // ran out at 5000
  EXPECT_FALSE(world.building_paid("mill"));        // never paid
  EXPECT_TRUE(world.building_paid("pond"));         // has no fee
  EXPECT_EQ(world.buildings_stopped(), std::vector<std::string>{"greenhouse"});  // mill is not built
  EXPECT_TRUE(world.building_working("barn"));
  EXPECT_FALSE(world.building_working("greenhouse"));

  // An entry in damage is not enough, the building must also be built: the pond has an entry but
  // no feature flag. The barn is built and paid, so the damage alone stops it from working. The
  // pond's entry has no repair_until, which reads as 0, just like having no entry.
  world.apply_patch({{"damage", {{"barn", {{"at", 1.0}, {"repair_until", 12000.0}}}, {"pond", {{"at", 1.0}}}}}}, 6);
  EXPECT_TRUE(world.building_damaged("barn"));
  EXPECT_FALSE(world.building_damaged("pond"));  // not built
  EXPECT_FALSE(world.building_working("barn"));
  EXPECT_DOUBLE_EQ(world.repair_until("barn"), 12000.0);
  EXPECT_DOUBLE_EQ(world.repair_until("pond"), 0.0);
  EXPECT_DOUBLE_EQ(world.repair_until("none"), 0.0);

  // Local time 30000 plus the offset of 500 gives 30500, past the barn's 20000, so the upkeep runs
  // out without a patch arriving.
  local += 20000;  // the barn's upkeep runs out
  EXPECT_EQ(world.buildings_stopped(), (std::vector<std::string>{"barn", "greenhouse"}));
}

TEST_F(WorldTest, BagRoom) {
  world.apply_full(snapshot());
  // carrot 1, egg 2 take room; the seeds are exempt. Three kinds allowed in this balance.
  EXPECT_EQ(world.bag_kinds(), 2);
  EXPECT_EQ(world.bag_room("carrot_seed"), World::kNoBagLimit);
  // The expected rooms fit two of each kind: 1 carrot leaves 1, 2 eggs leave 0, and a kind not yet
  // held gets 2, because only 2 of the 3 places in the bag are used.
  EXPECT_EQ(world.bag_room("carrot"), 1);
  EXPECT_EQ(world.bag_room("egg"), 0);
  EXPECT_EQ(world.bag_room("mystery"), 2);  // unknown items take room
  // Carrot, egg and mystery now fill the three places, and ghost at 0 takes none. A new kind
  // therefore gets no room, while carrot keeps its 1 because it already has a place.
  world.apply_patch({{"inventory", {{"carrot", 1}, {"egg", 2}, {"mystery", 1}, {"ghost", 0}}}}, 6);
  EXPECT_EQ(world.bag_kinds(), 3);
  EXPECT_EQ(world.bag_room("other"), 0);  // bag full of kinds, none held
  EXPECT_EQ(world.bag_room("carrot"), 1);
  EXPECT_EQ(world.bag_room("ghost"), 0);   // held at 0 counts as none held
}

TEST_F(WorldTest, MembersAndNames) {
  world.set_my_user_id("me");
  world.apply_full(snapshot());
  EXPECT_EQ(jstr(world.me(), "name"), "Ada");
  EXPECT_EQ(jstr(world.partner(), "name"), "Bo");
  EXPECT_EQ(world.partner_name(), "Bo");
  struct Case {
    Json id;
    const char* name;
  } cases[] = {{"me", "You"}, {nullptr, "Someone"}, {"stranger", "Someone"}, {"them", "Bo"}, {"", "Someone"}};
  for (const auto& c : cases) EXPECT_EQ(world.member_name(c.id), c.name) << c.id.dump();

  // A member without a name is still found but shows as "Your partner". After the next patch there
  // is no second member, and partner_name() gives the same text, so only partner() tells the two
  // cases apart.
  world.apply_patch({{"members", {{{"user_id", "me"}, {"name", "Ada"}}, {{"user_id", "them"}}}}}, 6);
  EXPECT_EQ(world.member_name("them"), "Your partner");
  EXPECT_EQ(world.partner_name(), "Your partner");
  world.apply_patch({{"members", {{{"user_id", "me"}}}}}, 7);
  EXPECT_TRUE(world.partner().empty());
  EXPECT_EQ(world.partner_name(), "Your partner");
}

TEST_F(WorldTest, RecordLookups) {
  world.apply_full(snapshot());
  EXPECT_EQ(world.coins(), 120);  // whole number, truncated
  EXPECT_EQ(world.stars(), 3);
  EXPECT_TRUE(world.has_unlock("kitchen_door"));
  EXPECT_FALSE(world.has_unlock("attic_door"));
  EXPECT_FALSE(world.has_feature("fence"));
  EXPECT_FALSE(world.has_attic());
  EXPECT_EQ(jstr(world.crop_at(101), "crop"), "carrot");
  EXPECT_TRUE(world.crop_at(102).empty());
  EXPECT_TRUE(world.crop_now(102).empty());
  // The crop was planted at 9000 and it is now 10500, so 1500 s have passed, more than its 900 s
  // of growth. It has had 0 of its 3 waterings, though, and the status is thirsty. The status is
  // added to a copy, so crop_at() still returns the plain record.
  Json now = world.crop_now(101);
  EXPECT_EQ(jstr(now, "status"), "thirsty");
  EXPECT_FALSE(world.crop_at(101).contains("status"));  // the held record is not changed
  EXPECT_EQ(jstr(world.animal("a1"), "species"), "hen");
  EXPECT_TRUE(world.animal("nope").empty());
  EXPECT_EQ(world.room_objects("farm").size(), 1u);
  EXPECT_EQ(world.room_objects("nowhere"), Json::array());
  EXPECT_EQ(world.quest_rows("daily").size(), 2u);
  EXPECT_EQ(jstr(world.quest_rows("daily")[1], "quest_id"), "q2");
  EXPECT_EQ(jstr(world.quest_row("q3"), "kind"), "weekly");
  EXPECT_EQ(world.project_row("p1")["project_id"], "p1");
  EXPECT_TRUE(world.project_row("p2").empty());
  EXPECT_EQ(world.claimable_count(), 1);  // q1 only: q2 claimed, g1 a chapter goal, q3 open
}

TEST_F(WorldTest, CurrentChapter) {
  World no_world(gd, clock);
  EXPECT_EQ(no_world.current_chapter().id(), "ch1");  // a chapter without a row counts

  // The current chapter is the first one not yet claimed. Completing it is not enough, as the last
  // case shows, and once both are claimed the answer stays at ch2, the last chapter.
  struct Case {
    Json rows;
    const char* want;
  } cases[] = {
      {Json::array(), "ch1"},
      {{{{"chapter_id", "ch1"}, {"claimed_at", 5.0}}}, "ch2"},
      {{{{"chapter_id", "ch1"}, {"claimed_at", 5.0}}, {{"chapter_id", "ch2"}, {"claimed_at", 6.0}}}, "ch2"},
      {{{{"chapter_id", "ch1"}, {"completed_at", 5.0}, {"claimed_at", nullptr}}}, "ch1"},
  };
  // One world serves all cases. The snapshot has version 5 each time and is taken over regardless,
  // where a patch with an equal version would be dropped.
  for (const auto& c : cases) {
    Json s = snapshot();
    s["life_book"] = c.rows;
    world.apply_full(s);
    EXPECT_EQ(world.current_chapter().id(), c.want) << c.rows.dump();
  }

  GameData bare;
  auto old = log::set_sink([](log::Level, const std::string&) {});
  bare.load_documents({});
  log::set_sink(old);
  World w(bare, clock);
  EXPECT_TRUE(w.current_chapter().empty());
}

}  // namespace
}  // namespace tw
