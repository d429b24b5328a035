/*
 * Checks the plots from record to screen and back to the server. Each test writes a farm record,
 * lets the farm view build its plot nodes from it, and reads state, pictures, prompt and icon, or
 * calls interact and looks at the panel opened or the action sent. State depends on the record and
 * the server time together, so the tests set both and then let the view sync, refresh or run its
 * frames before they read. The last test looks at the greenhouse, where beds replace tilled cells.
 */
#include <gtest/gtest.h>

#include "core/rules/game_rules.hpp"
#include "engine/scene/sprite.hpp"
#include "farm_fixture.hpp"

namespace tw::farmtest {
namespace {

// Packs a cell into the one number that the record uses as the plot's key.
int64_t id(int64_t x, int64_t y) { return GameRules::cell_id(x, y); }

TEST_F(FarmTest, TillingAddsAPlotAfterThePatchUntillingRemovesItAndATreeStandsOnGrass) {
  open();
  ASSERT_NE(a->farm_view, nullptr);
  ASSERT_NE(a->obstacles_view, nullptr);
  EXPECT_TRUE(a->farm_view->plots().empty());

  set_farm({{"tilled", {id(3, 3)}}});
  // The node is there as soon as the patch is applied, before any frame has run.
  PlotNode* p = a->farm_view->plot(id(3, 3));
  ASSERT_NE(p, nullptr);
  f.h.step();
  EXPECT_EQ(p->state, "tilled");
  // The plot stands at the middle of its tile across and 14 pixels down, here (56, 62), which is 2
  // pixels above the tile's lower edge.
  EXPECT_EQ(p->position(), Vec2(3 * 16 + 8, 3 * 16 + 14));
  EXPECT_TRUE(p->soil()->visible());
  EXPECT_EQ(p->soil()->region(), Rect2(5 * 16, 3 * 16, 16, 16));  // soil_dry
  EXPECT_FALSE(p->crop_sprite()->visible());
  EXPECT_EQ(p->get_prompt(), "Plant seeds");

  // A fruit tree on an untilled cell: a plot of its own, no soil under the living tree.
  set_farm({{"crops", {crop(id(6, 7), "apple", T0, {{"water_count", 1}, {"last_watered_at", T0}})}}});
  at(100);
  f.h.step();
  // This record lists no tilled cells, so the earlier plot is gone.
  EXPECT_EQ(a->farm_view->plot(id(3, 3)), nullptr);
  PlotNode* tree = a->farm_view->plot(id(6, 7));
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->orchard);
  EXPECT_EQ(tree->state, "growing");
  EXPECT_FALSE(tree->soil()->visible());
  EXPECT_TRUE(tree->crop_sprite()->visible());
  // The growing picture is a strip of four frames; a crop without a definition is drawn as one.
  EXPECT_EQ(tree->crop_sprite()->hframes(), 4);
  EXPECT_EQ(tree->get_prompt(), "Apple Tree is growing");

  // Long dry: the tree dies, and the soil shows under the withered picture.
  at(300 + 86400 + 60);
  // The single watering lasted until 300 s, so the tree is dead from 86700 s on, and the clock now
  // stands at 86760. Calling refresh directly spares the wait for the view's own periodic update.
  a->farm_view->refresh();
  EXPECT_EQ(tree->state, "dead");
  EXPECT_TRUE(tree->soil()->visible());
  EXPECT_EQ(tree->crop_sprite()->texture().id, picture("assets/sprites/crops/withered.png"));
  EXPECT_TRUE(tree->badge()->visible());
  EXPECT_EQ(tree->badge()->texture().id, ui_icon("sick"));
  EXPECT_EQ(tree->get_prompt(), "Clear the dried plant");
  EXPECT_EQ(tree->get_icon(), "hoe");
}

TEST_F(FarmTest, APlotTurningThirstyShowsItsBadgeWithinTwoSecondsThenWiltsBrown) {
  // One watering of two: thirsty again 300 s after it, wilting an hour later.
  set_farm({{"tilled", {id(4, 4)}}, {"crops", {crop(id(4, 4), "tomato", T0, {{"water_count", 1}, {"last_watered_at", T0}})}}});
  at(100);
  open();
  PlotNode* p = a->farm_view->plot(id(4, 4));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->state, "growing");
  EXPECT_FALSE(p->badge()->visible());

  at(400);
  // Nothing calls refresh here: the view has to notice the new time by itself while the frames
  // run. The extra 0.1 s leaves room past the two-second limit.
  run(2.1);
  EXPECT_EQ(p->state, "thirsty");
  EXPECT_TRUE(p->badge()->visible());
  EXPECT_EQ(p->badge()->texture().id, ui_icon("rain"));
  EXPECT_EQ(p->soil()->region(), Rect2(5 * 16, 3 * 16, 16, 16));
  // Thirst alone does not tint the plant; the brown comes only with wilting.
  EXPECT_EQ(p->crop_sprite()->modulate(), Color::white());
  EXPECT_EQ(p->get_icon(), "watering_can");

  at(300 + 3600 + 60);
  // Dry since 300 s and wilting from 3900 s, the plant is seen at 3960 s.
  run(2.1);
  EXPECT_TRUE(p->wilting());
  EXPECT_EQ(p->badge()->texture().id, ui_icon("sick"));
  const Color c = p->crop_sprite()->modulate();
  EXPECT_NEAR(c.r, 0.85f, 1e-4);
  EXPECT_NEAR(c.g, 0.78f, 1e-4);
  EXPECT_NEAR(c.b, 0.55f, 1e-4);
}

// Runs every row on the same plot. In the first growing row the second watering came at T0, so the
// plant has 300 s to go from there; 100 s later 200 s are left, shown as 3m 20s. With one watering
// still to come no ready time is shown. The drying-out row stands at 68400 s, five hours before a
// plant never watered would die.
TEST_F(FarmTest, PromptsFollowTheStateTable) {
  struct Case {
    const char* what;
    Json crop;  // null: a tilled plot
    double now;
    int64_t water;
    const char* prompt;
    const char* icon;
  };
  const Case cases[] = {
      {"tilled", nullptr, 0, 5, "Plant seeds", "seed"},
      {"growing", crop(id(2, 2), "tomato", T0, {{"water_count", 2}, {"last_watered_at", T0}}), 100, 5,
       "Tomato: ready in 3m 20s", "leaf"},
      {"growing, between waterings", crop(id(2, 2), "tomato", T0, {{"water_count", 1}, {"last_watered_at", T0}}), 100,
       5, "Tomato is growing", "leaf"},
      {"thirsty with water", crop(id(2, 2), "tomato", T0), 10, 5, "Water the tomato", "watering_can"},
      {"thirsty, empty can", crop(id(2, 2), "tomato", T0), 10, 0, "Water the tomato (fill your can at the well)",
       "watering_can"},
      {"thirsty, drying out", crop(id(2, 2), "tomato", T0), 86400 - 5 * 3600, 5, "Water the tomato (drying out!)", "watering_can"},
      {"ready", crop(id(2, 2), "tomato", T0 - 2000, {{"water_count", 2}, {"last_watered_at", T0 - 1000}}), 0, 5,
       "Harvest the Tomatoes", "basket"},
      {"undefined crop", crop(id(2, 2), "mystery", T0), 0, 5, "mystery is growing", "leaf"},
  };
  open();
  for (const Case& c : cases) {
    // A null crop gives an empty list, which leaves the plot merely tilled.
    set_world({{"tilled", {id(2, 2)}}, {"crops", c.crop.is_null() ? Json::array() : Json::array({c.crop})}}, {}, c.water);
    at(c.now);
    // Synced after both the record and the clock are set, so that the plot is judged by this row's
    // time. The rows also move the clock backwards, so none may lean on the one before.
    a->farm_view->sync();
    PlotNode* p = a->farm_view->plot(id(2, 2));
    ASSERT_NE(p, nullptr) << c.what;
    EXPECT_EQ(p->get_prompt(), c.prompt) << c.what;
    EXPECT_EQ(p->get_icon(), c.icon) << c.what;
  }
  // The undefined crop draws its missing picture whole, and the other plots still show.
  EXPECT_EQ(a->farm_view->plot(id(2, 2))->crop_sprite()->hframes(), 1);
}

TEST_F(FarmTest, UsesByStateOpenTheRightPanelOrSendTheRightAction) {
  open();
  PlayerCharacter* player = f.player_in(a, {40, 150});
  struct Case {
    const char* what;
    Json crop;
    int64_t water;
    const char* opened;     // "" for none
    const char* sent;       // "" for none
  };
  const Case cases[] = {
      {"tilled", nullptr, 5, "seeds", ""},
      {"growing", crop(id(2, 2), "tomato", T0, {{"water_count", 1}, {"last_watered_at", T0}}), 5, "plot", ""},
      {"thirsty, empty can", crop(id(2, 2), "tomato", T0), 0, "plot", ""},
      {"thirsty", crop(id(2, 2), "tomato", T0), 5, "", "water"},
      {"dead", crop(id(2, 2), "tomato", T0 - 100000), 5, "", "clear_plot"},
  };
  // The clock is not moved in this loop, so the ages in the table count from T0: the dead row has
  // been dry for 100000 s, more than the 86400 it can bear.
  for (const Case& c : cases) {
    set_world({{"tilled", {id(2, 2)}}, {"crops", c.crop.is_null() ? Json::array() : Json::array({c.crop})}}, {}, c.water);
    a->farm_view->sync();
    ui.opened.clear();
    ui.opened_args.clear();
    ui.warnings.clear();
    backend->calls.clear();
    a->farm_view->plot(id(2, 2))->interact(*player);
    // Gives the action's task a few frames to reach the backend before the lists are read.
    run(0.2);
    EXPECT_EQ(ui.opened.empty() ? "" : ui.opened[0], std::string(c.opened)) << c.what;
    EXPECT_EQ(backend->calls.empty() ? "" : backend->calls[0].action, std::string(c.sent)) << c.what;
    if (!backend->calls.empty()) {
      EXPECT_EQ(jint(backend->calls[0].payload, "plot"), id(2, 2)) << c.what;
    }
    if (std::string(c.opened) == "seeds") {
      EXPECT_EQ(ui.opened_args[0], Json({{"plot", id(2, 2)}, {"orchard", false}}));
    }
    // With an empty can the plot panel still opens, but the player is warned and no water action
    // goes out.
    if (c.water == 0) {
      ASSERT_EQ(ui.warnings.size(), 1u);
      EXPECT_EQ(ui.warnings[0], "Your watering can is empty. Fill it up at the well.");
    }
  }
  // Events and hints are not cleared between rows, so these lines check the whole loop: one
  // watering event, one hint for the cleared plant, and nothing from the other rows.
  EXPECT_EQ(ui.events, std::vector<std::string>({"water"}));
  EXPECT_EQ(ui.hints, std::vector<std::string>({"cleared_dead"}));
}

TEST_F(FarmTest, AHarvestCutShortByAFullBagFloatsTheRestAndHintsAndThePlotStaysReady) {
  // The last watering was 1000 s ago and the plant needed 300 s after it, so it is ready at T0.
  const Json ripe = crop(id(2, 2), "tomato", T0 - 2000, {{"water_count", 2}, {"last_watered_at", T0 - 1000}});
  set_farm({{"tilled", {id(2, 2)}}, {"crops", {ripe}}});
  open();
  PlayerCharacter* player = f.player_in(a, {40, 150});
  PlotNode* p = a->farm_view->plot(id(2, 2));
  ASSERT_EQ(p->state, "ready");
  // One of the three tomatoes fits, two stay on the plant. The wilted and coop fields each bring a
  // message of their own, checked below.
  backend->answers.push_back(
      {{"ok", true}, {"result", {{"item", "tomato"}, {"qty", 1}, {"left", 2}, {"wilted", 1}, {"coop", {{"by", "u2"}}}}}});
  p->interact(*player);
  run(0.1);
  ASSERT_EQ(backend->actions(), std::vector<std::string>({"harvest"}));
  Node* text = nullptr;
  // The floating text is a plain child of the area's entities, so it is found by its words.
  for (const auto& child : a->entities->children())
    if (child->text() == "+1 Tomato  (2 left)") text = child.get();
  EXPECT_NE(text, nullptr);
  EXPECT_EQ(ui.hints, std::vector<std::string>({"harvest_left", "wilted"}));
  EXPECT_EQ(ui.successes, std::vector<std::string>({"Harvesting together! Co-op bonus star."}));
  EXPECT_EQ(ui.events, std::vector<std::string>({"harvest"}));
  // The rest waits on the plant: the record (unchanged here) keeps it ready.
  a->farm_view->refresh();
  EXPECT_EQ(p->state, "ready");
}

TEST_F(FarmTest, AGreenhouseShowsNoMoreBedsThanItsBalanceAndSkipsACropWithoutABed) {
  // Garden plots and greenhouse beds share one crop list. Bed keys count up from 10000, so 10001
  // is the second bed, at (3, 3).
  set_farm({{"crops", {crop(10000, "tomato", T0), crop(10007, "tomato", T0), crop(id(3, 3), "tomato", T0)}}});
  open("greenhouse");
  ASSERT_NE(a->farm_view, nullptr);
  EXPECT_TRUE(a->farm_view->greenhouse);
  // Beds are fixed, so there is no cursor to till with.
  EXPECT_EQ(a->farm_view->cursor(), nullptr);
  EXPECT_EQ(a->obstacles_view, nullptr);
  std::vector<int64_t> ids;
  for (PlotNode* p : a->farm_view->plots()) ids.push_back(p->index);
  // Three beds listed, two allowed; the crop on bed 7 has no cell; the garden crop is not here.
  EXPECT_EQ(ids, std::vector<int64_t>({10000, 10001}));
  EXPECT_EQ(a->farm_view->plot(10001)->cell, Cell(3, 3));
  // The planted bed is thirsty because its crop was never watered. Bed 10001 is shown although it
  // has neither a crop nor a tilled entry.
  EXPECT_EQ(a->farm_view->plot(10000)->state, "thirsty");
}

}  // namespace
}  // namespace tw::farmtest
