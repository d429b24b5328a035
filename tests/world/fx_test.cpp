/*
 * Checks the short-lived effects drawn into a layer: puffs, splashes, hearts, floating text and
 * the kiss. Each test makes a layer, fires an effect through a static Fx call and steps the engine
 * while watching the layer's children by name. One-shot sprites come from a pool and stay in their
 * layer, hidden, until reused, while a floating text or a kiss is removed when it ends.
 */
#include "world/fx.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/scene/label2d.hpp"
#include "engine/scene/sprite.hpp"
#include "support/world_fixture.hpp"

namespace tw {
namespace {

using test::WorldFixture;

// Looks at direct children only and counts hidden sprites too, so its size tells how many sprites
// the layer holds, not how many are playing.
std::vector<Sprite*> sprites_in(Node* layer, const std::string& name) {
  std::vector<Sprite*> out;
  for (const auto& c : layer->children())
    if (auto* s = dynamic_cast<Sprite*>(c.get()); s && s->name() == name) out.push_back(s);
  return out;
}

TEST(Fx, AnEffectIntoAFreedOrMissingLayerDoesNothing) {
  WorldFixture f;
  auto* layer = f.h.root()->make_child<Node2D>("Entities");
  Ref<Node> gone(layer);
  // The layer goes only during the next step, after which the Ref reads as empty.
  layer->queue_free();
  f.h.step();
  ASSERT_FALSE(gone);
  Fx::dust(f.services, gone, {10, 10});
  Fx::float_text(f.services, gone, {10, 10}, "+3");
  Fx::kiss(f.services, gone, {10, 10});
  Fx::sparkle(f.services, nullptr, {10, 10});
  f.h.step();
  // Also shows that no effect fell back to the root as its parent.
  EXPECT_EQ(f.h.root()->child_count(), 0u);
}

TEST(Fx, OneShotSpritesPlayFourFramesAndGoBackToThePool) {
  WorldFixture f;
  auto* layer = f.h.root()->make_child<Node2D>("Entities");
  Fx::dust(f.services, layer, {20, 30});
  std::vector<Sprite*> s = sprites_in(layer, "Fx");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0]->frame_count(), 4);
  EXPECT_EQ(s[0]->position(), Vec2(20, 30));
  EXPECT_EQ(s[0]->z_index(), 5);
  std::vector<int> frames;
  // Each frame is read before the step, with -1 standing for hidden. The 0.28 s split over four
  // frames is 0.07 s each, about four steps, so no frame can be missed.
  for (int i = 0; i < 18; ++i) {  // 0.3 s
    frames.push_back(s[0]->visible() ? s[0]->frame() : -1);
    f.h.step();
  }
  EXPECT_EQ(std::set<int>(frames.begin(), frames.end()), (std::set<int>{0, 1, 2, 3, -1}));
  EXPECT_FALSE(s[0]->visible()) << "hidden after 0.28 s";

  // Two puffs 0.1 s apart are two sprites; a third after both reuses one of them.
  Fx::dust(f.services, layer, {0, 0});
  f.h.advance(0.1);
  Fx::dust(f.services, layer, {5, 0});
  EXPECT_EQ(sprites_in(layer, "Fx").size(), 2u);
  f.h.advance(0.5);
  Fx::splash(f.services, layer, {9, 9});
  EXPECT_EQ(sprites_in(layer, "Fx").size(), 2u);

  // Another layer takes a pooled sprite over; once that layer goes, the pool makes new ones.
  auto* other = f.h.root()->make_child<Node2D>("Other");
  f.h.advance(0.5);
  Fx::hearts(f.services, other, {1, 1});
  EXPECT_EQ(sprites_in(other, "Fx").size(), 1u);
  EXPECT_EQ(sprites_in(layer, "Fx").size(), 1u);
  f.h.advance(0.5);
  // The sprite taken over goes with its layer, which leaves one in the pool. Of the two hearts
  // fired together below, one reuses it and the other needs a new sprite.
  other->queue_free();
  f.h.step();
  Fx::hearts(f.services, layer, {1, 1});
  Fx::hearts(f.services, layer, {1, 1});
  EXPECT_EQ(sprites_in(layer, "Fx").size(), 2u);
}

TEST(Fx, AFloatingTextRisesAndFadesAndStaysInPlaceWithReducedMotion) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    WorldFixture f;
    f.use_settings().set_value("reduced_motion", reduced);
    auto* layer = f.h.root()->make_child<Node2D>("Entities");
    Fx::float_text(f.services, layer, {50, 50}, "+5");
    auto* label = dynamic_cast<Label2D*>(layer->find_child("FloatText"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "+5");
    EXPECT_EQ(label->position(), Vec2(10, 42));
    EXPECT_EQ(label->z_index(), 20);
    f.h.advance(0.4);
    EXPECT_NEAR(label->modulate().a, 1.0f, 0.02f) << "the fade starts 0.4 s in";
    f.h.advance(0.6);
    // By 1.0 s the text has risen 14 px, from 42 to 28. With reduced motion only the fade runs.
    EXPECT_NEAR(label->position().y, reduced ? 42.0f : 28.0f, 0.01f);
    EXPECT_LT(label->modulate().a, 0.5f);
    f.h.advance(0.45);
    EXPECT_EQ(layer->find_child("FloatText"), nullptr) << "gone after 1.4 s";
  }
}

TEST(Fx, TheKissShowsEightBurstsWithRisingHeartsOrThreeWithoutUnderReducedMotion) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    WorldFixture f;
    f.use_settings().set_value("reduced_motion", reduced);
    auto* layer = f.h.root()->make_child<Node2D>("Entities");
    Fx::kiss(f.services, layer, {60, 60});
    auto* holder = dynamic_cast<Node2D*>(layer->find_child("Kiss", false));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->z_index(), 30);
    Ref<Node> kiss(holder);
    // A burst is a heart strip coming into view; rising hearts are their own pictures.
    int bursts = 0;
    std::vector<Ref<Node>> rising;  // refs, since a freed heart's address may come back
    std::map<Node*, bool> shown;
    double gone_at = -1;
    // Gives up after 300 steps, or 5 s, so a kiss that is never removed leaves gone_at at -1 and
    // fails below.
    for (int i = 0; i < 60 * 5 && gone_at < 0; ++i) {
      if (Node* h = kiss.get()) {
        for (const auto& c : h->children()) {
          if (c->name() == "RisingHeart" &&
              std::none_of(rising.begin(), rising.end(), [&](const Ref<Node>& r) { return r.get() == c.get(); }))
            rising.emplace_back(c.get());
          auto* s = dynamic_cast<Sprite*>(c.get());
          if (!s || s->name() != "Fx") continue;
          // Counts only the change from hidden to visible, since a sprite stays visible over many
          // steps and may be shown again for a later burst.
          if (s->visible() && !shown[s]) ++bursts;
          shown[s] = s->visible();
        }
      } else {
        // Run time equals the kiss's age here, because the world is new in each pass and nothing
        // is stepped before the kiss.
        gone_at = f.h.engine().run_time();
      }
      f.h.step();
    }
    EXPECT_EQ(bursts, reduced ? 3 : 8);
    EXPECT_EQ(rising.size(), reduced ? 0u : 8u);
    EXPECT_NEAR(gone_at, 3.8, 0.05) << "the kiss and its holder go after 3.8 s";
  }
}

}  // namespace
}  // namespace tw
