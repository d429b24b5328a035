#include <gtest/gtest.h>

#include <cmath>

#include "house/spot_node.hpp"
#include "house/spots_view.hpp"
#include "support/stand_in_net.hpp"
#include "ui/hud/hud_fixture.hpp"
#include "ui/panels/clean_minigame.hpp"
#include "ui/panels/house_panels.hpp"
#include "ui/widgets/label.hpp"
#include "ui/widgets/progress_bar.hpp"
#include "ui/widgets/texture_rect.hpp"

namespace tw::uitest {
namespace {

// Crumbs name neither gesture nor strokes and so fall back to three swipes, while the cobweb sets
// its own tool, gesture and count.
std::map<std::string, Json> spot_docs() {
  return {{"data/world/spots.json",
           {{"spots",
             {{"crumbs", {{"name", "Crumbs"}, {"kind", "dirt"}, {"sprite", "crumbs"}}},
              {"cobweb", {{"name", "Cobweb"}, {"kind", "dirt"}, {"tool", "broom"}, {"gesture", "tap"}, {"strokes", 5}}},
              {"spill", {{"name", "Spill"}, {"kind", "dirt"}, {"gesture", "hold"}}},
              {"dishes", {{"name", "Dirty dishes"}, {"kind", "dirt"}, {"gesture", "drag_to_sink"}}},
              {"odd", {{"name", "Odd mess"}, {"kind", "dirt"}, {"gesture", "juggle"}}}}}}}};
}

class CleanGameTest : public HudTest {
 protected:
  CleanGameTest() : HudTest(spot_docs()) {
    // Registering null hands back the factory that was there, so one call both saves the old one
    // and clears the key for register_house_panels.
    for (const char* key : kHouseKeys) old[key] = GameUI::register_panel(key, nullptr);
    register_house_panels();
    net = std::make_unique<test::StandInNet>(f.sched, f.services, &f.world);
  }
  ~CleanGameTest() override {
    // The nodes are removed first, while the net and the other members still exist; members are
    // destroyed after this body.
    Node* r = f.h.root();
    while (!r->children().empty()) r->remove_child(r->children().back().get());
    for (auto& [key, make] : old) GameUI::register_panel(key, make);
  }

  // The HUD in the bedroom with one spot of that type, and the game opened on it.
  CleanMinigame* play(const std::string& type, bool reduced_motion = true) {
    // A changed copy of the current services, set before the panel opens so that the game runs
    // with this motion setting from its first frame.
    UIKit::Services kit = UIKit::services();
    kit.reduced_motion = [reduced_motion] { return reduced_motion; };
    kit.vibrate = [this](int ms) { vibrations.push_back(ms); };
    UIKit::set_services(kit);
    open_hud("bedroom");
    // The spot must be in the world before the panel opens, because the game takes its title,
    // gesture and stroke count from the spot's type.
    set_spots({{{"id", "s1"}, {"type", type}, {"x", 3}, {"y", 3}}});
    hud->open_panel("clean", {{"spot", "s1"}, {"room", "bedroom"}});
    f.h.step(2);
    return dynamic_cast<CleanMinigame*>(hud->current_panel());
  }
  void set_spots(Json spots) {
    f.world.apply_patch({{"rooms", {{"bedroom", {{"unlocked", true}, {"spots", spots}}}}}}, -1, false);
    f.h.step(2);
  }
  // One swipe on the stage: a drag at each point in turn, then the release.
  static void swipe(CleanMinigame* g, Vec2 from, Vec2 to, int steps) {
    // The first drag repeats the starting point and the offset passed along is zero, so the game
    // has to measure a swipe from the positions. Steps must be at least 1, as it divides the way.
    g->on_press(from);
    for (int i = 0; i <= steps; ++i) g->on_drag(from + (to - from) * (float(i) / float(steps)), {});
    g->on_release(to);
  }
  std::vector<std::string> cleans() const {
    std::vector<std::string> out;
    for (const auto& s : net->log.sent)
      if (s.name == "clean") out.push_back(jstr(s.payload, "spot"));
    return out;
  }
  // Counts 60 frames to the second, rounded to the nearest: 0.55 s becomes 33 frames.
  void run(double seconds) { f.h.step(int(seconds * 60.0 + 0.5)); }

  static constexpr const char* kHouseKeys[] = {"inventory", "storage", "decor_picker", "clean"};
  std::map<std::string, GameUI::PanelFactory> old;
  std::unique_ptr<test::StandInNet> net;
  std::vector<int> vibrations;
};

// A stroke needs more than 70 px, so three swipes of exactly 70 do not win. In one-pixel steps,
// 215 px are enough for three strokes of 71, which take 213. Two swipes of 40 px add up to 80 and
// make the third stroke.
TEST_F(CleanGameTest, SwipesCountOneStrokeForEachSeventyPixelsAndLongSwipesCountStrokeByStroke) {
  struct Case {
    const char* what;
    std::vector<std::pair<float, int>> swipes;  // length, drag steps
    bool wins;
  };
  const Case cases[] = {
      {"three strokes of 71 px", {{71, 1}, {71, 1}, {71, 1}}, true},
      {"one swipe of 215 px", {{215, 215}}, true},
      {"three of exactly 70 px", {{70, 1}, {70, 1}, {70, 1}}, false},
      {"what is left over carries to the next swipe", {{71, 1}, {71, 1}, {40, 1}, {40, 1}}, true},
      {"two strokes", {{71, 1}, {71, 1}}, false},
  };
  for (const Case& c : cases) {
    CleanMinigame* g = play("crumbs");
    ASSERT_NE(g, nullptr) << c.what;
    ASSERT_EQ(g->gesture, "swipe");
    for (const auto& [len, steps] : c.swipes) swipe(g, {40, 70}, {40 + len, 70}, steps);
    EXPECT_EQ(g->_done, c.wins) << c.what;
    // Progress moves in whole thirds. The 0.01 keeps a value just under 2 from being cut down to
    // 1.
    if (!c.wins) EXPECT_NEAR(g->progress, double(int(g->progress * 3 + 0.01)) / 3.0, 1e-9) << c.what;
    hud->close_panel();
    root->queue_free();
    f.h.step(2);
  }
}

TEST_F(CleanGameTest, TheRealTouchesOfTheStageSwipe) {
  CleanMinigame* g = play("crumbs");
  ASSERT_NE(g, nullptr);
  // The stage needs its final place on the screen before its global rectangle is read, or the
  // touches would land elsewhere.
  hud->layout_hud();
  f.h.step();
  const Vec2 at = g->stage->global_rect().pos + Vec2{30, 70};
  f.h.touch_down(at);
  f.h.step();
  for (int i = 1; i <= 44; ++i) {
    // Each move jumps 80 px to the other side and is thus long enough for one stroke.
    f.h.touch_move(at + Vec2{float(i % 2 == 0 ? 0 : 80), 0});
    f.h.step();
  }
  f.h.touch_up(at);
  f.h.step();
  EXPECT_TRUE(g->_done) << "back and forth over 80 px wins";
  EXPECT_GE(std::count(sounds.begin(), sounds.end(), "clean_swish"), 3);
}

TEST_F(CleanGameTest, AFiveStrokeSpotNeedsFiveTaps) {
  CleanMinigame* g = play("cobweb");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->title_text, "Cobweb");
  EXPECT_EQ(g->title_icon, "broom");
  EXPECT_EQ(g->hint->text(), "Tap to tidy!");
  for (int i = 0; i < 4; ++i) g->on_press({150, 70});
  EXPECT_FALSE(g->_done);
  EXPECT_NEAR(g->bar->value(), 0.8, 1e-9);
  g->on_press({150, 70});
  EXPECT_TRUE(g->_done);
}

// Time adds up over presses: 0.6 s is half of 1.2, another 0.55 makes 1.15 and falls short, and
// 0.1 more passes the mark. The tolerance of 0.03 allows for about two frames.
TEST_F(CleanGameTest, HoldingWinsAfterOnePointTwoSecondsInAllOverSeveralPresses) {
  CleanMinigame* g = play("spill");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->hint->text(), "Press and hold to tidy up");
  g->on_press({150, 70});
  run(0.6);
  g->on_release({150, 70});
  const double half = g->progress;
  EXPECT_NEAR(half, 0.5, 0.03);
  run(1.0);
  EXPECT_EQ(g->progress, half) << "letting go stops the tidying";
  g->on_press({150, 70});
  run(0.55);
  EXPECT_FALSE(g->_done);
  run(0.1);
  EXPECT_TRUE(g->_done);
}

TEST_F(CleanGameTest, DishesDroppedNearTheSinkWinAndDroppedElsewhereGoBack) {
  CleanMinigame* g = play("dishes");
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->sink, nullptr);
  EXPECT_EQ(g->art->position(), CleanMinigame::DISHES_AT);
  EXPECT_EQ(g->sink->position(), CleanMinigame::SINK_AT);
  EXPECT_EQ(g->hint->text(), "Drag the dishes to the sink");

  g->on_press({60, 60});  // on the dishes
  g->on_drag({100, 60}, {40, 0});
  EXPECT_EQ(g->art->position(), CleanMinigame::DISHES_AT + Vec2(40, 0));
  g->on_release({150, 140});
  EXPECT_EQ(g->art->position(), CleanMinigame::DISHES_AT) << "back where they were";
  g->on_press({10, 140});  // beside the dishes
  g->on_drag({50, 140}, {40, 0});
  EXPECT_EQ(g->art->position(), CleanMinigame::DISHES_AT) << "only a press on the dishes drags them";
  g->on_release({10, 140});
  EXPECT_FALSE(g->_done);

  g->on_press({60, 60});
  // The point of release decides, even without a drag in between.
  g->on_release({CleanMinigame::SINK_AT.x + CleanMinigame::SINK_SIZE + 5, 60});
  EXPECT_TRUE(g->_done) << "5 px outside the sink still counts";
}

TEST_F(CleanGameTest, TheArtFadesAndTurnsUnlessMotionIsReduced) {
  for (bool reduced : {true, false}) {
    CleanMinigame* g = play("crumbs", reduced);
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->art->modulate().a, 1.0f);
    bool turned = false;
    // Two strokes out of three, so the game is still open. The alpha falls to about 0.73 and then
    // 0.47; with reduced motion the art fades the same way but does not turn.
    for (int i = 0; i < 2; ++i) {
      swipe(g, {40, 70}, {120, 70}, 1);
      EXPECT_FLOAT_EQ(g->art->modulate().a, float(1.0 - 0.8 * g->progress)) << reduced;
      EXPECT_LE(std::fabs(g->art->rotation()), CleanMinigame::MAX_TURN);
      turned = turned || g->art->rotation() != 0.0f;
    }
    EXPECT_EQ(turned, !reduced);
    hud->close_panel();
    root->queue_free();
    f.h.step(2);
  }
}

TEST_F(CleanGameTest, AWonGameSparklesClosesAndCleansTheSpot) {
  CleanMinigame* g = play("cobweb");
  ASSERT_NE(g, nullptr);
  // Tells whether the panel still exists without touching g, which may be freed once the game
  // closes.
  Ref<GamePanel> panel(g);
  for (int i = 0; i < 5; ++i) g->on_press({150, 70});
  EXPECT_EQ(g->hint->text(), "Sparkling!");
  EXPECT_EQ(vibrations, std::vector<int>{30});
  g->on_press({150, 70});
  EXPECT_DOUBLE_EQ(g->progress, 1.0) << "input is ignored once done";
  run(0.2);
  EXPECT_TRUE(panel.alive() && !g->closing()) << "stays a moment";
  EXPECT_TRUE(cleans().empty());
  // Together with the 0.2 s before, this passes the pause after a win; the request appears only
  // now.
  run(0.1);
  f.h.step(2);
  EXPECT_EQ(hud->current_panel(), nullptr);
  EXPECT_EQ(cleans(), std::vector<std::string>{"s1"});
  EXPECT_EQ(net->log.sent.back().payload, (Json{{"room", "bedroom"}, {"spot", "s1"}}));
}

TEST_F(CleanGameTest, NothingIsSentWhenThePartnerCleanedFirstOrThePlayerGaveUp) {
  CleanMinigame* g = play("cobweb");
  ASSERT_NE(g, nullptr);
  for (int i = 0; i < 4; ++i) g->on_press({150, 70});
  set_spots(Json::array());  // the partner's cleaning came in
  g->on_press({150, 70});
  // The game is still won when the spot has gone meanwhile; just the request is left out.
  EXPECT_TRUE(g->_done);
  run(0.5);
  EXPECT_EQ(hud->current_panel(), nullptr);
  EXPECT_TRUE(cleans().empty());

  root->queue_free();
  f.h.step(2);
  g = play("cobweb");
  for (int i = 0; i < 4; ++i) g->on_press({150, 70});
  // Four of five taps are not a win, so closing here has nothing to send.
  g->close();
  run(0.5);
  EXPECT_TRUE(cleans().empty());
}

// The spot id matches nothing in the world, so title, icon, gesture, count and picture are all the
// fallbacks. The game can be played to the end, but sends nothing.
TEST_F(CleanGameTest, WithoutASpotTheDefaultsApplyAndEachGestureHasItsHint) {
  open_hud("bedroom");
  hud->open_panel("clean", {{"spot", "nowhere"}});
  f.h.step(2);
  auto* g = dynamic_cast<CleanMinigame*>(hud->current_panel());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->title_text, "Tidy up");
  EXPECT_EQ(g->title_icon, "sparkle");
  EXPECT_EQ(g->gesture, "swipe");
  EXPECT_EQ(g->needed, 3);
  EXPECT_EQ(g->hint->text(), "Swipe back and forth to clean!");
  EXPECT_EQ(g->max_size, (Vec2{380, 260}));
  EXPECT_FALSE(g->scrollable);
  EXPECT_EQ(g->art->texture().id, UIKit::picture("assets/sprites/spots/dust.png").id);
  for (int i = 0; i < 3; ++i) swipe(g, {40, 70}, {120, 70}, 1);
  run(0.5);
  EXPECT_EQ(hud->current_panel(), nullptr);
  EXPECT_TRUE(net->log.sent.empty());
  EXPECT_EQ(CleanMinigame::hint_for("juggle"), "Clean!") << "a gesture the game does not know";
}

}  // namespace
}  // namespace tw::uitest
