#include <gtest/gtest.h>

#include "core/rules/game_rules.hpp"
#include "rules_test_data.hpp"

using tw::GameRules;
using tw::Json;

namespace {

std::unique_ptr<tw::GameData> barnyard(const Json& balance = Json::object()) {
  Json animals = {{"animals",
                   {{"hen", {{"product_item", "egg"}}},
                    {"duck", {{"needs_water", true}, {"habitat", "pond"}}},
                    {"dog", {{"kind", "pet"}, {"guard", true}}}}}};
  return tw::test::make_data({{"data/balance.json", balance}, {"data/animals/animals.json", animals}});
}

Json animal(const char* species, const Json& extra = Json::object()) {
  Json a = {{"species", species}, {"born_at", 0}};
  for (auto& [k, v] : extra.items()) a[k] = v;
  return a;
}

constexpr double H = 3600;

}  // namespace

TEST(RulesAnimal, BaseHappinessDecaysHourlyDownToTheMinimum) {
  auto gd = barnyard();
  struct Case { Json happiness, at; double now; int64_t want; };
  const Case cases[] = {
      {70, 0, 10 * H, 50},
      {20, 100, 100, 30},        // below the minimum is lifted to it
      {70, 0, 0.5 * H, 69},      // floor(2 x 0.5) = 1
      {70, 0, 1.4 * H, 68},      // floor(2.8) = 2: the floor is on the product
      {100, 5000, 0, 100},       // set in the future: no decay
      {150, 0, 0, 100},          // capped at 100
      {nullptr, nullptr, 7 * H, 70},  // defaults: 70, set now
  };
  for (const Case& k : cases) {
    Json a = animal("hen");
    if (!k.happiness.is_null()) a["happiness"] = k.happiness;
    if (!k.at.is_null()) a["happiness_at"] = k.at;
    EXPECT_EQ(GameRules::animal_base_happiness(*gd, a, k.now), k.want) << a.dump();
  }
  // A minimum far beyond any whole number still answers a high happiness, not a wrapped one.
  auto odd = barnyard({{"animals", {{"happiness_min", 1e30}}}});
  EXPECT_GE(GameRules::animal_base_happiness(*odd, animal("hen"), 0), 100);
}

TEST(RulesAnimal, FeedingCountsUntilTheNextCollection) {
  auto gd = barnyard();
  struct Case { Json extra; bool fed, can_feed, product_ready; };
  const Case cases[] = {
      {Json::object(), false, true, false},
      {{{"fed_at", 100}, {"next_product_at", 500}}, true, false, true},
      {{{"fed_at", 100}, {"last_collected_at", 200}, {"next_product_at", 500}}, false, true, false},
      {{{"fed_at", 300}, {"last_collected_at", 200}, {"next_product_at", 500}}, true, false, true},
      {{{"fed_at", 300}, {"last_collected_at", 300}}, false, true, false},  // same moment: not later
      {{{"fed_at", 100}, {"next_product_at", 5000}}, true, false, false},  // not yet
      {{{"fed_at", 100}}, true, false, false},                             // no product time
  };
  for (const Case& k : cases) {
    tw::AnimalStatus s = GameRules::animal_status(*gd, animal("hen", k.extra), 1000);
    SCOPED_TRACE(k.extra.dump());
    EXPECT_EQ(s.kind, "livestock");
    EXPECT_EQ(s.fed, k.fed);
    EXPECT_EQ(s.can_feed, k.can_feed);
    EXPECT_EQ(s.product_ready, k.product_ready);
    EXPECT_TRUE(s.watered);  // hens need no water
    EXPECT_EQ(s.strength, 0);
  }
  // Fed long ago: still fed, but hungry again, so it may be fed.
  tw::AnimalStatus s = GameRules::animal_status(*gd, animal("hen", {{"fed_at", 0}}), 21601);
  EXPECT_TRUE(s.fed);
  EXPECT_TRUE(s.hungry);
  EXPECT_TRUE(s.can_feed);
}

TEST(RulesAnimal, WaterNeedsAndSickness) {
  auto gd = barnyard();
  tw::AnimalStatus dry = GameRules::animal_status(*gd, animal("duck", {{"fed_at", 0}, {"next_product_at", 0}}), 100);
  EXPECT_TRUE(dry.needs_water);
  EXPECT_FALSE(dry.watered);
  EXPECT_TRUE(dry.thirsty);
  EXPECT_TRUE(dry.can_water);
  EXPECT_FALSE(dry.product_ready);  // needs its water first

  tw::AnimalStatus wet = GameRules::animal_status(*gd, animal("duck", {{"fed_at", 0}, {"watered_at", 0}, {"next_product_at", 0}}), 100);
  EXPECT_TRUE(wet.watered);
  EXPECT_FALSE(wet.can_water);
  EXPECT_TRUE(wet.product_ready);

  // Neglect counts from the older of feeding and watering (birth when never done).
  EXPECT_FALSE(GameRules::animal_status(*gd, animal("duck", {{"fed_at", 129600}, {"watered_at", 0}}), 129600).sick);
  EXPECT_TRUE(GameRules::animal_status(*gd, animal("duck", {{"fed_at", 129600}, {"watered_at", 0}}), 129601).sick);
  EXPECT_FALSE(GameRules::animal_status(*gd, animal("hen", {{"fed_at", 129600}}), 129601).sick);
  tw::AnimalStatus sick = GameRules::animal_status(*gd, animal("hen", {{"next_product_at", 0}}), 200000);
  EXPECT_TRUE(sick.sick);
  EXPECT_FALSE(sick.dead);  // no death time configured: animals never die
}

TEST(RulesAnimal, DeathWhenConfigured) {
  auto gd = barnyard({{"animals", {{"death_after_seconds", 1000}}}});
  // A pet dies of hunger only; other animals of any neglect.
  EXPECT_FALSE(GameRules::animal_status(*gd, animal("dog", {{"fed_at", 500}}), 1500).dead);
  EXPECT_TRUE(GameRules::animal_status(*gd, animal("dog", {{"fed_at", 500}}), 1501).dead);
  EXPECT_TRUE(GameRules::animal_status(*gd, animal("duck", {{"fed_at", 1400}}), 1500).dead);  // never watered
  EXPECT_FALSE(GameRules::animal_status(*gd, animal("duck", {{"fed_at", 1400}, {"watered_at", 1400}}), 1500).dead);
}

TEST(RulesAnimal, PetsNeverProduceAndFeedWhenHungry) {
  auto gd = barnyard();
  tw::AnimalStatus s = GameRules::animal_status(*gd, animal("dog", {{"fed_at", 0}, {"next_product_at", 0}}), 100);
  EXPECT_EQ(s.kind, "pet");
  EXPECT_TRUE(s.fed);
  EXPECT_FALSE(s.product_ready);
  EXPECT_FALSE(s.can_feed);  // not hungry
  // Collected after feeding: a livestock animal could be fed again, a pet only when hungry.
  s = GameRules::animal_status(*gd, animal("dog", {{"fed_at", 0}, {"last_collected_at", 50}}), 100);
  EXPECT_FALSE(s.fed);
  EXPECT_FALSE(s.can_feed);
  s = GameRules::animal_status(*gd, animal("dog", {{"fed_at", 0}}), 21601);
  EXPECT_TRUE(s.can_feed);
}

TEST(RulesAnimal, GuardStrengthFollowsCare) {
  auto gd = barnyard();
  struct Case { Json extra; double now; int64_t want; };
  const Case cases[] = {
      {{{"level", 4}, {"fed_at", 0}}, 2 * 21600, 4},        // fed within two intervals
      {{{"level", 4}, {"fed_at", 0}}, 2 * 21600 + 1, 2},    // fed too long ago: level - 2
      {{{"level", 1}}, 10, 1},                              // never fed, low level: at least 1
      {{{"level", 5}, {"fed_at", 0}}, 200000, 1},           // sick
      {{{"fed_at", 0}}, 10, 1},                             // level defaults to 1
  };
  for (const Case& k : cases)
    EXPECT_EQ(GameRules::animal_status(*gd, animal("dog", k.extra), k.now).strength, k.want) << k.extra.dump();
}

TEST(RulesAnimal, PettingCooldownAndUnknownSpecies) {
  auto gd = barnyard();
  EXPECT_TRUE(GameRules::animal_status(*gd, animal("hen"), 10).can_pet);
  EXPECT_FALSE(GameRules::animal_status(*gd, animal("hen", {{"last_pet_at", 0}}), 1799).can_pet);
  EXPECT_TRUE(GameRules::animal_status(*gd, animal("hen", {{"last_pet_at", 0}}), 1800).can_pet);

  tw::AnimalStatus s = GameRules::animal_status(*gd, animal("griffin", {{"fed_at", 0}}), 10);
  EXPECT_EQ(s.kind, "livestock");
  EXPECT_FALSE(s.needs_water);
  EXPECT_EQ(s.strength, 0);
  Json j = s.to_json();
  EXPECT_EQ(j.size(), 13u);
  EXPECT_EQ(j["kind"], "livestock");
}
