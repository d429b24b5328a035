// One garden day through the real server: a sandbox host over a temporary folder with the
// packaged data and the developer tool, the plots and the cursor on the packaged farm, and the
// wallet and bag checked against what the server answers at every trade.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/rules/game_rules.hpp"
#include "farming/farm_plots.hpp"
#include "farming/garden_cursor.hpp"
#include "farming/plot_node.hpp"
#include "support/packaged_docs.hpp"
#include "support/sandbox_game.hpp"
#include "support/world_fixture.hpp"

namespace tw {
namespace {

class GardenDay : public ::testing::Test {
 protected:
  GardenDay() : f({}, testing::packaged_docs()), game(f), net(game.net) {}
  ~GardenDay() override {
    Node* root = f.h.root();
    while (!root->children().empty()) root->remove_child(root->children().back().get());
  }

  Json await(Task<Json> call) { return game.await(std::move(call)); }
  Json act(const std::string& action, Json payload) { return game.act(action, std::move(payload)); }
  Json debug(Json payload) { return game.debug(std::move(payload)); }

  test::WorldFixture f;
  testing::SandboxGame game;
  std::unique_ptr<Net>& net;
};

TEST_F(GardenDay, TillPlantWaterHarvestSellAndBuySeedsAsTheServerSays) {
  ASSERT_TRUE(jbool(await(net->save_character("Ann", Json::object())), "ok"));
  ASSERT_TRUE(jbool(await(net->create_world("Our Place")), "ok"));
  const Json state = await(net->get_world_state());
  ASSERT_TRUE(jbool(state, "ok"));
  f.world.apply_full(jget(state, "state"));
  debug({{"op", "set_season"}, {"season", "spring"}});
  debug({{"op", "set_weather"}, {"weather", "sunny"}, {"seconds", 86400}});

  AreaView* a = f.area("farm");
  f.h.step();
  ASSERT_NE(a->farm_view, nullptr);
  GardenCursor* cursor = a->farm_view->cursor();
  ASSERT_NE(cursor, nullptr);
  // The first free grass tile of the garden, with walkable ground to its left.
  Cell tile{-1, -1};
  for (int64_t y = 1; y < a->height() && tile.x < 0; ++y)
    for (int64_t x = 2; x < a->width() && tile.x < 0; ++x)
      if (cursor->mode_for({x, y}) == "till" && !a->is_solid({x - 1, y})) tile = {x, y};
  ASSERT_GE(tile.x, 0);
  PlayerCharacter* player = f.player_in(a, AreaView::tile_to_world({tile.x - 1, tile.y}));
  player->facing = "right";
  f.h.step(10);
  ASSERT_EQ(cursor->cell, tile);
  ASSERT_EQ(cursor->mode, "till");

  // Till.
  cursor->interact(*player);
  f.h.step(30);
  const int64_t plot_id = GameRules::cell_id(tile.x, tile.y);
  PlotNode* plot = a->farm_view->plot(plot_id);
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->state, "tilled");

  // Plant tomato seeds, as the seed panel does.
  const int64_t seeds = f.world.qty("seed_tomato");
  ASSERT_GT(seeds, 0);
  Json planted = await(a->farm_view->plant_at(plot_id, "tomato"));
  ASSERT_TRUE(jbool(planted, "ok")) << planted.dump();
  EXPECT_EQ(f.world.qty("seed_tomato"), seeds - 1);
  plot->refresh();
  EXPECT_EQ(plot->state, "thirsty");
  EXPECT_EQ(f.ui.opened.size(), 0u);

  // Water it each time it is thirsty, filling the can at the well first; time moves on.
  const int64_t waterings = f.data.crops.find("tomato")->water_required;
  const int64_t growth = f.data.crops.find("tomato")->growth_seconds;
  for (int64_t i = 0; i < waterings; ++i) {
    plot->refresh();
    ASSERT_EQ(plot->state, "thirsty") << i;
    if (jint(f.world.me(), "water") <= 0) act("fetch_water", Json::object());
    ASSERT_GT(jint(f.world.me(), "water"), 0);
    plot->interact(*player);
    f.h.step(30);
    debug({{"op", "advance_time"}, {"seconds", growth / waterings + 1}});
  }
  const Json synced = await(net->get_world_state());
  f.world.apply_full(jget(synced, "state"));
  plot = a->farm_view->plot(plot_id);
  ASSERT_NE(plot, nullptr);
  plot->refresh();
  ASSERT_EQ(plot->state, "ready") << f.world.crop_now(plot_id).dump();

  // Harvest: the bag gains what the server says.
  const int64_t tomatoes = f.world.qty("tomato");
  plot->interact(*player);
  f.h.step(30);
  const int64_t picked = f.world.qty("tomato") - tomatoes;
  EXPECT_EQ(picked, f.data.crops.find("tomato")->harvest_quantity);

  // Sell them at the market, buy seeds at the seed store.
  act("visit", {{"place", "market"}});
  const int64_t coins = f.world.coins();
  const int64_t have = f.world.qty("tomato");
  const Json sold = act("sell", {{"item", "tomato"}, {"qty", have}});
  EXPECT_EQ(jint(jobj(sold, "result"), "coins"), have * f.data.item("tomato")->sell_price);
  EXPECT_EQ(f.world.coins(), coins + jint(jobj(sold, "result"), "coins"));
  EXPECT_EQ(f.world.qty("tomato"), 0);

  act("visit", {{"place", "seed_store"}});
  const int64_t before = f.world.coins();
  const Json bought = act("buy", {{"offer", "ss_tomato"}, {"qty", 1}});
  EXPECT_EQ(f.world.coins(), before - jint(jobj(bought, "result"), "price"));
  EXPECT_EQ(f.world.qty("seed_tomato"), seeds);
}

}  // namespace
}  // namespace tw
