// Farm buildings (moving and settling), assists, room styles, cleaning and foraging.
#include <gtest/gtest.h>

#include <functional>

#include "server/buildings.hpp"
#include "couple_action_test.hpp"

namespace tw::testing {
namespace {

// A 36 x 22 farm of grass with a pen, a barn, a greenhouse and a one-cell well.
Json grass_farm() {
  // The tests compute with these numbers. The placement rectangle starts at 1, 1 and spans 34 by
  // 20, which puts the far edges at x 35 and y 21. Moving a structure here changes the overlaps
  // and settling results expected below.
  Json farm = Json::parse(R"({"id": "farm", "kind": "outdoor", "width": 36, "height": 22,
    "garden": true, "placement_rect": [1, 1, 34, 20], "pen_rect": [24, 2, 8, 5],
    "legend": {"g": {"tile": "grass"}},
    "feature_structures": [
      {"feature": "barn", "x": 28, "y": 13, "w": 5, "h": 4, "solid": [28, 13, 5, 4]},
      {"feature": "greenhouse", "x": 2, "y": 13, "w": 5, "h": 4},
      {"feature": "well", "x": 10, "y": 10, "w": 1, "h": 1}
    ]})");
  farm["layout"] = Json::array();
  // One string per row and one letter per cell, so the rows must match the declared width and
  // height.
  for (int y = 0; y < 22; ++y) farm["layout"].push_back(std::string(36, 'g'));
  return farm;
}

std::map<std::string, Json> building_docs() {
  auto d = server_test_docs();
  // Raised far above what a test sends, so long runs of refusals are not cut off by the rate
  // limit.
  d["data/balance.json"]["rate_limit"] = {{"actions_per_10s", 100000}};
  d["data/areas/farm.json"] = grass_farm();
  // The default floor and wall named here are the styles this room can use without owning them.
  d["data/areas/kitchen.json"] = Json::parse(R"({"id": "kitchen", "kind": "indoor", "width": 12,
    "height": 10, "default_floor": "floor_tiles", "default_wall": "wall_mint"})");
  Json& items = d["data/items/items.json"]["items"];
  items["floor_tiles"] = {{"name", "Tiles"}, {"category", "floor"}};
  items["floor_oak"] = {{"name", "Oak floor"}, {"category", "floor"}};
  items["wall_mint"] = {{"name", "Mint wall"}, {"category", "wall"}};
  items["wall_rose"] = {{"name", "Rose wall"}, {"category", "wall"}};
  items["broom"] = {{"name", "Broom"}, {"category", "supply"}};
  items["berry"] = {{"name", "Berry"}, {"category", "crop"}};
  // dust_bunny needs a tool and crumbs do not, so the tool check can be tested apart from the
  // rest. The 10 xp of crumbs is large enough for the reward multiplier to show after rounding.
  d["data/world/spots.json"] = Json::parse(R"({"spots": {
    "dust_bunny": {"name": "Dust bunny", "kind": "dirt", "tool": "broom", "xp": 2, "coins": 3},
    "crumbs": {"kind": "dirt", "xp": 10, "coins": 2},
    "branch": {"name": "Fallen branch", "kind": "forage", "gives": {"wood": 2}, "xp": 1},
    "berries": {"kind": "forage", "gives": {"berry": 2, "wood": 1}, "xp": 2}
  }})");
  return d;
}

// Adds shortcuts for placing crops and spots directly in the stored world, so each test controls
// which cells are taken and which spots exist. Actions go through ok and refused; settling is
// called directly.
class Buildings : public CoupleActionTest {
 public:
  Buildings() : CoupleActionTest(building_docs()) {
  }

  void crop_at(int64_t x, int64_t y) {
    // A plot number packs the cell as y * 100 + x: cell 12, 5 becomes plot 512 with id c_512.
    w()["crops"].push_back({{"id", "c_" + std::to_string(y * 100 + x)}, {"plot", y * 100 + x},
                            {"crop", "carrot"}, {"planted_at", h.now}});
  }
  void spot(const std::string& room, const std::string& id, const std::string& type) {
    // All spots share one cell and time, which does no harm because the actions find them by id.
    w()["rooms"][room]["spots"].push_back({{"id", id}, {"type", type}, {"x", 3}, {"y", 4}, {"t", 0}});
  }
  // Runs settle_building inside a fresh request on a copy of the world.
  Json settle(const std::string& feature) {
    h.s().begin_request();
    // Only the copy is changed, so a later call settles again from the old place, while crops
    // added to the stored world add up. The dirty flags still tell what this call touched.
    Json copy = w();
    settle_building(h.s(), copy, feature);
    return copy;
  }
};

TEST_F(Buildings, MoveBuildingRefusalsInCheckOrder) {
  // The greenhouse must be owned for its cells to block the barn. The barn itself is left locked
  // until the checks that come before that one are done.
  w()["features"]["greenhouse"] = true;
  auto at = [](const char* f, int x, int y) { return Json{{"feature", f}, {"x", x}, {"y", y}}; };
  refused("move_building", {{"x", 3}, {"y", 3}}, "bad_payload", "feature is required");
  refused("move_building", at("barn", 100, 3), "bad_payload", "x is out of range");
  refused("move_building", at("fence", 3, 3), "not_movable");
  refused("move_building", at("barn", 3, 3), "locked");
  w()["features"]["barn"] = true;
  // Bounds: x from 1, x + w at most 35, y + h at most 21.
  refused("move_building", at("barn", 0, 3), "cannot_place_here");
  refused("move_building", at("barn", 31, 3), "cannot_place_here");
  refused("move_building", at("barn", 10, 18), "cannot_place_here");
  // At 4, 12 the barn covers x 4 to 8 and y 12 to 15, and shares x 4 to 6 and y 13 to 15 with the
  // greenhouse.
  refused("move_building", at("barn", 4, 12), "space_taken");  // onto the greenhouse
  // A single crop is enough to block the move: the barn at 10, 4 would cover x 10 to 14 and y 4 to
  // 7.
  crop_at(12, 5);
  refused("move_building", at("barn", 10, 4), "space_taken");
}

TEST_F(Buildings, MovingABuilding) {
  w()["features"]["barn"] = true;
  w()["damage"]["barn"] = {{"at", h.now}};  // the move does not ask whether it works
  // Over its own old footprint.
  Json r = ok("u1", "move_building", {{"feature", "barn"}, {"x", 27}, {"y", 14}});
  EXPECT_EQ(r["result"], (Json{{"feature", "barn"}, {"x", 27}, {"y", 14}}));
  // Stored as an x, y pair that takes the place of the origin in the area file, which itself does
  // not change.
  EXPECT_EQ(w()["building_pos"]["barn"], Json::array({27, 14}));
  EXPECT_TRUE(r["patch"].contains("world"));
  ASSERT_EQ(r["patch"]["feed"].size(), 1u);
  EXPECT_EQ(r["patch"]["feed"][0]["kind"], "move_building");
  EXPECT_EQ(r["patch"]["feed"][0]["payload"], (Json{{"feature", "barn"}}));
  // The far edge: x + w = 35 and y + h = 21 still fit.
  ok("u1", "move_building", {{"feature", "barn"}, {"x", 30}, {"y", 17}});
}

TEST_F(Buildings, SettleFindsTheNearestFreeOrigin) {
  w()["features"]["well"] = true;
  // Where it stands is free: nothing changes.
  Json copy = settle("well");
  EXPECT_FALSE(copy["building_pos"].contains("well"));
  EXPECT_FALSE(h.s().is_dirty("world"));

  // Four origins one step away; the upper one wins.
  crop_at(10, 10);
  // Distance decides first, then the smaller y, then the smaller x. This fixed order makes the
  // result the same every time.
  copy = settle("well");
  EXPECT_EQ(copy["building_pos"]["well"], Json::array({10, 9}));
  EXPECT_TRUE(h.s().is_dirty("world"));

  // With the upper one taken, the left one on the same row wins.
  crop_at(10, 9);
  EXPECT_EQ(settle("well")["building_pos"]["well"], Json::array({9, 10}));

  // A moved building settles around where it was moved to.
  w()["building_pos"]["well"] = Json::array({20, 18});
  crop_at(20, 18);
  // The search starts at the moved position, so the result is the cell above 20, 18 and nowhere
  // near the origin in the area file.
  EXPECT_EQ(settle("well")["building_pos"]["well"], Json::array({20, 17}));

  // No structure: nothing.
  copy = settle("fence");
  // An unknown feature is passed over quietly and must not leave an empty position entry behind.
  EXPECT_FALSE(copy["building_pos"].contains("fence"));
}

TEST_F(Buildings, SettleLeavesABuildingWithNowhereToGo) {
  w()["features"]["barn"] = true;
  // Every cell of the farm holds a crop.
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 36; ++x) crop_at(x, y);
  // With all 792 cells taken, no origin fits. The barn keeps its place on top of the crops, and
  // nothing is written or marked dirty.
  Json copy = settle("barn");
  EXPECT_FALSE(copy["building_pos"].contains("barn"));
  EXPECT_FALSE(h.s().is_dirty("world"));
}

TEST_F(Buildings, SettleIsInstalledForProjects) {
  // The hook is a callable that can be empty. The tests above call settle_building directly, so
  // they would pass even if it were never installed.
  ASSERT_TRUE(static_cast<bool>(h.s().actions().hooks.settle_building));
}

TEST_F(Buildings, Assist) {
  refused("assist", Json::object(), "bad_payload", "object is required");
  // Each id breaks one rule: upper case, too short, wrong prefix, one digit too many, and a letter
  // that is not hexadecimal. The accepted form is o_ and ten lower-case hex digits.
  for (const char* bad : {"o_ABCDEF1234", "o_12345", "x_1234567890", "o_1234567890a", "o_123456789g"})
    refused("assist", {{"object", bad}}, "bad_payload", "object");
  refused("assist", {{"object", "o_12345678901234567"}}, "bad_payload", "object");
  // The test places no object with this id, so a well-formed id is enough. What the action leaves
  // behind is its entry in recent_actions.
  Json r = ok("u2", "assist", {{"object", "o_0123456789"}});
  EXPECT_EQ(r["result"], (Json{{"object", "o_0123456789"}}));
  EXPECT_EQ(w()["recent_actions"].back()["action"], "assist");
}

TEST_F(Buildings, StyleRefusalsInCheckOrder) {
  // Without this the farm would be refused as locked, and the wrong_place check would never be
  // reached.
  w()["rooms"]["farm"]["unlocked"] = true;
  refused("style", {{"floor", "floor_oak"}}, "bad_payload", "room is required");
  refused("style", {{"room", "kitchen"}, {"floor", "Oak"}}, "bad_payload", "floor is not a valid id");
  refused("style", {{"room", "living_room"}, {"floor", "floor_oak"}}, "room_locked");
  refused("style", {{"room", "farm"}, {"floor", "floor_oak"}}, "wrong_place");
  // Naming neither a floor nor a wall is refused, since there would be nothing to change.
  refused("style", {{"room", "kitchen"}}, "bad_payload");
  // A wall offered as a floor gets the same answer as an unknown id, and the detail names the
  // field at fault.
  refused("style", {{"room", "kitchen"}, {"floor", "wall_rose"}}, "bad_payload", "floor");
  refused("style", {{"room", "kitchen"}, {"floor", "no_such"}}, "bad_payload", "floor");
  refused("style", {{"room", "kitchen"}, {"floor", "floor_oak"}}, "not_owned");
  // With the floor owned, the next two refusals can only come from the wall.
  inv()["floor_oak"] = 1;
  refused("style", {{"room", "kitchen"}, {"floor", "floor_oak"}, {"wall", "floor_tiles"}},
          "bad_payload", "wall");
  refused("style", {{"room", "kitchen"}, {"floor", "floor_oak"}, {"wall", "wall_rose"}}, "not_owned");
}

TEST_F(Buildings, Styling) {
  // Used only before the first action. Later checks look the room up again, since a reference into
  // the world may not outlive an action that replaces it.
  Json& kitchen = w()["rooms"]["kitchen"];
  kitchen["updated_by"] = "u2";
  // The area's own defaults are free.
  Json r = ok("u1", "style", {{"room", "kitchen"}, {"floor", "floor_tiles"}});
  // A part left out of the request comes back as null, while the room keeps the wall it had.
  EXPECT_EQ(r["result"], (Json{{"room", "kitchen"}, {"floor", "floor_tiles"}, {"wall", nullptr}}));
  EXPECT_EQ(w()["rooms"]["kitchen"]["floor"], "floor_tiles");
  EXPECT_EQ(w()["rooms"]["kitchen"]["wall"], "wall_cream");
  EXPECT_EQ(w()["rooms"]["kitchen"]["version"], 1);
  // The version goes up, but updated_by still names the other member: styling does not touch that
  // field.
  EXPECT_EQ(w()["rooms"]["kitchen"]["updated_by"], "u2");
  EXPECT_TRUE(r["patch"]["rooms"].contains("kitchen"));
  EXPECT_FALSE(r["patch"].contains("feed"));
  // An owned style stays in the bag.
  inv()["wall_rose"] = 1;
  r = ok("u1", "style", {{"room", "kitchen"}, {"wall", "wall_rose"}});
  EXPECT_EQ(r["result"]["floor"], nullptr);
  EXPECT_EQ(w()["rooms"]["kitchen"]["wall"], "wall_rose");
  // Styling needs the item to be owned but does not use it up.
  EXPECT_EQ(inv()["wall_rose"], 1);
  EXPECT_EQ(w()["rooms"]["kitchen"]["version"], 2);
}

TEST_F(Buildings, TakingASpotRefusals) {
  spot("kitchen", "s_dust", "dust_bunny");
  spot("farm", "s_branch", "branch");
  refused("clean", {{"room", "kitchen"}}, "bad_payload", "spot is required");
  // The room is checked before the spot, so a locked room is reported although this spot is not in
  // it.
  refused("clean", {{"room", "living_room"}, {"spot", "s_dust"}}, "room_locked");
  refused("clean", {{"room", "kitchen"}, {"spot", "s_gone"}}, "already_clean");
  // clean takes only spots of kind dirt and forage only the other kind; a mismatch counts as a bad
  // payload. The kind is checked before the tool, as forage on the dust asks for no broom.
  refused("clean", {{"room", "farm"}, {"spot", "s_branch"}}, "bad_payload", "spot");
  refused("clean", {{"room", "kitchen"}, {"spot", "s_dust"}}, "need_broom");
  refused("forage", {{"room", "kitchen"}, {"spot", "s_dust"}}, "bad_payload", "spot");
  refused("forage", {{"spot", "s_dust"}}, "already_clean");  // the farm is the default room
}

TEST_F(Buildings, Cleaning) {
  spot("kitchen", "s_dust", "dust_bunny");
  spot("kitchen", "s_crumbs", "crumbs");
  inv()["broom"] = 1;
  // Two members at synergy 60: the reward multiplier is 0.84.
  Json r = ok("u1", "clean", {{"room", "kitchen"}, {"spot", "s_dust"}});
  EXPECT_EQ(r["result"], (Json{{"room", "kitchen"}, {"spot", "s_dust"}, {"type", "dust_bunny"},
                               {"xp", 2}, {"coins", 3}, {"star", true}, {"coop", nullptr}}));
  // The reply shows the base amounts, while the world gets the scaled and rounded ones: 3 * 0.84 =
  // 2.52 adds 3 to the 50 coins, and 2 * 0.84 = 1.68 gives 2 xp.
  EXPECT_EQ(w()["coins"], 53);
  EXPECT_EQ(w()["cozy_xp"], 2);
  EXPECT_EQ(w()["cozy_stars"], 1);
  EXPECT_EQ(w()["stats"]["cleaned_total"], 1);
  EXPECT_EQ(w()["rooms"]["kitchen"]["spots"].size(), 1u);
  EXPECT_EQ(w()["rooms"]["kitchen"]["version"], 1);
  EXPECT_EQ(inv()["broom"], 1);
  EXPECT_EQ(r["patch"]["feed"][0]["kind"], "clean");
  EXPECT_EQ(r["patch"]["feed"][0]["payload"], (Json{{"room", "kitchen"}, {"type", "dust_bunny"}}));
  EXPECT_EQ(w()["memories"][0]["event_type"], "first_clean");
  EXPECT_EQ(w()["memories"][0]["description"], "The dust bunny is gone. Home sweet home.");
  EXPECT_EQ(w()["memories"][0]["metadata"], (Json{{"room", "kitchen"}}));

  // The partner cleans in the same room within the window: co-op, but the day's star is taken.
  h.now += 120;
  r = ok("u2", "clean", {{"room", "kitchen"}, {"spot", "s_crumbs"}});
  EXPECT_EQ(r["result"]["star"], false);
  EXPECT_EQ(r["result"]["xp"], 10);  // before the multiplier
  EXPECT_EQ(r["result"]["coop"]["kind"], "clean");
  // Here the scaling shows: 10 * 0.84 = 8.4 is rounded to 8, although the reply said 10.
  EXPECT_EQ(w()["cozy_xp"], 2 + 8);
  EXPECT_EQ(w()["memories"].size(), 2u);  // "first_coop" only; no second tidy-up
  // The partner's clean of the removed spot.
  refused("clean", {{"room", "kitchen"}, {"spot", "s_crumbs"}}, "already_clean");

  // Another room, and the next local day brings a new star.
  h.now += 86400;
  spot("bedroom", "s_c2", "crumbs");
  r = ok("u1", "clean", {{"room", "bedroom"}, {"spot", "s_c2"}});
  EXPECT_EQ(r["result"]["star"], true);
  EXPECT_TRUE(r["result"]["coop"].is_null());
}

TEST_F(Buildings, Foraging) {
  spot("farm", "s_branch", "branch");
  spot("farm", "s_berries", "berries");
  // No room is named, so the spot is looked up on the farm.
  Json r = ok("u1", "forage", {{"spot", "s_branch"}});
  EXPECT_EQ(r["result"], (Json{{"room", "farm"}, {"spot", "s_branch"}, {"type", "branch"},
                               {"gives", {{"wood", 2}}}}));
  EXPECT_EQ(inv()["wood"], 2);
  // 1 * 0.84 is rounded back up to 1. The spot defines no coins, so the balance stays at 50.
  EXPECT_EQ(w()["cozy_xp"], 1);
  EXPECT_EQ(w()["coins"], 50);
  EXPECT_FALSE(r["patch"].contains("feed"));
  // A full bag ends the action and the spot stays.
  inv()["berry"] = 1;
  refused("forage", {{"room", "farm"}, {"spot", "s_berries"}}, "bag_full", "berry");
  inv().erase("berry");
  ok("u1", "forage", {{"room", "farm"}, {"spot", "s_berries"}});
  EXPECT_EQ(inv()["berry"], 2);
  // Two from the branch and one from the berries: the refused attempt added no wood of its own.
  EXPECT_EQ(inv()["wood"], 3);
}

}  // namespace
}  // namespace tw::testing
