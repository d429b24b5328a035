// Pointer routing: mouse filters against the world behind, button presses, captures, the
// scroller taking drags and wheel turns, clipping, focus, tooltips, pickers, tabs, sliders.
#include <memory>

#include "ui_fixture.hpp"

namespace tw::uitest {
namespace {

using namespace ui;

// One filter and the number of presses the world should count after a single tap on the pill: 0
// for Stop, 1 for Pass and for Ignore.
struct FilterCase {
  MouseFilter filter;
  int world_presses;
};
class FilterRouting : public UiTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterRouting, OnlyAStoppingControlKeepsThePressFromTheWorld) {
  auto* pill = add(UIKit::panel("HudPill"));
  pill->set_custom_minimum_size({100, 40});
  // With its minimum of 100 by 40 the pill covers x 10 to 110 and y 10 to 50, so (50, 30) hits it
  // and (300, 300) misses.
  pill->set_position({10, 10});
  pill->set_mouse_filter(GetParam().filter);
  int seen = 0;
  pill->gui_event.connect([&](const InputEvent& ev, Vec2) {
    if (ev.type == InputEvent::Type::TouchDown) ++seen;
  });
  h.tap({50, 30});
  h.step();
  EXPECT_EQ(world->presses(), GetParam().world_presses);
  // Pass is the case where both sides see the same press: seen is 1 and the world also counts 1.
  // With Stop it is the pill alone, with Ignore the world alone.
  EXPECT_EQ(seen, GetParam().filter == MouseFilter::Ignore ? 0 : 1);
  // Beside the pill the world always gets it.
  h.tap({300, 300});
  h.step();
  // The world's count runs on from the first tap, hence the + 1: Stop goes from 0 to 1, Pass and
  // Ignore from 1 to 2.
  EXPECT_EQ(world->presses(), GetParam().world_presses + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterRouting,
                         ::testing::Values(FilterCase{MouseFilter::Stop, 0}, FilterCase{MouseFilter::Pass, 1},
                                           FilterCase{MouseFilter::Ignore, 1}));

TEST_F(UiTest, MovesAndReleasesFollowWhoeverTookThePress) {
  auto* pill = add(UIKit::panel("HudPill"));
  pill->set_custom_minimum_size({100, 40});
  pill->set_position({10, 10});
  // Pressed on the pill, released in the world: the world sees none of it.
  h.touch_down({50, 30});
  h.step();
  h.touch_move({300, 300});
  h.touch_up({300, 300});
  h.step();
  // Checks the whole event list rather than presses(), so a stray move or release that leaked
  // through without its press would fail too.
  EXPECT_TRUE(world->seen.empty());
  // Pressed in the world, dragged over the pill: the world keeps the whole gesture.
  h.touch_down({300, 300});
  h.touch_move({50, 30});
  h.touch_up({50, 30});
  h.step();
  // Compares the exact sequence: a missing, repeated or reordered event fails. The list holds just
  // this gesture because the first one left it empty.
  EXPECT_EQ(world->seen, (std::vector<InputEvent::Type>{InputEvent::Type::TouchDown, InputEvent::Type::TouchMove,
                                                        InputEvent::Type::TouchUp}));
}

// The taker of the press is gone by the time the finger lifts, so the release has no control to go
// to. The interface must still treat the gesture as its own and not pass the orphaned release to
// the world.
TEST_F(UiTest, AControlThatVanishesOnPressStillKeepsItsReleaseFromTheWorld) {
  auto* dimmer = add(std::make_unique<ColorRect>(with_alpha(UITheme::PLUM, 0.45f)));
  dimmer->set_anchors_preset(LayoutPreset::FullRect);
  dimmer->gui_event.connect([dimmer](const InputEvent& ev, Vec2) {
    // Queued rather than deleted on the spot: this handler belongs to the dimmer's own signal,
    // which is still being emitted.
    if (ev.type == InputEvent::Type::TouchDown) dimmer->queue_free();
  });
  h.touch_down({100, 100});
  h.step();
  // Looks the dimmer up by name, since the pointer may no longer refer to a live object after the
  // step. This also proves that it is gone before the release is sent.
  EXPECT_EQ(h.root()->find_child("ColorRect", false), nullptr);
  h.touch_up({100, 100});
  h.step();
  EXPECT_TRUE(world->seen.empty());
  // The next gesture is the world's again.
  h.tap({100, 100});
  h.step();
  EXPECT_EQ(world->presses(), 1);
}

TEST_F(UiTest, ButtonFiresOnReleaseInsideOnly) {
  int pressed = 0;
  auto* b = add(UIKit::button("Go", [&] { ++pressed; }));
  b->set_position({100, 100});
  Vec2 c = centre(b);
  h.tap(c);
  h.step();
  EXPECT_EQ(pressed, 1);
  // Slide off before letting go: no press, and the release does not reach the world.
  h.touch_down(c);
  // The step between press and slide lets the held state be observed; is_down() has to turn true
  // here and false again after the release outside.
  h.step();
  EXPECT_TRUE(b->is_down());
  h.touch_move(c + Vec2{200, 0});
  h.touch_up(c + Vec2{200, 0});
  h.step();
  // Still 1 from the first tap, so the slide added nothing.
  EXPECT_EQ(pressed, 1);
  EXPECT_FALSE(b->is_down());
  EXPECT_EQ(world->presses(), 0);
  // Disabled: nothing fires, yet the press still stops at the button.
  b->set_disabled(true);
  h.tap(c);
  h.step();
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(world->presses(), 0);
}

// Hiding ends the hold: button_up fires once, pressed does not fire, and the later release is kept
// from the world as well.
TEST_F(UiTest, HidingAHeldButtonLetsGoWithoutPressing) {
  int pressed = 0, ups = 0;
  auto* b = add(UIKit::button("Go", [&] { ++pressed; }));
  b->button_up.connect([&] {
    ++ups;
    b->release_focus();  // handlers may touch the interface state while it lets go
  });
  Vec2 c = centre(b);
  h.touch_down(c);
  h.step();
  b->hide();
  h.step();
  EXPECT_FALSE(b->is_down());
  EXPECT_EQ(ups, 1);
  // Shown again before the finger lifts, so the release lands on a visible button at the very
  // point of the press. It must still not count as a press, because the hold ended when the button
  // was hidden.
  b->show();
  h.touch_up(c);
  h.step();
  EXPECT_EQ(pressed, 0);
  EXPECT_TRUE(world->seen.empty());
}

TEST_F(UiTest, MouseClickActsAsATouch) {
  int pressed = 0;
  auto* b = add(UIKit::button("Go", [&] { ++pressed; }));
  // Goes in as mouse input instead of touch input, and has to give exactly one press, not one for
  // the mouse and another for the touch it stands for.
  h.click(centre(b));
  h.step();
  EXPECT_EQ(pressed, 1);
}

TEST_F(UiTest, FrontControlWinsOverlappingPresses) {
  int back = 0, front = 0;
  // Both buttons get the same position below, and the one added later lies in front.
  auto* b1 = add(UIKit::button("Back", [&] { ++back; }));
  auto* b2 = add(UIKit::button("Front", [&] { ++front; }));
  b1->set_position({50, 50});
  b2->set_position({50, 50});
  h.tap(centre(b2));
  h.step();
  EXPECT_EQ(front, 1);
  EXPECT_EQ(back, 0);
  // Hidden, the front one lets the back one have it.
  b2->hide();
  h.tap(centre(b1));
  h.step();
  EXPECT_EQ(back, 1);
}

// The pointers don't own anything: the scroller and its rows belong to the node tree under the
// root given to make_list.
struct ScrollFixture {
  ScrollContainer* sc;
  std::vector<Button*> buttons;
  int presses = 0;
};

// Builds twelve button rows, 4 px apart, in a scroller of 200 by 150 at (20, 20), so the visible
// part runs from y 20 to 170. The closing step lays everything out, which lets callers read row
// positions straight away.
ScrollFixture make_list(UiTest* t, Harness& h, Node* root) {
  ScrollFixture f;
  auto list = UIKit::vbox(4);
  for (int i = 0; i < 12; ++i)
    f.buttons.push_back(list->add(UIKit::button("Row " + std::to_string(i), [pf = &f.presses] { ++*pf; })));
  // Moving the list hands over its ownership but leaves the rows where they are in memory, so the
  // pointers collected above stay valid.
  f.sc = root->add(UIKit::scroll(std::move(list)));
  f.sc->set_position({20, 20});
  f.sc->set_size({200, 150});
  h.step();
  (void)t;
  return f;
}

TEST_F(UiTest, DraggingInsideAScrollerScrollsInsteadOfPressing) {
  ScrollFixture f = make_list(this, h, h.root());
  int presses = 0;
  f.buttons[1]->pressed.connect([&] { ++presses; });
  Vec2 start = centre(f.buttons[1]);
  h.touch_down(start);
  h.step();
  h.touch_move(start + Vec2{0, -4});  // below the threshold: still a press
  h.step();
  EXPECT_FLOAT_EQ(f.sc->scroll(), 0);
  // 40 px is past the drag threshold. From here the scroller owns the gesture and the button lets
  // go, so lifting the finger over it cannot press it.
  h.touch_move(start + Vec2{0, -40});
  h.step();
  EXPECT_TRUE(f.sc->dragging());
  EXPECT_FALSE(f.buttons[1]->is_down());
  h.touch_move(start + Vec2{0, -60});
  h.touch_up(start + Vec2{0, -60});
  h.step();
  EXPECT_EQ(presses, 0);
  // The offset equals the full 60 px from the point of the press: the stretch before the threshold
  // counts as well, and the release adds no further movement.
  EXPECT_FLOAT_EQ(f.sc->scroll(), 60);
  EXPECT_EQ(world->presses(), 0);
}

TEST_F(UiTest, WheelOverAButtonScrollsItsScroller) {
  ScrollFixture f = make_list(this, h, h.root());
  // Aimed at a row, not at the scroller: a button has no use for the wheel, so the turn has to
  // reach the scroller around it.
  InputEvent wheel = InputEvent::mouse(InputEvent::Type::MouseWheel, centre(f.buttons[0]));
  wheel.wheel = {0, -1};
  h.send(wheel);
  h.step();
  EXPECT_FLOAT_EQ(f.sc->scroll(), ScrollContainer::kWheelStep);
  // Five notches back after one notch forward would give a negative offset; the scroller stops at
  // 0.
  wheel.wheel = {0, 5};
  h.send(wheel);
  h.step();
  EXPECT_FLOAT_EQ(f.sc->scroll(), 0);
}

TEST_F(UiTest, RowsScrolledOutOfViewCannotBePressed) {
  ScrollFixture f = make_list(this, h, h.root());
  int presses = 0;
  Button* below = f.buttons[5];  // laid out under the scroller's bottom edge
  below->pressed.connect([&] { ++presses; });
  Rect2 r = below->global_rect();
  // 170 is the scroller's bottom edge, 20 + 150. Asserted because the tap below proves nothing
  // unless the row really lies outside the view.
  ASSERT_GT(r.pos.y, 170.0f);
  h.tap(r.center());
  h.step();
  EXPECT_EQ(presses, 0);
  // The row's rectangle still contains the point, but clipping takes it out of the hit test, and
  // with nothing else there the press goes to the world.
  EXPECT_EQ(world->presses(), 1);
  // Scrolled into view it works.
  f.sc->ensure_control_visible(below);
  h.step();
  // The rectangle is read afresh because scrolling moved the row; r still holds the old place.
  h.tap(below->global_rect().center());
  h.step();
  EXPECT_EQ(presses, 1);
}

TEST_F(UiTest, ScaledRootMapsTouchesThroughItsScale) {
  auto* root = add(UIKit::scaled_root(1.4));
  int pressed = 0;
  auto* b = root->add(UIKit::button("Go", [&] { ++pressed; }));
  b->set_position({200, 100});
  h.step();
  // The button sits at 1.4 times its position in window pixels.
  h.tap({200 * 1.4f + 20, 100 * 1.4f + 20});
  h.step();
  EXPECT_EQ(pressed, 1);
  // This point would hit the button if the scale were ignored. Divided by 1.4 it is about (146.4,
  // 75), left of and above it, so the press falls through the root to the world.
  h.tap({200 + 5, 100 + 5});
  h.step();
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(world->presses(), 1);
}

TEST_F(UiTest, FocusGoesToTappedFieldsAndLeavesOnATapElsewhere) {
  auto* edit = add(std::make_unique<LineEdit>());
  edit->set_custom_minimum_size({200, 44});
  edit->set_position({10, 10});
  auto* b = add(UIKit::button("Go", [] {}));
  b->set_position({300, 10});
  h.tap(centre(edit));
  h.step();
  EXPECT_TRUE(edit->has_focus());
  // A button that never takes focus leaves it where it was.
  h.tap(centre(b));
  h.step();
  EXPECT_TRUE(edit->has_focus());
  // Empty space, with neither the field nor the button under it: this is the tap that takes the
  // focus away.
  h.tap({400, 300});
  h.step();
  EXPECT_FALSE(edit->has_focus());
  // Hiding the focused field drops the focus too.
  edit->grab_focus();
  edit->hide();
  EXPECT_FALSE(edit->has_focus());
}

TEST_F(UiTest, ScrollerFollowingTheFocusBringsTheFieldIntoView) {
  auto col = UIKit::vbox(6);
  // Eight rows of at least 40 px with 6 px gaps put the field at y 368 or lower, far outside the
  // 150 px view.
  for (int i = 0; i < 8; ++i) col->add(UIKit::label("Line " + std::to_string(i)))->set_custom_minimum_size({0, 40});
  auto* field = col->add(std::make_unique<LineEdit>());
  field->set_custom_minimum_size({200, 44});
  auto* sc = add(UIKit::scroll(std::move(col)));
  sc->set_follow_focus(true);
  sc->set_size({300, 150});
  h.step();
  ASSERT_GT(field->global_rect().pos.y, 150.0f);
  field->grab_focus();
  h.step();
  Rect2 r = field->global_rect();
  EXPECT_GT(sc->scroll(), 0.0f);
  // The scroller has no position set and sits at the window's origin, so global y is also the
  // place within the view. The whole 44 px field must fit between 0 and 150, with half a pixel of
  // slack for rounding.
  EXPECT_GE(r.pos.y, 0.0f);
  EXPECT_LE(r.end().y, 150.0f + 0.5f);
}

TEST_F(UiTest, SidewaysDragOnASliderInAScrollerStaysWithTheSlider) {
  auto col = UIKit::vbox(6);
  auto* slider = col->add(std::make_unique<Slider>());
  slider->set_custom_minimum_size({200, 44});
  for (int i = 0; i < 8; ++i) col->add(UIKit::label("Line"))->set_custom_minimum_size({0, 40});
  auto* sc = add(UIKit::scroll(std::move(col)));
  sc->set_size({300, 150});
  h.step();
  Rect2 r = slider->global_rect();
  h.touch_down({r.pos.x + 10, r.center().y});
  h.step();
  // The finger runs almost the full width of the slider while drifting 12 px down. As the motion
  // is mainly sideways, the slider keeps the gesture and the scroller stays at 0.
  h.touch_move({r.end().x - 5, r.center().y + 12});
  h.touch_up({r.end().x - 5, r.center().y + 12});
  h.step();
  EXPECT_FLOAT_EQ(sc->scroll(), 0);
  // Letting go 5 px short of the right end still gives the full value.
  EXPECT_DOUBLE_EQ(slider->value(), 1.0);
}

TEST_F(UiTest, ControlsAnimateThroughTheirOwnTweenAccessors) {
  auto* card = add(UIKit::panel());
  card->set_custom_minimum_size({100, 60});
  card->set_pivot_offset({50, 30});
  card->set_scale({0.96f, 0.96f});
  card->set_modulate(with_alpha(Color::white(), 0.0f));
  auto tw = card->create_tween();
  tw->tween_property(card, control_props::scale(), Vec2{1, 1}, 0.12);
  // Without parallel() the two tweens would run one after the other for 0.24 s, and the 0.2 s
  // below would end before the fade did.
  tw->parallel().tween_property(card, props::modulate_a(), 1.0f, 0.12);
  h.advance(0.2);
  EXPECT_EQ(card->scale(), Vec2(1, 1));
  EXPECT_FLOAT_EQ(card->modulate().a, 1.0f);
  // Scaled around its pivot: the centre stays put.
  card->set_scale({0.5f, 0.5f});
  EXPECT_EQ(card->global_rect().center(), Vec2(50, 30));
}

TEST_F(UiTest, FocusAskedBeforeEnteringTheTreeIsTakenOnEntering) {
  auto bar = UIKit::hbox();
  auto* field = bar->add(std::make_unique<LineEdit>());
  // Outside the tree there is no interface to hold the focus, so the request is remembered and met
  // when the bar carrying the field enters.
  field->grab_focus();
  EXPECT_FALSE(field->has_focus());
  add(std::move(bar));
  EXPECT_TRUE(field->has_focus());
}

TEST_F(UiTest, TooltipShowsAfterHoveringAndHidesOnLeaving) {
  auto* b = add(UIKit::icon_button("close", [] {}, "Close", 40));
  b->set_position({100, 100});
  auto* plain = add(UIKit::panel());
  // This panel has no tooltip, so moving onto it must take the old one away without bringing up
  // another.
  plain->set_custom_minimum_size({40, 40});
  plain->set_position({300, 100});
  h.send(InputEvent::mouse(InputEvent::Type::MouseMove, centre(b)));
  h.step();
  GuiContext* g = GuiContext::of(&h.tree());
  EXPECT_TRUE(b->is_hovered());
  // Hover is known after one step, while the tooltip waits out its delay; 0.6 s is long enough for
  // it to appear.
  EXPECT_FALSE(g->tooltip_shown());
  h.advance(0.6);
  EXPECT_TRUE(g->tooltip_shown());
  EXPECT_EQ(g->tooltip_text(), "Close");
  h.send(InputEvent::mouse(InputEvent::Type::MouseMove, centre(plain)));
  h.step(2);
  EXPECT_FALSE(b->is_hovered());
  EXPECT_FALSE(g->tooltip_shown());
}

TEST_F(UiTest, EachTooltipTakesTheSizeOfItsOwnText) {
  auto* wordy = add(UIKit::icon_button("", [] {}, "Energy. A nap in bed fills it up again.", 40));
  wordy->set_position({100, 100});
  auto* terse = add(UIKit::icon_button("", [] {}, "Bag", 40));
  terse->set_position({300, 100});
  GuiContext* g = GuiContext::of(&h.tree());
  // Hovers the control until its tooltip is up and returns the size of the live one in the
  // overlay. If none is found it returns (-1, -1), which no real size equals, so the comparison
  // fails instead of a null pointer being used.
  auto shown_size = [&](Control* over) {
    h.send(InputEvent::mouse(InputEvent::Type::MouseMove, centre(over)));
    h.step();
    h.advance(0.6);
    EXPECT_TRUE(g->tooltip_shown());
    auto* tip = dynamic_cast<Control*>(g->overlay()->find_child("Tooltip"));
    return tip ? tip->size() : Vec2{-1, -1};
  };
  // The reference: a tooltip made by the same factory for the same text, laid out on its own, with
  // no earlier tooltip to influence it.
  auto fresh_size = [](const std::string& text) {
    auto tip = Control::tooltip_factory()(text);
    tip->layout_now();
    return tip->size();
  };
  // The long text must come first. A size carried over from one tooltip to the next would show
  // only when a shorter text follows.
  EXPECT_EQ(shown_size(wordy), fresh_size("Energy. A nap in bed fills it up again."));
  // Shown after a longer one, a short tip is no wider than its own text.
  EXPECT_EQ(shown_size(terse), fresh_size("Bag"));
  EXPECT_EQ(g->tooltip_text(), "Bag");
}

TEST_F(UiTest, TooltipsAreWhatTheInstalledFactoryMakes) {
  auto* b = add(UIKit::icon_button("", [] {}, "Close", 40));
  b->set_position({100, 100});
  GuiContext* g = GuiContext::of(&h.tree());
  // Goes to the empty corner first so that coming back starts a new hover. Without it the second
  // call would find the pointer already on the button.
  auto hover = [&] {
    h.send(InputEvent::mouse(InputEvent::Type::MouseMove, {5, 5}));
    h.step();
    h.send(InputEvent::mouse(InputEvent::Type::MouseMove, centre(b)));
    h.step();
    h.advance(0.6);
  };
  // With no factory installed, hovering shows nothing at all and puts no node in the overlay.
  Control::set_tooltip_factory(nullptr);
  hover();
  EXPECT_FALSE(g->tooltip_shown());
  EXPECT_EQ(g->overlay()->find_child("Tooltip"), nullptr);
  std::vector<std::string> asked;
  Control::set_tooltip_factory([&](const std::string& text) {
    asked.push_back(text);
    return UIKit::label(text);
  });
  hover();
  EXPECT_TRUE(g->tooltip_shown());
  // One hover asks the factory exactly once, with the button's own tooltip text.
  EXPECT_EQ(asked, std::vector<std::string>{"Close"});
  ASSERT_NE(g->overlay()->find_child("Label"), nullptr);
  EXPECT_EQ(g->overlay()->find_child("Label")->text(), "Close");
}

TEST_F(UiTest, OptionPickerSkipsItsDisabledPlaceholder) {
  auto* pick = add(std::make_unique<OptionButton>());
  pick->add_item("Month");
  // Disabled, yet still the selected item: it serves as the caption until a month is chosen, and
  // cannot be chosen from the list.
  pick->set_item_disabled(0, true);
  for (const char* m : {"January", "February", "March"}) pick->add_item(m);
  pick->set_custom_minimum_size({130, 44});
  pick->set_position({20, 20});
  std::vector<int> chosen;
  pick->item_selected.connect([&](int i) { chosen.push_back(i); });
  EXPECT_EQ(pick->selected(), 0);
  EXPECT_EQ(pick->text(), "Month");
  h.tap(centre(pick));
  h.step();
  ASSERT_TRUE(pick->popup_open());
  auto items = h.find_by_text("Month");
  Node* placeholder_item = nullptr;
  // With the list open, "Month" occurs twice: as the picker's own caption and as the entry in the
  // list. The loop keeps the one that is not the picker.
  for (Node* n : items)
    if (n != pick) placeholder_item = n;
  ASSERT_NE(placeholder_item, nullptr);
  h.tap(centre(static_cast<Control*>(placeholder_item)));
  h.step();
  // Tapping a disabled entry neither selects nor closes, so the list stays open for the next tap.
  EXPECT_TRUE(pick->popup_open());
  EXPECT_TRUE(chosen.empty());
  h.tap(centre(static_cast<Control*>(h.find_first_text("March"))));
  h.step();
  EXPECT_FALSE(pick->popup_open());
  // Indices count the placeholder, so January is 1 and March is 3.
  EXPECT_EQ(chosen, std::vector<int>{3});
  EXPECT_EQ(pick->text(), "March");
  // A press beside the open list closes it and goes no further.
  h.tap(centre(pick));
  h.step();
  ASSERT_TRUE(pick->popup_open());
  // Near the bottom right corner of the window, clear of both the picker and its list.
  h.tap({630, 350});
  h.step();
  EXPECT_FALSE(pick->popup_open());
  EXPECT_EQ(world->presses(), 0);
}

TEST_F(UiTest, SliderSnapsToItsStepAndSwitchToggles) {
  auto* s = add(std::make_unique<Slider>());
  s->set_range(0.85, 1.4, 0.05);
  s->set_custom_minimum_size({160, 44});
  s->set_position({10, 10});
  std::vector<double> values;
  s->value_changed.connect([&](double v) { values.push_back(v); });
  // Lays the slider out at once, because its rectangle is read before any step has run.
  s->layout_now();
  Rect2 r = s->global_rect();
  h.touch_down({r.pos.x, r.center().y});
  h.step();
  EXPECT_DOUBLE_EQ(s->value(), 0.85);
  // One pixel inside the right edge, and already the top of the range.
  h.touch_move({r.end().x - 1, r.center().y});
  h.touch_up({r.end().x - 1, r.center().y});
  h.step();
  EXPECT_DOUBLE_EQ(s->value(), 1.4);
  for (double v : values) {
    // Every value sent out must lie on the grid counted from the minimum, not from 0: 1.0 is step
    // 3, 1.4 is step 11. The tolerance covers floating point error in the division.
    double steps = (v - 0.85) / 0.05;
    EXPECT_NEAR(steps, std::round(steps), 1e-9) << v;
  }
  s->set_value(7);
  EXPECT_DOUBLE_EQ(s->value(), 1.4);
  // 1.02 is 3.4 steps above 0.85, which rounds to 3 and so snaps back to 1.0.
  s->set_value(1.0 + 0.02);
  EXPECT_DOUBLE_EQ(s->value(), 1.0);

  auto* sw = add(std::make_unique<Switch>());
  sw->set_custom_minimum_size({60, 44});
  sw->set_position({10, 100});
  std::vector<bool> states;
  sw->toggled.connect([&](bool on) { states.push_back(on); });
  h.tap(centre(sw));
  h.step();
  h.tap(centre(sw));
  h.step();
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(UiTest, TabsSwitchPages) {
  auto* tabs = add(std::make_unique<TabContainer>());
  // The child's name doubles as the title of its tab.
  auto* a = tabs->make_child<VBoxContainer>("Today");
  auto* b = tabs->make_child<VBoxContainer>("This week");
  a->set_custom_minimum_size({100, 50});
  b->set_custom_minimum_size({100, 50});
  tabs->set_position({10, 10});
  h.step();
  EXPECT_EQ(tabs->tab_bar()->tab_count(), 2);
  EXPECT_TRUE(a->visible());
  EXPECT_FALSE(b->visible());
  std::vector<int> changes;
  // Connected after the first layout, so the list records just the change made by the tap.
  tabs->tab_bar()->tab_changed.connect([&](int i) { changes.push_back(i); });
  Rect2 second = tabs->tab_bar()->tab_rect(1);
  // tab_rect() is relative to the tab bar, so the bar's global position is added to get a point in
  // the window.
  h.tap(tabs->tab_bar()->global_rect().pos + second.center());
  h.step();
  EXPECT_EQ(changes, std::vector<int>{1});
  EXPECT_FALSE(a->visible());
  EXPECT_TRUE(b->visible());
}

}  // namespace
}  // namespace tw::uitest
