/*
 * Opens the seed list and the plot panel over a farm and bag set up by start(), then checks their
 * rows, buttons, requests and messages. A press goes to a backend that records the call and
 * replies with the next queued answer, so an answer has to be queued before its press; with none
 * queued, the presses here succeed. State that start() does not cover, such as growing crops, is
 * patched into the world before the panel that reads it is shown.
 */
#include <gtest/gtest.h>

#include "core/clock.hpp"
#include "core/world.hpp"
#include "panel_fixture.hpp"

namespace tw::uitest {
namespace {

TEST_F(PanelTest, TheSeedListFollowsTheSeasonTheGreenhouseAndWhatTheBagHolds) {
  struct Case {
    const char* what;
    int64_t plot;
    bool greenhouse_feature;
    const char* row;      // title of the melon row
    const char* subtitle;
    bool enabled;
  };
  // The first two cases use the same outdoor plot and differ only in the greenhouse feature, which
  // changes the advice but leaves the button disabled. Only the bed, plot 10001, makes melon
  // plantable in spring.
  const Case cases[] = {
      {"out of season, no greenhouse", 303, false, "Melon  x2", "Doesn't grow in spring (a greenhouse lets you grow it)",
       false},
      {"out of season, a greenhouse", 303, true, "Melon  x2",
       "Doesn't grow outside in spring: plant it in the greenhouse", false},
      {"on a greenhouse bed", 10001, true, "Melon  x2", "Grows in 1h 00m • needs 1 watering • gives 1", true},
  };
  for (const Case& c : cases) {
    Json features = Json::object();
    // The key is left out, not set to false, when the farm has no greenhouse.
    if (c.greenhouse_feature) features["greenhouse"] = true;
    start({{"melon_seed", 2}}, {{"features", features}});
    // The expected subtitles name spring, so another starting season would make every case fail
    // for the wrong reason.
    ASSERT_EQ(f.clock.season(), "spring");
    show("seeds", {{"plot", c.plot}});
    EXPECT_TRUE(shows(c.row)) << c.what;
    EXPECT_TRUE(shows(c.subtitle)) << c.what;
    ui::Button* plant = button("Plant_melon");
    ASSERT_NE(plant, nullptr) << c.what;
    EXPECT_EQ(!plant->disabled(), c.enabled) << c.what;
    hud->close_panel();
    f.h.step();
  }
}

TEST_F(PanelTest, AHarvestIsPlantedWhenSeedsRunOutButNeverTheFruitOfAPerennial) {
  // The seed count is an explicit zero, so the Tomato row's x4 counts the harvest in the bag.
  // Berries are held too, but get no row.
  start({{"tomato", 4}, {"berry", 3}, {"tomato_seed", 0}});
  show("seeds", {{"plot", 303}});
  EXPECT_TRUE(shows("Tomato  x4"));
  EXPECT_TRUE(shows("Grows in 10m • needs 2 waterings • gives 3 • uses 1 tomato"));
  EXPECT_FALSE(shows("Berry Bush  x3"));
  // Without can_till the plot counts as tilled already, so turning it back is offered and tilling
  // is not.
  EXPECT_NE(button("Untill"), nullptr);
  EXPECT_EQ(button("TillInstead"), nullptr);

  // "Plant" closes the panel and plants through the farm's plots.
  backend->answers.push_back({{"ok", true}, {"result", {{"plot", 303}, {"crop", "tomato"}, {"used", "tomato"}}}});
  press(button("Plant_tomato"));
  f.h.step(2);
  EXPECT_EQ(hud->current_panel(), nullptr);
  ASSERT_EQ(backend->calls.size(), 1u);
  EXPECT_EQ(backend->calls[0].action, "plant");
  // The request names only the crop; which item was spent comes back as "used" in the answer.
  EXPECT_EQ(backend->calls[0].payload, Json({{"plot", 303}, {"crop", "tomato"}}));
  ASSERT_EQ(pui.hints.size(), 1u);
  EXPECT_EQ(pui.hints[0].key, "planted_crop");
  EXPECT_EQ(pui.hints[0].text, "No seeds left, so you planted one of your tomatoes.");
}

TEST_F(PanelTest, TheSaplingListCountsTheTreesAndNamesTheOrchardWhileItIsMissing) {
  struct Case {
    bool orchard;
    const char* label;
  };
  const Case cases[] = {
      {false, "Fruit trees: 1 of 3 (the Orchard project makes room for more)"},
      {true, "Fruit trees: 1 of 3"},
  };
  for (const Case& c : cases) {
    Json features = Json::object();
    if (c.orchard) features["orchard"] = true;
    start({{"apple_sapling", 1}, {"tomato_seed", 5}}, {{"features", features}});
    // The label counts planted trees, not saplings in the bag: one apple tree on plot 707 gives "1
    // of 3" in both cases.
    f.world.apply_patch({{"farm", {{"crops", {{{"plot", 707}, {"crop", "apple"}, {"planted_at", 1.7e9}}}}}}}, -1, false);
    // This "orchard" argument is separate from the feature of the same name above. It switches the
    // list to saplings, which is why the five tomato seeds in the bag are not shown.
    show("seeds", {{"plot", 404}, {"orchard", true}, {"can_till", true}});
    EXPECT_TRUE(shows("Apple Tree  x1"));
    EXPECT_FALSE(shows("Tomato  x5"));
    EXPECT_TRUE(shows(c.label));
    EXPECT_EQ(button("Untill"), nullptr);
    EXPECT_NE(button("TillInstead"), nullptr);  // the grass may be tilled instead
    hud->close_panel();
    f.h.step();
  }
  // With an empty bag the same argument picks the notice: saplings with it, seeds without it.
  start();
  show("seeds", {{"plot", 404}, {"orchard", true}});
  EXPECT_TRUE(shows("No saplings yet. Basil's Seed Store in town sells apple, orange, peach and cherry saplings."));
  hud->close_panel();
  show("seeds", {{"plot", 404}});
  EXPECT_TRUE(shows("No seeds yet. Basil's Seed Store in town has plenty (and fruit tree saplings too)."));
}

TEST_F(PanelTest, TurningAPlotBackIntoGrassSendsUntillAndSaysSo) {
  start({{"tomato_seed", 1}});
  show("seeds", {{"plot", 505}});
  press(button("Untill"));
  EXPECT_EQ(hud->current_panel(), nullptr);
  ASSERT_EQ(backend->calls.size(), 1u);
  EXPECT_EQ(backend->calls[0].action, "untill");
  EXPECT_EQ(backend->calls[0].payload, Json({{"plot", 505}}));
  ASSERT_FALSE(pui.toasts.empty());
  EXPECT_EQ(pui.toasts.back().text, "Back to grass. You can till a plot somewhere else now.");
}

TEST_F(PanelTest, ThePlotPanelShowsTheStateAndUprootsOnlyOnSuccess) {
  start();
  show("plot", {{"plot", 202}});
  EXPECT_EQ(texts(), std::vector<std::string>({"Nothing is growing here."}));
  hud->close_panel();

  // Planting and last watering share one instant, so no growing time has passed and the full wait
  // of 5 minutes is shown for a plant watered twice.
  const double now = f.clock.now();
  f.world.apply_patch({{"farm", {{"crops", {{{"plot", 202}, {"crop", "tomato"}, {"planted_at", now},
                                               {"water_count", 2}, {"last_watered_at", now}}}}}}},
                      -1, false);
  show("plot", {{"plot", 202}});
  EXPECT_TRUE(shows("Tomato"));
  EXPECT_TRUE(shows("Ready in 5m 00s."));
  EXPECT_TRUE(shows("Changed your mind? Uproot it: the plot stays tilled for something else. The seed isn't given back."));
  // The panel follows the farm: the plant ripens while it is open.
  move_time(400);
  // The 400 seconds moved above exceed the 300 that were left. Moving the clock changes no farm
  // data, so the signal is emitted by hand to make the panel read the plant again.
  f.world.farm_changed.emit();
  f.h.step(2);
  EXPECT_TRUE(shows("Ready to harvest!"));

  // Only the first press has a queued answer, a refusal, and the panel stays open. The second
  // press succeeds and closes it, which makes two recorded calls.
  backend->answers.push_back({{"ok", false}, {"error", "no_crop"}});
  press(button("Uproot"));
  f.h.step(2);
  EXPECT_NE(hud->current_panel(), nullptr);
  press(button("Uproot"));
  f.h.step(2);
  EXPECT_EQ(hud->current_panel(), nullptr);
  ASSERT_EQ(backend->calls.size(), 2u);
  EXPECT_EQ(backend->calls[1].action, "uproot");
  EXPECT_EQ(pui.toasts.back().text, "Uprooted.");
}

}  // namespace
}  // namespace tw::uitest
