/*
 * Checks the GameRules balance formulas against worked numbers: synergy, level thresholds, energy
 * and hunger, and the tree cap. make_data({}) supplies the untuned figures, and a
 * data/balance.json entry overrides chosen settings to show what they move. Times are passed in as
 * seconds, so the results do not depend on a clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/rules/game_rules.hpp"
#include "rules_test_data.hpp"

using tw::GameRules;
using tw::Json;

TEST(RulesSynergy, DecaysPerDayWithinBounds) {
  auto gd = tw::test::make_data({});
  const double t = 1700000000;
  struct Case { int64_t synergy; double at, now; int64_t want; };
  // The loss is floor(12 x days): two days cost 24, so 50 becomes 26, and one second short of a
  // day costs 11.
  const Case cases[] = {
      {50, t, t + 2 * 86400, 26},
      {50, t, t + 86399, 39},     // floor(11.99)
      {5, t, t + 10 * 86400, 0},  // never below 0
      {130, t, t, 100},           // never above 100
      {50, t + 999, t, 50},       // a future stamp does not add
  };
  for (const Case& k : cases)
    EXPECT_EQ(GameRules::synergy_now(*gd, k.synergy, k.at, k.now), k.want) << k.synergy << " " << k.now - k.at;
}

TEST(RulesSynergy, RewardMultiplierRoundsToThousandths) {
  auto gd = tw::test::make_data({});
  struct Case { int64_t synergy, members; double want; };
  // For two members the result runs from 0.6 at synergy 0 to 1.0 at 100, so 60 gives 0.6 + 0.4 x
  // 0.6 = 0.84. A single member gets 1.0 even at synergy 0.
  const Case cases[] = {{60, 2, 0.84}, {100, 2, 1.0}, {0, 1, 1.0}, {0, 2, 0.6}, {33, 2, 0.732}, {1, 2, 0.604}};
  for (const Case& k : cases)
    EXPECT_NEAR(GameRules::reward_mult(*gd, k.synergy, k.members), k.want, 1e-12) << k.synergy << "/" << k.members;
  auto tuned = tw::test::make_data({{"data/balance.json", {{"synergy", {{"min_multiplier", 0.5}}}}}});
  EXPECT_NEAR(GameRules::reward_mult(*tuned, 1, 2), 0.505, 1e-12);  // a half rounds up
}

TEST(RulesLevels, ThresholdsGrowByTheSteps) {
  auto gd = tw::test::make_data({});
  // The first step costs 50 and each later one 25 more: 50, 75, 100, 125. Level 4 therefore needs
  // 50 + 75 + 100 = 225.
  const int64_t want[] = {0, 50, 125, 225, 350};
  for (int64_t level = 1; level <= 5; ++level) EXPECT_EQ(GameRules::xp_threshold(*gd, level), want[level - 1]) << level;
  auto tuned = tw::test::make_data({{"data/balance.json", {{"xp", {{"level_base", 10}, {"level_growth", 3}}}}}});
  EXPECT_EQ(GameRules::xp_threshold(*tuned, 4), 3 * 10 + 3 * 3);

  // Absurd levels or steps saturate instead of wrapping into negative thresholds.
  const int64_t top = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(GameRules::xp_threshold(*gd, top), top);
  // Uncapped, both would be near 1.1e20, far past int64_t, so equal results are expected and a
  // strict comparison would fail.
  EXPECT_GE(GameRules::xp_threshold(*gd, 3000000001LL), GameRules::xp_threshold(*gd, 3000000000LL));
  auto steep = tw::test::make_data({{"data/balance.json", {{"xp", {{"level_growth", 1e18}}}}}});
  // Level 10 adds 36 growth steps, 3.6e19 in all, while level 1 has no step to pay for.
  EXPECT_EQ(GameRules::xp_threshold(*steep, 10), top);
  EXPECT_EQ(GameRules::xp_threshold(*steep, 1), 0);
}

TEST(RulesEnergy, RefillsOnlyAfterTheGraceWhileAway) {
  auto gd = tw::test::make_data({});
  const double t = 1000;
  struct Case { double energy, dt, want; };
  // The first 300 seconds give nothing, then energy returns at 12.5 an hour: 40 becomes 52.5 after
  // one counted hour. Results stay within 0 to 100, and a negative gap changes nothing.
  const Case cases[] = {
      {40, 300, 40}, {40, 300 + 3600, 52.5}, {40, 300 + 8 * 3600, 100}, {-10, 0, 0}, {140, 0, 100}, {40, -500, 40},
  };
  for (const Case& k : cases) EXPECT_NEAR(GameRules::energy_now(*gd, k.energy, t, t + k.dt), k.want, 1e-9) << k.dt;
}

TEST(RulesEnergy, SpeedAndDrain) {
  auto gd = tw::test::make_data({});
  EXPECT_NEAR(GameRules::energy_speed(*gd, 25), 0.8, 1e-12);
  EXPECT_NEAR(GameRules::energy_speed(*gd, 0), 0.6, 1e-12);
  EXPECT_NEAR(GameRules::energy_speed(*gd, -5), 0.6, 1e-12);
  EXPECT_EQ(GameRules::energy_speed(*gd, 50), 1.0);

  struct Case { double food, want; };
  // Falls in a straight line from 2.5 at no food to 1.0 at 25, so 12.5 gives 1.75. Food outside
  // that span is held to the nearer end.
  const Case mult[] = {{0, 2.5}, {12.5, 1.75}, {25, 1.0}, {30, 1.0}, {-10, 2.5}};
  for (const Case& k : mult) EXPECT_NEAR(GameRules::hunger_mult(*gd, k.food), k.want, 1e-12) << k.food;

  // A full bar lasts 120 minutes fed and 48 minutes starving.
  EXPECT_NEAR(GameRules::energy_drain(*gd, 120 * 60, 25), 100.0, 1e-9);
  EXPECT_NEAR(GameRules::energy_drain(*gd, 120 * 60), 100.0, 1e-9);
  // Starving drains 2.5 times as fast, and 48 x 2.5 = 120 minutes' worth.
  EXPECT_NEAR(GameRules::energy_drain(*gd, 48 * 60, 0), 100.0, 1e-9);
  EXPECT_NEAR(GameRules::food_drain(*gd, 180 * 60), 100.0, 1e-9);
}

TEST(RulesEnergy, ZeroDivisorsTurnTheFormulaOff) {
  auto gd = tw::test::make_data({{"data/balance.json",
                                  {{"energy", {{"drain_minutes", 0}, {"refill_offline_hours", 0}, {"tired_below", 0}}},
                                   {"hunger", {{"empty_minutes", 0}, {"hungry_below", 0}}}}}});
  EXPECT_EQ(GameRules::energy_drain(*gd, 600, 0), 0.0);
  EXPECT_EQ(GameRules::food_drain(*gd, 600), 0.0);
  EXPECT_EQ(GameRules::energy_now(*gd, 40, 0, 1e6), 40.0);  // no refill
  // -1 is used because it still lies below a threshold of 0, so the below-threshold case is tried
  // with a zero divisor.
  EXPECT_EQ(GameRules::energy_speed(*gd, -1), 1.0);
  EXPECT_EQ(GameRules::hunger_mult(*gd, -1), 1.0);
}

TEST(RulesOrchard, TreeCapDependsOnTheOrchard) {
  auto deflt = tw::test::make_data({});
  EXPECT_EQ(GameRules::tree_cap(*deflt, false), 3);
  EXPECT_EQ(GameRules::tree_cap(*deflt, true), 3);
  // Untuned, both caps are 3 and the flag makes no visible difference. Distinct values show which
  // setting it selects.
  auto tuned = tw::test::make_data({{"data/balance.json", {{"crops", {{"tree_cap", 2}, {"orchard_max_trees", 6}}}}}});
  EXPECT_EQ(GameRules::tree_cap(*tuned, false), 2);
  EXPECT_EQ(GameRules::tree_cap(*tuned, true), 6);
}
