// The time-driven pass: old-world conversion, the attic, fox nights, deaths, and the spot
// and obstacle spawning of full fetches.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "core/rules/game_rules.hpp"
#include "farm_docs.hpp"
#include "server/world_process.hpp"

namespace tw::testing {
namespace {

constexpr double kHour = 3600.0;
constexpr double kDay = 86400.0;

// Drives the time-based pass over one stored world: a test edits the world through w() and farm(),
// moves h.now, and lets fetch() or an action run the pass before it reads the world back. Settings
// come from h.data.balance, which a test may replace to force rare outcomes.
class WorldProcess : public FarmTest {
 protected:
  // Asks the game's own day_number with this world's context, so the tests and the pass agree on
  // where a day begins. begin_request comes first because this skips h.call.
  int64_t today() {
    h.s().begin_request();
    return GameRules::day_number(h.s().ctx(w()), h.now);
  }
  // Adds a one-day-old animal that was fed and watered at the current h.now, with happiness 80.
  // Keys in extra replace these defaults or add new ones. The times are fixed when it is added, so
  // moving h.now afterwards makes the animal hungry and less happy.
  void add_animal(const std::string& id, const std::string& species, Json extra = Json::object()) {
    Json a = Json{{"id", id},         {"species", species}, {"name", "N" + id},
                  {"born_at", h.now - kDay}, {"fed_at", h.now},    {"watered_at", h.now},
                  {"happiness", 80},  {"happiness_at", h.now}, {"level", 1}};
    for (auto it = extra.begin(); it != extra.end(); ++it) a[it.key()] = it.value();
    w()["animals"].push_back(a);
  }
  // Returns the stored animal itself, so changes made through it reach the world. When no id
  // matches it returns one null shared by all lookups; test that with is_null, and index the
  // result just for animals known to exist, because indexing would turn the shared null into an
  // object.
  Json& animal(const std::string& id) {
    for (Json& a : w()["animals"])
      if (a["id"] == id) return a;
    static Json none;
    return none;
  }
  // Returns copies in stored order, which is oldest first, so they stay valid while the world
  // changes.
  std::vector<Json> events_of(const std::string& kind) {
    std::vector<Json> out;
    for (const Json& e : w()["events"])
      if (e["kind"] == kind) out.push_back(e);
    return out;
  }
  // A seed whose fox has this strength on `day` (default strength maximum 5).
  static int64_t seed_with_fox(int64_t day, int64_t strength) {
    // Tries seeds until the fox of that day has the wanted strength. The formula gives 1 to 5 and
    // has to match the one the pass uses, or the tests below would meet a different fox. A result
    // of 0 means no seed was found.
    for (int64_t seed = 1; seed < 100000; ++seed)
      if (1 + GameRules::hash32(seed, day + 555555) % 5 == strength) return seed;
    return 0;
  }
  // Makes a fox come each night. It replaces the whole "animals" section, so a setting placed
  // there earlier is lost and has to be given together with this one.
  void every_night_a_fox() { h.data.balance["animals"] = Json{{"fox_chance_pct", 100}}; }
};

// ---------------------------------------------------------------- foxes

TEST_F(WorldProcess, ANewWorldIsNeverRaidedForPastNights) {
  every_night_a_fox();
  add_animal("h1", "chicken");
  fetch();
  // The test sets no checked day itself. Although a fox is certain each night, the pass just
  // records today as judged and produces no event, so a hen in a new world does not pay for nights
  // before it.
  EXPECT_EQ(farm()["fox_checked_day"], today());
  EXPECT_TRUE(w()["events"].empty());
}

TEST_F(WorldProcess, TenDaysAwayJudgesOnlyTheLastSeven) {
  every_night_a_fox();
  add_animal("h1", "chicken");
  const int64_t d = today();
  // Ten nights, d-9 to d, are waiting to be judged. Only the last seven count, d-6 to d, so a long
  // absence cannot bring an unlimited number of raids.
  farm()["fox_checked_day"] = d - 10;
  fetch();
  std::vector<int64_t> days;
  // Collects the day of each event of any kind, so an unexpected extra event would fail the
  // comparison too.
  for (const Json& e : w()["events"]) days.push_back(e["payload"]["day"]);
  EXPECT_EQ(days, (std::vector<int64_t>{d - 6, d - 5, d - 4, d - 3, d - 2, d - 1, d}));
  EXPECT_EQ(farm()["fox_checked_day"], d);
  EXPECT_EQ(w()["stats"]["fox_last"]["day"], d);
  // Judged once: the same day is not judged again.
  h.now += 60;
  fetch();
  EXPECT_EQ(w()["events"].size(), 7u);
}

TEST_F(WorldProcess, WithoutHensTheFoxLeavesNoTrace) {
  every_night_a_fox();
  add_animal("c1", "cow");
  // Three nights are due but there is no hen to hunt. The checked day still moves to today,
  // otherwise a hen bought later would be judged for nights before it arrived.
  farm()["fox_checked_day"] = today() - 3;
  fetch();
  EXPECT_TRUE(w()["events"].empty());
  EXPECT_FALSE(w()["stats"].contains("fox_last"));
  EXPECT_EQ(farm()["fox_checked_day"], today());
}

TEST_F(WorldProcess, FenceAndLanternWithoutADog) {
  every_night_a_fox();
  const int64_t d = today();
  // The two foxes sit on either side of a defense of 3: strength 3 does not exceed it and is
  // chased off, strength 4 does and raids.
  for (auto [fox, outcome] : {std::pair<int64_t, std::string>{3, "chased"}, {4, "raid"}}) {
    SetUp();  // a fresh world for each fox
    w()["seed"] = seed_with_fox(d, fox);
    w()["features"]["fence"] = true;
    w()["upkeep"] = Json{{"fence", h.now + kDay}};  // the fence's fee is paid
    w()["rooms"]["farm"]["objects"] = Json::parse(R"([{"id": "o_l", "type": "garden_lantern", "x": 9, "y": 9}])");
    // Happiness was last written two hours ago, so it has decay waiting. The raid has to settle
    // that decay before it takes its own penalty.
    add_animal("h1", "chicken", Json{{"happiness", 80}, {"happiness_at", h.now - 2 * kHour}});
    farm()["fox_checked_day"] = d - 1;
    h.now += 1;
    fetch();
    auto got = events_of("fox_" + outcome);
    ASSERT_EQ(got.size(), 1u) << "fox " << fox;
    const Json& p = got[0]["payload"];
    EXPECT_TRUE(got[0]["actor_id"].is_null());
    EXPECT_EQ(p["fox"], fox);
    // With no dog on the farm, fence and lantern together give a defense of 3.
    EXPECT_EQ(p["defense"], 3);
    EXPECT_EQ(p["dog"], false);
    EXPECT_EQ(w()["stats"]["fox_last"], Json({{"day", d}, {"outcome", outcome}, {"dog", false}}));
    if (outcome == "chased") {
      EXPECT_TRUE(p["dog_name"].is_null());
      // A chased fox does not touch the hen: the stored value is still 80, and the two hours of
      // decay are not written back either.
      EXPECT_EQ(animal("h1")["happiness"], 80);
    } else {
      // 80 less 2 an hour for 2 hours, less the raid's 20; its product cycle restarts.
      EXPECT_EQ(animal("h1")["happiness"], 56);
      EXPECT_EQ(animal("h1")["happiness_at"].get<double>(), h.now);
      EXPECT_EQ(animal("h1")["last_collected_at"].get<double>(), h.now);
      EXPECT_EQ(w()["animals"].size(), 1u);  // by default a fox never takes a hen
    }
  }
}

TEST_F(WorldProcess, TheStrongestDogStandsGuard) {
  every_night_a_fox();
  const int64_t d = today();
  w()["seed"] = seed_with_fox(d, 4);
  add_animal("h1", "chicken");
  // d2 and d3 share the highest level. Fido, added first, is the one named, and the level 2 dog
  // that stands before both is passed over.
  add_animal("d1", "dog", Json{{"name", "Rex"}, {"level", 2}});
  add_animal("d2", "dog", Json{{"name", "Fido"}, {"level", 4}});
  add_animal("d3", "dog", Json{{"name", "Max"}, {"level", 4}});
  farm()["fox_checked_day"] = d - 1;
  fetch();
  auto got = events_of("fox_chased");
  ASSERT_EQ(got.size(), 1u);
  // Defense and fox are both 4, and a tie goes to the defenders. The levels of the three dogs are
  // not added up, since that would give 10.
  EXPECT_EQ(got[0]["payload"], Json({{"day", d}, {"dog", true}, {"dog_name", "Fido"}, {"fox", 4}, {"defense", 4}}));
  EXPECT_EQ(w()["stats"]["fox_last"]["dog"], true);
}

TEST_F(WorldProcess, AFoxThatKillsTakesTheSeededHen) {
  // With one in 1, each successful raid takes a hen. No dog, fence or lantern is set up here, so
  // the raid itself succeeds.
  h.data.balance["animals"] = Json{{"fox_chance_pct", 100}, {"fox_kill_one_in", 1}};
  const int64_t d = today();
  // The hens are added in the order h_b, h_a, h_c, which differs from the order the victim is
  // drawn from. A pass that drew from the stored order could pick the wrong one.
  add_animal("h_b", "chicken", Json{{"born_at", h.now - 3 * kDay}});
  add_animal("h_a", "chicken", Json{{"born_at", h.now - 3 * kDay}});
  add_animal("h_c", "chicken", Json{{"born_at", h.now - 5 * kDay}});
  add_animal("c1", "cow");
  farm()["fox_checked_day"] = d - 1;
  // By birth, then id: h_c, h_a, h_b.
  const std::vector<std::string> order{"h_c", "h_a", "h_b"};
  // The victim is fixed by the world's seed and the day, not by a random draw. The remainder 0, 1
  // or 2 picks from the sorted hens, so a remainder of 0 means h_c, the oldest.
  const std::string victim = order[static_cast<size_t>(GameRules::hash32(w()["seed"].get<int64_t>(), d + 999999) % 3)];
  fetch();
  EXPECT_TRUE(animal(victim).is_null());
  // Three of the four animals are left: two hens and the cow.
  EXPECT_EQ(w()["animals"].size(), 3u);
  auto took = events_of("fox_took");
  ASSERT_EQ(took.size(), 1u);
  EXPECT_EQ(took[0]["payload"]["name"], "N" + victim);
  EXPECT_EQ(w()["stats"]["fox_last"]["outcome"], "took");
  EXPECT_EQ(w()["stats"]["fox_last"]["name"], "N" + victim);
  const Json& m = w()["memories"][0];
  EXPECT_EQ(m["event_type"], "fox_took_" + victim);
  EXPECT_EQ(m["title"], "Goodbye, N" + victim);
  EXPECT_EQ(m["description"], "A fox took N" + victim +
                                  " in the night. A stronger dog, a fence or a lantern would keep "
                                  "the others safe.");
  EXPECT_EQ(m["metadata"], Json({{"species", "chicken"}}));
  // The surviving hens were raided as well, so their product cycle restarts now. The cow is not
  // the fox's prey and must not gain a last_collected_at.
  for (const std::string& id : order)
    if (id != victim) {
      EXPECT_EQ(animal(id)["last_collected_at"].get<double>(), h.now) << id;
    }
  EXPECT_FALSE(animal("c1").contains("last_collected_at"));
}

// ---------------------------------------------------------------- deaths

TEST_F(WorldProcess, NeglectedAnimalsDieOnlyWhenADeathTimeIsSet) {
  // Both animals were last fed 30 days ago, while add_animal left watered_at at the current time.
  // Hunger alone is therefore enough to die of.
  add_animal("a1", "chicken", Json{{"fed_at", h.now - 30 * kDay}, {"born_at", h.now - 40 * kDay}});
  add_animal("a2", "cow", Json{{"fed_at", h.now - 30 * kDay}, {"born_at", h.now - 40 * kDay}});
  add_animal("a3", "chicken");
  fetch();
  EXPECT_EQ(w()["animals"].size(), 3u);

  // The limit is now ten days, which 30 days without food exceeds. a3 was fed at the current time
  // and stays.
  h.data.balance["animals"] = Json{{"death_after_seconds", 10 * kDay}};
  fetch();
  ASSERT_EQ(w()["animals"].size(), 1u);
  EXPECT_EQ(w()["animals"][0]["id"], "a3");
  auto died = events_of("animal_died");
  ASSERT_EQ(died.size(), 2u);
  // Events are appended, so a1, which stands first among the animals, also dies first in the list.
  EXPECT_EQ(died[0]["payload"], Json({{"name", "Na1"}, {"species", "chicken"}}));
  ASSERT_EQ(w()["memories"].size(), 2u);
  const Json& m = w()["memories"][1];  // newest first: a2's is on top
  EXPECT_EQ(m["event_type"], "goodbye_a1");
  EXPECT_EQ(m["title"], "Goodbye, Na1");
  EXPECT_EQ(m["description"], "Na1 wasn't cared for in time. We'll look after the others.");
  EXPECT_TRUE(m["created_by"].is_null());
  EXPECT_EQ(w()["memories"][0]["event_type"], "goodbye_a2");
}

// ---------------------------------------------------------------- migration and attic

TEST_F(WorldProcess, OldGardensAreConvertedOnceAndCellsOfRowZeroStay) {
  // Removing these fields and building_pos makes the world look like one from before the
  // conversion. The pass puts all three back, which is also why a second pass finds nothing to
  // convert.
  farm().erase("obstacles");
  farm().erase("obstacles_at");
  w().erase("building_pos");
  // Cell ids are row times 100 plus column, so the old plots 0 and 1 become 302 and 303, the cells
  // (2, 3) and (3, 3). The 7 is not converted and keeps its value.
  farm()["tilled"] = Json::parse("[0, 1, 7]");
  w()["crops"] = Json::parse(R"([{"id": "c_t", "plot": 41, "crop": "apple"},
                                 {"id": "c_f", "plot": 2, "crop": "carrot"},
                                 {"id": "c_x", "plot": 45, "crop": "carrot"}])");
  // A plain action is enough to convert the world; it does not take a full fetch.
  Json r = h.act("u1", "energy", Json{{"value", 100}});
  ASSERT_TRUE(r["ok"].get<bool>());
  EXPECT_FALSE(r["patch"].contains("farm"));  // nothing is marked for the patch
  EXPECT_EQ(farm()["tilled"], Json::parse("[302, 303, 7]"));
  // The old tree plot 41 becomes cell 212, which is column 12 of row 2. The carrot's plot 2
  // follows the tilled cells to 304, and 45 stays as it is.
  EXPECT_EQ(w()["crops"][0]["plot"], 212);
  EXPECT_EQ(w()["crops"][1]["plot"], 304);
  EXPECT_EQ(w()["crops"][2]["plot"], 45);
  EXPECT_EQ(w()["building_pos"], Json::object());
  ASSERT_EQ(farm()["obstacles"].size(), 2u);
  EXPECT_EQ(farm()["obstacles"][0]["type"], "rock");
  EXPECT_EQ(farm()["obstacles"][0]["x"], 4);
  // rfind with position 0 looks at the start alone, so this tests that the id begins with "b_".
  EXPECT_EQ(farm()["obstacles"][0]["id"].get<std::string>().rfind("b_", 0), 0u);
  EXPECT_EQ(farm()["obstacles_at"].get<double>(), h.now);

  // Later passes leave live cell ids alone, even small ones.
  farm()["tilled"] = Json::parse("[1, 302]");
  // 2 is now a real cell in row 0. Converting again would move this crop to 304 and the tilled
  // cell 1 to 303, scrambling a garden in use.
  w()["crops"][1]["plot"] = 2;
  h.now += 10;
  h.act("u1", "energy", Json{{"value", 100}});
  EXPECT_EQ(farm()["tilled"], Json::parse("[1, 302]"));
  EXPECT_EQ(w()["crops"][1]["plot"], 2);
}

TEST_F(WorldProcess, AMissingAtticIsAdded) {
  // Runs both ways because a restored attic has to follow the feature: a couple that already owns
  // the second floor must find it unlocked.
  for (bool second_floor : {false, true}) {
    w()["rooms"].erase("attic");
    w()["features"]["second_floor"] = second_floor;
    fetch();
    const Json& attic = w()["rooms"]["attic"];
    EXPECT_EQ(attic["unlocked"], second_floor);
    EXPECT_EQ(attic["floor"], "floor_attic");
    EXPECT_EQ(attic["wall"], "wall_cream");
    EXPECT_EQ(attic["objects"], Json::array());
    EXPECT_EQ(attic["spots"], Json::array());
    EXPECT_EQ(attic["version"], 0);
  }
}

// ---------------------------------------------------------------- spots

class Spots : public WorldProcess {
 protected:
  Json& kitchen() { return w()["rooms"]["kitchen"]; }
  // The base SetUp runs first, as it builds the world whose farm room is then locked.
  void SetUp() override {
    WorldProcess::SetUp();
    // Only the kitchen spawns here unless a test opens the farm.
    w()["rooms"]["farm"]["unlocked"] = false;
  }
};

TEST_F(Spots, EightHoursBringTwoDirtSpotsAtFourAndEightHours) {
  const double t0 = h.now;
  h.now = t0 + 8 * kHour;
  fetch();
  const Json& spots = kitchen()["spots"];
  ASSERT_EQ(spots.size(), 2u);
  EXPECT_EQ(spots[0]["t"], static_cast<int64_t>(t0 + 4 * kHour));
  EXPECT_EQ(spots[1]["t"], static_cast<int64_t>(t0 + 8 * kHour));
  // The four cells where the kitchen's dirt may appear. The check after this folds x and y into
  // one number, so it fails only when both spots share a cell.
  std::set<std::pair<int64_t, int64_t>> anchors{{3, 3}, {5, 5}, {7, 6}, {2, 7}};
  EXPECT_NE(spots[0]["x"].get<int64_t>() * 100 + spots[0]["y"].get<int64_t>(),
            spots[1]["x"].get<int64_t>() * 100 + spots[1]["y"].get<int64_t>());
  for (const Json& s : spots) {
    EXPECT_TRUE(anchors.count({s["x"], s["y"]})) << s.dump();
    EXPECT_EQ(s["id"].get<std::string>().rfind("s_", 0), 0u);
  }
  // The clock stands on the last full interval, from which the next four hours are counted.
  EXPECT_EQ(kitchen()["spots_updated_at"].get<double>(), t0 + 8 * kHour);
  EXPECT_EQ(kitchen()["version"], 1);

  // The time left over carries: an hour later nothing; three hours after that, one more.
  h.now = t0 + 9 * kHour;
  fetch();
  EXPECT_EQ(kitchen()["spots"].size(), 2u);
  h.now = t0 + 12 * kHour;
  fetch();
  ASSERT_EQ(kitchen()["spots"].size(), 3u);
  EXPECT_EQ(kitchen()["spots"][2]["t"], static_cast<int64_t>(t0 + 12 * kHour));
}

TEST_F(Spots, TheLatestIntervalsFillTheRoomUpToItsMaximum) {
  const double t0 = h.now;
  // One old spot is present and the kitchen holds three. Of the intervals at 4, 8 and 12 hours
  // only the last two fit, so the 4-hour one is dropped.
  kitchen()["spots"] = Json::parse(R"([{"id": "s_old", "type": "dust", "x": 3, "y": 3, "t": 0}])");
  h.now = t0 + 12 * kHour + 5;  // three intervals, room for two
  fetch();
  const Json& spots = kitchen()["spots"];
  ASSERT_EQ(spots.size(), 3u);
  EXPECT_EQ(spots[1]["t"], static_cast<int64_t>(t0 + 8 * kHour));
  EXPECT_EQ(spots[2]["t"], static_cast<int64_t>(t0 + 12 * kHour));

  // Full: nothing is added, the clock still moves on, the room is unchanged.
  h.now = t0 + 20 * kHour + 5;
  fetch();
  EXPECT_EQ(kitchen()["spots"].size(), 3u);
  // The clock moves to 20 hours and keeps the 5 odd seconds for later. Had it stayed behind,
  // cleaning a full room would bring new dirt at once from time already past.
  EXPECT_EQ(kitchen()["spots_updated_at"].get<double>(), t0 + 20 * kHour);
  EXPECT_EQ(kitchen()["version"], 1);
}

TEST_F(Spots, FurnitureDropsBlockedDirtButNotTheMessyBed) {
  // The cupboards stand on the dust at (4, 4) and on the messy bed at (2, 7). Dust under furniture
  // could not be reached for cleaning, so it goes; the dust at (8, 8) is clear of both.
  kitchen()["objects"] = Json::parse(R"([{"id": "o_1", "type": "cupboard", "x": 4, "y": 4},
                                         {"id": "o_2", "type": "cupboard", "x": 2, "y": 7}])");
  kitchen()["spots"] = Json::parse(R"([{"id": "s_1", "type": "dust", "x": 4, "y": 4, "t": 0},
                                       {"id": "s_2", "type": "messy_bed", "x": 2, "y": 7, "t": 0},
                                       {"id": "s_3", "type": "dust", "x": 8, "y": 8, "t": 0}])");
  // No time has passed since setup, so this fetch spawns nothing and the change comes from the
  // removal alone.
  fetch();
  std::vector<std::string> ids;
  for (const Json& s : kitchen()["spots"]) ids.push_back(s["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"s_2", "s_3"}));
  EXPECT_EQ(kitchen()["version"], 1);
}

TEST_F(Spots, BlockedAnchorsAreNeverUsed) {
  // A cupboard stands on every anchor but the messy bed's, which needs no reaching.
  kitchen()["objects"] = Json::parse(R"([{"id": "o_1", "type": "cupboard", "x": 3, "y": 3},
      {"id": "o_2", "type": "cupboard", "x": 5, "y": 5}, {"id": "o_3", "type": "cupboard", "x": 7, "y": 6},
      {"id": "o_4", "type": "cupboard", "x": 2, "y": 7}])");
  h.now += 3 * 4 * kHour;
  fetch();
  // Three intervals pass but one spot appears. The other two intervals are spent without effect,
  // since the clock below still reaches the current time.
  ASSERT_EQ(kitchen()["spots"].size(), 1u);
  EXPECT_EQ(kitchen()["spots"][0]["type"], "messy_bed");
  EXPECT_EQ(kitchen()["spots_updated_at"].get<double>(), h.now);
}

TEST_F(Spots, OnlyFullFetchesSpawn) {
  h.now += 8 * kHour;
  // The action runs the pass, but spots wait for a full fetch. No time is lost by that: the fetch
  // below still brings the two spots of the eight hours.
  ASSERT_TRUE(h.act("u1", "energy", Json{{"value", 100}})["ok"].get<bool>());
  EXPECT_TRUE(kitchen()["spots"].empty());
  Json state = h.call("u1", "get_world_state")["state"];
  EXPECT_EQ(state["rooms"]["kitchen"]["spots"].size(), 2u);
}

TEST_F(Spots, ForageOnTheFarmAvoidsTakenCellsAndDrawsByWeight) {
  w()["rooms"]["farm"]["unlocked"] = true;
  // 506 is 5 times 100 plus 6, so tilling it occupies the cell at x 6, y 5 and takes that anchor
  // out of the choice.
  farm()["tilled"] = Json::parse("[506]");  // the anchor at (6, 5)
  h.now += 3 * 2 * kHour;
  fetch();
  const Json& spots = w()["rooms"]["farm"]["spots"];
  ASSERT_EQ(spots.size(), 2u);
  for (const Json& s : spots) {
    EXPECT_NE(s["x"], 6);
    EXPECT_TRUE(s["type"] == "mushroom" || s["type"] == "acorn") << s.dump();
  }
}

// ---------------------------------------------------------------- obstacles

TEST_F(WorldProcess, ObstaclesSpawnInsideTheGardenWithClearRings) {
  // 1000 days are 6000 intervals of 14400 seconds, far more than the garden can hold, so the
  // maximum of 12 decides the result.
  farm()["obstacles_at"] = h.now - 1000 * kDay;
  fetch();
  const Json& obs = farm()["obstacles"];
  ASSERT_EQ(obs.size(), 12u);
  for (size_t i = 0; i < obs.size(); ++i) {
    const int64_t x = obs[i]["x"], y = obs[i]["y"];
    EXPECT_TRUE(x >= 1 && x <= 18 && y >= 1 && y <= 18) << obs[i].dump();
    EXPECT_TRUE(obs[i]["type"] == "rock" || obs[i]["type"] == "bush") << obs[i].dump();
    for (size_t j = 0; j < i; ++j) {
      // Two obstacles touch when they differ by at most one on both axes. (5, 5) and (6, 6) would
      // fail, while (5, 5) and (7, 5) leave a free cell between them to walk through.
      const int64_t dx = std::abs(x - obs[j]["x"].get<int64_t>()), dy = std::abs(y - obs[j]["y"].get<int64_t>());
      EXPECT_FALSE(dx <= 1 && dy <= 1) << "touching: " << obs[i].dump() << " " << obs[j].dump();
    }
  }
  const double at = farm()["obstacles_at"];
  EXPECT_LE(at, h.now);
  // What is left over is less than one interval, so the clock ends on the last full one and not
  // simply on the current time.
  EXPECT_GT(at, h.now - 14400);
  // At the maximum, later intervals only move the clock.
  h.now += 5 * 14400;
  fetch();
  EXPECT_EQ(farm()["obstacles"].size(), 12u);
}

TEST_F(WorldProcess, TallObstaclesKeepTheirPictureOnTheMap) {
  // The higher maximum and the large weight make it very likely that several trees are among the
  // obstacles.
  h.data.balance["obstacles"] = Json{{"max", 30}};
  h.data.obstacles.set("tree_oak", ObstacleTypeEntry{"tree_oak", Json::parse(R"({"w": 1, "h": 1, "sprite_h": 3, "weight": 50})")});
  farm()["obstacles_at"] = h.now - 1000 * kDay;
  fetch();
  int trees = 0;
  for (const Json& o : farm()["obstacles"])
    if (o["type"] == "tree_oak") {
      ++trees;
      // The tree fills one cell, but its picture is three cells tall. Its y must therefore be at
      // least 3, where a one-cell obstacle may stand at 1.
      EXPECT_GE(o["y"].get<int64_t>(), 3) << o.dump();
    }
  // Without this count the test would also pass when no tree had spawned at all.
  EXPECT_GT(trees, 0);
}

TEST_F(WorldProcess, BadIntervalsFromDataNeverHangOrStoreNaN) {
  // Dividing elapsed time by an interval of 0, or stepping forward by it, would give an infinite
  // count, NaN or an endless loop. Each section here supplies a zero or negative value to one of
  // the clocks.
  h.data.balance["cleaning"] = Json{{"spawn_interval_seconds", 0}};
  h.data.balance["forage"] = Json{{"spawn_interval_seconds", -5}};
  h.data.balance["obstacles"] = Json{{"spawn_interval_seconds", 0}};
  h.data.balance["animals"] = Json{{"escaped_eat_interval_seconds", 0}, {"gate_escape_after_seconds", -9}};
  w()["features"]["fence"] = true;
  farm()["gate_open"] = true;
  farm()["gate_opened_at"] = h.now;
  add_animal("a1", "chicken");
  // 705 is the cell in column 5 of row 7. The hen escapes through the open gate and has to eat
  // this crop, which shows that the eating step still works with an interval of 0.
  w()["crops"] = Json::parse(R"([{"id": "c_1", "plot": 705, "crop": "carrot", "planted_at": 0}])");
  h.now += kDay;
  fetch();
  for (const Json* v : {&w()["rooms"]["kitchen"]["spots_updated_at"], &w()["rooms"]["farm"]["spots_updated_at"],
                        &farm()["obstacles_at"], &animal("a1")["ate_at"]}) {
    ASSERT_TRUE(v->is_number()) << v->dump();
    // A NaN still counts as a number in Json, so is_number alone would let it through.
    EXPECT_TRUE(std::isfinite(v->get<double>()));
  }
  EXPECT_TRUE(w()["crops"].empty());
  EXPECT_EQ(animal("a1")["ate_at"].get<double>(), h.now);
}

TEST_F(WorldProcess, AnObstacleThatCannotFitDrawsNoPositions) {
  // Only a 3-wide boulder may spawn, on a garden two cells wide.
  for (auto [rect, draws_allowed] : {std::pair<Json, bool>{Json::parse("[1, 1, 2, 18]"), true},
                                     {Json(), false}}) {
    GameData gd;
    auto docs = farm_test_docs();
    docs["data/world/obstacles.json"] = Json::parse(R"({"obstacles": {"boulder": {"w": 3, "h": 2, "sprite_h": 2, "weight": 1}}})");
    if (rect.is_null())
      docs["data/areas/farm.json"].erase("placement_rect");
    else
      docs["data/areas/farm.json"]["placement_rect"] = rect;
    auto quiet = log::set_sink([](log::Level, const std::string&) {});
    gd.load_documents(docs);
    log::set_sink(quiet);
    int64_t draws = 0;
    // The fixed seed repeats the same draws on each run, and the counter beside it records how
    // often the server asks for one.
    std::mt19937_64 gen(7);
    ServerOptions o;
    o.clock = [this] { return h.now; };
    o.random = [&] {
      ++draws;
      return gen();
    };
    LocalServer s(gd, h.db, std::move(o));
    s.begin_request();
    // A copy, so that h's own world stays as it was while the refresh is called directly on this
    // one.
    Json world = w();
    world["farm"]["obstacles_at"] = h.now - 3 * 14400;
    refresh_obstacles(s, world);
    EXPECT_TRUE(world["farm"]["obstacles"].empty());
    // The three intervals count as used although nothing could be placed; otherwise the same
    // hopeless work would return with each later fetch.
    EXPECT_EQ(world["farm"]["obstacles_at"].get<double>(), h.now);
    if (draws_allowed)
      EXPECT_LE(draws, 6) << "only the type draws";  // three intervals, never 80 tries each
    else
      EXPECT_EQ(draws, 0);
  }
}

// A stored world with a field of the wrong type must still load and play: the pass runs before
// every request, so one throw there would lock the couple out of their world.
TEST_F(WorldProcess, OddStoredFieldsNeverStopTheWorld) {
  // Each row is a JSON pointer into the world and the wrong value to put there: a scalar where an
  // object belongs, a list with broken entries, or text in place of a time.
  const std::vector<std::pair<std::string, Json>> odd = {
      {"/farm", 5},
      {"/farm/tilled", Json::parse(R"([null, "a", 1.5, {}])")},
      {"/farm/obstacles", Json::parse(R"({"a": 1})")},
      {"/farm/obstacles", Json::parse(R"([1, null, {"id": 5, "x": "q"}])")},
      {"/farm/fox_checked_day", "yesterday"},
      {"/farm/gate_opened_at", "x"},
      {"/crops", Json::parse(R"([1, null, {"plot": "x"}, {"plot": 705, "crop": 5, "planted_at": "now"}])")},
      {"/animals", Json::parse(R"([1, {"id": 5}, {"id": "a", "species": "chicken", "born_at": "x", "escaped_at": "y", "home_x": "q"}])")},
      {"/rooms", Json::array()},
      {"/rooms/kitchen", 5},
      {"/rooms/kitchen/spots", Json::parse(R"([1, {"x": "a", "type": 3}])")},
      {"/rooms/farm/objects", Json::parse("[1, null]")},
      {"/members/0/energy", "full"},
      {"/members/0/exhausted_at", Json::array()},
      {"/jobs", Json::parse(R"([1, {"id": "j", "participants": 3, "collected_at": "x"}])")},
      {"/stats", Json::array()},
      {"/damage", Json::parse(R"({"barn": 3, "well": {"repair_until": "x"}})")},
      {"/upkeep", 7},
      {"/features", Json::parse(R"({"fence": "yes", "barn": 1})")},
      {"/building_pos", Json::parse(R"({"barn": "x"})")},
      {"/recent_actions", Json::parse(R"([1, {"payload": 3}])")},
      {"/storm_slot", "x"},
      {"/inventory", Json::parse(R"({"hoe": "x", "carrot_seed": 2.5})")},
  };
  // These actions reach into the fields damaged above, such as crops, jobs, animals and upkeep.
  // They may be refused, but a server_error would mean that something threw.
  const std::vector<std::pair<std::string, Json>> actions = {
      {"till", cell(5, 5)},           {"harvest", cell(5, 7)},
      {"gate", {{"open", false}}},    {"pay_upkeep", {{"building", "barn"}, {"days", 12}}},
      {"place", {{"room", "kitchen"}, {"item", "cupboard"}, {"x", 3}, {"y", 3}}},
      {"clean", {{"room", "kitchen"}, {"spot", "s_1"}}},
      {"feed_animal", {{"animal", "a"}}}, {"cook_collect", {{"job", "j"}}},
      {"rest", {{"kind", "rested"}}},  {"energy", {{"value", 10}, {"food", 10}}},
  };
  std::vector<std::string> errors;
  // Collects error messages instead of printing them, so a failure that was caught and merely
  // logged also fails the test. The sink refers to the local errors list and must be replaced
  // before that goes out of scope.
  auto old = log::set_sink([&](log::Level l, const std::string& m) {
    if (l == log::Level::Error) errors.push_back(m);
  });
  for (const auto& [where, value] : odd) {
    // A fresh world for each row, so one kind of damage cannot hide or cause the failure of
    // another.
    SetUp();
    every_night_a_fox();
    add_animal("a", "chicken", Json{{"fed_at", nullptr}});
    farm()["fox_checked_day"] = today() - 2;
    // Comes after the normal setup, so the odd value replaces what was just added there. Indexing
    // by pointer also creates an object key that is missing.
    w()[Json::json_pointer(where)] = value;
    // Two days make fox nights, spots and other timed work fall due, so the pass really has to
    // read the damaged fields.
    h.now += 2 * kDay;
    EXPECT_TRUE(h.call("u1", "get_world_state")["ok"].get<bool>()) << where;
    EXPECT_TRUE(h.call("u1", "session_start")["ok"].get<bool>()) << where;
    // The actions run one after another on the same world, so later ones also meet whatever the
    // earlier ones left behind.
    for (const auto& [action, payload] : actions)
      EXPECT_NE(h.act("u1", action, payload)["error"], "server_error") << where << " / " << action;
  }
  log::set_sink(old);
  // errors.front() is evaluated only when the check fails, which means the list then has at least
  // one entry.
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
}  // namespace tw::testing
