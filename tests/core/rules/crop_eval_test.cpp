#include <gtest/gtest.h>

#include <cmath>

#include "core/rules/game_rules.hpp"
#include "rules_test_data.hpp"

using tw::GameRules;
using tw::Json;
using tw::RulesContext;

namespace {

// Turnip: 3 waterings over 900 s, so each watering carries it 300 s. The only season has
// no weather weights, so every slot is dry unless an override brings rain.
std::unique_ptr<tw::GameData> farm(const Json& balance = Json::object(), const Json& extra_crops = Json::object()) {
  Json crops = {{"crops",
                 {{"turnip", {{"seed_item", "turnip_seed"}, {"seed_cost", 5}, {"growth_seconds", 900},
                              {"water_required", 3}, {"harvest_item", "turnip"}, {"harvest_quantity", 3},
                              {"sell_price", 9}}}}}};
  for (auto& [k, v] : extra_crops.items()) crops["crops"][k] = v;
  Json weather = {{"weather", {{"sunny", Json::object()}, {"rain", {{"waters_crops", true}}}}}};
  Json seasons = {{"seasons", {{"spring", Json::object()}}}};
  return tw::test::make_data({{"data/balance.json", balance},
                              {"data/crops/crops.json", crops},
                              {"data/world/weather.json", weather},
                              {"data/world/seasons.json", seasons}});
}

RulesContext rain_between(double from, double until) {
  RulesContext c;
  c.wo = tw::WeatherOverride{"rain", from, until};
  return c;
}

Json turnip(const Json& extra = Json::object()) {
  Json c = {{"crop", "turnip"}, {"plot", 305}, {"planted_at", 0}};
  for (auto& [k, v] : extra.items()) c[k] = v;
  return c;
}

}  // namespace

TEST(RulesCropEval, HandWateringCarriesTheCropForItsShare) {
  auto gd = farm();
  struct Case {
    Json extra;
    double now;
    const char* status;
    int64_t stage;
    double progress;
    Json thirsty_since;
  };
  const Case cases[] = {
      {Json::object(), 0, "thirsty", 0, 0.0, 0},  // never watered: thirsty from planting
      {{{"water_count", 1}, {"last_watered_at", 0}}, 150, "growing", 0, 150.0 / 900, nullptr},
      {{{"water_count", 1}, {"last_watered_at", 0}}, 300, "thirsty", 1, 300.0 / 900, 300},
      {{{"water_count", 2}, {"last_watered_at", 300}}, 500, "growing", 1, 500.0 / 900, nullptr},
      {{{"water_count", 3}, {"last_watered_at", 600}}, 899, "growing", 2, 899.0 / 900, nullptr},
      {{{"water_count", 3}, {"last_watered_at", 600}}, 900, "ready", 3, 1.0, nullptr},
      {{{"water_count", 3}, {"last_watered_at", 600}}, 5000, "ready", 3, 1.0, nullptr},
  };
  for (const Case& k : cases) {
    Json e = GameRules::crop_eval(*gd, turnip(k.extra), RulesContext(), k.now);
    SCOPED_TRACE(k.extra.dump() + " at " + std::to_string(k.now));
    EXPECT_EQ(e["status"], k.status);
    EXPECT_EQ(e["stage"], k.stage);
    EXPECT_NEAR(e["progress"].get<double>(), k.progress, 1e-9);
    EXPECT_EQ(e["thirsty_since"], k.thirsty_since);
    EXPECT_EQ(e["water_required"], 3);
  }
  Json ready = GameRules::crop_eval(*gd, turnip({{"water_count", 3}, {"last_watered_at", 600}}), RulesContext(), 900);
  EXPECT_EQ(ready["ready_at"], 900.0);
  EXPECT_EQ(ready["yield"], 3);
  EXPECT_TRUE(GameRules::crop_eval(*gd, turnip(), RulesContext(), 0)["ready_at"].is_null());
}

TEST(RulesCropEval, RainCatchesUpWaterings) {
  auto gd = farm();
  // Slot 0 (0-3600) rains: watered by hand at 0, the rain counts a watering at 300.
  Json e = GameRules::crop_eval(*gd, turnip({{"water_count", 1}, {"last_watered_at", 0}}), rain_between(0, 3600), 400);
  EXPECT_EQ(e["water_count"], 2);
  EXPECT_EQ(e["last_watered_at"], 300.0);
  EXPECT_NEAR(e["progress"].get<double>(), 400.0 / 900, 1e-9);
  EXPECT_EQ(e["stage"], 1);
  EXPECT_EQ(e["status"], "growing");

  // Rain all along ripens a never-watered crop by itself: waterings at 0, 300, 600.
  e = GameRules::crop_eval(*gd, turnip(), rain_between(0, 1e12), 1000);
  EXPECT_EQ(e["water_count"], 3);
  EXPECT_EQ(e["last_watered_at"], 600.0);
  EXPECT_EQ(e["status"], "ready");

  // Rain that starts after the crop got thirsty counts at the start of the rainy slot.
  e = GameRules::crop_eval(*gd, turnip(), rain_between(7200, 7300), 7250);
  EXPECT_EQ(e["water_count"], 1);
  EXPECT_EQ(e["last_watered_at"], 7200.0);
  EXPECT_EQ(e["status"], "growing");

  // The stored record is a copy's source, never changed.
  Json stored = turnip();
  Json before = stored;
  (void)GameRules::crop_eval(*gd, stored, rain_between(0, 1e12), 1000);
  EXPECT_EQ(stored, before);
}

TEST(RulesCropEval, LateRainWiltsAndLowersTheYield) {
  // 100-second slots place the rain exactly: thirsty at 300, rain at 1300.
  auto gd = farm({{"weather", {{"slot_seconds", 100}}}, {"crops", {{"wilt_after_seconds", 600}}}});
  Json e = GameRules::crop_eval(*gd, turnip({{"water_count", 1}, {"last_watered_at", 0}}), rain_between(1300, 1400), 1350);
  EXPECT_EQ(e["water_count"], 2);
  EXPECT_EQ(e["last_watered_at"], 1300.0);
  EXPECT_EQ(e["wilted"], 1);
  EXPECT_EQ(e["yield"], 2);

  // Rain within the wilt time does not wilt.
  e = GameRules::crop_eval(*gd, turnip({{"water_count", 1}, {"last_watered_at", 0}}), rain_between(800, 900), 850);
  EXPECT_EQ(e["wilted"], 0);
  EXPECT_EQ(e["yield"], 3);

  // Yield never drops below 1.
  e = GameRules::crop_eval(*gd, turnip({{"wilted", 7}}), RulesContext(), 0);
  EXPECT_EQ(e["yield"], 1);

  // Still thirsty: the wilt moment is announced.
  e = GameRules::crop_eval(*gd, turnip({{"water_count", 1}, {"last_watered_at", 0}}), RulesContext(), 400);
  EXPECT_EQ(e["thirsty_since"], 300.0);
  EXPECT_EQ(e["wilts_at"], 900.0);
  EXPECT_TRUE(e["dies_at"].is_null());
}

TEST(RulesCropEval, ThirstBeyondTheDeathTimeKills) {
  auto gd = farm({{"weather", {{"slot_seconds", 100}}}, {"crops", {{"die_after_seconds", 3600}}}});
  const Json watered = {{"water_count", 1}, {"last_watered_at", 0}};  // thirsty from 300
  struct Case {
    RulesContext ctx;
    double now;
    const char* status;
  };
  const Case cases[] = {
      {rain_between(4000, 4100), 4050, "dead"},     // the rain came too late
      {RulesContext(), 300 + 3601, "dead"},         // it never came
      {RulesContext(), 300 + 3600, "thirsty"},      // exactly the death time: still alive
      {rain_between(3800, 3900), 3850, "growing"},  // rain in time
  };
  for (const Case& k : cases) {
    Json e = GameRules::crop_eval(*gd, turnip(watered), k.ctx, k.now);
    EXPECT_EQ(e["status"], k.status) << k.now;
  }
  Json alive = GameRules::crop_eval(*gd, turnip(watered), RulesContext(), 1000);
  EXPECT_EQ(alive["dies_at"], 3900.0);
}

TEST(RulesCropEval, PendingPartialHarvestOverridesEverything) {
  auto gd = farm({{"crops", {{"die_after_seconds", 10}}}});
  struct Case {
    Json extra;
    Json left;  // null: no harvest pending
  };
  const Case cases[] = {
      {{{"left_qty", 2}}, 2},
      {{{"left", 4}}, 4},                        // an evaluated crop evaluated again
      {{{"left_qty", nullptr}, {"left", 4}}, nullptr},  // the key is there but empty
      {{{"left_qty", 1}, {"left", 4}}, 1},
  };
  for (const Case& k : cases) {
    // Planted long ago and never watered: dead unless a harvest is pending.
    Json e = GameRules::crop_eval(*gd, turnip(k.extra), RulesContext(), 100000);
    SCOPED_TRACE(k.extra.dump());
    if (k.left.is_null()) {
      EXPECT_EQ(e["status"], "dead");
      EXPECT_FALSE(e.contains("left"));
    } else {
      EXPECT_EQ(e["status"], "ready");
      EXPECT_EQ(e["stage"], 3);
      EXPECT_EQ(e["yield"], k.left);
      EXPECT_EQ(e["left"], k.left);
    }
  }
}

TEST(RulesCropEval, UnknownCropIsAnsweredUnchanged) {
  auto gd = farm();
  Json rec = {{"crop", "moonflower"}, {"plot", 12}, {"planted_at", 5}};
  EXPECT_EQ(GameRules::crop_eval(*gd, rec, RulesContext(), 1e6), rec);
}

TEST(RulesCropEval, RainSearchIsBoundedPerEvaluation) {
  auto gd = farm();
  // The only rain is 2500 slots after planting: past the 2000 looks an evaluation may take.
  RulesContext c = rain_between(2500.0 * 3600, 2501.0 * 3600);
  Json e = GameRules::crop_eval(*gd, turnip(), c, 2600.0 * 3600);
  EXPECT_EQ(e["water_count"], 0);
  EXPECT_EQ(e["status"], "thirsty");
  // A crop a thousand years old still answers.
  e = GameRules::crop_eval(*gd, turnip(), RulesContext(), 3.2e10);
  EXPECT_EQ(e["status"], "thirsty");
}

TEST(RulesCropEval, ZeroGrowthOrWaterRequirementNeverDividesByZero) {
  auto gd = farm(Json::object(),
                 {{"no_water", {{"growth_seconds", 900}, {"water_required", 0}, {"harvest_quantity", 2}}},
                  {"instant", {{"growth_seconds", 0}, {"water_required", 2}, {"harvest_quantity", 2}}},
                  {"nothing", {{"growth_seconds", 0}, {"water_required", 0}, {"harvest_quantity", 2}}}});
  struct Case {
    Json rec;
    double now;
    const char* status;
    double progress;
  };
  const Case cases[] = {
      // Needs no water: ripens over its growth time from planting.
      {{{"crop", "no_water"}, {"planted_at", 0}}, 450, "growing", 0.5},
      {{{"crop", "no_water"}, {"planted_at", 0}}, 900, "ready", 1.0},
      // No growth time: each watering carries it for no time; ripe once watered enough.
      {{{"crop", "instant"}, {"planted_at", 0}, {"water_count", 1}, {"last_watered_at", 10}}, 20, "thirsty", 0.5},
      {{{"crop", "instant"}, {"planted_at", 0}, {"water_count", 2}, {"last_watered_at", 10}}, 20, "ready", 1.0},
      {{{"crop", "nothing"}, {"planted_at", 0}}, 0, "ready", 1.0},
  };
  for (const Case& k : cases) {
    Json e = GameRules::crop_eval(*gd, k.rec, rain_between(0, 0), k.now);
    SCOPED_TRACE(k.rec.dump());
    EXPECT_EQ(e["status"], k.status);
    ASSERT_TRUE(e["progress"].is_number());
    EXPECT_TRUE(std::isfinite(e["progress"].get<double>()));
    EXPECT_NEAR(e["progress"].get<double>(), k.progress, 1e-9);
  }
  // With rain everywhere a zero growth time still stops at the water requirement.
  Json e = GameRules::crop_eval(*gd, {{"crop", "instant"}, {"planted_at", 0}}, rain_between(0, 1e12), 50);
  EXPECT_EQ(e["water_count"], 2);
  EXPECT_EQ(e["status"], "ready");
}

TEST(RulesCropEval, CatchUpAgreesWithTheSlotWeather) {
  Json seasons = {{"seasons", {{"spring", {{"weather_weights", Json::parse(R"([["rain", 10], ["storm", 5]])")}}}}}};
  Json weather = {{"weather", {{"rain", {{"waters_crops", true}}}, {"storm", {{"waters_crops", true}}}}}};
  Json crops = {{"crops", {{"turnip", {{"growth_seconds", 900}, {"water_required", 3}, {"harvest_quantity", 3}}}}}};
  auto gd = tw::test::make_data({{"data/crops/crops.json", crops},
                                 {"data/world/weather.json", weather},
                                 {"data/world/seasons.json", seasons}});
  for (int64_t seed : {1, 99, 123456, 2147482999}) {
    RulesContext c;
    c.seed = seed;
    int64_t first = 0;
    while (!GameRules::weather_waters(*gd, GameRules::weather_for_slot(*gd, c, first))) ++first;
    const double rain_at = first * 3600.0;
    Json e = GameRules::crop_eval(*gd, turnip({{"planted_at", 10}}), c, std::max(10.0, rain_at) + 1);
    EXPECT_EQ(e["water_count"], 1) << seed;
    EXPECT_EQ(e["last_watered_at"], std::max(10.0, rain_at)) << seed;
  }
}
