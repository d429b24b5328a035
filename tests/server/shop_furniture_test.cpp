// Shopping (items and animals), shop visits, and placing, moving and picking up furniture.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/paths.hpp"
#include "couple_helper.hpp"
#include "couple_action_test.hpp"
#include "support/packaged_docs.hpp"

namespace tw::testing {
namespace {

// Extends the shared server documents with furniture, rooms, animal limits and shop offers, some
// of which exist to be refused. server_test_docs returns a new map, so these edits stay out of
// other tests.
std::map<std::string, Json> shop_docs() {
  auto d = server_test_docs();
  // The tables below send many actions while the clock stands still, so the limit is set far above
  // what they use.
  d["data/balance.json"]["rate_limit"] = {{"actions_per_10s", 100000}};
  // std::map leaves its elements in place when keys are added, so this reference still holds when
  // the lantern is added after furniture.json.
  Json& items = d["data/items/items.json"]["items"];
  items["chair"] = {{"name", "Wooden Chair"}, {"category", "furniture"}};
  items["sofa"] = {{"name", "Sofa"}, {"category", "furniture"}};
  // A stack_max of 1 makes the lamp one of a kind: buying it while one is in the bag answers
  // already_owned.
  items["lamp"] = {{"name", "Lamp"}, {"category", "furniture"}, {"stack_max", 1}};
  items["stove"] = {{"name", "Stove"}, {"category", "furniture"}};
  items["rug"] = {{"name", "Rug"}, {"category", "furniture"}};
  // A missing `rotatable` means no: the lamp refuses rot 1 and 2. The sofa covers two cells side
  // by side, so at (2, 4) it takes columns 2 and 3. The chair has no `placeable` and is refused on
  // the farm, while the lantern is accepted there.
  d["data/furniture/furniture.json"] = Json::parse(R"({"furniture": {
    "chair": {"w": 1, "h": 1, "rotatable": true},
    "sofa": {"w": 2, "h": 1, "heavy": true},
    "lamp": {"w": 1, "h": 1},
    "stove": {"w": 2, "h": 1, "fixed": true, "station": "stove"},
    "rug": {"w": 2, "h": 2, "layer": "floor"},
    "lantern": {"placeable": ["outdoor"]}
  }})");
  items["lantern"] = {{"name", "Lantern"}, {"category", "furniture"}};
  // Replaces the small farm of the shared documents. pen_rect is x, y, width and height, so the
  // pen covers columns 24 to 31 and rows 2 to 6.
  Json farm = Json::parse(R"({"id": "farm", "kind": "outdoor", "width": 36, "height": 22,
    "garden": true, "placement_rect": [1, 1, 34, 20], "pen_rect": [24, 2, 8, 5],
    "legend": {"g": {"tile": "grass"}}})");
  farm["layout"] = Json::array();
  for (int y = 0; y < 22; ++y) farm["layout"].push_back(std::string(36, 'g'));
  d["data/areas/farm.json"] = farm;
  Json& animals = d["data/animals/animals.json"]["animals"];
  animals["chicken"]["name"] = "Chicken";
  // Two hens are the limit, and a working barn adds barn_bonus to make three.
  animals["chicken"]["max_count"] = 2;
  animals["chicken"]["barn_bonus"] = 1;
  animals["chicken"]["default_names"] = {"Clover", "Pip", "Nugget"};
  animals["chicken"]["personalities"] = {"curious"};
  animals["chicken"]["production_seconds"] = 600;
  animals["dog"]["name"] = "Dog";
  animals["dog"]["default_names"] = {"Biscuit"};
  animals["cat"] = {{"name", "Cat"}, {"kind", "pet"}, {"requires_unlock", "cat_door"}};
  Json& offers = d["data/shops/shops.json"]["shops"]["general"]["offers"];
  // These join the offers already in the shared documents, so seed_carrot, cow and glass are still
  // on sale. `odd` asks for a currency the shop refuses, and `ghost` names an item that is not in
  // items.json.
  for (const char* o : {R"({"id": "chair", "item": "chair", "price": 10})",
                        R"({"id": "sofa", "item": "sofa", "price": 20})",
                        R"({"id": "lamp", "item": "lamp", "price": 5})",
                        R"({"id": "lamp_stars", "item": "lamp", "price": 2, "currency": "cozy_stars"})",
                        R"({"id": "odd", "item": "chair", "price": 1, "currency": "gems"})",
                        R"({"id": "gated", "item": "chair", "price": 1, "requires_unlock": "stall"})",
                        R"({"id": "ghost", "item": "no_such_item", "price": 1})",
                        R"({"id": "chick", "animal": "chicken", "price": 15})",
                        R"({"id": "pup", "animal": "dog", "price": 5})",
                        R"({"id": "kitten", "animal": "cat", "price": 5})"})
    offers.push_back(Json::parse(o));
  // Furniture may stand in columns 1 to 10, so x 0 and x 11 are refused. The exit covers (5, 8)
  // and (6, 8), which must stay free.
  Json kitchen = Json::parse(R"({"id": "kitchen", "kind": "indoor", "width": 12, "height": 10,
    "placement_rect": [1, 3, 10, 8], "exits": [{"rect": [5, 8, 2, 1]}]})");
  d["data/areas/kitchen.json"] = kitchen;
  // The kitchen was stored as a copy, so changing the id here only affects the living room.
  kitchen["id"] = "living_room";
  d["data/areas/living_room.json"] = kitchen;
  return d;
}

// Runs couple actions on shop_docs. The members are public because setup functions in the tables
// reach them through a plain Shop&; a test body is a class derived from Shop, and protected
// members could not be used that way.
class Shop : public CoupleActionTest {
 public:
  Shop() : CoupleActionTest(shop_docs()) {
  }

  Json& kitchen() { return w()["rooms"]["kitchen"]; }

  // Puts a piece straight into the room, past the checks of the place action, so tests can stack
  // pieces on one cell or use types that have no furniture entry. The returned reference points
  // into the objects array, and the next add to the same room can invalidate it.
  Json& add_object(const std::string& room, const std::string& id, const std::string& type,
                   int64_t x, int64_t y, int64_t rot = 0) {
    Json o = {{"id", id}, {"type", type}, {"x", x}, {"y", y}, {"rot", rot}};
    w()["rooms"][room]["objects"].push_back(o);
    return w()["rooms"][room]["objects"].back();
  }
  static bool has_memory(const Json& world, const std::string& type) {
    for (const auto& m : world["memories"])
      if (m["event_type"] == type) return true;
    return false;
  }
};

TEST_F(Shop, BuyRefusalsInCheckOrder) {
  struct Case {
    std::function<void(Shop&)> setup;
    Json payload;
    std::string code;
    Json detail;
  };
  // Where a row breaks several rules, the expected code shows which check comes first. Six chairs
  // cost 60 against 50 coins and would also overfill the bag, yet the answer is about money. Three
  // cost 30, which can be paid, so the bag refuses them.
  const Case cases[] = {
      {nullptr, Json::object(), "bad_payload", "offer is required"},
      {nullptr, {{"offer", "chair"}, {"qty", 0}}, "bad_payload", "qty is out of range"},
      {nullptr, {{"offer", "chair"}, {"qty", 100}}, "bad_payload", "qty is out of range"},
      {nullptr, {{"offer", "nope"}}, "unknown_offer", nullptr},
      {nullptr, {{"offer", "gated"}}, "locked", nullptr},
      {nullptr, {{"offer", "glass"}}, "needs_project", nullptr},
      {nullptr, {{"offer", "odd"}}, "not_available", nullptr},
      {nullptr, {{"offer", "chick"}, {"qty", 2}}, "bad_payload", "qty"},
      {nullptr, {{"offer", "kitten"}}, "locked", nullptr},
      {nullptr, {{"offer", "cow"}}, "needs_project", nullptr},
      {[](Shop& t) {
         for (const char* id : {"a1", "a2"})
           t.w()["animals"].push_back({{"id", id}, {"species", "chicken"}, {"name", id}});
       },
       {{"offer", "chick"}}, "animal_limit", nullptr},
      {[](Shop& t) { t.w()["coins"] = 14; }, {{"offer", "chick"}}, "not_enough_coins", nullptr},
      {nullptr, {{"offer", "ghost"}}, "unknown_item", nullptr},
      {[](Shop& t) { t.inv()["lamp"] = 1; }, {{"offer", "lamp"}}, "already_owned", nullptr},
      {nullptr, {{"offer", "chair"}, {"qty", 6}}, "not_enough_coins", nullptr},
      {nullptr, {{"offer", "lamp_stars"}}, "not_enough_stars", nullptr},
      // The money is spent before the bag refuses; the whole action is dropped.
      {nullptr, {{"offer", "chair"}, {"qty", 3}}, "bag_full", "chair"},
  };
  for (const auto& c : cases) {
    // Each row starts from the same world: the copy is put back after the refusal, which undoes
    // what setup changed.
    Json saved = w();
    if (c.setup) c.setup(*this);
    refused("buy", c.payload, c.code, c.detail);
    w() = saved;
  }
}

TEST_F(Shop, BuyChecksBeforeTheHandler) {
  // At night a damaged building still answers needs_repair first.
  h.now += 1200;
  // The greenhouse has to be built first, or the offer would stop at needs_project.
  w()["features"]["greenhouse"] = true;
  w()["damage"]["greenhouse"] = {{"at", h.now}};
  refused("buy", {{"offer", "glass"}}, "needs_repair", "greenhouse");
  // The chair needs no building, so at the same late hour the closed shop is the answer.
  refused("buy", {{"offer", "chair"}}, "shops_closed");
  h.now -= 1200;
  // Damage is cleared so that it can't answer before the upkeep check.
  w()["damage"] = Json::object();
  // The value is the time until which upkeep is paid: one second ago is refused, an hour ahead
  // lets the purchase through.
  w()["upkeep"]["greenhouse"] = h.now - 1;
  refused("buy", {{"offer", "glass"}}, "needs_upkeep", "greenhouse");
  w()["upkeep"]["greenhouse"] = h.now + 3600;
  ok("u1", "buy", {{"offer", "glass"}});
}

TEST_F(Shop, BuyingAnItem) {
  Json r = ok("u1", "buy", {{"offer", "chair"}, {"qty", 2}});
  EXPECT_EQ(r["result"], (Json{{"offer", "chair"}, {"item", "chair"}, {"qty", 2}, {"price", 20},
                               {"currency", "coins"}}));
  EXPECT_EQ(w()["coins"], 30);
  EXPECT_EQ(inv()["chair"], 2);
  ASSERT_EQ(w()["memories"].size(), 1u);
  EXPECT_EQ(w()["memories"][0]["event_type"], "first_purchase");
  EXPECT_EQ(w()["memories"][0]["title"], "Our first purchase");
  EXPECT_EQ(w()["memories"][0]["description"], "We bought a wooden chair.");
  EXPECT_EQ(w()["memories"][0]["metadata"], (Json{{"item", "chair"}}));
  const Json& patch = r["patch"];
  EXPECT_TRUE(patch.contains("wallet"));
  EXPECT_TRUE(patch.contains("inventory"));
  EXPECT_TRUE(patch.contains("memories"));
  EXPECT_FALSE(patch.contains("feed"));
  // A second purchase writes no second memory.
  inv().erase("chair");
  // The bag had to be emptied first: it holds two chairs, and a third would be refused as
  // bag_full.
  ok("u1", "buy", {{"offer", "chair"}});
  EXPECT_EQ(w()["memories"].size(), 1u);
}

TEST_F(Shop, OneOfAKindCanBeBoughtAgainOncePlaced) {
  ok("u1", "buy", {{"offer", "lamp"}});
  refused("buy", {{"offer", "lamp"}}, "already_owned");
  // Placing takes the lamp out of the bag, and a lamp standing in a room does not count for
  // already_owned, so the next purchase goes through.
  ok("u1", "place", {{"room", "kitchen"}, {"item", "lamp"}, {"x", 2}, {"y", 4}});
  ok("u1", "buy", {{"offer", "lamp"}});
}

TEST_F(Shop, BuyingAnAnimal) {
  // The first default name is worn by a dog, so the hen gets the next one.
  w()["animals"].push_back({{"id", "d1"}, {"species", "dog"}, {"name", "Clover"}});
  Json r = ok("u1", "buy", {{"offer", "chick"}});
  EXPECT_EQ(r["result"], (Json{{"offer", "chick"}, {"animal", "chicken"}, {"name", "Pip"},
                               {"price", 15}, {"currency", "coins"}}));
  const Json& a = w()["animals"].back();
  EXPECT_EQ(a["species"], "chicken");
  EXPECT_EQ(a["name"], "Pip");
  EXPECT_EQ(a["personality"], "curious");
  EXPECT_EQ(a["happiness"], 70);
  EXPECT_EQ(a["born_at"], h.now);
  // The first product is due production_seconds after the purchase, though the hen has not been
  // fed yet.
  EXPECT_EQ(a["next_product_at"], h.now + 600);
  EXPECT_EQ(a["level"], 1);
  EXPECT_EQ(a["care_points"], 0);
  EXPECT_TRUE(a["fed_at"].is_null());
  EXPECT_EQ(a["id"].get<std::string>().size(), 36u);
  EXPECT_TRUE(r["patch"].contains("animals"));
  ASSERT_EQ(r["patch"]["feed"].size(), 1u);
  EXPECT_EQ(r["patch"]["feed"][0]["kind"], "buy_animal");
  EXPECT_EQ(r["patch"]["feed"][0]["payload"], (Json{{"species", "chicken"}, {"name", "Pip"}}));
  EXPECT_EQ(w()["memories"][0]["event_type"], "first_animal");
  EXPECT_EQ(w()["memories"][0]["title"], "Welcome home, Pip");
  EXPECT_EQ(w()["memories"][0]["description"], "Our very first chicken joined the family.");
  EXPECT_FALSE(w()["features"].contains("dog"));

  // Every default name taken: the species' name.
  w()["animals"].push_back({{"id", "c1"}, {"species", "cow"}, {"name", "Nugget"}});
  // Clover, Pip and Nugget are now worn by a dog, a hen and a cow.
  EXPECT_EQ(ok("u1", "buy", {{"offer", "chick"}})["result"]["name"], "Chicken");
}

TEST_F(Shop, BarnRaisesTheAnimalLimitOnlyWhileItWorks) {
  for (const char* id : {"a1", "a2"}) w()["animals"].push_back({{"id", id}, {"species", "chicken"}, {"name", id}});
  w()["features"]["barn"] = true;
  // A damaged barn gives no bonus, so the limit stays at 2 and a third hen is refused.
  w()["damage"]["barn"] = {{"at", h.now}};
  refused("buy", {{"offer", "chick"}}, "animal_limit");
  w()["damage"] = Json::object();
  ok("u1", "buy", {{"offer", "chick"}});
  // Three hens are the raised limit, 2 + 1. The 35 coins left would pay for a fourth, so it is the
  // count that refuses.
  refused("buy", {{"offer", "chick"}}, "animal_limit");
}

TEST_F(Shop, AdoptingTheDogBuildsTheDogFeature) {
  Json r = ok("u1", "buy", {{"offer", "pup"}});
  EXPECT_EQ(w()["features"]["dog"], true);
  EXPECT_TRUE(r["patch"].contains("world"));
  EXPECT_FALSE(r["patch"].contains("wallet"));
  EXPECT_EQ(w()["memories"][0]["event_type"], "first_pet");
  EXPECT_EQ(w()["memories"][0]["description"], "Our very first dog joined the family.");
}

TEST_F(Shop, Visit) {
  refused("visit", {{"place", "moon"}}, "bad_payload", "place");
  // The capital letter breaks the id format and gets its own detail, while moon is well formed but
  // not accepted as a place.
  refused("visit", {{"place", "Town"}}, "bad_payload", "place is not a valid id");
  EXPECT_EQ(ok("u1", "visit", {{"place", "seed_store"}})["result"], (Json{{"place", "seed_store"}}));
}

TEST_F(Shop, PlaceRefusalsInCheckOrder) {
  struct Case {
    std::function<void(Shop&)> setup;
    Json payload;
    std::string code;
    Json detail;
  };
  auto at = [](const char* room, const char* item, int x, int y) {
    return Json{{"room", room}, {"item", item}, {"x", x}, {"y", y}};
  };
  Json rotated = at("kitchen", "lamp", 2, 4);
  rotated["rot"] = 1;
  Json bad_rot = at("kitchen", "chair", 2, 4);
  bad_rot["rot"] = 4;
  // Locked and missing rooms give the same answer, room_locked. The sofa at (2, 4) also covers (3,
  // 4), where the chair is tried.
  const Case cases[] = {
      {nullptr, {{"item", "chair"}, {"x", 1}, {"y", 1}}, "bad_payload", "room is required"},
      {nullptr, at("kitchen", "chair", 256, 4), "bad_payload", "x is out of range"},
      {nullptr, bad_rot, "bad_payload", "rot is out of range"},
      {nullptr, at("living_room", "chair", 2, 4), "room_locked", nullptr},
      {nullptr, at("cellar", "chair", 2, 4), "room_locked", nullptr},
      {nullptr, at("kitchen", "carrot", 2, 4), "not_furniture", nullptr},
      {[](Shop& t) { t.w()["rooms"]["farm"]["unlocked"] = true; }, at("farm", "chair", 2, 4),
       "wrong_place", nullptr},
      {nullptr, rotated, "cannot_rotate", nullptr},
      {[](Shop& t) {
         // Eighty pieces fill the room. They lie on (0, 0), clear of the target cell, so the count
         // refuses the chair and not a collision.
         for (int i = 0; i < 80; ++i) t.add_object("kitchen", "o_junk" + std::to_string(i), "junk", 0, 0);
       },
       at("kitchen", "chair", 2, 4), "room_full", nullptr},
      {nullptr, at("kitchen", "chair", 0, 4), "cannot_place_here", nullptr},
      {nullptr, at("kitchen", "chair", 5, 8), "blocks_door", nullptr},
      {[](Shop& t) { t.add_object("kitchen", "o_aaaaaaaaaa", "sofa", 2, 4); }, at("kitchen", "chair", 3, 4),
       "space_taken", nullptr},
      {nullptr, at("kitchen", "chair", 2, 4), "not_enough_items", "chair"},
  };
  for (const auto& c : cases) {
    Json saved = w();
    if (c.setup) c.setup(*this);
    inv()["lamp"] = 1;
    // Each row but the last is given the chair, so an empty bag can't be taken for the reason
    // under test.
    if (c.code != "not_enough_items") inv()["chair"] = 1;
    refused("place", c.payload, c.code, c.detail);
    w() = saved;
  }
}

TEST_F(Shop, PlacingAPiece) {
  inv()["chair"] = 1;
  // Used at the end: from (2, 4) the 2 by 2 rug lies under the sofa, which its floor layer allows.
  inv()["rug"] = 1;
  add_object("kitchen", "o_aaaaaaaaaa", "sofa", 2, 4);
  Json r = ok("u2", "place", {{"room", "kitchen"}, {"item", "chair"}, {"x", 4}, {"y", 4}, {"rot", 3}});
  const Json& obj = r["result"]["object"];
  EXPECT_EQ(r["result"]["room"], "kitchen");
  std::string id = obj["id"].get<std::string>();
  ASSERT_EQ(id.size(), 12u);
  EXPECT_EQ(id.substr(0, 2), "o_");
  EXPECT_EQ(obj, (Json{{"id", id}, {"type", "chair"}, {"x", 4}, {"y", 4}, {"rot", 3}}));
  EXPECT_EQ(kitchen()["objects"].back(), obj);
  EXPECT_EQ(kitchen()["version"], 1);
  EXPECT_EQ(kitchen()["updated_by"], "u2");
  // Using the last chair removes the key; the bag does not keep a zero.
  EXPECT_FALSE(inv().contains("chair"));
  EXPECT_EQ(w()["stats"]["placed_total"], 1);
  EXPECT_EQ(r["patch"]["feed"][0]["kind"], "place");
  EXPECT_EQ(r["patch"]["feed"][0]["payload"], (Json{{"room", "kitchen"}, {"item", "chair"}}));
  ASSERT_TRUE(r["patch"].contains("rooms"));
  EXPECT_EQ(r["patch"]["rooms"].size(), 1u);
  EXPECT_TRUE(r["patch"]["rooms"].contains("kitchen"));
  // The weekly goal on the category advances too.
  for (const auto& [k, row] : w()["quests"].items()) {
    if (row["quest_id"] == "w_place") {
      EXPECT_EQ(row["progress"], 1);
    }
  }
  // A floor piece does not collide with object pieces in a room.
  ok("u1", "place", {{"room", "kitchen"}, {"item", "rug"}, {"x", 2}, {"y", 4}});
}

TEST_F(Shop, GardenPiecesFollowTheGardenRules) {
  inv()["lantern"] = 1;
  // 505 is the tilled cell (5, 5), its two coordinates joined with a factor of 100.
  w()["farm"]["tilled"].push_back(505);
  Json at = {{"room", "farm"}, {"item", "lantern"}, {"x", 5}, {"y", 5}};
  refused("place", at, "space_taken");  // a tilled cell
  at["x"] = 24;
  at["y"] = 2;
  refused("place", at, "space_taken");  // inside the pen
  // y is still 2, so this is (8, 2), outside the pen and untilled.
  at["x"] = 8;
  Json r = ok("u1", "place", at);
  EXPECT_TRUE(r["patch"]["rooms"].contains("farm"));
  std::string id = r["result"]["object"]["id"].get<std::string>();
  refused("move", {{"room", "farm"}, {"object", id}, {"x", 5}, {"y", 5}}, "space_taken");
  ok("u1", "move", {{"room", "farm"}, {"object", id}, {"x", 9}, {"y", 2}});
}

TEST_F(Shop, MoveRefusalsInCheckOrder) {
  add_object("kitchen", "o_1111111111", "lamp", 2, 4);
  add_object("kitchen", "o_2222222222", "ghost_piece", 6, 4);
  add_object("kitchen", "o_3333333333", "sofa", 8, 6);
  auto mv = [](const char* id, int x, int y) {
    return Json{{"room", "kitchen"}, {"object", id}, {"x", x}, {"y", y}};
  };
  Json late_rot = mv("o_missing", 3, 4);
  late_rot["rot"] = 9;  // read only once the object is found
  Json bad_rot = mv("o_1111111111", 3, 4);
  bad_rot["rot"] = 9;
  Json turn = mv("o_1111111111", 3, 4);
  turn["rot"] = 2;
  Json ghost_same = mv("o_2222222222", 6, 5);
  // The id has 19 characters where a placed piece gets 12, and it is refused as payload instead of
  // answering no_object.
  refused("move", mv("o_12345678901234567", 3, 4), "bad_payload", "object");
  refused("move", {{"room", "kitchen"}, {"object", "o_1111111111"}, {"x", 3}}, "bad_payload",
          "y is required");
  refused("move", late_rot, "no_object");
  refused("move", bad_rot, "bad_payload", "rot is out of range");
  // 2 is within range, but the lamp cannot be turned.
  refused("move", turn, "cannot_rotate");
  refused("move", ghost_same, "not_furniture");
  refused("move", mv("o_1111111111", 8, 6), "space_taken");
  refused("move", mv("o_1111111111", 11, 4), "cannot_place_here");
}

TEST_F(Shop, MovingKeepsRotationAndWorksInAFullRoom) {
  Json& lamp = add_object("kitchen", "o_1111111111", "lamp", 2, 4);
  // Set before more pieces are added, since growing the array can move the lamp and leave this
  // reference dangling.
  lamp["rot"] = 0;
  // With the lamp this makes 80, the count at which placing answers room_full. A move adds nothing
  // and still goes through.
  for (int i = 0; i < 79; ++i) add_object("kitchen", "o_junk" + std::to_string(i), "junk", 0, 0);
  Json r = ok("u1", "move", {{"room", "kitchen"}, {"object", "o_1111111111"}, {"x", 3}, {"y", 5}});
  // No rot was sent, so the old one stays. coop is null, as no partner assisted.
  EXPECT_EQ(r["result"], (Json{{"room", "kitchen"}, {"object", "o_1111111111"}, {"x", 3}, {"y", 5},
                               {"rot", 0}, {"coop", nullptr}}));
  EXPECT_EQ(kitchen()["objects"][0]["x"], 3);
  EXPECT_EQ(kitchen()["version"], 1);
  EXPECT_EQ(kitchen()["updated_by"], "u1");
  EXPECT_FALSE(r["patch"].contains("feed"));
  // Over its own old cells is fine.
  ok("u1", "move", {{"room", "kitchen"}, {"object", "o_1111111111"}, {"x", 3}, {"y", 5}});
}

TEST_F(Shop, HeavyPieceMovedAfterThePartnersAssist) {
  add_object("kitchen", "o_3333333333", "sofa", 2, 4);
  Json mv = {{"room", "kitchen"}, {"object", "o_3333333333"}, {"x", 2}, {"y", 5}};
  // One's own assist is no help.
  ok("u1", "assist", {{"object", "o_3333333333"}});
  EXPECT_TRUE(ok("u1", "move", mv)["result"]["coop"].is_null());

  ok("u2", "assist", {{"object", "o_3333333333"}});
  // An assist exactly 120 s old still counts.
  h.now += 120;
  mv["y"] = 6;
  Json r = ok("u1", "move", mv);
  const Json& coop = r["result"]["coop"];
  EXPECT_EQ(coop["coop"], true);
  EXPECT_EQ(coop["kind"], "move");
  EXPECT_EQ(coop["star"], true);
  EXPECT_EQ(w()["stats"]["coop_total"], 1);

  // An assist on another object, or one 121 s old, does not count.
  ok("u2", "assist", {{"object", "o_4444444444"}});
  h.now += 1;
  mv["y"] = 7;
  EXPECT_TRUE(ok("u1", "move", mv)["result"]["coop"].is_null());
}

TEST_F(Shop, Pickup) {
  add_object("kitchen", "o_5555555555", "stove", 2, 4);
  add_object("kitchen", "o_1111111111", "chair", 6, 4);
  // Set so the last line can tell that a pickup raises the version but leaves updated_by alone,
  // unlike place and move.
  kitchen()["updated_by"] = "u2";
  refused("pickup", {{"room", "kitchen"}, {"object", "o_5555555555"}}, "fixed");
  refused("pickup", {{"room", "kitchen"}, {"object", "o_0000000000"}}, "no_object");
  refused("pickup", {{"room", "living_room"}, {"object", "o_1111111111"}}, "room_locked");
  // Two chairs are a full stack, so the one in the room has nowhere to go until the bag is
  // emptied.
  inv()["chair"] = 2;
  refused("pickup", {{"room", "kitchen"}, {"object", "o_1111111111"}}, "bag_full", "chair");
  inv().erase("chair");
  Json r = ok("u1", "pickup", {{"room", "kitchen"}, {"object", "o_1111111111"}});
  EXPECT_EQ(r["result"], (Json{{"room", "kitchen"}, {"object", "o_1111111111"}, {"item", "chair"}}));
  EXPECT_EQ(kitchen()["objects"].size(), 1u);
  EXPECT_EQ(inv()["chair"], 1);
  EXPECT_EQ(kitchen()["version"], 1);
  EXPECT_EQ(kitchen()["updated_by"], "u2");
}


// One couple's first hour on the real data: shopping, decorating, cleaning, a hen, a meal.
TEST(PackagedData, ACoupleSettlesIn) {
  auto docs = testing::packaged_docs();
  docs["data/balance.json"]["rate_limit"] = {{"actions_per_10s", 100000}};
  ServerHarness h(docs);
  std::string wid = make_couple(h);
  ASSERT_FALSE(wid.empty());
  Json& w = h.world(wid);
  w["coins"] = 1000;
  // EXPECT is used because ASSERT returns without a value and would not compile in a lambda that
  // returns Json. Each step moves the clock one second.
  auto ok = [&](const std::string& user, const std::string& action, const Json& payload) {
    Json r = h.act(user, action, payload);
    EXPECT_TRUE(r["ok"].get<bool>()) << action << " " << payload.dump() << " -> " << r.dump();
    h.now += 1;
    return r;
  };

  // A chair bought and put down on the first free cell of the bedroom.
  ok("ua", "buy", {{"offer", "fs_wooden_chair"}});
  bool placed = false;
  // Tries cells row by row until one is accepted. It calls h.act directly, since ok would count
  // each refused cell as a failure.
  for (int y = 0; y < 12 && !placed; ++y)
    for (int x = 0; x < 14 && !placed; ++x)
      placed = h.act("ua", "place", {{"room", "bedroom"}, {"item", "wooden_chair"}, {"x", x}, {"y", y}})["ok"].get<bool>();
  EXPECT_TRUE(placed);

  // The starting cobweb, with the starting broom.
  std::string cobweb;
  for (const auto& sp : h.world(wid)["rooms"]["bedroom"]["spots"])
    if (sp["type"] == "cobweb") cobweb = sp["id"].get<std::string>();
  ASSERT_FALSE(cobweb.empty());
  EXPECT_EQ(ok("ub", "clean", {{"room", "bedroom"}, {"spot", cobweb}})["result"]["star"], true);

  // A hen, fed with bought feed.
  Json hen = ok("ua", "buy", {{"offer", "gs_chicken"}})["result"];
  EXPECT_EQ(hen["name"], "Clover");
  ok("ua", "buy", {{"offer", "gs_chicken_feed"}});
  std::string hen_id = h.world(wid)["animals"].back()["id"].get<std::string>();
  // The feed bought by ua is used by ub: the couple shares one bag.
  EXPECT_EQ(ok("ub", "feed_animal", {{"animal", hen_id}})["result"]["item"], "chicken_feed");

  // The first soup, cooked together, then shared.
  std::string job = ok("ua", "cook_start", {{"recipe", "tomato_soup"}})["result"]["job"].get<std::string>();
  ok("ub", "cook_join", {{"job", job}});
  h.now += 90;
  Json meal = ok("ua", "cook_collect", {{"job", job}})["result"];
  EXPECT_EQ(meal["item"], "tomato_soup");
  EXPECT_EQ(meal["xp"], 8);  // 7 x 1.15 = 8.05
  EXPECT_EQ(meal["coop"]["kind"], "cook");
  // Only ub has eaten, so the meal does not count as shared.
  EXPECT_EQ(ok("ub", "eat", {{"item", "tomato_soup"}})["result"]["together"], false);
}

}  // namespace
}  // namespace tw::testing
