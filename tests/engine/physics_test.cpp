/*
 * Moves a circle-shaped CharacterBody against solid tiles and boxes and checks where it ends up.
 * Layers and masks decide what blocks it, and move_with_slide stops the part of a motion that runs
 * into a surface while the rest goes on. Areas and deferred changes are worked out inside
 * Engine::step, so those tests step the engine before checking. The final test calls the overlap
 * check directly with pairs of shapes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/scene/tile_layer.hpp"

namespace tw {
namespace {

constexpr float kR = 5.0f;

// A small scene with one player body and a tile layer. The body sits on layer 3 and is blocked by
// layer 1, the default layer of box(). The nodes belong to the engine's tree; the raw pointers
// here only refer to them.
struct World {
  Engine engine;
  CharacterBody* body = nullptr;
  TileLayer* tiles = nullptr;

  World() {
    auto set = std::make_shared<TileSet>(16);
    set->add_source({}, false);
    set->add_source({}, true);
    tiles = engine.root()->make_child<TileLayer>("Blockers");
    tiles->set_tile_set(set);
    body = engine.root()->make_child<CharacterBody>("Player");
    body->set_circle_shape(kR, {0, -3});
    body->set_collision_layer(layer_bit(3));
    body->set_collision_mask(layer_bit(1));
  }
  // Source 1 is the one added with true in the constructor, and the one whose cells block.
  void solid(int x, int y) { tiles->set_cell({x, y}, 1, {0, 0}); }
  StaticBody* box(Vec2 center, Vec2 size, int layer = 1) {
    auto* b = engine.root()->make_child<StaticBody>("Box");
    b->set_position(center);
    b->set_rect_shape(size);
    b->set_collision_layer(layer_bit(layer));
    return b;
  }
  // The circle sits 3 above the body's position, so distances to walls are measured from here and
  // not from the position.
  Vec2 centre() const { return body->global_position() + Vec2{0, -3}; }
};

TEST(Physics, SlidesAlongAWallKeepingTheParallelMotion) {
  World w;
  for (int x = 0; x < 10; ++x) w.solid(x, 0);  // a wall along the top: y 0..16
  // Puts the circle's centre at y 21.5 and its top at 16.5, half a pixel below the wall. Only that
  // half pixel of the upward push can be used.
  w.body->set_position({40, 16 + kR + 3 + 0.5f});
  // Pushing up and right: the up part is stopped, the right part goes on in full.
  Vec2 moved = w.body->move_with_slide({10, -10});
  EXPECT_TRUE(w.body->last_collided());
  EXPECT_NEAR(moved.x, 10.0f, 1e-3);
  EXPECT_NEAR(w.centre().y, 16 + kR, 1e-3) << "resting against the wall, not in it";
  // The normal points from the wall towards the body, which is down here.
  EXPECT_NEAR(w.body->last_normal().y, 1.0f, 1e-4);
}

TEST(Physics, StopsInAnInsideCornerWithoutPassingThrough) {
  World w;
  for (int y = 0; y < 6; ++y) w.solid(5, y);  // right wall: x 80..96
  for (int x = 0; x < 6; ++x) w.solid(x, 5);  // floor: y 80..96
  w.body->set_position({60, 60});
  // The 120 moves ask for 144 px on each axis, but the corner is only 15 px away in x and 18 px in
  // y. Most moves therefore press into it, which would reveal any slow creep into the walls.
  for (int i = 0; i < 120; ++i) w.body->move_with_slide({1.2f, 1.2f});
  Vec2 c = w.centre();
  EXPECT_NEAR(c.x, 80 - kR, 1e-3);
  EXPECT_NEAR(c.y, 80 - kR, 1e-3);
}

TEST(Physics, FastMotionDoesNotTunnelThroughAThinBox) {
  World w;
  w.box({100, 50}, {2, 100});
  w.body->set_position({50, 53});
  // The box spans x 99 to 101 and the full motion would end at x 250, far past it. Testing only
  // the end position would miss the box, so the whole path has to count.
  w.body->move_with_slide({200, 0});
  EXPECT_LT(w.centre().x, 99.0f - kR + 1e-3);
}

TEST(Physics, MaskDecidesWhatBlocksAndDisabledShapesBlockNothing) {
  World w;
  // The box spans x 32 to 48 at the height of the circle's centre. Unblocked, the body goes from
  // 10 to 70; blocked, it stops at 32 - 5 = 27.
  auto* pick_only = w.box({40, 20}, {16, 16}, 2);  // an interactable's layer
  w.body->set_position({10, 23});
  w.body->move_with_slide({60, 0});
  EXPECT_NEAR(w.centre().x, 70.0f, 1e-3) << "layer 2 is not in the body's mask";
  pick_only->set_collision_layer(layer_bit(1));
  pick_only->set_disabled(true);
  w.body->set_position({10, 23});
  w.body->move_with_slide({60, 0});
  EXPECT_NEAR(w.centre().x, 70.0f, 1e-3) << "a disabled box does not block";
  pick_only->set_disabled(false);
  w.body->set_position({10, 23});
  w.body->move_with_slide({60, 0});
  EXPECT_NEAR(w.centre().x, 32.0f - kR, 1e-3);
}

TEST(Physics, DeferredDisableWaitsForTheEndOfThePhysicsStep) {
  World w;
  auto* gate = w.box({40, 20}, {16, 16});
  // The change is only noted here, so the shape still counts until the step has run.
  gate->set_disabled_deferred(true);
  EXPECT_FALSE(gate->disabled());
  w.engine.step(1.0 / 60);
  EXPECT_TRUE(gate->disabled());
}

TEST(Physics, MoveAndSlideReportsTheVelocityActuallyAchieved) {
  World w;
  for (int y = 0; y < 10; ++y) w.solid(3, y);  // wall at x 48..64
  // The body starts in contact with the wall. The velocity asks for 72 / 60 = 1.2 px, none of it
  // is possible, and the stored velocity drops to zero to match.
  w.body->set_position({48 - kR, 50});
  w.body->set_velocity({72, 0});
  EXPECT_TRUE(w.body->move_and_slide(1.0 / 60));
  EXPECT_NEAR(w.body->velocity().x, 0.0f, 1e-2);
}

TEST(Physics, AreasSeeBodiesOnTheirMaskEnterAndLeaveOnce) {
  World w;
  auto* exit = w.engine.root()->make_child<Area>("Exit");
  exit->set_position({100, 100});
  exit->set_rect_shape({32, 16});
  exit->set_collision_mask(layer_bit(3));
  auto* animal = w.engine.root()->make_child<CharacterBody>("Animal");
  animal->set_circle_shape(4);
  animal->set_collision_layer(layer_bit(1));
  // Animal stands in the middle of the area from the start, so silence proves that the mask is
  // applied.
  animal->set_position({100, 100});
  std::vector<std::string> log;
  exit->body_entered.connect([&](CollisionObject* b) { log.push_back("in " + b->name()); });
  exit->body_exited.connect([&](CollisionObject* b) { log.push_back("out " + b->name()); });
  w.body->set_position({20, 20});
  w.engine.step(1.0 / 60);
  EXPECT_TRUE(log.empty()) << "the animal is not on layer 3";
  w.body->set_position({100, 103});
  w.engine.step(1.0 / 60);
  // The second step, with the body still inside, must not report it again.
  w.engine.step(1.0 / 60);
  EXPECT_EQ(log, (std::vector<std::string>{"in Player"}));
  w.body->set_position({20, 20});
  w.engine.step(1.0 / 60);
  EXPECT_EQ(log, (std::vector<std::string>{"in Player", "out Player"}));
  // Leaving the tree counts as leaving the area.
  w.body->set_position({100, 103});
  w.engine.step(1.0 / 60);
  // The exit is reported by the removal itself, with no further step. The returned owner keeps the
  // body alive for the rest of the test.
  auto taken = w.engine.root()->remove_child(w.body);
  EXPECT_EQ(log.back(), "out Player");
}

TEST(Physics, ShapeOverlapTable) {
  auto rect = [](Vec2 c, Vec2 s) { Shape sh; sh.kind = Shape::Kind::Rect; sh.offset = c; sh.size = s; return sh; };
  auto circ = [](Vec2 c, float r) { Shape sh; sh.kind = Shape::Kind::Circle; sh.offset = c; sh.radius = r; return sh; };
  struct Case {
    Shape a, b;
    bool overlap;
  };
  // Offsets are centres and sizes are full widths. Contact without shared area does not count:
  // rects centred at 0 and 10 with width 10 meet at x 5 only. In the corner case the nearest point
  // is (4, 4), about 5.66 from the circle's centre and so beyond its radius of 5, although the
  // bounding boxes overlap. A default Shape overlaps nothing.
  const Case cases[] = {
      {rect({0, 0}, {10, 10}), rect({9, 0}, {10, 10}), true},
      {rect({0, 0}, {10, 10}), rect({10, 0}, {10, 10}), false},  // edges touching
      {circ({0, 0}, 5), circ({9, 0}, 5), true},
      {circ({0, 0}, 5), circ({10, 0}, 5), false},
      {circ({0, 0}, 5), rect({8, 0}, {8, 8}), true},
      {circ({0, 0}, 5), rect({9, 0}, {8, 8}), false},  // touching
      {circ({0, 0}, 5), rect({8, 8}, {8, 8}), false},  // corner farther than the radius
      {Shape{}, rect({0, 0}, {10, 10}), false},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    EXPECT_EQ(shapes_overlap(cases[i].a, cases[i].b), cases[i].overlap) << "case " << i;
}

}  // namespace
}  // namespace tw
