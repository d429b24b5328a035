// Feeding, watering, petting, collecting, naming and placing animals; pets levelling up.
#include <gtest/gtest.h>

#include "couple_action_test.hpp"

namespace tw::testing {
namespace {

// Starts from the shared server documents and replaces or extends what the animal tests need. The
// species differ on purpose: the quail has no needs_water, the dog makes no product, and the fish
// is aquatic.
std::map<std::string, Json> animal_docs() {
  auto d = server_test_docs();
  // Test time moves only when a test advances h.now, so many actions can share one instant; the
  // high limit keeps them from being refused for their rate.
  d["data/balance.json"]["rate_limit"] = {{"actions_per_10s", 100000}};
  d["data/balance.json"]["synergy"]["gains"]["pet_together"] = 3;
  d["data/balance.json"]["synergy"]["daily_caps"]["pet_together"] = 5;
  d["data/animals/animals.json"] = Json::parse(R"({"animals": {
    "chicken": {"name": "Chicken", "product_item": "egg", "product_text": "laid an egg",
                "feed_items": ["corn", "wheat"], "needs_water": true, "production_seconds": 1000},
    "quail": {"product_item": "egg", "feed_items": ["corn"], "production_seconds": 1005},
    "dog": {"name": "Dog", "kind": "pet", "feed_items": ["dog_food"]},
    "fish": {"kind": "aquatic", "product_item": "pearl", "product_text": "made a pearl",
             "feed_items": ["fish_food"], "habitat": "pond"}
  }})");
  Json& items = d["data/items/items.json"]["items"];
  for (const char* i : {"corn", "wheat", "dog_food", "fish_food", "pearl"})
    items[i] = {{"name", i}, {"category", "supply"}};
  items["basket"] = {{"name", "Basket"}, {"category", "supply"}, {"stack_max", 1}};
  // The pen covers x 24 to 31 and y 2 to 6, and placement leaves a one-tile border around the 36
  // by 22 map. The placing test picks its tiles from these ranges.
  Json farm = Json::parse(R"({"id": "farm", "kind": "outdoor", "width": 36, "height": 22,
    "garden": true, "placement_rect": [1, 1, 34, 20], "pen_rect": [24, 2, 8, 5],
    "legend": {"g": {"tile": "grass"}}})");
  farm["layout"] = Json::array();
  // One string per row and one character per tile: 22 rows of 36 match the height and width above.
  for (int y = 0; y < 22; ++y) farm["layout"].push_back(std::string(36, 'g'));
  d["data/areas/farm.json"] = farm;
  return d;
}

class Animals : public CoupleActionTest {
 public:
  Animals() : CoupleActionTest(animal_docs()) {
  }

  // Returns a reference into the world document. Adding another animal can move the array's
  // elements, so the tests look an animal up again instead of keeping an older reference. An
  // unknown id fails the test but still returns the first entry, so the test can run on.
  Json& animal(const std::string& id) {
    for (auto& a : w()["animals"])
      if (a["id"] == id) return a;
    ADD_FAILURE() << "no animal " << id;
    return w()["animals"][0];
  }
  // A newborn that was never fed, watered, petted or collected from, with happiness 70 as of now
  // and a product due in 1000 s. Tests change just the fields they care about.
  Json& add_animal(const std::string& id, const std::string& species, const std::string& name) {
    w()["animals"].push_back({{"id", id},
                              {"species", species},
                              {"name", name},
                              {"personality", "shy"},
                              {"born_at", h.now},
                              {"happiness", 70},
                              {"happiness_at", h.now},
                              {"fed_at", nullptr},
                              {"watered_at", nullptr},
                              {"level", 1},
                              {"care_points", 0},
                              {"last_pet_at", nullptr},
                              {"last_collected_at", nullptr},
                              {"next_product_at", h.now + 1000}});
    return w()["animals"].back();
  }
  // Fed and watered a moment ago, product due, happiness as given.
  Json& ready_hen(const std::string& id, int happiness) {
    // happiness_at stays at h.now, so the given happiness has had no time to decay when the test
    // collects.
    Json& a = add_animal(id, "chicken", "Clover");
    a["fed_at"] = h.now - 100;
    a["watered_at"] = h.now - 100;
    a["next_product_at"] = h.now - 1;
    a["happiness"] = happiness;
    return a;
  }
};

// The unknown id "nope" proves the order: a malformed field is reported even though the animal
// does not exist, and no_animal appears only once the payload is well formed. A blank name is
// bad_name, while a missing one is bad_payload.
TEST_F(Animals, PayloadIsValidatedBeforeTheLookup) {
  std::string long_id(37, 'a');
  refused("feed_animal", Json::object(), "bad_payload", "animal is required");
  refused("water_animal", {{"animal", long_id}}, "bad_payload", "animal");
  refused("feed_animal", {{"animal", "nope"}, {"item", "Corn"}}, "bad_payload", "item is not a valid id");
  refused("name_animal", {{"animal", "nope"}, {"name", "  "}}, "bad_name");
  refused("name_animal", {{"animal", "nope"}}, "bad_payload", "name is required");
  refused("place_animal", {{"animal", "nope"}, {"x", 100}, {"y", 3}}, "bad_payload", "x is out of range");
  for (const char* action : {"feed_animal", "water_animal", "pet_animal", "collect_product"})
    refused(action, {{"animal", "nope"}}, "no_animal");
  refused("name_animal", {{"animal", "nope"}, {"name", "Bea"}}, "no_animal");
  refused("place_animal", {{"animal", "nope"}, {"x", 3}, {"y", 3}}, "no_animal");
}

// Goes through the checks in order. Hunger comes before food, so a fed hen is refused even with an
// empty bag. With no item named, nothing suitable in the bag gives need_feed; a named item must
// first be on the species' list and then be in the bag.
TEST_F(Animals, FeedRefusals) {
  Json& hen = add_animal("a1", "chicken", "Clover");
  hen["fed_at"] = h.now;
  refused("feed_animal", {{"animal", "a1"}}, "not_hungry");
  animal("a1")["fed_at"] = nullptr;
  refused("feed_animal", {{"animal", "a1"}}, "need_feed");
  inv()["dog_food"] = 1;
  refused("feed_animal", {{"animal", "a1"}, {"item", "dog_food"}}, "wrong_food");
  refused("feed_animal", {{"animal", "a1"}, {"item", "corn"}}, "not_enough_items", "corn");
}

TEST_F(Animals, FeedingStartsProduction) {
  add_animal("a1", "chicken", "Clover");
  inv()["wheat"] = 1;
  inv()["corn"] = 1;
  Json r = ok("u1", "feed_animal", {{"animal", "a1"}});
  EXPECT_EQ(r["result"], (Json{{"animal", "a1"}, {"item", "corn"}}));  // first in the species' list
  const Json& a = animal("a1");
  // Feeding adds 10 to the starting 70.
  EXPECT_EQ(a["happiness"], 80);
  EXPECT_EQ(a["fed_at"], h.now);
  EXPECT_EQ(a["happiness_at"], h.now);
  // The multiplier uses the happiness after feeding: 1.2 - 0.32 = 0.88. The earlier value of 70
  // would have given 0.92 and a wait of 920 s.
  EXPECT_EQ(a["next_product_at"], h.now + 880);  // 1000 x (1.2 - 0.4 x 0.8)
  // An item used up is removed from the inventory instead of staying with a count of 0.
  EXPECT_FALSE(inv().contains("corn"));
  EXPECT_EQ(w()["cozy_xp"], 2);
  EXPECT_TRUE(r["patch"].contains("animals"));
  EXPECT_FALSE(r["patch"].contains("feed"));
}

TEST_F(Animals, ProductionTimeRoundsDecimalHalvesUp) {
  // 1005 x (1.2 - 0.4 x 0.75) = 904.5 exactly in decimal.
  Json& q = add_animal("q1", "quail", "Qi");
  // Feeding lifts 65 to 75, the value used in the sum above. 1.2 and 0.4 have no exact binary
  // form, so plain floating-point arithmetic can land just under the half and round to 904 instead
  // of 905.
  q["happiness"] = 65;
  inv()["corn"] = 1;
  ok("u1", "feed_animal", {{"animal", "q1"}});
  EXPECT_EQ(animal("q1")["happiness"], 75);
  EXPECT_EQ(animal("q1")["next_product_at"], h.now + 905);
}

// Only the first feeding after a collection starts production. A restart here would move the due
// time to h.now + 880, as in FeedingStartsProduction, so the 5 s left make the difference plain.
TEST_F(Animals, FeedingAHungryButFedAnimalKeepsItsProductTime) {
  Json& hen = add_animal("a1", "chicken", "Clover");
  hen["fed_at"] = h.now - 30000;  // fed since the last collection, hungry again
  hen["next_product_at"] = h.now + 5;
  inv()["wheat"] = 1;
  ok("u1", "feed_animal", {{"animal", "a1"}, {"item", "wheat"}});
  EXPECT_EQ(animal("a1")["next_product_at"], h.now + 5);
  EXPECT_EQ(animal("a1")["fed_at"], h.now);
}

// The dog's species has no needs_water, so it is refused outright. Thirst is checked before the
// water supply: the watered hen gives not_thirsty although the member carries no water yet.
TEST_F(Animals, Watering) {
  add_animal("d1", "dog", "Biscuit");
  Json& hen = add_animal("a1", "chicken", "Clover");
  hen["watered_at"] = h.now;
  refused("water_animal", {{"animal", "d1"}}, "no_water_needed");
  refused("water_animal", {{"animal", "a1"}}, "not_thirsty");
  animal("a1")["watered_at"] = nullptr;
  refused("water_animal", {{"animal", "a1"}}, "need_water");
  w()["members"][0]["water"] = 2;
  Json r = ok("u1", "water_animal", {{"animal", "a1"}});
  EXPECT_EQ(r["result"], (Json{{"animal", "a1"}}));
  // Water is carried by the member, here u1, and one unit goes per animal: 2 becomes 1.
  EXPECT_EQ(w()["members"][0]["water"], 1);
  EXPECT_EQ(animal("a1")["watered_at"], h.now);
  EXPECT_TRUE(r["patch"].contains("members"));
  EXPECT_TRUE(r["patch"].contains("animals"));
}

TEST_F(Animals, PettingAloneAndOnCooldown) {
  add_animal("d1", "dog", "Biscuit");
  Json r = ok("u1", "pet_animal", {{"animal", "d1"}});
  EXPECT_EQ(r["result"], (Json{{"animal", "d1"}, {"personality", "shy"}, {"together", false}, {"synergy", 0}}));
  EXPECT_EQ(animal("d1")["happiness"], 75);
  EXPECT_EQ(animal("d1")["last_pet_at"], h.now);
  EXPECT_FALSE(r["patch"].contains("feed"));
  // On cooldown: success, nothing changes.
  h.now += 60;
  // A copy, not a reference, so the comparison below covers the whole record. An unchanged
  // last_pet_at also means that petting during the cooldown does not extend it.
  Json before = animal("d1");
  r = ok("u1", "pet_animal", {{"animal", "d1"}});
  EXPECT_EQ(r["result"], (Json{{"animal", "d1"}, {"personality", "shy"}, {"together", false},
                               {"synergy", 0}, {"cuddle", true}}));
  EXPECT_EQ(animal("d1"), before);
  EXPECT_FALSE(r["patch"].contains("animals"));
}

// u1 pets the dog 300 s after u2 did, which still falls inside the shared window, so the cooldown
// is set aside and the gain is 10 instead of 5: 70, 75, then 85.
TEST_F(Animals, PettingTogetherDoublesTheGainEvenOnCooldown) {
  add_animal("d1", "dog", "Biscuit");
  add_animal("a1", "chicken", "Clover");
  ok("u2", "pet_animal", {{"animal", "a1"}});  // another animal: no help
  ok("u2", "pet_animal", {{"animal", "d1"}});
  EXPECT_EQ(animal("d1")["happiness"], 75);
  h.now += 300;
  Json r = ok("u1", "pet_animal", {{"animal", "d1"}});
  EXPECT_EQ(r["result"]["together"], true);
  EXPECT_EQ(r["result"]["synergy"], 3);
  EXPECT_FALSE(r["result"].contains("cuddle"));
  EXPECT_EQ(animal("d1")["happiness"], 85);  // 300 s of decay is below a point
  ASSERT_EQ(r["patch"]["feed"].size(), 1u);
  EXPECT_EQ(r["patch"]["feed"][0]["kind"], "couple");
  EXPECT_EQ(r["patch"]["feed"][0]["payload"], (Json{{"kind", "pet_together"}, {"name", "Biscuit"}}));
  // Past the window the cooldown holds again.
  h.now += 301;
  // By now u1's own pet is 301 s old and u2's is 601 s old, so neither helps and the action ends
  // as a plain cuddle.
  EXPECT_EQ(ok("u1", "pet_animal", {{"animal", "d1"}})["result"]["cuddle"], true);
}

TEST_F(Animals, PetsLevelUpEverySixthCareAction) {
  add_animal("d1", "dog", "Biscuit");
  for (int i = 1; i <= 5; ++i) {
    ok("u1", "pet_animal", {{"animal", "d1"}});
    // 1800 s is enough to clear the petting cooldown, so all five pets earn a care point.
    h.now += 1800;
  }
  EXPECT_EQ(animal("d1")["care_points"], 5);
  EXPECT_EQ(animal("d1")["level"], 1);
  inv()["dog_food"] = 1;
  // Feeding supplies the sixth point, which shows that petting and feeding share one counter;
  // reaching the level resets it to 0.
  Json r = ok("u1", "feed_animal", {{"animal", "d1"}});
  EXPECT_EQ(animal("d1")["level"], 2);
  EXPECT_EQ(animal("d1")["care_points"], 0);
  ASSERT_EQ(r["patch"]["feed"].size(), 1u);
  EXPECT_EQ(r["patch"]["feed"][0]["kind"], "pet_level");
  // The level belongs to the animal, so the feed entry names no player.
  EXPECT_TRUE(r["patch"]["feed"][0]["actor_id"].is_null());
  EXPECT_EQ(r["patch"]["feed"][0]["payload"], (Json{{"name", "Biscuit"}, {"species", "dog"}, {"level", 2}}));
  EXPECT_EQ(animal("d1")["next_product_at"], h.now - 9000 + 1000);  // a pet's product time is left alone

  // At the top level the points keep growing; livestock never collects any.
  animal("d1")["level"] = 5;
  animal("d1")["care_points"] = 7;
  // The last pet was 1800 s ago, so this one counts and takes the points from 7 to 8 without a
  // level-up.
  ok("u1", "pet_animal", {{"animal", "d1"}});
  EXPECT_EQ(animal("d1")["level"], 5);
  EXPECT_EQ(animal("d1")["care_points"], 8);
  add_animal("a1", "chicken", "Clover");
  ok("u1", "pet_animal", {{"animal", "a1"}});
  EXPECT_EQ(animal("a1")["care_points"], 0);
}

// Shows the order of the checks. Hen a1 is not ready, yet without a basket it is refused for the
// basket. Hen s1 was born 200000 s ago and never fed, so it is sick, and that is reported even
// though its product time has passed; a1, just born, is merely not ready.
TEST_F(Animals, CollectRefusals) {
  add_animal("d1", "dog", "Biscuit");
  Json& sick = add_animal("s1", "chicken", "Pip");
  sick["born_at"] = h.now - 200000;
  sick["next_product_at"] = h.now - 1;
  add_animal("a1", "chicken", "Clover");  // never fed
  refused("collect_product", {{"animal", "d1"}}, "nothing_to_collect");
  refused("collect_product", {{"animal", "a1"}}, "need_basket");
  inv()["basket"] = 1;
  refused("collect_product", {{"animal", "s1"}}, "animal_sick");
  refused("collect_product", {{"animal", "a1"}}, "not_ready");
  ready_hen("r1", 70);
  // Two eggs fill the space for eggs in the test data, so not even one more fits; the full-bag
  // test below relies on the same limit.
  inv()["egg"] = 2;
  refused("collect_product", {{"animal", "r1"}}, "bag_full", "egg");
}

TEST_F(Animals, Collecting) {
  ready_hen("r1", 70);
  inv()["basket"] = 1;
  double due = animal("r1")["next_product_at"].get<double>();
  Json r = ok("u1", "collect_product", {{"animal", "r1"}});
  EXPECT_EQ(r["result"], (Json{{"animal", "r1"}, {"item", "egg"}, {"qty", 1}}));
  EXPECT_EQ(inv()["egg"], 1);
  EXPECT_EQ(animal("r1")["last_collected_at"], h.now);
  // Collecting leaves the due time in the past. What blocks the second collection is that the last
  // feeding is now older than last_collected_at.
  EXPECT_EQ(animal("r1")["next_product_at"], due);
  EXPECT_EQ(w()["cozy_xp"], 3);
  ASSERT_EQ(r["patch"]["feed"].size(), 1u);
  EXPECT_EQ(r["patch"]["feed"][0]["payload"],
            (Json{{"name", "Clover"}, {"species", "chicken"}, {"item", "egg"}, {"qty", 1}}));
  EXPECT_EQ(w()["memories"][0]["event_type"], "first_egg");
  // Made from the animal's name and the species' product_text, with an exclamation mark added.
  EXPECT_EQ(w()["memories"][0]["title"], "Clover laid an egg!");
  EXPECT_EQ(w()["memories"][0]["description"], "Our first egg, straight from Clover.");
  EXPECT_EQ(w()["memories"][0]["metadata"], (Json{{"animal", "Clover"}}));
  // Collected, the hen needs feeding before the next egg.
  refused("collect_product", {{"animal", "r1"}}, "not_ready");
}

// Happiness 95 yields two eggs, where 70 yields one in the test above. With one egg already in the
// bag there is room for one more, so the collection succeeds with the smaller amount and is still
// recorded as done.
TEST_F(Animals, HappyAnimalsGiveTwoAndAFullBagTakesWhatFits) {
  inv()["basket"] = 1;
  ready_hen("r1", 95);
  EXPECT_EQ(ok("u1", "collect_product", {{"animal", "r1"}})["result"]["qty"], 2);
  EXPECT_EQ(inv()["egg"], 2);
  inv()["egg"] = 1;
  ready_hen("r2", 95);
  Json r = ok("u1", "collect_product", {{"animal", "r2"}});
  EXPECT_EQ(r["result"]["qty"], 1);  // the second egg is lost
  EXPECT_EQ(inv()["egg"], 2);
  EXPECT_EQ(animal("r2")["last_collected_at"], h.now);
}

TEST_F(Animals, FishNeedNoBasket) {
  Json& f = add_animal("f1", "fish", "Goldie");
  f["fed_at"] = h.now - 10;
  // Due exactly now, which already counts as ready. No basket is put in the bag, and the fish was
  // never watered.
  f["next_product_at"] = h.now;
  EXPECT_EQ(ok("u1", "collect_product", {{"animal", "f1"}})["result"]["item"], "pearl");
}

// Angle brackets are refused, while spaces around a name are trimmed before it is stored and
// returned.
TEST_F(Animals, Naming) {
  add_animal("a1", "chicken", "Clover");
  refused("name_animal", {{"animal", "a1"}, {"name", "<Bea>"}}, "bad_name");
  Json r = ok("u1", "name_animal", {{"animal", "a1"}, {"name", "  Bea  "}});
  EXPECT_EQ(r["result"], (Json{{"animal", "a1"}, {"name", "Bea"}}));
  EXPECT_EQ(animal("a1")["name"], "Bea");
}

// An animal can be carried only while it has escaped: the dog has no escaped_at and is refused,
// while c1 stays movable until it is set down inside the pen.
TEST_F(Animals, PlacingACarriedAnimal) {
  add_animal("d1", "dog", "Biscuit");
  Json& cow = add_animal("c1", "chicken", "Clover");
  cow["escaped_at"] = h.now - 50;
  // Plot 505 is tile (5, 5), so this crop causes the space_taken refusal below.
  w()["crops"].push_back({{"id", "c_x"}, {"plot", 505}, {"crop", "carrot"}, {"planted_at", h.now}});
  refused("place_animal", {{"animal", "d1"}, {"x", 25}, {"y", 3}}, "cannot_carry");
  // x 0 passes the payload's range check, unlike x 100 in the first test, but lies outside the
  // placement rectangle, which starts at 1.
  refused("place_animal", {{"animal", "c1"}, {"x", 0}, {"y", 3}}, "cannot_place_here");
  refused("place_animal", {{"animal", "c1"}, {"x", 5}, {"y", 5}}, "space_taken");
  // Free grass outside the pen: allowed, still escaped.
  Json r = ok("u1", "place_animal", {{"animal", "c1"}, {"x", 10}, {"y", 12}});
  EXPECT_EQ(r["result"], (Json{{"animal", "c1"}, {"x", 10}, {"y", 12}}));
  EXPECT_EQ(animal("c1")["home_x"], 10);
  EXPECT_EQ(animal("c1")["escaped_at"], h.now - 50);
  // Inside the pen: home again.
  ok("u1", "place_animal", {{"animal", "c1"}, {"x", 25}, {"y", 3}});
  EXPECT_TRUE(animal("c1")["escaped_at"].is_null());
  // Returning to the pen also sets ate_at to the current time, besides clearing the escape.
  EXPECT_EQ(animal("c1")["ate_at"], h.now);
}

}  // namespace
}  // namespace tw::testing
