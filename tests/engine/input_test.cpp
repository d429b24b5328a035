/*
 * Sends touches, keys, text and window events through a Harness and checks who hears them and in
 * what order. A press goes to interface nodes first, then to unhandled_input, then to pick regions
 * from front to back, and a node that sets handled ends the trip. The recording nodes write to the
 * log behind g_log, which Fixture owns, so they need a live Fixture. Tests step the harness after
 * sending events and before checking the outcome. The later tests use the Harness alone to cover
 * actions, touches, text and device services.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/harness.hpp"
#include "engine/physics/physics.hpp"

namespace tw {
namespace {

std::vector<std::string>* g_log = nullptr;  // test-local record of who saw an event

class GuiBox : public Node2D {
 public:
  GuiBox(std::string n, bool take) : Node2D(std::move(n)), _take(take) {}

 protected:
  // Releases are skipped so that a tap is logged once. The event is const, yet handled can be set
  // on it, which is how a node reports back to the dispatcher.
  void gui_input(const InputEvent& ev) override {
    if (!ev.is_press()) return;
    g_log->push_back("gui " + name());
    if (_take) ev.handled = true;
  }

 private:
  bool _take;
};

class WorldRoot : public Node {
 public:
  using Node::Node;
  bool take = false;

 protected:
  void unhandled_input(const InputEvent& ev) override {
    if (!ev.is_press()) return;
    g_log->push_back("world");
    if (take) ev.handled = true;
  }
};

// A region that can be picked but detects nothing itself, since its mask is empty. It records the
// press before deciding whether to take it, so the log also shows the region that stopped the
// event.
class PickRegion : public CollisionObject {
 public:
  PickRegion(std::string n, bool take) : CollisionObject(std::move(n)), _take(take) {
    set_input_pickable(true);
    set_collision_layer(layer_bit(2));
    set_collision_mask(0);
  }
  void on_input_event(const InputEvent& ev, Vec2 p) override {
    if (!ev.is_press()) return;
    g_log->push_back("pick " + name());
    last = p;
    if (_take) ev.handled = true;
  }
  // Position passed with the latest press, in world coordinates rather than screen pixels.
  Vec2 last;

 private:
  bool _take;
};

// Points the global log at its own vector, so only one Fixture may be alive at a time. The log is
// declared before the harness and therefore outlives it during destruction.
struct Fixture {
  std::vector<std::string> log;
  Harness h{{200, 100}};
  Fixture() {
    g_log = &log;
    h.engine().set_object_picking(true);
  }
  ~Fixture() { g_log = nullptr; }
};

TEST(InputDispatch, InterfaceThenWorldThenPickRegionsFrontToBack) {
  Fixture f;
  auto* world = f.h.root()->make_child<WorldRoot>("WorldRoot");
  auto* entities = world->make_child<Node2D>("Entities");
  entities->set_y_sort(true);
  // Two overlapping pick regions: the one lower on screen (larger y) is drawn in front.
  auto* back = entities->make_child<PickRegion>("Board", false);
  back->set_position({50, 40});
  back->set_rect_shape({40, 40});
  auto* front = entities->make_child<PickRegion>("Animal", false);
  front->set_position({50, 50});
  front->set_rect_shape({40, 40});
  auto* hud = f.h.root()->make_child<CanvasLayer>(10, "Hud");
  auto* pill = hud->make_child<GuiBox>("Pill", false);
  // Board covers y 20 to 60 and Animal y 30 to 70, so y 45 hits both. Pill was given no place or
  // size and still hears the tap: gui_input is not limited to a node's area.
  f.h.tap({50, 45});
  f.h.step();
  EXPECT_EQ(f.log, (std::vector<std::string>{"gui Pill", "world", "pick Animal", "pick Board"}));
  // A region that handles the touch stops it there; an interface node stops everything.
  f.log.clear();
  // remove_child hands over ownership, so releasing and deleting the pointer destroys Pill at
  // once, before the next tap.
  delete hud->remove_child(pill).release();
  hud->make_child<GuiBox>("Button", true);
  f.h.tap({50, 45});
  f.h.step();
  EXPECT_EQ(f.log, (std::vector<std::string>{"gui Button"}));
  // With picking off (until the HUD turns it on) regions hear nothing.
  f.log.clear();
  hud->queue_free();
  // queue_free only marks the layer; without this step Button would still be there to take the
  // tap.
  f.h.step();
  f.h.engine().set_object_picking(false);
  f.h.tap({50, 45});
  f.h.step();
  EXPECT_EQ(f.log, (std::vector<std::string>{"world"}));
}

TEST(InputDispatch, PickingUsesTheCameraAndSkipsHiddenOrDisabledRegions) {
  Fixture f;
  auto* cam = f.h.root()->make_child<Camera2D>("Cam");
  cam->set_position({300, 300});
  cam->set_zoom({2, 2});
  cam->make_current();
  auto* r = f.h.root()->make_child<PickRegion>("Gate", true);
  r->set_position({300, 300});
  r->set_rect_shape({16, 16}, {0, -8});
  auto* hidden = f.h.root()->make_child<PickRegion>("Hidden", true);
  hidden->set_position({300, 300});
  hidden->set_rect_shape({16, 16}, {0, -8});
  // Hidden has the same shape and place as Gate and would take the touch, so a wrongly picked
  // hidden region would show in the log.
  hidden->hide();
  f.h.step();
  f.h.tap({100, 40});  // 10 world px above the camera centre
  f.h.step();
  EXPECT_EQ(f.log, (std::vector<std::string>{"pick Gate"}));
  // The tap is 10 screen pixels above the middle of the 200 by 100 view. Zoom 2 turns that into 5
  // world units, so y is 300 - 5 = 295, inside the shape's range of 284 to 300.
  EXPECT_NEAR(r->last.y, 295.0f, 1e-3);
  f.log.clear();
  r->set_disabled(true);
  f.h.tap({100, 40});
  f.h.step();
  EXPECT_TRUE(f.log.empty());
}

TEST(Input, ActionsMoveVectorAndJustPressed) {
  Harness h;
  Input& in = h.engine().input();
  for (auto [action, k1, k2] : {std::tuple{"move_left", Key::A, Key::Left}, {"move_right", Key::D, Key::Right},
                                {"move_up", Key::W, Key::Up}, {"move_down", Key::S, Key::Down}}) {
    in.map().add_action(action);
    in.map().add_key(action, k1);
    in.map().add_key(action, k2);
  }
  h.key_down(Key::D);
  h.key_down(Key::Down);
  h.step();
  // Right and down give (1, 1), which is scaled to length 1, so a diagonal is no faster than a
  // straight move. Positive y points down.
  Vec2 v = in.get_vector("move_left", "move_right", "move_up", "move_down");
  EXPECT_NEAR(v.x, 0.70710678f, 1e-6);
  EXPECT_NEAR(v.y, 0.70710678f, 1e-6);
  EXPECT_TRUE(in.is_action_just_pressed("move_right"));
  // "Just pressed" lasts for a single step, while "pressed" holds as long as the key is down.
  h.step();
  EXPECT_FALSE(in.is_action_just_pressed("move_right"));
  EXPECT_TRUE(in.is_action_pressed("move_right"));
  h.key_down(Key::A);  // both sides cancel out
  h.step();
  EXPECT_FLOAT_EQ(in.get_axis("move_left", "move_right"), 0.0f);
  // Down is still held here and no key-up is ever sent, so the focus event alone has to release
  // it.
  h.send(InputEvent::of(InputEvent::Type::FocusLost));
  h.step();
  EXPECT_FALSE(in.is_action_pressed("move_down")) << "keys are let go when focus is lost";
  InputEvent e = InputEvent::key_down(Key::Right, ModNone, true);
  EXPECT_FALSE(in.event_is_action_pressed(e, "move_right")) << "repeats are not presses";
  EXPECT_TRUE(in.event_is_action_pressed(e, "move_right", true));
  EXPECT_EQ(key_from_name(key_name(Key::F3)), Key::F3);
  EXPECT_EQ(key_from_name("Nope"), Key::None);
}

// Keeps a copy of each event that reaches the world, releases included, and handles none of them.
class TouchRecorder : public Node {
 public:
  using Node::Node;
  std::vector<InputEvent> seen;

 protected:
  void unhandled_input(const InputEvent& ev) override { seen.push_back(ev); }
};

TEST(Input, MouseBecomesFingerZeroAndDoubleTapsAreDetected) {
  Harness h;
  auto* rec = h.root()->make_child<TouchRecorder>("Rec");
  h.click({10, 10});
  h.step();
  ASSERT_EQ(rec->seen.size(), 2u);
  EXPECT_EQ(rec->seen[0].type, InputEvent::Type::TouchDown);
  EXPECT_EQ(rec->seen[0].finger, 0);
  EXPECT_TRUE(rec->seen[0].emulated);
  EXPECT_EQ(rec->seen[1].type, InputEvent::Type::TouchUp);
  // A second tap within 0.3 s nearby is a double tap; a third is single again; far is single.
  struct Case {
    double wait;
    Vec2 at;
    bool double_tap;
  };
  // Each case builds on the tap before it, so the order matters. The first follows the click at
  // (10, 10) by 0.1 s and 2 px. That pair is then used up, so the next tap counts as single; the
  // third is 88 px away, and the fourth is in place but 0.5 s late.
  const Case cases[] = {{0.1, {12, 10}, true}, {0.1, {12, 10}, false}, {0.1, {100, 10}, false},
                        {0.5, {100, 10}, false}};
  for (const Case& c : cases) {
    rec->seen.clear();
    h.advance(c.wait);
    h.tap(c.at);
    h.step();
    ASSERT_FALSE(rec->seen.empty());
    EXPECT_EQ(rec->seen[0].double_tap, c.double_tap) << c.wait << " at " << c.at.x;
  }
  // Two fingers are told apart.
  rec->seen.clear();
  h.touch_down({5, 5}, 0);
  h.touch_down({50, 5}, 1);
  h.step();
  Input& in = h.engine().input();
  EXPECT_TRUE(in.is_touch_down(0));
  EXPECT_TRUE(in.is_touch_down(1));
  EXPECT_EQ(in.touch_position(1), Vec2(50, 5));
}

TEST(Input, TextEventsAndTheDeviceServicesWithoutADevice) {
  Harness h;
  auto* rec = h.root()->make_child<TouchRecorder>("Rec");
  h.type_text("héllo");
  h.step();
  // The whole string arrives as one event, not one per letter.
  ASSERT_EQ(rec->seen.size(), 1u);
  EXPECT_EQ(rec->seen[0].text, "héllo");
  DeviceServices& d = h.engine().device();
  d.clipboard_set("ABC123");
  EXPECT_EQ(d.clipboard_get(), "ABC123");
  d.vibrate(10);
  EXPECT_EQ(d.virtual_keyboard_height(), 0);
  EXPECT_FALSE(d.is_handheld());
}

TEST(Input, WindowEventsReachTheEngineNotTheNodes) {
  Harness h;
  auto* rec = h.root()->make_child<TouchRecorder>("Rec");
  int quits = 0;
  Vec2 size;
  h.engine().quit_requested.connect([&] { ++quits; });
  h.engine().viewport_resized.connect([&](Vec2 s) { size = s; });
  h.send(InputEvent::of(InputEvent::Type::Quit));
  h.send(InputEvent::resize({800, 450}));
  h.step();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(size, Vec2(800, 450));
  EXPECT_EQ(h.engine().viewport_size(), Vec2(800, 450));
  EXPECT_TRUE(rec->seen.empty());
}

}  // namespace
}  // namespace tw
