/*
 * Builds small scene trees and checks what the engine would paint. Some tests read draw_order(),
 * the sorted list of items; others call draw() or step() and read the quads in draw_list(), where
 * later commands paint over earlier ones. The rest check sprite frames, animation timing, label
 * outlines and node transforms. Expected numbers follow from positions, scales and zoom, so they
 * can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/scene/label2d.hpp"
#include "engine/scene/sprite.hpp"

namespace tw {
namespace {

// Leaves out items with exactly these two names, so the expected lists hold just the nodes of
// interest. A container that should show up needs another name, as "Ents" has below.
std::vector<std::string> names(const std::vector<CanvasItem*>& items) {
  std::vector<std::string> out;
  for (auto* i : items)
    if (i->name() != "Node2D" && i->name() != "Entities") out.push_back(i->name());
  return out;
}

TEST(DrawOrder, EntitiesSortByYAndBottomAnchoredPicturesByTheirBottomEdge) {
  Engine e;
  auto* entities = e.root()->make_child<Node2D>("Entities");
  entities->set_y_sort(true);
  gfx::Texture tall = e.textures().create(gfx::Image(16, 48), "house");
  // A house whose picture covers y 0..48 but stands on y 48; an actor at y 40 is in front of
  // its top and behind its base.
  auto* house = entities->make_child<Sprite>("House");
  house->set_texture(tall);
  house->set_position({0, 48});
  house->anchor_bottom_left();
  auto* actor = entities->make_child<Node2D>("Actor");
  actor->set_position({8, 40});
  auto* front = entities->make_child<Node2D>("Front");
  front->set_position({8, 60});
  auto* same_y_a = entities->make_child<Node2D>("TieA");
  same_y_a->set_position({0, 30});
  auto* same_y_b = entities->make_child<Node2D>("TieB");
  same_y_b->set_position({0, 30});
  // Children draw with their parent (a bubble above the actor stays with it).
  actor->make_child<Node2D>("Bubble")->set_position({0, -34});
  // The sort goes by y: 30, 30, 40, 48, 60, and the tie keeps creation order. Bubble's own global
  // y is 40 - 34 = 6, which would put it first if it were sorted by itself.
  EXPECT_EQ(names(e.draw_order()),
            (std::vector<std::string>{"TieA", "TieB", "Actor", "Bubble", "House", "Front"}));
  // Anchoring moves the picture 48 px up from the node and leaves the node's y alone, so the sort
  // sees 48 while the picture covers 0 to 48.
  EXPECT_EQ(house->local_rect(), Rect2(0, -48, 16, 48));
  // Moving changes the order on the next draw.
  actor->set_position({8, 70});
  // At y 70 the actor passes Front at 60 and comes last, with its child right after it.
  EXPECT_EQ(names(e.draw_order()).back(), "Bubble");
}

TEST(DrawOrder, DepthBeatsSceneOrderAndLayersDrawBackToFront) {
  Engine e;
  auto* area = e.root()->make_child<Node2D>("Area");
  auto* ground = area->make_child<Node2D>("Ground");
  ground->set_z_index(-10);
  auto* fx = area->make_child<Node2D>("Fx");
  fx->set_z_index(5);
  auto* entities = area->make_child<Node2D>("Ents");
  auto* butterfly = entities->make_child<Node2D>("Butterfly");
  butterfly->set_z_index(10);  // relative: 10 above its layer
  entities->make_child<Node2D>("Actor");
  // Hud is created before Sky, so only the layer numbers 10 and 4 can put Star ahead of HudItem.
  auto* hud = e.root()->make_child<CanvasLayer>(10, "Hud");
  hud->make_child<Node2D>("HudItem");
  auto* sky = e.root()->make_child<CanvasLayer>(4, "Sky");
  sky->make_child<Node2D>("Star");
  // Depths in the world are -10 for Ground, 0 for Area, Ents and Actor, 5 for Fx and 10 for
  // Butterfly. Ground therefore draws before its own parent, and Butterfly leaves its sibling
  // Actor behind. Canvas layers follow the whole world and are not listed themselves.
  EXPECT_EQ(names(e.draw_order()),
            (std::vector<std::string>{"Ground", "Area", "Ents", "Actor", "Fx", "Butterfly", "Star", "HudItem"}));
  // Hidden items and their children are not drawn at all.
  entities->hide();
  sky->set_visible(false);
  // Butterfly goes with its hidden parent although its depth had placed it elsewhere in the list.
  EXPECT_EQ(names(e.draw_order()), (std::vector<std::string>{"Ground", "Area", "Fx", "HudItem"}));
}

TEST(DrawOrder, OnlyTheWorldLayerIsTintedAndTheCameraMovesOnlyWorldLayers) {
  Engine e;
  e.set_viewport_size({200, 100});
  auto* tint = e.root()->make_child<CanvasModulate>("DayNight");
  tint->set_color({0.5f, 0.5f, 1.0f, 1.0f});
  auto* world_sprite = e.root()->make_child<Sprite>("W");
  world_sprite->set_texture(e.textures().create(gfx::Image(4, 4), "w"));
  world_sprite->set_position({10, 10});
  auto* glows = e.root()->make_child<CanvasLayer>(1, "Glows");
  glows->set_follow_camera(true);
  auto* glow = glows->make_child<Sprite>("G");
  glow->set_texture(world_sprite->texture());
  glow->set_position({10, 10});
  glow->set_blend_mode(BlendMode::Additive);
  auto* hud = e.root()->make_child<CanvasLayer>(10, "Hud");
  auto* icon = hud->make_child<Sprite>("I");
  icon->set_texture(world_sprite->texture());
  icon->set_position({10, 10});
  auto* cam = e.root()->make_child<Camera2D>("Cam");
  cam->set_position({10, 10});
  cam->set_zoom({2, 2});
  cam->make_current();
  // A step of zero time still fills the draw list.
  e.step(0.0);
  const auto& cmds = e.draw_list().commands();
  // One command per sprite, in layer order: world, layer 1, layer 10. The camera and the tint node
  // draw nothing.
  ASSERT_EQ(cmds.size(), 3u);
  // World: tinted, centred by the camera at zoom 2 (a 4 px picture becomes 8 px).
  EXPECT_FLOAT_EQ(cmds[0].quad.modulate.r, 0.5f);
  // The sprite sits where the camera looks, so its centre lands at the viewport centre (100, 50).
  // Corner 0 is the left one and corner 2 the right one.
  EXPECT_FLOAT_EQ(cmds[0].quad.corners[0].x, 100 - 4);
  EXPECT_FLOAT_EQ(cmds[0].quad.corners[2].x, 100 + 4);
  // Glow layer: follows the camera but keeps its colours, additive.
  EXPECT_FLOAT_EQ(cmds[1].quad.modulate.r, 1.0f);
  EXPECT_FLOAT_EQ(cmds[1].quad.corners[0].x, 100 - 4);
  EXPECT_EQ(cmds[1].quad.blend, BlendMode::Additive);
  // Interface: screen pixels.
  EXPECT_FLOAT_EQ(cmds[2].quad.corners[0].x, 8);
  EXPECT_FLOAT_EQ(cmds[2].quad.modulate.r, 1.0f);
  EXPECT_EQ(e.screen_to_world({100, 50}), Vec2(10, 10));
  // Undoes the camera: (0 - 100) / 2 + 10 = -40 and (0 - 50) / 2 + 10 = -15.
  EXPECT_EQ(e.screen_to_world({0, 0}), Vec2(-40, -15));
}

TEST(DrawOrder, ModulateMultipliesDownTheTreeAndSelfModulateDoesNot) {
  Engine e;
  auto* parent = e.root()->make_child<Sprite>("P");
  parent->set_texture(e.textures().create(gfx::Image(2, 2), "p"));
  parent->set_modulate({1, 1, 1, 0.5f});
  parent->set_self_modulate({1.15f, 1.12f, 1.0f, 1.0f});  // a focus highlight brightens
  auto* child = parent->make_child<Sprite>("C");
  child->set_texture(parent->texture());
  e.draw();
  const auto& cmds = e.draw_list().commands();
  ASSERT_EQ(cmds.size(), 2u);
  // Values above 1 must reach the quad unclamped, or the highlight would not brighten. The child
  // below takes the parent's alpha of 0.5 but keeps red at 1.
  EXPECT_FLOAT_EQ(cmds[0].quad.modulate.r, 1.15f);
  EXPECT_FLOAT_EQ(cmds[0].quad.modulate.a, 0.5f);
  EXPECT_FLOAT_EQ(cmds[1].quad.modulate.r, 1.0f);
  EXPECT_FLOAT_EQ(cmds[1].quad.modulate.a, 0.5f);
}

TEST(Sprite, FramesRegionsAndFlipping) {
  Engine e;
  auto* s = e.root()->make_child<Sprite>("Look");
  s->set_texture(e.textures().create(gfx::Image(192, 64), "sheet"));  // 12 x 4 frames of 16
  s->set_frames(12, 4);
  s->set_frame(2 * 12 + 4);  // row "left", column 4
  // Frames count along the rows: 28 is row 2, column 4, so x = 4 * 16 and y = 2 * 16.
  EXPECT_EQ(s->frame_rect(), Rect2(64, 32, 16, 16));
  s->set_frame(999);
  // Too large a frame number is clamped to the last one, 12 * 4 - 1.
  EXPECT_EQ(s->frame(), 47);
  s->set_region({16, 0, 64, 16});
  s->set_frames(4, 1);
  s->set_frame(1);
  // The grid now divides the region, not the whole texture: 64 / 4 = 16 px a frame, and frame 1
  // starts at 16 + 16 = 32.
  EXPECT_EQ(s->frame_rect(), Rect2(32, 0, 16, 16));
  s->set_flip_h(true);
  e.draw();
  ASSERT_EQ(e.draw_list().commands().size(), 1u);
  const auto& q = e.draw_list().commands()[0].quad;
  EXPECT_LT(q.src.w, 0) << "mirrored through the source region";
  // The corners stay as they were, 8 px left of the origin for a 16 px frame; the flip is only in
  // the source rectangle.
  EXPECT_FLOAT_EQ(q.corners[0].x, -8);
}

TEST(Sprite, AnimationsPlayLoopAndFinish) {
  Engine e;
  auto* a = e.root()->make_child<AnimatedSprite>("Puff");
  a->set_texture(e.textures().create(gfx::Image(64, 16), "puff"));
  a->set_frames(4, 1);
  // The rate is in frames per second, so 1 / 0.07 shows each frame for 0.07 s, which is two of the
  // steps below.
  a->add_animation("burst", {{0, 1, 2, 3}, 1.0f / 0.07f, false});
  a->add_animation("walk", {{4, 5}, 8.0f, true});
  int finished = 0;
  a->animation_finished.connect([&] { ++finished; });
  a->play("burst");
  std::vector<int> seen;
  for (int i = 0; i < 20; ++i) {
    // Recorded before the step, so seen[i] is the frame after i steps: seen[6] is at 0.21 s, the
    // start of the fourth frame. The animation ends at 0.28 s, and the steps after that must not
    // emit the signal again.
    seen.push_back(a->frame());
    e.step(0.035);
  }
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(a->is_playing());
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[2], 1);
  EXPECT_EQ(seen[6], 3);
  // An unknown name is ignored and leaves the current animation set.
  a->play("nope");
  EXPECT_EQ(a->animation(), "burst");
  a->play("walk");
  // Shorter than the 0.125 s that a frame lasts at 8 per second, so the index is still 0.
  e.step(0.1);
  a->play("walk");  // the same animation keeps its place
  EXPECT_EQ(a->frame_index(), 0);  // frames 4 and 5 are clamped to the 4-frame grid
}

TEST(Label2D, DrawsOutlineFirstAndIsFoundByText) {
  Engine e;
  auto* l = e.root()->make_child<Label2D>("Amount");
  l->set_text("+3");
  l->set_box({-40, -8, 80, 10});
  l->set_align(HAlign::Center);
  l->set_outline(3, color_hex("2b1d2e"));
  e.draw();
  const auto& cmds = e.draw_list().commands();
  // Two glyphs, 16 outline copies each (two rings of eight), then the two glyphs on top.
  ASSERT_EQ(cmds.size(), 2u * 16u + 2u);
  // The last command is a glyph in the plain text colour, the first an outline copy. Were an
  // outline copy drawn after the text, it would cover part of it.
  EXPECT_FLOAT_EQ(cmds.back().quad.modulate.r, 1.0f);
  EXPECT_NEAR(cmds.front().quad.modulate.r, 0x2b / 255.0f, 1e-6);
  EXPECT_EQ(l->text(), "+3");
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(Node2D, TransformsComposeAndReparentingKeepsTheGlobalPlace) {
  Engine e;
  auto* a = e.root()->make_child<Node2D>("A");
  a->set_position({100, 50});
  a->set_scale({2, 2});
  auto* b = e.root()->make_child<Node2D>("B");
  b->set_position({-10, 0});
  auto* s = a->make_child<Node2D>("S");
  s->set_position({5, 5});
  // The parent's scale applies to the child's offset: 100 + 5 * 2 and 50 + 5 * 2.
  EXPECT_EQ(s->global_position(), Vec2(110, 60));
  EXPECT_EQ(s->to_local({110, 60}), Vec2(0, 0));
  EXPECT_TRUE(s->reparent(b));
  EXPECT_EQ(s->global_position(), Vec2(110, 60));
  // B sits at x -10 without scale, so keeping the global x of 110 takes a local x of 120.
  EXPECT_EQ(s->position(), Vec2(120, 60));
  EXPECT_NEAR(s->scale().x, 2.0f, 1e-6) << "the parent's scale moves into the node";
  EXPECT_TRUE(s->reparent(a, false));
  EXPECT_EQ(s->position(), Vec2(120, 60)) << "without keep_global the local values stay";
  s->set_global_position({0, 0});
  // Back under A the offset is divided by its scale: (0 - 100) / 2 and (0 - 50) / 2.
  EXPECT_EQ(s->position(), Vec2(-50, -25));
  // An absolute depth ignores the parents' depths.
  a->set_z_index(5);
  s->set_z_index(2);
  // Relative depths add up along the parents: 5 + 2.
  EXPECT_EQ(s->effective_z(), 7);
  s->set_z_as_relative(false);
  EXPECT_EQ(s->effective_z(), 2);
}

}  // namespace
}  // namespace tw
