// Energy reports, exhaustion, injury and healing.
#include <gtest/gtest.h>

#include "farm_docs.hpp"
#include "server/vitals.hpp"

namespace tw::testing {
namespace {

// Vitals are stored as a value plus the time it was true, and the server works out the present
// state from both. Tests therefore set the pair together and then move h.now.
class Vitals : public FarmTest {
 protected:
  // A reference into the stored world, so writes through it take effect. In w1 index 0 is u1 and
  // index 1 is u2.
  Json& member(size_t i, const std::string& world = "w1") { return h.world(world)["members"][i]; }
  // Stamps both values with the current time, so no refill has built up yet.
  void set_vitals(Json& m, double energy, double food, Json exhausted = nullptr) {
    m["energy"] = energy;
    m["energy_at"] = h.now;
    m["food"] = food;
    m["food_at"] = h.now;
    m["exhausted_at"] = std::move(exhausted);
  }
  // A null food leaves the field out of the report altogether.
  Json report(int value, Json food = nullptr) {
    Json p = Json::object();
    p["value"] = value;
    if (!food.is_null()) p["food"] = food;
    return h.act("u1", "energy", p);
  }
  // A world with one member who is already injured, for the case where no partner can help.
  // Calling it again sets it up afresh with other coins.
  void solo_world(int64_t coins) {
    h.add_user("u3", "Cy");
    h.add_world("w2", {"u3"});
    h.world("w2")["coins"] = coins;
    member(0, "w2")["injured_at"] = h.now - 10;
  }
};

TEST_F(Vitals, ReportsOnlyEverLower) {
  struct Case {
    double held_energy, held_food;
    int value;
    Json food;
    double energy_after, food_after;
  } cases[] = {
      {60, 40, 80, 70, 60, 40},
      {60, 40, 50, 30, 50, 30},
      {60, 40, 100, nullptr, 60, 40},
  };
  // The lower of held and reported value wins: 60 held against 80 reported stays 60, against 50 it
  // drops to 50. Food left out of the report keeps its 40.
  for (const auto& c : cases) {
    set_vitals(member(0), c.held_energy, c.held_food);
    h.now += 1;  // within the refill grace: the held energy is the current one
    Json r = report(c.value, c.food);
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    EXPECT_EQ(r["result"]["energy"].get<double>(), c.energy_after);
    EXPECT_EQ(r["result"].contains("food"), !c.food.is_null());
    EXPECT_EQ(member(0)["energy"].get<double>(), c.energy_after);
    EXPECT_EQ(member(0)["food"].get<double>(), c.food_after);
    // The time moves to now even when the value wasn't lowered.
    EXPECT_EQ(member(0)["energy_at"].get<double>(), h.now);
    EXPECT_TRUE(r["patch"].contains("members"));
  }
}

TEST_F(Vitals, ReportValidation) {
  // In turn: no value, one above 100, food below 0, and a number sent as text.
  for (Json p : {Json::object(), Json{{"value", 101}}, Json{{"value", 50}, {"food", -1}},
                 Json{{"value", "50"}}}) {
    EXPECT_EQ(h.act("u1", "energy", p)["error"], "bad_payload") << p.dump();
  }
}

TEST_F(Vitals, ExhaustionNeedsBothEmpty) {
  set_vitals(member(0), 30, 50);
  report(0, 50);
  EXPECT_TRUE(member(0)["exhausted_at"].is_null());  // food is still there
  Json r = report(0, 0);
  EXPECT_EQ(member(0)["exhausted_at"].get<double>(), h.now);
  const Json& sent = r["patch"]["members"][0];
  // Danger lasts 8 hours from the moment of exhaustion, and until then the member isn't injured.
  EXPECT_EQ(sent["danger_until"].get<double>(), h.now + 8 * 3600);
  EXPECT_FALSE(sent["injured"].get<bool>());
}

TEST_F(Vitals, LeftExhaustedPastTheDangerHoursMeansInjuredFromThatMoment) {
  const double t10 = h.now;
  set_vitals(member(1), 0, 0, t10);
  h.now = t10 + 12 * 3600;  // the next request comes at "22:00"
  // The request comes from u1, yet it settles u2 as well. The injury is dated 8 hours after the
  // exhaustion, not at this request 4 hours later.
  Json r = h.call("u1", "get_world_state");
  EXPECT_EQ(member(1)["injured_at"].get<double>(), t10 + 8 * 3600);
  const Json& e = w()["events"].back();
  EXPECT_EQ(e["kind"], "injured");
  EXPECT_EQ(e["actor_id"], "u2");
  EXPECT_EQ(e["payload"], Json::object());
  EXPECT_TRUE(r["state"]["members"][1]["injured"].get<bool>());
  // Injured members are left alone by later passes and reports.
  set_vitals(member(1), 80, 80, t10);
  member(1)["injured_at"] = t10 + 8 * 3600;
  h.call("u1", "get_world_state");
  EXPECT_EQ(member(1)["exhausted_at"].get<double>(), t10);
}

TEST_F(Vitals, ExhaustedMembersRecoverOnceBothReturn) {
  // Food is left and only energy is empty, so the hour of refill is enough to end the exhaustion
  // before the 8 hours are up.
  set_vitals(member(0), 0, 30, h.now);
  h.now += 3600;  // energy refills while away
  h.call("u1", "get_world_state");
  EXPECT_TRUE(member(0)["exhausted_at"].is_null());
  EXPECT_FALSE(member(0).contains("injured_at") && !member(0)["injured_at"].is_null());
}

TEST_F(Vitals, HealingAloneCostsEveryCoinByDefault) {
  // The price is a share of the wallet, by default all of it: 37 coins cost 37, and an empty
  // wallet heals for 0.
  for (int64_t coins : {37, 0}) {
    solo_world(coins);
    Json r = h.act("u3", "heal");
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    EXPECT_EQ(r["result"], Json({{"healed", "u3"}, {"cost", coins}}));
    EXPECT_EQ(h.world("w2")["coins"], 0);
    const Json& m = member(0, "w2");
    EXPECT_TRUE(m["injured_at"].is_null());
    EXPECT_TRUE(m["exhausted_at"].is_null());
    // Healing restores half of each value, not a full bar, and counts it from now.
    EXPECT_EQ(m["energy"].get<double>(), 50.0);
    EXPECT_EQ(m["food"].get<double>(), 50.0);
    EXPECT_EQ(m["energy_at"].get<double>(), h.now);
    const Json& e = h.world("w2")["events"].back();
    EXPECT_EQ(e["kind"], "healed");
    EXPECT_EQ(e["payload"], Json({{"who", "u3"}, {"cost", coins}}));
    EXPECT_TRUE(r["patch"].contains("members"));
    EXPECT_EQ(h.act("u3", "heal")["error"], "not_injured");
  }
}

TEST_F(Vitals, InACoupleThePartnerHealsForHalf) {
  // An odd amount shows the rounding: half of 51 is charged as 25, which leaves 26.
  w()["coins"] = 51;
  EXPECT_EQ(h.act("u1", "heal")["error"], "not_injured");
  member(0)["injured_at"] = h.now - 5;
  // With a partner in the world the injured member can't heal alone; the partner's request heals
  // them and names u1 in the result.
  EXPECT_EQ(h.act("u1", "heal")["error"], "partner_must_help");
  Json r = h.act("u2", "heal");
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(r["result"], Json({{"healed", "u1"}, {"cost", 25}}));
  EXPECT_EQ(w()["coins"], 26);
  EXPECT_TRUE(member(0)["injured_at"].is_null());
}

TEST_F(Vitals, ACostAboveTheWalletFails) {
  // 150 percent of 10 coins is 15, more than the wallet holds. The price isn't cut down to fit,
  // and the injury stays.
  h.data.balance["health"] = Json{{"solo_cost_pct", 150}};
  solo_world(10);
  EXPECT_EQ(h.act("u3", "heal")["error"], "not_enough_coins");
  EXPECT_FALSE(member(0, "w2")["injured_at"].is_null());
}

}  // namespace
}  // namespace tw::testing
