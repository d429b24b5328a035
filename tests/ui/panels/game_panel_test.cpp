/*
 * Exercises the behaviour that panels share through a small panel that counts its builds and
 * closings: card size, delayed rebuilding, timed tasks, ways to close and the opening animation.
 * Each test opens the panel inside a parent of a chosen size, and stepping the harness lets queued
 * refreshes and deletions take effect. Recorded sounds and the counts of presses and keys that
 * reach the world show what an action caused besides the closing itself.
 */
#include "ui/panels/game_panel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ui_fixture.hpp"
#include "ui/widgets/scroll_container.hpp"
#include "world/input_setup.hpp"

namespace tw {
namespace {

using uitest::UiTest;

// A panel that counts its builds and watches three signals.
struct CountingPanel : GamePanel {
  // The three signatures differ on purpose: watching has to work whatever arguments a signal
  // carries.
  Signal<> a;
  Signal<int> b;
  Signal<int, std::string> c;
  int builds = 0;
  int closes = 0;
  // This and largest are read in setup, so a test has to set them before the panel joins the tree.
  bool scroll = true;
  Vec2 largest = DEFAULT_MAX_SIZE;

  CountingPanel() : GamePanel("Counting") {}

 protected:
  void setup() override {
    title_text = "Counting";
    title_icon = "bag";
    max_size = largest;
    scrollable = scroll;
    watch(a);
    watch(b);
    watch(c);
    closed.connect([this] { ++closes; });
  }
  void build() override {
    ++builds;
    // The row's text carries the build number, so a test can tell a new row from one left over by
    // an earlier build.
    row({}, "Row " + std::to_string(builds), "a subtitle");
  }
};

class GamePanelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    services.sfx = [this](const std::string& name) { sounds.push_back(name); };
    // Reads the member at the time of the call, so a test can switch reduced motion on between two
    // panels.
    services.reduced_motion = [this] { return reduced; };
    UIKit::set_services(services);
    InputSetup::ensure(h.engine().input().map());
  }
  // A parent of that size holding the panel, laid out.
  CountingPanel* open(Vec2 parent_size = {480, 270}, bool scroll = true, Vec2 largest = GamePanel::DEFAULT_MAX_SIZE) {
    parent = h.root()->make_child<ui::Control>("Parent");
    parent->set_size(parent_size);
    // The parent itself must not take presses, or a tap after the panel has gone would stop here
    // and not reach the world.
    parent->set_mouse_filter(ui::MouseFilter::Ignore);
    auto p = std::make_unique<CountingPanel>();
    p->scroll = scroll;
    p->largest = largest;
    CountingPanel* raw = parent->add(std::move(p));
    h.step();
    // Lays the card out at once, so its size and position can be read without running another
    // frame of the animation.
    raw->layout_now();
    return raw;
  }

  UIKit::Services services;
  std::vector<std::string> sounds;
  bool reduced = false;
  ui::Control* parent = nullptr;
};

TEST_F(GamePanelTest, TheCardIsTheSmallerOfItsLargestSizeAndTheRootLessTheMarginCentred) {
  struct Case {
    Vec2 root, largest, card;
  };
  const Case cases[] = {
      {{480, 270}, {560, 300}, {456, 250}},  // the scaled root of a small phone
      {{800, 600}, {560, 300}, {560, 300}},  // room to spare: the largest size
      {{600, 200}, {560, 300}, {560, 180}},  // each direction on its own
      {{480, 270}, {300, 200}, {300, 200}},
  };
  for (const Case& c : cases) {
    CountingPanel* p = open(c.root, true, c.largest);
    EXPECT_EQ(p->card->size(), c.card) << c.root.x << "x" << c.root.y;
    EXPECT_EQ(p->card->position(), ((c.root - c.card) * 0.5f).floor());
    EXPECT_EQ(p->card->pivot_offset(), c.card * 0.5f);
    parent->queue_free();
    h.step();
  }
}

TEST_F(GamePanelTest, AnyNumberOfWatchedSignalsInOneFrameRebuildTheBodyOnceAtItsEnd) {
  CountingPanel* p = open();
  ASSERT_EQ(p->builds, 1);
  p->a.emit();
  p->b.emit(3);
  p->c.emit(4, "x");
  p->a.emit();
  EXPECT_EQ(p->builds, 1);
  EXPECT_TRUE(p->refresh_queued());
  h.step();
  EXPECT_EQ(p->builds, 2);
  EXPECT_FALSE(p->refresh_queued());
  // The old rows are gone, the header stays as built.
  h.step();
  EXPECT_EQ(p->body->child_count(), 1u);
  EXPECT_NE(h.find_first_text("Row 2"), nullptr);
  EXPECT_EQ(h.find_first_text("Row 1"), nullptr);
  EXPECT_NE(h.find_first_text("Counting"), nullptr);

  // A refresh asked for just before the panel closes does not run.
  p->b.emit(1);
  p->close();
  h.step();
  EXPECT_EQ(p->builds, 2);
}

TEST_F(GamePanelTest, ATimedTaskHidesThePanelAndItsEndReopensOrClosesButNotOnceThePanelLeft) {
  // The reference turns empty when the panel is freed, so the test can check that the panel is
  // gone without touching a dead pointer.
  Ref<CountingPanel> p(open());
  p->begin_task("feed", 1.0);
  EXPECT_FALSE(p->visible());
  EXPECT_TRUE(p->in_task());
  // Passing true reopens the panel and queues a refresh, hence the second build after the step;
  // without it the panel closes.
  p->end_task(true);
  EXPECT_TRUE(p->visible());
  h.step();
  EXPECT_EQ(p->builds, 2);

  p->begin_task("feed", 1.0);
  p->end_task();
  EXPECT_TRUE(p->closing());
  EXPECT_EQ(p->closes, 1);
  h.step();
  EXPECT_FALSE(p);

  // Closed while the answer was on its way: the late end changes nothing.
  Ref<CountingPanel> q(open());
  q->begin_task("cook", 1.4);
  q->close();
  // Counted after close(), so the closing sound is already included and only a sound from the late
  // calls would change the number.
  const size_t closing_sounds = sounds.size();
  q->end_task(true);
  q->end_task();
  EXPECT_EQ(q->closes, 1);
  EXPECT_EQ(sounds.size(), closing_sounds);
  EXPECT_FALSE(q->visible());
}

TEST_F(GamePanelTest, APressOnTheDarkAreaClosesOnceWhileOneOnTheCardDoesNot) {
  // At this size the card is 560 by 300 and starts at (40, 30), so the taps near the corner land
  // on the dark area.
  Ref<CountingPanel> p(open({640, 360}));
  const Rect2 card = p->card->global_rect();
  h.tap(card.center());
  h.step();
  EXPECT_TRUE(p && !p->closing());
  EXPECT_EQ(world->presses(), 0);  // nothing behind the panel is touched

  h.tap({4, 4});
  h.step();
  h.tap({6, 6});
  h.step(2);
  EXPECT_FALSE(p);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "ui_close"), 1);
  EXPECT_EQ(world->presses(), 1);  // the second tap, with the panel gone
}

TEST_F(GamePanelTest, EscapeAndTheCloseButtonClose) {
  Ref<CountingPanel> p(open({640, 360}));
  h.press_key(Key::Escape);
  h.step(2);
  EXPECT_FALSE(p);
  // The panel must use up the key, or the same Escape would also act on the world behind it.
  EXPECT_EQ(world->keys(), 0);

  Ref<CountingPanel> q(open({640, 360}));
  auto* close = dynamic_cast<ui::Button*>(q->header->get_node("Close"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->tooltip(), "Close");
  h.click(centre(close));
  h.step(2);
  EXPECT_FALSE(q);
}

TEST_F(GamePanelTest, TheCardOpensOverATenthOfASecondUnlessMotionIsReduced) {
  CountingPanel* p = open({640, 360});
  // open() has run a single frame, so the animation is caught near its start, with the card still
  // small and faint.
  EXPECT_LT(p->card->scale().x, 1.0f);
  EXPECT_LT(p->card->modulate().a, 0.5f);
  h.advance(0.15);
  EXPECT_EQ(p->card->scale(), Vec2(1, 1));
  EXPECT_FLOAT_EQ(p->card->modulate().a, 1.0f);
  parent->queue_free();
  h.step();

  // The first panel is already gone, so the flag affects only the one opened next, which must be
  // at full size and opacity in its first frame.
  reduced = true;
  CountingPanel* q = open({640, 360});
  EXPECT_EQ(q->card->scale(), Vec2(1, 1));
  EXPECT_FLOAT_EQ(q->card->modulate().a, 1.0f);
}

TEST_F(GamePanelTest, AScrollableBodySitsInAScrollerAndAnUnscrollableOneDirectlyInTheCard) {
  for (bool scroll : {true, false}) {
    CountingPanel* p = open({640, 360}, scroll);
    // Only the body's direct parent is looked at: a scroller in one case, something else in the
    // other.
    EXPECT_EQ(dynamic_cast<ui::ScrollContainer*>(p->body->parent()) != nullptr, scroll);
    parent->queue_free();
    h.step();
  }
}

}  // namespace
}  // namespace tw
