/*
 * These tests pin down what an interactable object does on its own and together with a player.
 * Plain objects are checked for their defaults and for focus, which emits a signal and tints an
 * optional sprite. The others place objects in a small open room and drive them by a direct input
 * event, a simulated tap or the player's own walk call. Use counts, the player's path and the
 * recorded toasts show the outcome.
 */
#include "world/interactable.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/sprite.hpp"
#include "support/world_fixture.hpp"

namespace tw {
namespace {

using test::area_doc;
using test::TestObject;
using test::WorldFixture;

Json open_room() { return area_doc("bedroom", {"..........", "..........", "..........", "..........", ".........."}); }

TEST(Interactable, IsAPickRegionThatBlocksNothing) {
  Interactable base;
  EXPECT_EQ(base.collision_layer(), layer_bit(2));
  EXPECT_EQ(base.collision_mask(), 0u);
  EXPECT_FALSE(base.monitoring());
  EXPECT_TRUE(base.input_pickable());
  EXPECT_TRUE(base.is_in_group("interactable"));
  EXPECT_FLOAT_EQ(base.reach, 26.0f);
  EXPECT_EQ(base.get_prompt(), "Interact");
  EXPECT_EQ(base.get_icon(), "hand");
  EXPECT_TRUE(base.can_interact());
  EXPECT_TRUE(base.shows_prompt());
}

TEST(Interactable, FocusChangesEmitOnceAndTintTheHighlightTarget) {
  WorldFixture f;
  auto* holder = f.h.root()->make_child<Node2D>("Holder");
  auto* sprite = holder->make_child<Sprite>("Picture");
  auto* lit = holder->make_child<Interactable>("Lit");
  auto* plain = holder->make_child<Interactable>("Plain");
  lit->highlight_target = sprite;
  std::vector<bool> lit_signals, plain_signals;
  // Declared after the fixture and the vectors, so it is destroyed before them; the lambdas write
  // to those vectors by reference.
  ConnectionScope scope;
  lit->focus_changed.connect(scope, [&](bool on) { lit_signals.push_back(on); });
  plain->focus_changed.connect(scope, [&](bool on) { plain_signals.push_back(on); });

  lit->set_focused(false);
  EXPECT_TRUE(lit_signals.empty()) << "unfocusing an unfocused object does nothing";
  lit->set_focused(true);
  lit->set_focused(true);
  EXPECT_EQ(lit_signals, std::vector<bool>{true});
  const Color tint = sprite->modulate();
  EXPECT_FLOAT_EQ(tint.r, 1.15f) << "above 1: the tint brightens";
  EXPECT_FLOAT_EQ(tint.g, 1.12f);
  EXPECT_FLOAT_EQ(tint.b, 1.0f);
  lit->set_focused(false);
  EXPECT_EQ(lit_signals, (std::vector<bool>{true, false}));
  EXPECT_EQ(sprite->modulate(), Color::white());

  plain->set_focused(true);
  EXPECT_TRUE(plain->focused()) << "no highlight target: focus and signal all the same";
  EXPECT_EQ(plain_signals, std::vector<bool>{true});
}

TEST(Interactable, ATouchWithoutALocalPlayerIsLeftForOthers) {
  WorldFixture f({{"bedroom", open_room()}});
  AreaView* a = f.area("bedroom");
  TestObject* obj = f.object_in(a, {40, 40});
  InputEvent touch = InputEvent::touch(InputEvent::Type::TouchDown, 0, {40, 36});
  // Called directly, so no picking is involved. The event must stay unhandled, or nothing behind
  // the object could react to it.
  obj->on_input_event(touch, {40, 36});
  EXPECT_FALSE(touch.handled);
  EXPECT_EQ(obj->uses, 0);
}

TEST(Interactable, ATouchOnThePickShapeWalksTheLocalPlayerThereEvenWithoutAPrompt) {
  WorldFixture f({{"bedroom", open_room()}});
  // No WorldRoot exists here to switch picking on, and the tap below depends on it to reach the
  // object.
  f.h.engine().set_object_picking(true);
  AreaView* a = f.area("bedroom");
  PlayerCharacter* p = f.player_in(a, {24, 40});
  struct Case {
    const char* name;
    float dx;  // the object's distance right of the player
    bool used_at_once;
  };
  // Reach is inclusive: at 26.0 px the object is used from where the player stands, at 26.5 px the
  // player has to walk first.
  for (const Case& c : {Case{"exactly in reach", 26.0f, true}, Case{"just out of reach", 26.5f, false}}) {
    SCOPED_TRACE(c.name);
    p->set_position({24, 40});
    TestObject* obj = f.object_in(a, {24 + c.dx, 40});
    obj->offers_prompt = false;  // never focused, still used by a touch
    f.h.tap({24 + c.dx, 34});
    f.h.step();
    EXPECT_EQ(obj->uses, c.used_at_once ? 1 : 0);
    EXPECT_EQ(p->path_target(), c.used_at_once ? nullptr : obj) << "otherwise it walks there first";
    EXPECT_EQ(p->focused.get(), nullptr);
    f.h.advance(1.5);
    EXPECT_EQ(obj->uses, 1) << "used on arrival";
    obj->queue_free();
    // The step lets the queued free happen; otherwise this object would still lie almost under the
    // next case's tap.
    f.h.step();
  }
}

TEST(Interactable, AnObjectThatCannotBeUsedShowsItsPromptAsAToast) {
  WorldFixture f({{"bedroom", open_room()}});
  AreaView* a = f.area("bedroom");
  PlayerCharacter* p = f.player_in(a, {24, 40});
  TestObject* obj = f.object_in(a, {100, 40});
  obj->usable = false;
  // The object is 76 px away, far beyond reach, so the empty path shows that usability is decided
  // before any walking starts.
  p->walk_to_interact(obj);
  ASSERT_EQ(f.ui.toasts.size(), 1u);
  EXPECT_EQ(f.ui.toasts[0].text, "Pet the cat");
  EXPECT_EQ(f.ui.toasts[0].icon, "heart");
  EXPECT_TRUE(p->path().empty()) << "and nothing else";
}

}  // namespace
}  // namespace tw
