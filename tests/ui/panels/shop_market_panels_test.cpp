/*
 * Checks the shop and the market: when they are open, what each offer's button says, and what
 * buying and selling send and announce. Tests set bag and world through start(), show a panel, and
 * find a row's button by its node name, because its text is what varies. Later changes arrive as
 * world patches followed by two steps, and the open panel is expected to follow them. Queued
 * backend answers are used up in the order of the presses.
 */
#include <gtest/gtest.h>

#include "core/clock.hpp"
#include "core/world.hpp"
#include "panel_fixture.hpp"

namespace tw::uitest {
namespace {

constexpr const char* CLOSED =
    "Closed for the night. The shops and the market open again at 6:00 in the morning. Sleep well!";

TEST_F(PanelTest, AtNightBothPanelsShowOnlyTheNoticeAndOpenAtSixWithoutReopening) {
  for (const char* key : {"shop", "market"}) {
    start({{"tomato", 3}}, {{"coins", 100}});
    // A game hour is 75 seconds, so this moves 11.4 hours, from 10:00 to 21:24. The nine hours
    // added below end at 6:24, just after opening.
    move_time(11 * 75.0 + 30);  // 21:24
    show(key);
    // Comparing the whole list of texts shows that no offer or stack is listed beside the notice.
    EXPECT_EQ(texts(), std::vector<std::string>({CLOSED})) << key;
    move_time(9 * 75.0);  // 6:24 the next morning
    EXPECT_NE(texts(), std::vector<std::string>({CLOSED})) << key;
    EXPECT_TRUE(shows(std::string(key) == "shop" ? "Hazel: \"Mind the hens.\"" : "Tomato  x3")) << key;
    hud->close_panel();
    f.h.step();
  }
}

TEST_F(PanelTest, OfferButtonsReadOwnedLockedBagFullOrBuy) {
  struct Case {
    const char* what;
    Json bag;
    Json world;
    const char* row;
    const char* label;
    bool enabled;
    const char* subtitle;  // "" to skip
  };
  // Thirty items fill the bag. With the second_floor feature the same bag still leaves room for
  // the lamp.
  const Json full_bag = {{"tomato", 10}, {"melon", 10}, {"berry", 10}};
  // A price out of reach keeps the label "Buy" and only disables the button; the other obstacles
  // replace the label. The dog needs both an unlock and a feature: with both absent the unlock is
  // named, and once it is held the text becomes "Not available yet." The star offer ignores coins:
  // 2 stars are too few even with 100 coins, while 3 are enough with none.
  const Case cases[] = {
      {"an item", Json::object(), {{"coins", 100}}, "Offer_gs_lamp", "Buy", true, "A warm light."},
      {"too dear", Json::object(), {{"coins", 5}}, "Offer_gs_lamp", "Buy", false, ""},
      {"one of a kind, held", {{"axe", 1}}, {{"coins", 100}}, "Offer_gs_axe", "Owned", false, ""},
      {"the bag is full", full_bag, {{"coins", 100}}, "Offer_gs_lamp", "Bag full", false,
       "Your bag is full. Sell, use or store something first."},
      {"the bag is full, an attic", full_bag, {{"coins", 100}, {"features", {{"second_floor", true}}}}, "Offer_gs_lamp", "Buy",
       true, ""},
      {"unlock before feature", Json::object(), {{"coins", 100}}, "Offer_gs_dog", "Locked", false,
       "Unlock \"Pet Friends\" with Cozy Stars first."},
      {"feature missing", Json::object(), {{"coins", 100}, {"unlocks", {"pets"}}}, "Offer_gs_dog", "Locked", false,
       "Not available yet."},
      {"stars, not coins", Json::object(), {{"coins", 100}, {"cozy_stars", 2}}, "Offer_gs_star", "Buy", false, ""},
      {"stars enough", Json::object(), {{"coins", 0}, {"cozy_stars", 3}}, "Offer_gs_star", "Buy", true, ""},
  };
  for (const Case& c : cases) {
    start(c.bag, c.world);
    show("shop");
    ui::Button* b = button("Buy", c.row);
    ASSERT_NE(b, nullptr) << c.what;
    EXPECT_EQ(b->text(), c.label) << c.what;
    EXPECT_EQ(!b->disabled(), c.enabled) << c.what;
    if (*c.subtitle) EXPECT_TRUE(shows(c.subtitle)) << c.what;
    hud->close_panel();
    f.h.step();
  }
}

TEST_F(PanelTest, AnAnimalAtItsSpeciesLimitIsOwnedUntilAWorkingBarnRaisesIt) {
  // Two chickens are exactly the limit without a barn, so one more can be bought only where the
  // limit is raised.
  const Json two = Json::array({{{"id", "a1"}, {"species", "chicken"}}, {{"id", "a2"}, {"species", "chicken"}}});
  struct Case {
    const char* what;
    Json features;
    Json damage;
    const char* label;
  };
  // A damage entry outweighs the barn feature: even with repair_until at 0 the limit falls back to
  // 2.
  const Case cases[] = {
      {"no barn", Json::object(), Json::object(), "Owned"},
      {"a working barn", {{"barn", true}}, Json::object(), "Buy"},
      {"a damaged barn", {{"barn", true}}, {{"barn", {{"repair_until", 0}}}}, "Owned"},
  };
  for (const Case& c : cases) {
    start({}, {{"coins", 100}, {"features", c.features}});
    f.world.apply_patch({{"animals", two}, {"damage", c.damage}}, -1, false);
    show("shop");
    ui::Button* b = button("Buy", "Offer_gs_chicken");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), c.label) << c.what;
    if (std::string(c.label) == "Owned") {
      EXPECT_TRUE(shows("You have all the chickens you can care for (2).")) << c.what;
    } else {
      EXPECT_TRUE(shows("Gives egg. Needs wheat.")) << c.what;
    }
    hud->close_panel();
    f.h.step();
  }
}

TEST_F(PanelTest, BuyingSendsOneOfTheOfferAndWelcomesAnAnimal) {
  start({}, {{"coins", 100}});
  show("shop");
  // The answers are queued in the order of the two presses below. The second carries an animal and
  // its name, and is announced with a welcome instead of "Bought".
  backend->answers.push_back({{"ok", true}, {"result", {{"offer", "gs_lamp"}, {"item", "lamp"}, {"qty", 1}}}});
  backend->answers.push_back({{"ok", true}, {"result", {{"offer", "gs_chicken"}, {"animal", "chicken"}, {"name", "Clover"}}}});
  press(button("Buy", "Offer_gs_lamp"));
  press(button("Buy", "Offer_gs_chicken"));
  ASSERT_EQ(backend->calls.size(), 2u);
  EXPECT_EQ(backend->calls[0].payload, Json({{"offer", "gs_lamp"}, {"qty", 1}}));
  EXPECT_EQ(pui.successes, std::vector<std::string>({"Bought: Lamp", "Welcome home, Clover!"}));
  EXPECT_NE(hud->current_panel(), nullptr);  // the shop stays open
}

TEST_F(PanelTest, TheMarketQuantityStaysInsideTheStackAndStartsAgainAfterASale) {
  start({{"tomato", 5}, {"egg", 2}});
  auto* market = show("market");
  ASSERT_NE(market, nullptr);
  EXPECT_TRUE(shows("Tomato  x5"));
  EXPECT_FALSE(shows("Egg  x2"));  // nothing to sell it for
  // A tomato sells for 5 coins and the choice starts at the whole stack, so 5 tomatoes read 25.
  // Two presses of Less leave 3, or 15 coins.
  EXPECT_EQ(button("Sell", "Item_tomato")->text(), "Sell (25)");
  press(button("Less", "Item_tomato"));
  press(button("Less", "Item_tomato"));
  EXPECT_EQ(button("Sell", "Item_tomato")->text(), "Sell (15)");
  for (int i = 0; i < 5; ++i) press(button("More", "Item_tomato"));
  EXPECT_EQ(button("Sell", "Item_tomato")->text(), "Sell (25)");  // not above the stack
  // Brings the choice from 5 down to 2, so that a stack of 1 has something to clamp.
  for (int i = 0; i < 3; ++i) press(button("Less", "Item_tomato"));
  // The stack shrinks under the choice, then grows again: the choice is clamped and kept.
  f.world.apply_patch({{"inventory", {{"tomato", 1}}}}, -1, false);
  f.h.step(2);
  EXPECT_EQ(button("Sell", "Item_tomato")->text(), "Sell (5)");
  press(button("Less", "Item_tomato"));
  EXPECT_EQ(button("Sell", "Item_tomato")->text(), "Sell (5)");  // not below 1
  f.world.apply_patch({{"inventory", {{"tomato", 6}}}}, -1, false);
  f.h.step(2);
  // The choice stays at 1 although the stack is now 6; growth alone does not reset it.
  EXPECT_EQ(button("Sell", "Item_tomato")->text(), "Sell (5)");

  backend->answers.push_back({{"ok", true}, {"result", {{"item", "tomato"}, {"qty", 1}, {"coins", 5}}}});
  press(button("Sell", "Item_tomato"));
  // This is call 0 although Less and More were pressed many times: changing the quantity sends
  // nothing.
  EXPECT_EQ(backend->calls[0].payload, Json({{"item", "tomato"}, {"qty", 1}}));
  EXPECT_EQ(pui.successes, std::vector<std::string>({"Sold 1 tomato for 5 coins."}));
  // The smaller stack comes from this patch, 6 less the 1 sold. The choice starts over at all 5
  // because of the sale, unlike after the growth above.
  f.world.apply_patch({{"inventory", {{"tomato", 5}}}}, -1, false);
  f.h.step(2);
  EXPECT_EQ(button("Sell", "Item_tomato")->text(), "Sell (25)");  // the whole stack again

  // The empty object replaces the inventory instead of merging into it, so the tomatoes are gone.
  f.world.apply_patch({{"inventory", Json::object()}}, -1, false);
  f.h.step(2);
  EXPECT_TRUE(shows("Nothing to sell right now. Crops, eggs, milk and meals all sell well."));
}

}  // namespace
}  // namespace tw::uitest
