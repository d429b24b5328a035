/*
 * Checks the unlocks panel: how its rows read for a given number of stars and set of unlocks, and
 * what buying an unlock does to the area behind it. Rows are found by node name, "Unlock_" plus
 * the id, and the buy button is looked up inside its row. Stars and unlocks come from the world
 * state, so a test changes them with a patch and two steps before it looks a button up again.
 */
#include "ui/panels/unlocks_panel.hpp"

#include <gtest/gtest.h>

#include "ui/panels/progress_fixture.hpp"
#include "world/area_view.hpp"

namespace tw {
namespace {

using uitest::ProgressTest;

class UnlocksPanelTest : public ProgressTest {};

TEST_F(UnlocksPanelTest, RowsReadOwnedBlockedSoonOrPricedAndOnlyTheHighlightedOneIsTinted) {
  with_state({{"cozy_stars", 10}, {"unlocks", Json::array({"bigger_field"})}});
  open("unlocks", {{"highlight", "fireplace"}});
  // The owned row has neither price nor button. The fireplace keeps its price and "Unlock" label
  // while blocked, and its text names the room it needs.
  const std::vector<std::string> want = {
      "Stars come from cleaning, goals, the Life Book and doing things together. You have 10.",
      "Living Room",
      "A room.",
      "5",
      "Unlock",
      "A Bigger Field",
      "Unlocked",
      "Fireplace",
      "Warm. (needs Living Room first)",
      "1",
      "Unlock",
      "Boat",
      "2",
      "Soon"};
  EXPECT_EQ(texts(), want);
  struct Case {
    const char* row;
    bool disabled;
    bool tinted;
  };
  // The fireplace is blocked whatever the stars; the boat is not available yet.
  for (const Case c : {Case{"Unlock_living_room", false, false}, Case{"Unlock_fireplace", true, true},
                       Case{"Unlock_boat", true, false}}) {
    SCOPED_TRACE(c.row);
    auto* r = dynamic_cast<ui::Control*>(named(c.row));
    ASSERT_NE(r, nullptr);
    auto* buy = dynamic_cast<ui::Button*>(r->find_child("Buy"));
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->disabled(), c.disabled);
    // The tint lowers the colour channels below 1, so green alone tells a tinted row from a plain
    // one. Tint and disabled state are independent: the boat is disabled but not tinted.
    const Color m = r->modulate();
    EXPECT_EQ(m.g < 1.0f, c.tinted);
  }
  EXPECT_EQ(named("Unlock_bigger_field")->find_child("Buy"), nullptr);
  EXPECT_FLOAT_EQ(dynamic_cast<ui::Control*>(named("Unlock_fireplace"))->modulate().b, 0.8f);
}

TEST_F(UnlocksPanelTest, TooFewStarsDisableTheButtonAndARoomUnlockReloadsTheAreaBehind) {
  // One star short of the living room's price of 5; the patch below reaches it exactly, which is
  // enough.
  with_state({{"cozy_stars", 4}});
  open("unlocks");
  EXPECT_TRUE(dynamic_cast<ui::Button*>(named("Unlock_living_room")->find_child("Buy"))->disabled());

  f.world.apply_patch({{"world", {{"id", "w1"}, {"cozy_stars", 5}, {"unlocks", Json::array()}}}});
  f.h.step(2);
  auto* buy = dynamic_cast<ui::Button*>(named("Unlock_living_room")->find_child("Buy"));
  ASSERT_FALSE(buy->disabled());
  // The handle does not keep the area alive: it turns false once that area is destroyed, which is
  // how the reload is detected although the new area has the same key.
  Ref<AreaView> before(hud->area());
  ASSERT_TRUE(before);
  sounds.clear();
  buy->press();
  settle();
  ASSERT_EQ(backend->sent.size(), 1u);
  EXPECT_EQ(backend->sent[0].payload, Json({{"unlock", "living_room"}}));
  ASSERT_EQ(link.successes.size(), 1u);
  EXPECT_EQ(link.successes[0].text, "Unlocked: Living Room");
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "level_up"), sounds.end());
  // The same area again, freshly built, and the panel stays open.
  EXPECT_FALSE(before);
  ASSERT_NE(hud->area(), nullptr);
  EXPECT_EQ(hud->area()->key, "bedroom");
  ASSERT_NE(hud->current_panel(), nullptr);

  // A plots unlock leaves the area as it is.
  Ref<AreaView> now(hud->area());
  f.world.apply_patch({{"world", {{"id", "w1"}, {"cozy_stars", 9}, {"unlocks", Json::array({"living_room"})}}}});
  f.h.step(2);
  dynamic_cast<ui::Button*>(named("Unlock_bigger_field")->find_child("Buy"))->press();
  settle();
  // Still set, so the very same area object is there after the purchase.
  EXPECT_TRUE(now);
}

}  // namespace
}  // namespace tw
