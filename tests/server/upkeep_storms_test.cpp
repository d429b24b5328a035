// Upkeep, storms and repairs, the pen gate and escaped livestock.
#include <cmath>

#include <gtest/gtest.h>

#include "core/rules/game_rules.hpp"
#include "farm_docs.hpp"

namespace tw::testing {
namespace {

// Equals 48 game days of 1800 s, which is the grace a newly built building gets before its fee is
// due.
constexpr double kDay = 86400.0;
constexpr double kHour = 3600.0;

// Fee tests reach the server two ways: pay goes through a real action with its checks and patch,
// while works asks directly whether a building runs at the moment h.now holds.
class Upkeep : public FarmTest {
 protected:
  Json pay(const std::string& building, Json days) {
    return h.act("u1", "pay_upkeep", Json{{"building", building}, {"days", days}});
  }
  // Opens a fresh request first, since has_feature is called here outside any action. One answer
  // covers built, paid up and undamaged, so a test must rule out two of these to show the third.
  bool works(const std::string& feature) {
    h.s().begin_request();
    return h.s().has_feature(w(), feature);
  }
};

TEST_F(Upkeep, GraceThenPayingAheadExtendsFromTheEndOfTheGrace) {
  const double t0 = h.now;
  w()["features"]["barn"] = true;
  // The flag was set by hand, so a server pass has to see the barn before upkeep holds an end of
  // grace for it.
  fetch();
  EXPECT_EQ(w()["upkeep"]["barn"].get<double>(), t0 + kDay);  // 48 game days of 1800 s
  EXPECT_FALSE(w()["upkeep"].contains("greenhouse"));          // not built
  EXPECT_TRUE(works("barn"));

  // An hour of grace is left, and paying now must not lose it: 12 days x 1800 s = 6 hours, added
  // to t0 + kDay and not to h.now. The fee of 48 leaves 2 of the 50 coins.
  h.now = t0 + kDay - kHour;
  Json r = pay("barn", 12);
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(r["result"]["cost"], 48);
  EXPECT_EQ(r["result"]["paid_until"].get<double>(), t0 + kDay + 6 * kHour);
  EXPECT_EQ(w()["coins"], 2);
  EXPECT_EQ(w()["events"].back()["kind"], "upkeep_paid");
  EXPECT_EQ(w()["events"].back()["payload"], Json({{"building", "barn"}, {"days", 12}, {"cost", 48}}));
  EXPECT_TRUE(r["patch"].contains("upkeep"));

  // Exactly at paid_until the building already counts as stopped, so the end of the paid time is
  // exclusive.
  h.now = t0 + kDay + 6 * kHour;
  EXPECT_FALSE(works("barn"));  // paid time ran out: stopped
  w()["coins"] = 100;
  // These 5000 unpaid seconds are neither charged nor taken off: the new 6 hours start at h.now,
  // not at the old end.
  h.now += 5000;
  r = pay("barn", 12);
  EXPECT_EQ(r["result"]["paid_until"].get<double>(), h.now + 6 * kHour);  // from now when stopped
  EXPECT_TRUE(works("barn"));
}

TEST_F(Upkeep, PaymentRefusals) {
  w()["features"]["barn"] = true;
  struct Case {
    std::string building;
    Json days;
    // An empty detail means the detail is not compared.
    std::string code, detail;
  } cases[] = {
      {"well", 12, "bad_payload", "building"},
      {"barn", 5, "bad_payload", "days"},
      {"barn", 0, "bad_payload", "days is out of range"},
      {"Barn", 12, "bad_payload", "building is not a valid id"},
      {"greenhouse", 12, "locked", ""},
      {"barn", 48, "not_enough_coins", ""},
  };
  // Only the barn is built, so greenhouse is locked while well is no payable building at all. A
  // count of 5 is in range but not on offer, hence the plain "days"; 0 fails the range check
  // before that. Paying for 48 days costs more than the 50 coins held.
  for (const auto& c : cases) {
    Json r = pay(c.building, c.days);
    EXPECT_EQ(r["error"], c.code) << c.building << " " << c.days;
    if (!c.detail.empty()) {
      EXPECT_EQ(r["detail"], c.detail);
    }
  }
  // Without the list of offered day counts nothing can be bought, not even the 12 days accepted
  // elsewhere.
  h.data.balance["upkeep"].erase("pay_days");
  Json r = pay("barn", 12);
  EXPECT_EQ(r["error"], "bad_payload");
  EXPECT_EQ(r["detail"], "days");
  // None of the refusals above may have taken a coin.
  EXPECT_EQ(w()["coins"], 50);
}

TEST_F(Upkeep, ADayLengthOfZeroOrLessStillBuysTime) {
  // Both lengths fall back to 1800 s per game day, so 12 days buy 21600 s. Used as given, they
  // would buy no time or move the end backwards.
  for (double len : {0.0, -1800.0}) {
    h.data.balance["clock"] = Json{{"real_seconds_per_game_day", len}};
    w()["features"]["barn"] = true;
    // Lapsed one second ago, so the payment counts from h.now and the expected end is simple to
    // state.
    w()["upkeep"] = Json{{"barn", h.now - 1}};
    w()["coins"] = 100;
    Json r = pay("barn", 12);
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    EXPECT_EQ(r["result"]["paid_until"].get<double>(), h.now + 12 * 1800.0) << len;
  }
}

// Storms are judged per whole-hour slot, and storm_slot in the world remembers the last slot dealt
// with. The tests force the weather with storm_over, move h.now and let a fetch settle the slots
// in between.
class Storms : public Upkeep {
 protected:
  void SetUp() override {
    Upkeep::SetUp();
    for (const char* b : {"barn", "greenhouse", "well"}) w()["features"][b] = true;
  }
  // Number of whole hours since time zero, so 7250 s lies in slot 2. floor keeps times before zero
  // in the lower slot, where a bare cast would round them up.
  int64_t slot_of(double t) const { return static_cast<int64_t>(std::floor(t / kHour)); }
  // Forces storms from the start of first_slot up to, but not including, the start of first_slot +
  // slots. With slots = 1 just one hour is stormy, which the window test below relies on.
  void storm_over(int64_t first_slot, int64_t slots) {
    w()["stats"]["weather_override"] =
        Json{{"weather", "storm"}, {"from", first_slot * kHour}, {"until", (first_slot + slots) * kHour}};
  }
  // Sorted ids, so tests can compare them whatever order the storms hit in.
  std::vector<std::string> damaged() {
    std::vector<std::string> out;
    for (auto it = w()["damage"].begin(); it != w()["damage"].end(); ++it) out.push_back(it.key());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Storms, NeverHitForThePastThenTwoBuildingsPerStormSlot) {
  const int64_t s0 = slot_of(h.now);
  storm_over(s0, 3);
  fetch();  // first seen during a storm
  // The first pass only records the current slot; damage can start with the slot after it.
  EXPECT_EQ(w()["storm_slot"], s0);
  EXPECT_TRUE(damaged().empty());
  h.now += 60;
  fetch();
  EXPECT_TRUE(damaged().empty());

  // The next slot: two different buildings, chosen by the world's seed.
  h.now = (s0 + 1) * kHour + 10;
  fetch();
  std::vector<std::string> candidates{"barn", "greenhouse", "well"};
  std::vector<std::string> expect;
  const int64_t seed = w()["seed"];
  // Repeats the server's draw: hash the seed with the slot and the draw number, take it modulo the
  // buildings left, then remove the one picked so it can't be hit twice. If the first draw gives
  // index 1, greenhouse goes and the second picks from barn and well. The order of candidates is
  // part of the result.
  for (int i = 0; i < 2; ++i) {
    size_t k = static_cast<size_t>(GameRules::hash32(seed, s0 + 1 + 3333333 + i) % candidates.size());
    expect.push_back(candidates[k]);
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
  }
  const Json& e = w()["events"].back();
  EXPECT_EQ(e["kind"], "storm_damage");
  EXPECT_TRUE(e["actor_id"].is_null());
  EXPECT_EQ(e["payload"]["buildings"], Json(expect));
  // Damage is dated from the start of the slot, not from the fetch ten seconds later.
  EXPECT_EQ(w()["damage"][expect[0]]["at"].get<double>(), (s0 + 1) * kHour);
  EXPECT_FALSE(works(expect[0]));

  // The third storm finds only one building left standing.
  h.now = (s0 + 2) * kHour + 10;
  fetch();
  // The two draws above left exactly one candidate, and it must be the one hit now.
  EXPECT_EQ(w()["events"].back()["payload"]["buildings"], Json::array({candidates[0]}));
  EXPECT_EQ(damaged(), (std::vector<std::string>{"barn", "greenhouse", "well"}));
  const size_t events = w()["events"].size();
  h.now = (s0 + 3) * kHour + 10;
  fetch();
  // With all three down and the forced storm over, passing another slot must not write an event.
  EXPECT_EQ(w()["events"].size(), events);
}

TEST_F(Storms, CatchUpCoversOnlyTheLastWindow) {
  const int64_t now_slot = slot_of(h.now);
  // The window is 48 slots including the current one: 47 slots back is its oldest member, 48 back
  // is just outside.
  for (auto [back, hit] : {std::pair<int, bool>{48, false}, {47, true}}) {
    // Cleared each round, or damage from an earlier round could pass for a new hit.
    w()["damage"] = Json::object();
    // Far older than the window, so it's the window and not the remembered slot that limits the
    // catch-up.
    w()["storm_slot"] = now_slot - 72;  // three days untouched
    storm_over(now_slot - back, 1);
    fetch();
    EXPECT_EQ(!damaged().empty(), hit) << back << " slots back";
    // The remembered slot moves up to now even when nothing was hit.
    EXPECT_EQ(w()["storm_slot"], now_slot);
  }
}

TEST_F(Storms, AFailedActionForgetsTheStormItFound) {
  const int64_t s0 = slot_of(h.now);
  // Leaves the current slot still to be settled, so the next request is the one that finds the
  // storm.
  w()["storm_slot"] = s0 - 1;
  storm_over(s0, 1);
  // The request settles the storm before the action fails, and the failure must drop that damage
  // along with everything else.
  EXPECT_EQ(err("u1", "till", cell(5, 7)), "need_hoe");
  EXPECT_FALSE(w().contains("damage") && !w()["damage"].empty());
  // An action that succeeds finds the same storm again, keeps the damage and sends it to the
  // client.
  Json r = h.act("u1", "energy", Json{{"value", 100}});
  EXPECT_TRUE(r["patch"].contains("damage"));
  EXPECT_EQ(damaged().size(), 2u);
}

TEST_F(Storms, RepairTakesCoinsWoodAndRealHours) {
  w()["damage"] = Json{{"barn", {{"at", h.now}}}};
  w()["inventory"]["wood"] = 1;
  struct Case {
    std::string building, code, detail;
  } before_wood[] = {
      {"house", "bad_payload", "building"},
      {"well", "not_damaged", ""},
      {"barn", "not_enough_items", "wood"},
  };
  // The checks run in this order: a building that can be repaired, then one that is damaged, then
  // the price. The barn needs 2 wood and only 1 is held.
  for (const auto& c : before_wood) {
    Json r = h.act("u1", "repair", Json{{"building", c.building}});
    EXPECT_EQ(r["error"], c.code) << c.building;
    if (!c.detail.empty()) {
      EXPECT_EQ(r["detail"], c.detail);
    }
  }
  // Now both are short, 9 of 10 coins and 1 of 2 wood, and the coin error comes first.
  w()["coins"] = 9;
  EXPECT_EQ(h.act("u1", "repair", Json{{"building", "barn"}})["error"], "not_enough_coins");
  w()["coins"] = 50;
  w()["inventory"]["wood"] = 3;

  const double t10 = h.now;
  Json r = h.act("u1", "repair", Json{{"building", "barn"}});
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  // The price leaves 50 - 10 = 40 coins and 3 - 2 = 1 wood. The building stays out of use until
  // repair_until.
  EXPECT_EQ(r["result"], Json({{"building", "barn"}, {"repair_until", t10 + 4 * kHour}, {"coins", 10}, {"wood", 2}}));
  EXPECT_EQ(w()["coins"], 40);
  EXPECT_EQ(w()["inventory"]["wood"], 1);
  EXPECT_EQ(w()["events"].back()["kind"], "repair_started");
  EXPECT_EQ(h.act("u1", "repair", Json{{"building", "barn"}})["error"], "already_repairing");

  h.now = t10 + 4 * kHour - 60;
  fetch();
  EXPECT_FALSE(works("barn"));
  // The repair is finished at repair_until itself. The pass removes the damage entry and writes
  // the event with no actor, as no player triggered it.
  h.now = t10 + 4 * kHour;
  fetch();
  EXPECT_TRUE(damaged().empty());
  EXPECT_EQ(w()["events"].back()["kind"], "repaired");
  EXPECT_EQ(w()["events"].back()["payload"], Json({{"building", "barn"}}));
  EXPECT_TRUE(w()["events"].back()["actor_id"].is_null());
}

TEST_F(Storms, ARepairEntryWithoutWoodIsRefused) {
  // A wood price of 0 counts as a bad entry, not as a free repair, and the damage must stay as it
  // was.
  h.data.balance["storms"]["repairs"]["well"]["wood"] = 0;
  w()["damage"] = Json{{"well", {{"at", h.now}}}};
  EXPECT_EQ(h.act("u1", "repair", Json{{"building", "well"}})["error"], "bad_amount");
  EXPECT_FALSE(w()["damage"]["well"].contains("repair_until"));
}

// Animals and crops are written straight into the world, so each test sets their times itself; a
// fetch then works out every escape and meal up to h.now.
class Gate : public FarmTest {
 protected:
  // Takes any Json so that wrong types can be sent too.
  Json gate(Json open) { return h.act("u1", "gate", Json{{"open", open}}); }
  // extra is copied last, so it can replace a default such as born_at as well as add fields like
  // home_x or ate_at.
  void add_animal(const std::string& id, const std::string& species, Json extra = Json::object()) {
    Json a = Json{{"id", id}, {"species", species}, {"name", "N" + id}, {"born_at", h.now - kDay},
                  {"fed_at", h.now}, {"happiness", 70}, {"happiness_at", h.now}};
    for (auto it = extra.begin(); it != extra.end(); ++it) a[it.key()] = it.value();
    w()["animals"].push_back(a);
  }
  // plot is y * 100 + x for a field cell, so 705 is x 5, y 7.
  void add_crop(const std::string& id, int64_t plot, const std::string& crop, double planted_at) {
    w()["crops"].push_back(Json{{"id", id}, {"plot", plot}, {"crop", crop}, {"planted_at", planted_at},
                                {"water_count", 0}, {"last_watered_at", nullptr}, {"wilted", 0}});
  }
  // Returns a reference into the world, to be used before more animals are added. An unknown id
  // gives one shared null value.
  Json& animal(const std::string& id) {
    for (Json& a : w()["animals"])
      if (a["id"] == id) return a;
    static Json none;
    return none;
  }
  std::vector<std::string> crop_ids() {
    std::vector<std::string> out;
    for (const Json& c : w()["crops"]) out.push_back(c["id"]);
    return out;
  }
  // One "name:crop" per meal, in the order the events were written, which is by animal and not by
  // time.
  std::vector<std::string> eaten() {
    std::vector<std::string> out;
    for (const Json& e : w()["events"])
      if (e["kind"] == "animal_ate") out.push_back(e["payload"]["name"].get<std::string>() + ":" +
                                                   e["payload"]["crop"].get<std::string>());
    return out;
  }
};

TEST_F(Gate, OpeningNeedsAWorkingFenceButClosingIsAlwaysAllowed) {
  EXPECT_EQ(gate("yes")["detail"], "open");
  EXPECT_EQ(h.act("u1", "gate")["error"], "bad_payload");
  EXPECT_EQ(gate(true)["error"], "locked");
  // Closing a gate that is already shut, on a farm without a fence, still succeeds.
  EXPECT_TRUE(gate(false)["ok"].get<bool>());

  w()["features"]["fence"] = true;  // in grace once the pass has seen it
  const double t0 = h.now;
  Json r = gate(true);
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(r["result"], Json({{"open", true}}));
  EXPECT_TRUE(r["patch"]["farm"]["gate_open"].get<bool>());
  EXPECT_EQ(farm()["gate_opened_at"].get<double>(), t0);
  h.now += 30;
  gate(true);
  EXPECT_EQ(farm()["gate_opened_at"].get<double>(), t0);  // still open since then

  // Unpaid or storm-damaged: it cannot be opened, but an open gate can still be shut.
  for (const char* broken : {"unpaid", "damaged"}) {
    // The damaged case is paid a day ahead, so damage alone must be what blocks the opening.
    w()["upkeep"]["fence"] = std::string(broken) == "unpaid" ? h.now - 1 : h.now + kDay;
    if (std::string(broken) == "damaged") w()["damage"] = Json{{"fence", {{"at", h.now}}}};
    // Opened by hand, since the action refuses to open it in either state.
    farm()["gate_open"] = true;
    farm()["gate_opened_at"] = h.now;
    EXPECT_EQ(gate(true)["error"], "locked") << broken;
    r = gate(false);
    EXPECT_TRUE(r["ok"].get<bool>()) << broken << r.dump();
    EXPECT_FALSE(farm()["gate_open"].get<bool>());
    EXPECT_TRUE(farm()["gate_opened_at"].is_null());
  }
}

TEST_F(Gate, EscapedLivestockEatTheEarliestFieldCropsOnePerInterval) {
  w()["features"]["fence"] = true;
  add_animal("a1", "chicken");
  add_animal("d1", "dog");
  add_animal("a9", "chicken", Json{{"home_x", 5}, {"home_y", 5}});  // lives outside the pen
  const double t0 = h.now;
  // Added out of planting order to show that planted_at decides and not the position in the list.
  // The tree and the crop at plot 10001 are the oldest, yet must survive.
  add_crop("c_4", 708, "carrot", t0 - 100);
  add_crop("c_2", 706, "carrot", t0 - 300);
  add_crop("c_1", 705, "carrot", t0 - 400);
  add_crop("c_3", 707, "carrot", t0 - 300);  // same time as c_2: the id decides
  add_crop("c_tree", 1010, "apple", t0 - 1000);
  add_crop("c_glass", 10001, "carrot", t0 - 2000);
  ASSERT_TRUE(gate(true)["ok"].get<bool>());

  // Escape comes 60 s after the opening, then a meal every 300 s: at 360, 660 and 960 s. The next,
  // at 1260 s, is past the 1200 s reached here.
  h.now = t0 + 20 * 60;
  fetch();
  EXPECT_EQ(animal("a1")["escaped_at"].get<double>(), t0 + 60);
  EXPECT_EQ(animal("a1")["ate_at"].get<double>(), t0 + 60 + 900);
  EXPECT_FALSE(animal("d1").contains("escaped_at"));
  EXPECT_FALSE(animal("a9").contains("escaped_at"));
  EXPECT_EQ(eaten(), (std::vector<std::string>{"Na1:carrot", "Na1:carrot", "Na1:carrot"}));
  EXPECT_EQ(crop_ids(), (std::vector<std::string>{"c_4", "c_tree", "c_glass"}));
  bool escaped_event = false;
  for (const Json& e : w()["events"])
    if (e["kind"] == "animals_escaped") escaped_event = e["payload"] == Json({{"count", 1}});
  EXPECT_TRUE(escaped_event);

  // Shutting the gate brings nobody back; the last field crop goes at 21 minutes.
  gate(false);
  EXPECT_TRUE(animal("a1")["escaped_at"].is_number());
  h.now = t0 + 27 * 60;
  fetch();
  EXPECT_EQ(crop_ids(), (std::vector<std::string>{"c_tree", "c_glass"}));
  EXPECT_EQ(animal("a1")["ate_at"].get<double>(), h.now);  // nothing left to eat: its clock waits at now
}

TEST_F(Gate, EachEscapedAnimalEatsItsOwnShareInEscapeOrder) {
  w()["features"]["fence"] = true;
  const double t0 = h.now;
  add_animal("b2", "chicken");
  add_animal("b1", "cow");
  add_animal("b3", "chicken", Json{{"born_at", t0 + 200}});  // born after the gate opened
  add_animal("b4", "chicken", Json{{"ate_at", t0 - 30}});    // carried back 30 s before
  // Planted one second apart, so they are eaten strictly from c_0 upwards.
  for (int i = 0; i < 8; ++i) add_crop("c_" + std::to_string(i), 705 + i, "carrot", t0 - 100 + i);
  ASSERT_TRUE(gate(true)["ok"].get<bool>());
  // At 690 s, b1, b2 and b4 have eaten at 360 and 660 s, and b3, out at 200 s, only at 500 s. That
  // makes 7 meals, leaving the last of the 8 crops.
  h.now = t0 + 11 * 60 + 30;
  fetch();
  EXPECT_EQ(animal("b1")["escaped_at"].get<double>(), t0 + 60);
  EXPECT_EQ(animal("b2")["escaped_at"].get<double>(), t0 + 60);
  EXPECT_EQ(animal("b3")["escaped_at"].get<double>(), t0 + 200);
  EXPECT_EQ(animal("b4")["escaped_at"].get<double>(), t0 + 60);  // its carry-back delay ran out first
  // b1 and b2 (same escape time, by id) eat at 6 and 11 minutes; b4 too; b3 at 8 only.
  EXPECT_EQ(eaten(), (std::vector<std::string>{"Nb1:carrot", "Nb1:carrot", "Nb2:carrot", "Nb2:carrot",
                                               "Nb4:carrot", "Nb4:carrot", "Nb3:carrot"}));
  EXPECT_EQ(crop_ids(), std::vector<std::string>{"c_7"});
}

TEST_F(Gate, AnimalsCarriedBackRecentlyStayIn) {
  w()["features"]["fence"] = true;
  const double t0 = h.now;
  ASSERT_TRUE(gate(true)["ok"].get<bool>());
  // ate_at also marks when an animal was carried back; it then stays in for 60 s, here until t0 +
  // 160.
  add_animal("a1", "chicken", Json{{"ate_at", t0 + 100}});  // carried back in at 100 s
  h.now = t0 + 120;
  fetch();
  EXPECT_FALSE(animal("a1").contains("escaped_at"));
  h.now = t0 + 180;
  fetch();
  // Dated when the stay ran out, not at the fetch 20 s later.
  EXPECT_EQ(animal("a1")["escaped_at"].get<double>(), t0 + 160);
}

TEST_F(Gate, UprootRemovesAnyCropAndNeedsOne) {
  EXPECT_EQ(err("u1", "uproot", cell(5, 7)), "no_crop");
  // A plot from 10000 up has no field cell, so it is named by plot and not by x and y.
  add_crop("c_1", 10003, "turnip", 0);
  EXPECT_EQ(ok("u1", "uproot", Json{{"plot", 10003}}), Json({{"plot", 10003}, {"crop", "turnip"}}));
  EXPECT_TRUE(w()["crops"].empty());
}

}  // namespace
}  // namespace tw::testing
