/*
 * Runs the tutorial inside the world scene and checks what moves it on: named events, area
 * changes, walking, the skip button and the closing timeout. Progress lives in two settings,
 * tutorial_step and tutorial_done, which a new Tutorial reads when it joins the scene, so the
 * tests write them first and add the node afterwards. Results are read from the step, the banner's
 * label, the stored settings and the tracked analytics events.
 */
#include "ui/hud/tutorial.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/player_character.hpp"
#include "core/analytics.hpp"
#include "core/settings.hpp"
#include "ui/hud/hud_fixture.hpp"
#include "ui/interface_link.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/label.hpp"
#include "ui/widgets/panel_container.hpp"
#include "world/world_root.hpp"

namespace tw {
namespace {

using uitest::HudTest;
using uitest::PanelsRegistered;

class TutorialTest : public HudTest {
 protected:
  // The services must hold the analytics object before a Tutorial is built from them. The callback
  // keeps just the tutorial_step events, so other tracking cannot upset the comparisons.
  TutorialTest() {
    analytics.set_provider(std::make_unique<CallbackAnalyticsProvider>(
        [this](const std::string& event, const Json& props) {
          if (event == "tutorial_step") steps_tracked.push_back(props);
        }));
    f.services.analytics = &analytics;
  }

  // The world scene with the HUD, then a tutorial resuming at the stored progress.
  Tutorial& start(int64_t step = 0, bool done = false, const std::string& area = "bedroom") {
    f.settings->set_value("tutorial_step", step);
    f.settings->set_value("tutorial_done", done);
    // The HUD is opened once per test. A later call, or a test that opened it itself, keeps the
    // existing scene, and the area argument then has no effect.
    if (!hud) open_hud(area);
    // The scene root owns the node and tut merely points to it. An earlier tutorial is not removed
    // here, so loops that call start again must remove theirs first.
    tut = root->add(std::make_unique<Tutorial>(f.services));
    f.h.step(2);
    return *tut;
  }
  // A restart: the scene's tutorial goes and a new one reads the settings.
  Tutorial& restart() {
    root->remove_child(tut);
    tut = root->add(std::make_unique<Tutorial>(f.services));
    f.h.step(2);
    return *tut;
  }
  // A finished tutorial has no banner and so no label, which reads as empty text here.
  std::string text() const { return tut->label() ? tut->label()->text() : ""; }
  int64_t stored_step() const { return f.settings->get_int("tutorial_step"); }
  bool stored_done() const { return f.settings->get_bool("tutorial_done"); }

  Analytics analytics;
  std::vector<Json> steps_tracked;
  Tutorial* tut = nullptr;
};

TEST_F(TutorialTest, OnlyTheShownStepsEventAdvancesAndEachAdvanceIsStoredTrackedAndChimed) {
  start(3);
  EXPECT_EQ(text(), "Find a patch of grass on the farm, face it and use the hoe to loosen the soil.");
  // Later steps, earlier steps and events no step waits for do nothing.
  for (const char* ev : {"plant", "water", "buy", "moved", "clean", "harvest", "sell", "timeout"}) {
    Tutorial::notify_event(ev);
    EXPECT_EQ(tut->step(), 3) << ev;
  }
  EXPECT_EQ(stored_step(), 3);
  EXPECT_TRUE(steps_tracked.empty());

  Tutorial::notify_event("till");
  EXPECT_EQ(tut->step(), 4);
  EXPECT_EQ(stored_step(), 4);
  EXPECT_EQ(text(), "Now plant your tomato seeds.");
  // The tracked number is the step reached, 4, not the step just completed.
  EXPECT_EQ(steps_tracked, (std::vector<Json>{Json{{"step", 4}}}));

  // The area step waits for the farm, reported by the scene root on each area load.
  tut->on_area("kitchen");
  EXPECT_EQ(tut->step(), 4);
}

TEST_F(TutorialTest, StartingOrCollectingADishSatisfiesTheCookStep) {
  for (const char* ev : {"cook_start", "cook"}) {
    SCOPED_TRACE(ev);
    // Writes step 7 again, so the second event is tried from the same place as the first.
    start(7);
    Tutorial::notify_event(ev);
    EXPECT_EQ(tut->step(), 8);
    EXPECT_EQ(text(), "Visit town and buy something cozy for your home.");
    // The shop step is not fooled by another dish.
    Tutorial::notify_event("cook_start");
    EXPECT_EQ(tut->step(), 8);
    root->remove_child(tut);
  }
}

TEST_F(TutorialTest, WalkingMoreThanFortyPixelsFromTheFirstSeenSpotIsTheMoveEvent) {
  start(0);
  PlayerCharacter* p = root->player();
  ASSERT_NE(p, nullptr);
  const Vec2 from = p->global_position();
  // The straight distance counts: the root of 30² + 25² is about 39.05, just under forty, although
  // the two offsets add up to 55.
  p->set_global_position(from + Vec2{30, 25});  // 39 px
  f.h.step(2);
  EXPECT_EQ(tut->step(), 0);
  // The distance is taken from the first spot, not from the last position. This point is 41 px
  // from the start but just 34 px from the previous one.
  p->set_global_position(from + Vec2{0, 41});
  f.h.step(2);
  EXPECT_EQ(tut->step(), 1);
  EXPECT_EQ(text(), "Hmm, a cobweb by the window... Walk up to it and press Interact to sweep it away.");
}

TEST_F(TutorialTest, ThePartnerSuffixFollowsThePartnersPresence) {
  // The scene opens before the patch because open_hud loads a world of its own. start then finds
  // the HUD there and leaves the two members in place.
  open_hud();
  f.world.apply_patch({{"members", Json::array({{{"user_id", "me"}, {"name", "Me"}},
                                                {{"user_id", "p2"}, {"name", "Robin"}}})}});
  start(1);
  const std::string base = "Hmm, a cobweb by the window... Walk up to it and press Interact to sweep it away.";
  EXPECT_EQ(text(), base);
  partner->online = true;
  // Setting the flag tells no one; the signal makes the tutorial write its text again, and it does
  // so before emit returns.
  partner->presence_updated.emit(true, "Robin");
  EXPECT_EQ(text(), base + " Clean it together with Robin for a bonus star!");
  partner->online = false;
  partner->presence_updated.emit(false, "Robin");
  EXPECT_EQ(text(), base);
}

TEST_F(TutorialTest, ARestartResumesTheStoredStepAndTheLastStepStillEndsEightSecondsLater) {
  start(4);
  restart();
  EXPECT_EQ(tut->step(), 4);
  EXPECT_EQ(text(), "Now plant your tomato seeds.");

  f.settings->set_value("tutorial_step", int64_t{9});
  restart();
  EXPECT_EQ(text(), "Lovely. Come back tomorrow and see what grows.");
  // 7.5 seconds fall short of the eight, and the 0.6 below brings the total to 8.1. The time runs
  // from the restart, since the last step was resumed and not reached by an event.
  f.h.advance(7.5);
  EXPECT_FALSE(stored_done());
  EXPECT_NE(tut->banner(), nullptr);
  f.h.advance(0.6);
  EXPECT_TRUE(stored_done());
  EXPECT_EQ(tut->banner(), nullptr);
  EXPECT_EQ(stored_step(), 9);
  // Done for good: a new scene builds no banner and hears no events.
  restart();
  EXPECT_EQ(tut->banner(), nullptr);
  Tutorial::notify_event("timeout");
  EXPECT_EQ(stored_step(), 9);
}

TEST_F(TutorialTest, TheLastAdvanceShowsTheClosingLineAndFinishesAfterItsEightSeconds) {
  start(8);
  Tutorial::notify_event("buy");
  EXPECT_EQ(text(), "Lovely. Come back tomorrow and see what grows.");
  EXPECT_EQ(stored_step(), 9);
  f.h.advance(8.1);
  EXPECT_TRUE(stored_done());
  EXPECT_EQ(tut->banner(), nullptr);
}

TEST_F(TutorialTest, SkipFinishesAtOnceAndKeepsTheStepReached) {
  start(5);
  ASSERT_NE(tut->banner(), nullptr);
  auto* skip = dynamic_cast<ui::Button*>(tut->banner()->find_child("Skip", true));
  ASSERT_NE(skip, nullptr);
  // Emitting the signal stands in for a tap on the button.
  skip->pressed.emit();
  f.h.step(2);
  EXPECT_TRUE(stored_done());
  // Skipping sets the done flag and leaves the step alone, so the two settings together still tell
  // how far the player got.
  EXPECT_EQ(stored_step(), 5);
  EXPECT_EQ(tut->banner(), nullptr);
  Tutorial::notify_event("fetch_water");
  EXPECT_EQ(stored_step(), 5);
}

TEST_F(TutorialTest, TheBannerIsCentredNearTheBottomAtMostFourHundredTwentyWide) {
  struct Case {
    Vec2 view;
    float width;
  };
  // The wide view reaches the 420 limit and the banner starts at 320 - 210 = 110. The narrow one
  // leaves 20 px on either side: 400 - 40 = 360.
  for (const Case c : {Case{{640, 360}, 420}, Case{{400, 700}, 360}}) {
    SCOPED_TRACE(c.view.x);
    f.h.engine().set_viewport_size(c.view);
    start(2);
    ui::PanelContainer* b = tut->banner();
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->size().x, c.width);
    EXPECT_FLOAT_EQ(b->position().x, c.view.x / 2 - c.width / 2);
    EXPECT_FLOAT_EQ(b->position().y, c.view.y - 150);
    root->remove_child(tut);
  }
}

TEST_F(TutorialTest, TheBannerHidesUnderAnOpenPanelAndReturnsAtItsFadedOpacity) {
  // Must outlive the open panel's use below: the real inventory factory comes back when this
  // object goes out of scope.
  PanelsRegistered panels({"inventory"});
  start(2);
  ui::PanelContainer* b = tut->banner();
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->modulate().a, 1.0f);
  f.h.advance(7.5);
  // Halfway through the fade: 0.775 is the middle between 1 and the final 0.55.
  EXPECT_NEAR(b->modulate().a, 0.775f, 0.02f);
  hud->open_panel("inventory");
  f.h.advance(1.0);
  EXPECT_FALSE(b->visible());
  hud->close_panel();
  f.h.step(2);
  EXPECT_TRUE(b->visible());
  EXPECT_FLOAT_EQ(b->modulate().a, 0.55f);
}

TEST_F(TutorialTest, TheLinkForwardsEventsOnlyWhileATutorialLives) {
  InterfaceLink link;
  open_hud();
  // With no tutorial in the scene, the link drops both calls and the stored step stays at 0.
  link.notify_event("moved");
  link.tutorial_on_area("farm");
  EXPECT_EQ(stored_step(), 0);

  start(2);
  link.tutorial_on_area("farm");
  EXPECT_EQ(tut->step(), 3);
  link.notify_event("till");
  EXPECT_EQ(tut->step(), 4);
  root->remove_child(tut);
  f.h.step();
  // Step 4 waits for exactly this event, so an unchanged store shows that the removed tutorial no
  // longer hears the link.
  link.notify_event("plant");
  EXPECT_EQ(stored_step(), 4);
}

}  // namespace
}  // namespace tw
