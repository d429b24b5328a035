// Bag limits, the attic overflow, and the store and retrieve actions.
#include "server_fixture.hpp"

namespace tw::testing {
namespace {

// Fixture for two levels of testing. in_request hands a lambda the server and a world for direct
// calls such as inv_add, and returns the world as the lambda left it; h.act runs a whole action
// with its reply, patch and audit entry.
class Bag : public ServerTest {
 protected:
  // The feature flag is set either way; the paid-until time decides whether the attic works. True
  // puts it 1000 seconds ahead of the clock, false one second behind, which means built but
  // lapsed.
  void attic(bool works) {
    h.world()["features"]["second_floor"] = true;
    h.world()["upkeep"]["second_floor"] = works ? h.now + 1000 : h.now - 1;
  }
  // 20 counting kinds, one of each.
  void fill_kinds() {
    for (int i = 0; i < 20; ++i) h.world()["inventory"]["thing_" + std::to_string(i)] = 1;
  }
};

TEST_F(Bag, WithoutTheAtticOnlyTwoOfAKindFit) {
  // Adding is all or nothing: with room for 2, a request for 3 puts in none, and the inventory
  // stays empty.
  Json w = in_request([](LocalServer& s, Json& w) { EXPECT_FALSE(s.inv_add(w, "carrot", 3)); });
  EXPECT_EQ(h.s().fail_code(), "bag_full");
  EXPECT_EQ(h.s().fail_detail(), "carrot");
  EXPECT_EQ(w["inventory"], Json::object());
  w = in_request([](LocalServer& s, Json& w) { EXPECT_TRUE(s.inv_add(w, "carrot", 2)); });
  EXPECT_EQ(w["inventory"]["carrot"], 2);
  EXPECT_EQ(h.s().item_delta(), (Json{{"carrot", 2}}));
  EXPECT_TRUE(h.s().is_dirty("inv"));
  // Writes the returned world back, so the next request starts with two carrots in the bag and has
  // no room for a third.
  h.world() = w;
  in_request([](LocalServer& s, Json& w) { EXPECT_FALSE(s.inv_add(w, "carrot", 1)); });
  EXPECT_EQ(h.s().fail_code(), "bag_full");
}

TEST_F(Bag, AtticTakesTheOverflow) {
  attic(true);
  // The bag is filled first and only the rest overflows: 2 of the 3 carrots go to the inventory
  // and 1 to storage.
  Json w = in_request([](LocalServer& s, Json& w) { EXPECT_TRUE(s.inv_add(w, "carrot", 3)); });
  EXPECT_EQ(w["inventory"]["carrot"], 2);
  EXPECT_EQ(w["storage"]["carrot"], 1);
  EXPECT_TRUE(h.s().is_dirty("inv"));
  EXPECT_TRUE(h.s().is_dirty("storage"));
  EXPECT_EQ(h.s().item_delta(), (Json{{"carrot", 2}}));  // storage is not counted
  // With every kind slot taken, a new counting item goes to storage entirely.
  fill_kinds();
  w = in_request([](LocalServer& s, Json& w) { EXPECT_TRUE(s.inv_add(w, "tomato", 2)); });
  EXPECT_FALSE(w["inventory"].contains("tomato"));
  EXPECT_EQ(w["storage"]["tomato"], 2);
  EXPECT_FALSE(h.s().is_dirty("inv"));
}

TEST_F(Bag, KindLimitAndExemptItems) {
  fill_kinds();
  in_request([](LocalServer& s, Json& w) {
    // All 20 kind slots are taken, so a new kind has no room at all, and bag_fit cuts the wanted 5
    // down to 0.
    EXPECT_EQ(s.bag_room(w, "carrot"), 0);
    EXPECT_EQ(s.bag_room(w, "thing_3"), 1);  // held kinds still take one more
    EXPECT_EQ(s.bag_fit(w, "carrot", 5), 0);
    EXPECT_EQ(s.bag_room(w, "wood"), 1000000);  // material is exempt in the test balance
    // Exempt from the bag limit does not mean unlimited: 999 fills the stack, and one more is
    // refused with inventory_full, not bag_full.
    EXPECT_TRUE(s.inv_add(w, "wood", 999));
    EXPECT_FALSE(s.inv_add(w, "wood", 1));
  });
  EXPECT_EQ(h.s().fail_code(), "inventory_full");
  EXPECT_EQ(h.s().fail_detail(), "wood");
  // The item's own stack limit is lower than the global one.
  in_request([](LocalServer& s, Json& w) { EXPECT_FALSE(s.inv_add(w, "stone", 51)); });
  EXPECT_EQ(h.s().fail_code(), "inventory_full");
  // Unknown items are refused before any limit.
  in_request([](LocalServer& s, Json& w) { EXPECT_FALSE(s.inv_add(w, "mystery", 1)); });
  EXPECT_EQ(h.s().fail_code(), "unknown_item");
  EXPECT_EQ(h.s().fail_detail(), "mystery");
}

TEST_F(Bag, DistinctItemLimitHasNoDetail) {
  // Entries with quantity 0 still count as distinct items, so wood would be number 121. The empty
  // detail tells this refusal from the stack limit, which names the item.
  for (int i = 0; i < 120; ++i) h.world()["inventory"]["x" + std::to_string(i)] = 0;
  in_request([](LocalServer& s, Json& w) { EXPECT_FALSE(s.inv_add(w, "wood", 1)); });
  EXPECT_EQ(h.s().fail_code(), "inventory_full");
  EXPECT_EQ(h.s().fail_detail(), "");
}

TEST_F(Bag, BypassSkipsOnlyTheBagRoom) {
  in_request([](LocalServer& s, Json& w) {
    s.set_bag_bypass(true);
    EXPECT_EQ(s.bag_fit(w, "carrot", 50), 50);
    EXPECT_TRUE(s.inv_add(w, "carrot", 50));
    EXPECT_FALSE(s.inv_add(w, "hoe", 2));  // its stack limit still holds
  });
  EXPECT_EQ(h.s().fail_code(), "inventory_full");
}

TEST_F(Bag, TakeAndTools) {
  h.world()["inventory"] = {{"carrot", 2}};
  Json w = in_request([](LocalServer& s, Json& w) {
    // Taking the last two erases the key and does not leave a 0 behind. An empty tool name means
    // no tool is needed, and a missing tool gives "need_" plus its name.
    EXPECT_TRUE(s.inv_take(w, "carrot", 2));
    EXPECT_TRUE(s.require_tool(w, ""));
    EXPECT_FALSE(s.require_tool(w, "hoe"));
  });
  EXPECT_FALSE(w["inventory"].contains("carrot"));
  EXPECT_EQ(h.s().item_delta(), (Json{{"carrot", -2}}));
  EXPECT_EQ(h.s().fail_code(), "need_hoe");
  in_request([](LocalServer& s, Json& w) { EXPECT_FALSE(s.inv_take(w, "carrot", 0)); });
  EXPECT_EQ(h.s().fail_code(), "bad_amount");
  in_request([](LocalServer& s, Json& w) { EXPECT_FALSE(s.inv_take(w, "carrot", 3)); });
  EXPECT_EQ(h.s().fail_code(), "not_enough_items");
  EXPECT_EQ(h.s().fail_detail(), "carrot");
}

TEST_F(Bag, StoreAndRetrieveActions) {
  h.world()["inventory"] = {{"carrot", 2}, {"egg", 1}};
  EXPECT_EQ(h.act("u1", "store", {{"item", "carrot"}, {"qty", 1}})["error"], "locked");
  attic(false);  // built but unpaid
  EXPECT_EQ(h.act("u1", "store", {{"item", "carrot"}, {"qty", 1}})["error"], "locked");
  attic(true);
  // Upkeep is paid at this point, so the damage entry alone locks the attic. The refusal covers
  // retrieve as well as store.
  h.world()["damage"] = {{"second_floor", {{"at", h.now}}}};
  EXPECT_EQ(h.act("u1", "retrieve", {{"item", "carrot"}, {"qty", 1}})["error"], "locked");
  h.world().erase("damage");

  Json r = h.act("u1", "store", {{"item", "carrot"}, {"qty", 2}});
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  // The stored field is the amount in storage after the move, not the amount moved; the last
  // retrieve below reports 0.
  EXPECT_EQ(r["result"], (Json{{"item", "carrot"}, {"qty", 2}, {"stored", 2}}));
  EXPECT_TRUE(r["patch"].contains("storage"));
  EXPECT_TRUE(r["patch"].contains("inventory"));
  EXPECT_EQ(h.act("u1", "store", {{"item", "egg"}, {"qty", 2}})["error"], "not_enough_items");
  // A zero quantity is refused as a bad payload, before it could reach the bad_amount check in
  // inv_take.
  EXPECT_EQ(h.act("u1", "store", {{"item", "egg"}, {"qty", 0}})["error"], "bad_payload");

  // One carrot in the bag and two in storage: retrieving both would need room for 2 where only 1
  // is left.
  h.world()["inventory"]["carrot"] = 1;
  r = h.act("u1", "retrieve", {{"item", "carrot"}, {"qty", 2}});
  EXPECT_EQ(r["error"], "bag_full");  // room for 1 only; never back into storage
  EXPECT_EQ(r["detail"], "carrot");
  // Three is more than storage holds and also more than the bag has room for, so the stock check
  // must come first to give this code.
  EXPECT_EQ(h.act("u1", "retrieve", {{"item", "carrot"}, {"qty", 3}})["error"], "not_enough_items");
  // Retrieving the last stored carrot must remove its key from storage, just as inv_take does for
  // the bag.
  h.world()["storage"]["carrot"] = 1;
  r = h.act("u1", "retrieve", {{"item", "carrot"}, {"qty", 1}});
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(r["result"]["stored"], 0);
  EXPECT_FALSE(h.world()["storage"].contains("carrot"));
  EXPECT_EQ(h.world()["inventory"]["carrot"], 2);
  // Bag moves are audited; the entry holds the item delta.
  EXPECT_EQ(h.world()["audit"].back()["delta"]["items"], (Json{{"carrot", 1}}));
}

TEST_F(Bag, AFailureAfterAnOverflowLeavesNothingBehind) {
  attic(true);
  // Registers a throwaway action that gives two rewards. Returning a null Json after a failed add
  // ends the action with the code that add left; an object means success.
  on("test_two_rewards", [](LocalServer& s, Json& w, const std::string&, const Json&) {
    if (!s.inv_add(w, "carrot", 3)) return Json();  // 1 overflows into storage
    if (!s.inv_add(w, "mystery", 1)) return Json();
    return Json::object();
  });
  Json before = h.world();
  EXPECT_EQ(h.act("u1", "test_two_rewards")["error"], "unknown_item");
  // The first add had already changed both inventory and storage when the second failed, so the
  // whole world is compared, not just the bag.
  EXPECT_EQ(h.world(), before);
}

}  // namespace
}  // namespace tw::testing
