/*
 * Checks obstacles from the first prompt to the moment the node is gone. A record creates the
 * nodes; interact either refuses with a toast or starts timed work, and the server hears of it
 * only when that work ends. A later record without the obstacle frees its cells at once, while the
 * old node plays its ending and then removes itself. Energy and the reduced motion setting change
 * the work and the ending, so two tests vary them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/sprite.hpp"
#include "farm_fixture.hpp"

namespace tw::farmtest {
namespace {

Json obstacle(const std::string& id, const std::string& type, int64_t x, int64_t y) {
  return {{"id", id}, {"type", type}, {"x", x}, {"y", y}};
}

TEST_F(FarmTest, AnObstacleNamesTheToolItNeedsAndSendsNothingWithoutIt) {
  struct Case {
    const char* type;
    Json bag;
    const char* prompt;
    const char* icon;
    const char* toast;  // "" when the work starts
  };
  const Case cases[] = {
      {"tree_old", Json::object(), "Chop the old tree (needs axe from Hazel's shop)", "hammer",
       "You'll need an axe for that. Hazel's General Store in town sells one."},
      {"stump", Json::object(), "Saw the stump (needs saw from Hazel's shop)", "hammer",
       "You'll need a saw for that. Hazel's General Store in town sells one."},
      {"tree_old", {{"axe", 1}}, "Chop the old tree", "hammer", ""},
      {"bush", Json::object(), "Pull out the bush", "hand", ""},
      {"mystery", Json::object(), "Clear it", "hand", ""},
  };
  open();
  PlayerCharacter* player = f.player_in(a, AreaView::tile_to_world({2, 8}));
  int n = 0;
  for (const Case& c : cases) {
    // A fresh id for each row gives each row a node of its own, with no work left over from the
    // row before.
    const std::string oid = "o" + std::to_string(++n);
    set_world({{"obstacles", {obstacle(oid, c.type, 3, 8)}}}, c.bag);
    ObstacleNode* o = a->obstacles_view->node(oid);
    ASSERT_NE(o, nullptr) << c.type;
    f.h.step();
    EXPECT_EQ(o->get_prompt(), c.prompt) << c.type;
    // The icon is a hammer for both the axe and the saw, and a hand when no tool is needed or the
    // type is unknown.
    EXPECT_EQ(o->get_icon(), c.icon) << c.type;
    ui.toasts.clear();
    backend->calls.clear();
    o->interact(*player);
    // Longer than the 1.4 s that the old tree takes at full energy, so a call that was going to be
    // sent has been sent by now.
    run(2.0);
    if (*c.toast) {
      ASSERT_EQ(ui.toasts.size(), 1u) << c.type;
      EXPECT_EQ(ui.toasts[0].text, c.toast);
      EXPECT_EQ(ui.toasts[0].icon, "hammer");
      EXPECT_TRUE(backend->calls.empty()) << c.type;
    } else {
      EXPECT_EQ(backend->actions(), std::vector<std::string>({"clear_obstacle"})) << c.type;
      EXPECT_EQ(jstr(backend->calls[0].payload, "obstacle"), oid);
    }
  }
  // An undefined type draws the bush.
  EXPECT_EQ(a->obstacles_view->node("o5")->sprite()->texture().id, picture("assets/sprites/structures/bush.png"));
}

TEST_F(FarmTest, ATiredPlayerWorksLongerAndTheObstacleShakesMoreOften) {
  struct Case {
    double energy;
    const char* type;
    int shakes;
    double wait;
  };
  // With no energy left the work takes 1 / 0.6 times as long: 0.9 s becomes 1.5 s for the bush,
  // and 1.4 s becomes about 2.33 s for the tree.
  const Case cases[] = {
      {100, "bush", 2, 0.9}, {0, "bush", 4, 1.5}, {100, "tree_old", 4, 1.4}, {0, "tree_old", 6, 1.4 / 0.6},
  };
  open();
  PlayerCharacter* player = f.player_in(a, AreaView::tile_to_world({2, 8}));
  int n = 0;
  for (const Case& c : cases) {
    ui.energy_now = c.energy;
    const std::string oid = "t" + std::to_string(++n);
    // The axe is in the bag for each row; without it the tree would be refused and no work would
    // start.
    set_world({{"obstacles", {obstacle(oid, c.type, 3, 8)}}}, {{"axe", 1}});
    f.h.step();
    backend->calls.clear();
    ObstacleNode* o = a->obstacles_view->node(oid);
    o->interact(*player);
    // The number of shakes is known as soon as the work begins.
    EXPECT_EQ(o->shakes, c.shakes) << c.type << " " << c.energy;
    // Closed for use while the work runs, so a second press cannot start it again.
    EXPECT_FALSE(o->can_interact());
    // Stops 0.1 s before the expected end, then runs to 0.1 s after it, which pins the call to
    // that span.
    run(c.wait - 0.1);
    EXPECT_TRUE(backend->calls.empty()) << c.type << " " << c.energy;
    run(0.2);
    EXPECT_EQ(backend->calls.size(), 1u) << c.type << " " << c.energy;
  }
}

TEST_F(FarmTest, AClearedObstacleFreesItsCellsAtOnceWhileItFallsAndWhatItBecomesAppears) {
  backend->answers.push_back({{"ok", true}, {"result", {{"gives", {{"wood", 6}}}, {"coins", 3}, {"plot_bonus", 1}}}});
  set_world({{"obstacles", {obstacle("o1", "tree_old", 5, 3), obstacle("o2", "bush", 7, 7)}}}, {{"axe", 1}});
  open();
  PlayerCharacter* player = f.player_in(a, AreaView::tile_to_world({4, 3}));
  ObstacleNode* tree = a->obstacles_view->node("o1");
  ObstacleNode* bush = a->obstacles_view->node("o2");
  ASSERT_TRUE(tree && bush);
  EXPECT_TRUE(a->obstacle_solid.contains({5, 3}));
  EXPECT_TRUE(a->obstacle_solid.contains({7, 7}));
  // An obstacle's cell cannot be walked on, so it is not reachable either.
  EXPECT_FALSE(a->reachable().contains({7, 7}));

  tree->interact(*player);
  run(1.6);
  ASSERT_EQ(backend->actions(), std::vector<std::string>({"clear_obstacle"}));
  bool floated = false;
  // The item and the coins share one text, parted by two spaces.
  for (const auto& child : a->entities->children()) floated |= child->text() == "+6 Wood  +3 coins";
  EXPECT_TRUE(floated);
  EXPECT_EQ(ui.successes, std::vector<std::string>({"The land is free: room for one more plot!"}));

  // The answer's patch: the tree became a stump on the same cell, the bush is gone.
  Ref<ObstacleNode> old_tree(tree), old_bush(bush);
  // The scripted answer had no patch, so the test applies the new record itself. The two Refs
  // above turn false once their nodes are freed, which lets the test follow nodes that the view no
  // longer lists.
  set_farm({{"obstacles", {obstacle("b1", "stump", 5, 3)}}});
  ASSERT_NE(a->obstacles_view->node("b1"), nullptr);
  EXPECT_EQ(a->obstacles_view->node("o1"), nullptr);
  // The cell stays blocked because the stump now stands on it; the bush's cell opens although its
  // node is still on screen.
  EXPECT_TRUE(a->obstacle_solid.contains({5, 3}));
  EXPECT_FALSE(a->obstacle_solid.contains({7, 7}));
  EXPECT_TRUE(a->reachable().contains({7, 7}));
  ASSERT_TRUE(old_tree && old_bush);  // still falling and squashing
  // A falling node can be neither used nor bumped into.
  EXPECT_FALSE(old_tree->is_in_group(Interactable::GROUP));
  EXPECT_TRUE(old_tree->box()->disabled());
  // At 0.65 s the tree has turned to 1.45 radians, about 83 degrees, and the bush is down to a
  // fifth of its height, but both still exist. By 0.95 s they are gone.
  run(0.65);
  ASSERT_TRUE(old_tree);
  EXPECT_NEAR(old_tree->sprite()->rotation(), 1.45f, 0.01f);  // taller than a tile: it falls
  EXPECT_NEAR(old_bush->sprite()->scale().y, 0.2f, 0.01f);    // one tile: it squashes
  run(0.3);
  EXPECT_FALSE(old_tree);
  EXPECT_FALSE(old_bush);
}

TEST_F(FarmTest, WithReducedMotionThereIsNoShakeAndAClearedObstacleGoesAtOnce) {
  f.use_settings().set_value("reduced_motion", true);
  set_world({{"obstacles", {obstacle("o1", "tree_old", 5, 3)}}}, {{"axe", 1}});
  open();
  PlayerCharacter* player = f.player_in(a, AreaView::tile_to_world({4, 3}));
  ObstacleNode* tree = a->obstacles_view->node("o1");
  tree->interact(*player);
  EXPECT_EQ(tree->shakes, 0);
  Ref<ObstacleNode> gone(tree);
  // Writing no obstacles removes the tree while its work is still under way; no frames have run
  // since interact.
  set_farm({});
  // One frame is enough for the removal, where the animated ending above still holds the node
  // after 0.65 s.
  f.h.step();
  EXPECT_FALSE(gone);
}

}  // namespace
}  // namespace tw::farmtest
