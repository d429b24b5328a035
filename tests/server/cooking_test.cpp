// Cooking jobs (start, join, collect), meals and rest.
#include <gtest/gtest.h>

#include "couple_action_test.hpp"

namespace tw::testing {
namespace {

// Drives the cook_start, cook_join, cook_collect, eat and rest actions through one couple's world,
// checking the replies, the patches and the stored world. Game data comes from the map built here,
// which the fixture passes to its base before it furnishes the kitchen. The tests then edit the
// live world directly to set up a state, send an action, and move time by changing h.now. A job
// passes from start through an optional join to collection, with its stored record and the shared
// bag carrying the state between calls. Expected refusals also compare the whole world before and
// after, so a refused action must change nothing.
std::map<std::string, Json> cooking_docs() {
  auto d = server_test_docs();
  // Many actions run here without h.now moving, so the limit is set far above what a test sends.
  d["data/balance.json"]["rate_limit"] = {{"actions_per_10s", 100000}};
  d["data/balance.json"]["synergy"]["gains"]["eat_together"] = 4;
  // Assigning the whole section replaces any cooking settings already there. The feed mill is left
  // out on purpose of the slot table: StationSlots sees it take a single job, while the workshop
  // takes two.
  d["data/balance.json"]["cooking"] = {{"station_slots", {{"workshop", 2}}}};
  // A recipe without a station runs on the stove, as soup does. Feed and shelf have no
  // ingredients, so they start from an empty bag and a busy station is the one thing that can stop
  // them in StationSlots.
  d["data/recipes/recipes.json"] = Json::parse(R"({"recipes": {
    "soup": {"name": "Veggie Soup", "ingredients": {"carrot": 1, "tomato": 1},
             "output_item": "soup_bowl", "output_quantity": 2, "cook_seconds": 60, "xp_reward": 50},
    "feed": {"station": "feed_mill", "output_item": "chicken_feed", "cook_seconds": 30, "xp_reward": 5},
    "shelf": {"station": "workshop", "output_item": "chicken_feed", "xp_reward": 1},
    "cake": {"output_item": "soup_bowl", "requires_feature": "bakery"}
  }})");
  Json& items = d["data/items/items.json"]["items"];
  items["soup_bowl"] = {{"name", "Veggie Soup"}, {"category", "meal"}, {"edible", true},
                        {"energy", 20}, {"food", 30}, {"sell_price", 25}};
  items["chicken_feed"] = {{"name", "Chicken feed"}, {"category", "supply"}};
  items["stove"] = {{"name", "Stove"}, {"category", "furniture"}};
  // The station key is what makes a placed stove count as the "stove" station; the table has none,
  // so a kitchen with just a table answers need_station.
  d["data/furniture/furniture.json"] =
      Json::parse(R"({"furniture": {"stove": {"w": 2, "station": "stove"}, "table": {"w": 2}}})");
  return d;
}

class Cooking : public CoupleActionTest {
 public:
  // The base constructor has already added the world when this body runs, so kitchen() has
  // something to refer to. The order matters too: StartRefusalsInCheckOrder removes the stove by
  // its index, 1.
  Cooking() : CoupleActionTest(cooking_docs()) {
    kitchen()["objects"].push_back({{"id", "o_0000000001"}, {"type", "table"}, {"x", 1}, {"y", 1}});
    kitchen()["objects"].push_back({{"id", "o_0000000002"}, {"type", "stove"}, {"x", 4}, {"y", 1}});
  }

  Json& kitchen() { return w()["rooms"]["kitchen"]; }
  // Index 0 is u1. The reference points into the live world, so an assignment is seen by the next
  // action.
  Json& member(int i) { return w()["members"][i]; }
  // A missing id records a failure without stopping the test; the first record is returned merely
  // because a reference needs a target.
  Json& job(const std::string& id) {
    for (auto& j : w()["jobs"])
      if (j["id"] == id) return j;
    ADD_FAILURE() << "no job " << id;
    return w()["jobs"][0];
  }
  // Assigns the counts instead of adding to them, so the bag holds exactly one soup's worth
  // however often this is called.
  void stock_soup() {
    inv()["carrot"] = 1;
    inv()["tomato"] = 1;
  }
  // A refused start already fails inside ok(); the type check then gives "" instead of throwing on
  // a result without a job id.
  std::string start(const std::string& user, const std::string& recipe) {
    Json r = ok(user, "cook_start", {{"recipe", recipe}});
    return r["result"]["job"].is_string() ? r["result"]["job"].get<std::string>() : "";
  }
};

// Each step repairs just the complaint before it, so the next check in line can surface. The bag
// lacks ingredients until late, which shows that the recipe, feature, room and station checks come
// before the item check.
TEST_F(Cooking, StartRefusalsInCheckOrder) {
  refused("cook_start", Json::object(), "bad_payload", "recipe is required");
  refused("cook_start", {{"recipe", "stew"}}, "unknown_recipe");
  refused("cook_start", {{"recipe", "cake"}}, "needs_project");
  kitchen()["unlocked"] = false;
  refused("cook_start", {{"recipe", "soup"}}, "room_locked");
  kitchen()["unlocked"] = true;
  // A copy, not a reference: it has to outlive the erase so the stove can be put back unchanged.
  Json objects = kitchen()["objects"];
  kitchen()["objects"].erase(1);
  refused("cook_start", {{"recipe", "soup"}}, "need_station");
  kitchen()["objects"] = objects;
  refused("cook_start", {{"recipe", "soup"}}, "not_enough_items", "carrot");
  inv()["carrot"] = 1;
  refused("cook_start", {{"recipe", "soup"}}, "not_enough_items", "tomato");
  inv()["tomato"] = 1;
  start("u1", "soup");
  // The running soup used up the ingredients. Without restocking, the refusal could be about items
  // and not about the occupied stove.
  stock_soup();
  refused("cook_start", {{"recipe", "soup"}}, "stove_busy");
}

TEST_F(Cooking, StartingAJob) {
  stock_soup();
  Json r = ok("u1", "cook_start", {{"recipe", "soup"}});
  std::string id = r["result"]["job"].get<std::string>();
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(r["result"], (Json{{"job", id}, {"recipe", "soup"}, {"station", "stove"}}));
  // Comparing the whole record also catches extra fields. A null collected_at marks the job as
  // open, and ready_at is the start plus the recipe's 60 cook_seconds.
  EXPECT_EQ(job(id), (Json{{"id", id}, {"recipe", "soup"}, {"station", "stove"}, {"started_by", "u1"},
                           {"participants", {"u1"}}, {"coop", false}, {"started_at", h.now},
                           {"ready_at", h.now + 60}, {"collected_at", nullptr}}));
  // Ingredients are taken at the start, not at collection, and a count that reaches zero loses its
  // key.
  EXPECT_EQ(inv(), Json::object());
  ASSERT_EQ(r["patch"]["cooking_jobs"].size(), 1u);
  // The stored record has no "left" yet; the patch still sends the key, as null.
  EXPECT_TRUE(r["patch"]["cooking_jobs"][0]["left"].is_null());
  EXPECT_FALSE(r["patch"].contains("feed"));
}

TEST_F(Cooking, StationSlots) {
  // The upgraded kitchen runs two stove jobs.
  w()["unlocks"].push_back("kitchen_upgrade");
  // Two soups fit because of the upgrade; in StartRefusalsInCheckOrder, without it, the second is
  // already refused.
  for (int i = 0; i < 2; ++i) {
    stock_soup();
    start("u1", "soup");
  }
  stock_soup();
  refused("cook_start", {{"recipe", "soup"}}, "stove_busy");
  // Building stations need no kitchen; their slots come from the balance.
  kitchen()["unlocked"] = false;
  // This start succeeds with the kitchen locked. A full building station answers station_busy,
  // where the stove answers stove_busy.
  std::string feed = start("u1", "feed");
  refused("cook_start", {{"recipe", "feed"}}, "station_busy");
  start("u1", "shelf");
  start("u1", "shelf");
  refused("cook_start", {{"recipe", "shelf"}}, "station_busy");
  // A collected job frees its slot.
  h.now += 30;
  // Feed takes 30 seconds, so it is ready at this exact moment. u2 never joined the job and may
  // collect it all the same.
  ok("u2", "cook_collect", {{"job", feed}});
  start("u1", "feed");
}

TEST_F(Cooking, JoinWindow) {
  stock_soup();
  std::string id = start("u1", "soup");
  refused("cook_join", {{"job", "nope"}}, "no_job");
  // One character longer than the ids cook_start hands out: refused as malformed, while the short
  // "nope" is well formed and merely not found.
  refused("cook_join", {{"job", std::string(37, 'a')}}, "bad_payload", "job");
  refused("cook_join", {{"job", id}}, "already_joined");
  // The window is 180 seconds from the start, the last second included: 181 is too late and, after
  // stepping back by one, 180 is accepted. The soup was ready at 60, so a finished job can still
  // be joined until it is collected.
  h.now += 181;
  refused("cook_join", {{"job", id}}, "too_late", Json(), "u2");
  h.now -= 1;
  Json r = ok("u2", "cook_join", {{"job", id}});
  EXPECT_EQ(r["result"], (Json{{"job", id}, {"recipe", "soup"}, {"coop", true}}));
  EXPECT_EQ(job(id)["participants"], (Json{"u1", "u2"}));
  EXPECT_EQ(job(id)["coop"], true);
  refused("cook_join", {{"job", id}}, "already_joined", Json(), "u2");
  ok("u1", "cook_collect", {{"job", id}});
  // The record still exists after collection, but for joining it counts as gone. Collecting it
  // again gives already_collected instead, as the next test shows.
  refused("cook_join", {{"job", id}}, "no_job", Json(), "u2");
}

TEST_F(Cooking, CollectingACoopMeal) {
  stock_soup();
  std::string id = start("u1", "soup");
  ok("u2", "cook_join", {{"job", id}});
  refused("cook_collect", {{"job", "nope"}}, "no_job");
  // 59 of 60 seconds is too early; one more second makes the job ready, so ready_at itself counts
  // as ready.
  h.now += 59;
  refused("cook_collect", {{"job", id}}, "not_ready");
  h.now += 1;
  Json r = ok("u2", "cook_collect", {{"job", id}});
  const Json& res = r["result"];
  // 50 x 1.15 is 57.5 in decimal: 58, not the 57 a binary product gives.
  EXPECT_EQ(res["xp"], 58);
  EXPECT_EQ(res["item"], "soup_bowl");
  EXPECT_EQ(res["qty"], 2);
  EXPECT_EQ(res["left"], 0);
  EXPECT_EQ(res["station"], "stove");
  EXPECT_EQ(res["job"], id);
  EXPECT_EQ(res["coop"]["kind"], "cook");
  EXPECT_EQ(inv()["soup_bowl"], 2);
  EXPECT_EQ(job(id)["collected_at"], h.now);
  EXPECT_EQ(w()["stats"]["cooked_total"], 1);
  // Added after the bonus raised synergy to 65: 58 x 0.86 = 49.88.
  EXPECT_EQ(w()["cozy_xp"], 50);
  // The patch lists open jobs, so a collected one vanishes from it although its record stays in
  // the world.
  EXPECT_EQ(r["patch"]["cooking_jobs"], Json::array());
  // Other events can share the feed with this one, so it is searched by kind, not by position.
  bool cook_event = false;
  for (const auto& e : r["patch"]["feed"])
    if (e["kind"] == "cook") {
      cook_event = true;
      EXPECT_EQ(e["payload"], (Json{{"recipe", "soup"}, {"coop", true}}));
    }
  EXPECT_TRUE(cook_event);
  // Stops the test before the indexing below could run past the end. The third memory is counted
  // but not examined.
  ASSERT_GE(w()["memories"].size(), 3u);
  EXPECT_EQ(w()["memories"][0]["event_type"], "first_meal");
  EXPECT_EQ(w()["memories"][0]["description"], "The first Veggie Soup from our little kitchen.");
  EXPECT_EQ(w()["memories"][1]["event_type"], "first_coop_meal");
  EXPECT_EQ(w()["memories"][1]["description"], "We cooked Veggie Soup side by side.");
  refused("cook_collect", {{"job", id}}, "already_collected");

  // Collected jobs stay an hour, then the next collection drops them.
  stock_soup();
  std::string second = start("u1", "soup");
  // The second soup started at the moment the first was collected, so the first record is now
  // exactly 3600 seconds old, which is enough for it to be dropped.
  h.now += 3600;
  // The bag takes no more than two soup bowls and still holds both from the first job; without
  // this the collection would be refused as bag_full.
  inv().erase("soup_bowl");
  ok("u1", "cook_collect", {{"job", second}});
  for (const auto& j : w()["jobs"]) EXPECT_NE(j["id"], id);
  EXPECT_EQ(job(second)["collected_at"], h.now);
}

TEST_F(Cooking, PartialCollectionWhenTheBagIsFull) {
  stock_soup();
  std::string id = start("u1", "soup");
  ok("u2", "cook_join", {{"job", id}});
  h.now += 60;
  inv()["soup_bowl"] = 2;
  refused("cook_collect", {{"job", id}}, "bag_full", "soup_bowl");
  // Room for one of the two bowls: one is handed over and one stays in the job. With no room at
  // all, as just before, the collection is refused and the job keeps everything.
  inv()["soup_bowl"] = 1;
  Json r = ok("u1", "cook_collect", {{"job", id}});
  EXPECT_EQ(r["result"]["qty"], 1);
  EXPECT_EQ(r["result"]["left"], 1);
  // The full experience is paid with the first portion, not split by quantity.
  EXPECT_EQ(r["result"]["xp"], 58);
  EXPECT_EQ(job(id)["left"], 1);
  // With a remainder the job stays open: collected_at is null and the patch goes on listing it.
  EXPECT_TRUE(job(id)["collected_at"].is_null());
  ASSERT_EQ(r["patch"]["cooking_jobs"].size(), 1u);
  EXPECT_EQ(r["patch"]["cooking_jobs"][0]["left"], 1);
  // Taken between the two collections, so the comparison below isolates what the second one pays.
  int64_t xp = w()["cozy_xp"].get<int64_t>();
  int64_t stars = w()["cozy_stars"].get<int64_t>();

  // The rest later: no experience, no bonus, no second count.
  inv().erase("soup_bowl");
  r = ok("u1", "cook_collect", {{"job", id}});
  EXPECT_EQ(r["result"]["qty"], 1);
  EXPECT_EQ(r["result"]["left"], 0);
  EXPECT_EQ(r["result"]["xp"], 0);
  EXPECT_TRUE(r["result"]["coop"].is_null());
  EXPECT_EQ(w()["cozy_xp"], xp);
  EXPECT_EQ(w()["cozy_stars"], stars);
  EXPECT_EQ(w()["stats"]["cooked_total"], 1);
  EXPECT_EQ(w()["stats"]["coop_total"], 1);
  EXPECT_FALSE(r["patch"].contains("feed"));
  EXPECT_EQ(job(id)["collected_at"], h.now);
  // The remainder key is removed once the job is empty, not left at 0.
  EXPECT_FALSE(job(id).contains("left"));
}

TEST_F(Cooking, AJobWhoseRecipeIsGoneStillFreesItsSlot) {
  // Written straight into the world, since cook_start would refuse the unknown recipe. It was
  // ready 40 seconds ago, so the missing recipe is the one unusual thing about it.
  w()["jobs"].push_back({{"id", "j-old"}, {"recipe", "retired_pie"}, {"started_by", "u1"},
                         {"participants", {"u1"}}, {"coop", false}, {"started_at", h.now - 100},
                         {"ready_at", h.now - 40}, {"collected_at", nullptr}});
  stock_soup();
  refused("cook_start", {{"recipe", "soup"}}, "stove_busy");  // no station: a stove job
  Json r = ok("u2", "cook_collect", {{"job", "j-old"}});
  EXPECT_EQ(r["result"], (Json{{"job", "j-old"}, {"station", "stove"}, {"item", nullptr}, {"qty", 0},
                               {"left", 0}, {"xp", 0}, {"coop", nullptr}}));
  // The ingredients come from stock_soup() above: the refused start took none, and the old job
  // added nothing.
  EXPECT_EQ(inv(), (Json{{"carrot", 1}, {"tomato", 1}}));
  start("u1", "soup");
}

// Joining works at a building station too, but the recipe's experience is paid unscaled, and
// neither the feed nor the cooked_total count sees the job.
TEST_F(Cooking, CraftingAtAStation) {
  std::string id = start("u1", "feed");
  ok("u2", "cook_join", {{"job", id}});
  h.now += 30;
  Json r = ok("u1", "cook_collect", {{"job", id}});
  EXPECT_EQ(r["result"]["xp"], 5);  // no co-op bonus away from the stove
  EXPECT_TRUE(r["result"]["coop"].is_null());
  EXPECT_EQ(r["result"]["station"], "feed_mill");
  EXPECT_FALSE(r["patch"].contains("feed"));
  EXPECT_FALSE(w()["stats"].contains("cooked_total"));
}

TEST_F(Cooking, Eating) {
  // Edibility is checked before the stock: the bag is empty here, yet the answer is not_edible. An
  // unknown item gets the same code.
  refused("eat", {{"item", "carrot"}}, "not_edible");
  refused("eat", {{"item", "mystery"}}, "not_edible");
  refused("eat", {{"item", "soup_bowl"}}, "not_enough_items", "soup_bowl");
  inv()["soup_bowl"] = 2;
  member(0)["energy"] = 50.0;
  member(0)["energy_at"] = h.now - 100;  // still in the grace period: no refill yet
  // 90 + 30 would be 120, so food stops at 100. The reply's food_gain still reports the item's 30,
  // not the 10 that fitted; energy has room and goes from 50 to 70.
  member(0)["food"] = 90.0;
  member(0)["food_at"] = h.now - 100;
  Json r = ok("u1", "eat", {{"item", "soup_bowl"}});
  EXPECT_EQ(r["result"], (Json{{"item", "soup_bowl"}, {"xp", 6}, {"together", false}, {"synergy", 0},
                               {"energy", 70.0}, {"food", 100.0}, {"energy_gain", 20}, {"food_gain", 30}}));
  EXPECT_EQ(member(0)["energy_at"], h.now);
  EXPECT_EQ(member(0)["food"], 100.0);
  EXPECT_TRUE(r["patch"].contains("members"));
  ASSERT_EQ(r["patch"]["feed"].size(), 1u);
  EXPECT_EQ(r["patch"]["feed"][0]["payload"], (Json{{"item", "soup_bowl"}, {"together", false}}));
  // Eating again alone is still alone.
  h.now += 60;
  EXPECT_EQ(ok("u1", "eat", {{"item", "soup_bowl"}})["result"]["together"], false);
}

TEST_F(Cooking, DinnerForTwo) {
  inv()["soup_bowl"] = 2;
  ok("u2", "eat", {{"item", "soup_bowl"}});
  // 300 seconds after the partner's meal still counts as eating together.
  h.now += 300;
  Json r = ok("u1", "eat", {{"item", "soup_bowl"}});
  // (4 + 25 / 10) x 1.25 = 7.5: 8.
  EXPECT_EQ(r["result"]["xp"], 8);
  EXPECT_EQ(r["result"]["together"], true);
  EXPECT_EQ(r["result"]["synergy"], 4);
  // The shared moment is logged before the meal itself, and the positions below rely on that
  // order.
  ASSERT_EQ(r["patch"]["feed"].size(), 2u);
  EXPECT_EQ(r["patch"]["feed"][0]["kind"], "couple");
  EXPECT_EQ(r["patch"]["feed"][0]["payload"], (Json{{"kind", "eat_together"}, {"item", "soup_bowl"}}));
  EXPECT_EQ(r["patch"]["feed"][1]["kind"], "eat");
  EXPECT_EQ(w()["memories"][0]["event_type"], "first_dinner_date");
  EXPECT_EQ(w()["memories"][0]["title"], "Dinner for two");
  // The item's name is lowercased inside this sentence, whereas the cooking memories keep "Veggie
  // Soup".
  EXPECT_EQ(w()["memories"][0]["description"], "We shared veggie soup together.");
  // 301 s after the partner's meal it is no longer a date.
  inv()["soup_bowl"] = 1;
  h.now += 301;
  EXPECT_EQ(ok("u1", "eat", {{"item", "soup_bowl"}})["result"]["together"], false);
}

TEST_F(Cooking, SleepRewardsOncePerDayAndMember) {
  // "nap" is a well-formed id but not a kind of rest; "Sleep" already fails the id format because
  // of its capital, which gives a different detail.
  refused("rest", {{"kind", "nap"}}, "bad_payload", "kind");
  refused("rest", {{"kind", "Sleep"}}, "bad_payload", "kind is not a valid id");
  EXPECT_EQ(ok("u1", "rest", {{"kind", "sit"}})["result"], (Json{{"kind", "sit"}, {"xp", 0}}));
  EXPECT_EQ(ok("u1", "rest", {{"kind", "sleep"}})["result"], (Json{{"kind", "sleep"}, {"xp", 3}}));
  EXPECT_EQ(w()["cozy_xp"], 3);
  // A second sleep on the same day still succeeds, but pays 0.
  EXPECT_EQ(ok("u1", "rest", {{"kind", "sleep"}})["result"]["xp"], 0);
  EXPECT_EQ(ok("u2", "rest", {{"kind", "sleep"}})["result"]["xp"], 3);
  // Each member has a separate entry, so u1's sleep did not use up u2's reward. Both were paid on
  // the same day and hold the same value.
  EXPECT_EQ(w()["stats"]["nap_u1"], w()["stats"]["nap_u2"]);
  h.now += 86400;
  EXPECT_EQ(ok("u1", "rest", {{"kind", "sleep"}})["result"]["xp"], 3);
}

TEST_F(Cooking, WakingUpRested) {
  refused("rest", {{"kind", "rested"}}, "not_rested");
  member(0)["energy"] = 10.0;
  member(0)["energy_at"] = h.now;
  ok("u1", "rest", {{"kind", "sleep"}});
  // 19 seconds of sleep are too few and 20 are enough. A refused attempt does not disturb the
  // sleep, so it can be retried a second later.
  h.now += 19;
  refused("rest", {{"kind", "rested"}}, "not_rested");
  refused("rest", {{"kind", "rested"}}, "not_rested", Json(), "u2");  // the partner did not sleep
  h.now += 1;
  Json r = ok("u1", "rest", {{"kind", "rested"}});
  EXPECT_EQ(r["result"], (Json{{"kind", "rested"}, {"energy", 100.0}}));
  EXPECT_EQ(member(0)["energy"], 100.0);
  EXPECT_EQ(member(0)["energy_at"], h.now);
  // One sleep refills once: asking again for the same sleep pays nothing.
  h.now += 5;
  refused("rest", {{"kind", "rested"}}, "not_rested");
  // A new sleep refills again; a sit afterwards hides it.
  ok("u1", "rest", {{"kind", "sleep"}});
  h.now += 20;
  ok("u1", "rest", {{"kind", "rested"}});
  ok("u1", "rest", {{"kind", "sleep"}});
  // 30 seconds would be long enough, but the member's latest rest is now a sit, so the earlier
  // sleep no longer counts.
  ok("u1", "rest", {{"kind", "sit"}});
  h.now += 30;
  refused("rest", {{"kind", "rested"}}, "not_rested");
}

}  // namespace
}  // namespace tw::testing
