/*
 * Checks the cursor that marks the tile in front of the player. The first test asks it for a mode
 * on chosen tiles and compares the prompt that follows from that mode; the second lets it follow a
 * real player and then uses it, which sends an action, opens the seed panel or only gives a hint.
 */
#include <gtest/gtest.h>

#include "core/rules/game_rules.hpp"
#include "farm_fixture.hpp"

namespace tw::farmtest {
namespace {

int64_t id(int64_t x, int64_t y) { return GameRules::cell_id(x, y); }

// The plot limit holds back tilling only: with one plot used of one, a hoe alone gives "full", but
// a sapling in the bag still gives "tree". The doorway row tests (1, 8), the tile beside the exit,
// not the exit itself.
TEST_F(FarmTest, TheCursorOffersWhatTheTileAndTheBagAllow) {
  struct Case {
    const char* what;
    Cell tile;
    Json bag;
    Json tilled;
    int64_t plot_count;
    bool decorating;
    const char* mode;
    const char* prompt;
  };
  const Json hoe = {{"hoe", 1}};
  const Json both = {{"hoe", 1}, {"apple_sapling", 1}};
  const Json sapling = {{"apple_sapling", 1}};
  const Case cases[] = {
      {"free grass", {3, 3}, hoe, Json::array(), 6, false, "till", "Till soil here"},
      {"already tilled", {3, 3}, hoe, {id(3, 3)}, 6, false, "", ""},
      {"a path", {3, 5}, hoe, Json::array(), 6, false, "", ""},
      {"a doorway", {1, 8}, hoe, Json::array(), 6, false, "", ""},
      {"under a building", {15, 10}, hoe, Json::array(), 6, false, "", ""},
      {"while decorating", {3, 3}, hoe, Json::array(), 6, true, "", ""},
      {"nothing in the bag", {3, 3}, Json::object(), Json::array(), 6, false, "", ""},
      {"all plots used", {3, 3}, hoe, {id(8, 8)}, 1, false, "full", "All 1 plots in use (unlock more, or clear one)"},
      {"all used, with a sapling", {3, 3}, both, {id(8, 8)}, 1, false, "tree", "Plant a fruit tree here"},
      {"hoe and sapling", {3, 3}, both, Json::array(), 6, false, "both", "Till soil or plant a tree"},
      {"a sapling only", {3, 3}, sapling, Json::array(), 6, false, "tree", "Plant a fruit tree here"},
  };
  open();
  GardenCursor* cursor = a->farm_view->cursor();
  ASSERT_NE(cursor, nullptr);
  for (const Case& c : cases) {
    set_world({{"tilled", c.tilled}, {"plot_count", c.plot_count}}, c.bag);
    a->farm_view->sync();
    ui.decorating_now = c.decorating;
    EXPECT_EQ(cursor->mode_for(c.tile), c.mode) << c.what;
    // mode_for only answers; the prompt and can_interact read the stored mode. No frame runs in
    // this loop, so the cursor's own following cannot overwrite it.
    cursor->mode = cursor->mode_for(c.tile);
    EXPECT_EQ(cursor->get_prompt(), c.prompt) << c.what;
    // "full" can be used too, because using it explains the limit.
    EXPECT_EQ(cursor->can_interact(), std::string(c.mode) != "") << c.what;
  }
}

TEST_F(FarmTest, TheCursorFollowsTheFacingTileAndTillsOrOpensTheSaplings) {
  set_world({}, {{"hoe", 1}});
  open();
  PlayerCharacter* player = f.player_in(a, AreaView::tile_to_world({3, 3}));
  player->facing = "right";
  run(0.2);
  GardenCursor* cursor = a->farm_view->cursor();
  EXPECT_EQ(cursor->cell, Cell(4, 3));
  // At the lower edge of the tile, (72, 64), across its middle.
  EXPECT_EQ(cursor->position(), Vec2(4 * 16 + 8, 3 * 16 + 16));
  EXPECT_EQ(cursor->mode, "till");
  EXPECT_EQ(cursor->get_icon(), "hoe");
  cursor->interact(*player);
  run(0.1);
  ASSERT_EQ(backend->actions(), std::vector<std::string>({"till"}));
  EXPECT_EQ(backend->calls[0].payload, Json({{"x", 4}, {"y", 3}}));
  EXPECT_EQ(ui.events, std::vector<std::string>({"till"}));

  set_world({}, {{"hoe", 1}, {"apple_sapling", 1}});
  player->facing = "down";
  run(0.2);
  EXPECT_EQ(cursor->cell, Cell(3, 4));
  EXPECT_EQ(cursor->mode, "both");
  // No frames are needed after this: the panel opens within the call, and nothing goes to the
  // server.
  cursor->interact(*player);
  ASSERT_EQ(ui.opened, std::vector<std::string>({"seeds"}));
  EXPECT_EQ(ui.opened_args[0], Json({{"plot", id(3, 4)}, {"orchard", true}, {"can_till", true}}));

  set_world({{"tilled", {id(8, 8)}}, {"plot_count", 1}}, {{"hoe", 1}});
  run(0.2);
  EXPECT_EQ(cursor->mode, "full");
  cursor->interact(*player);
  EXPECT_EQ(ui.hints, std::vector<std::string>({"plots_used"}));
  // Still the one till from the start.
  EXPECT_EQ(backend->calls.size(), 1u);
}

}  // namespace
}  // namespace tw::farmtest
