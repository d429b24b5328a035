/*
 * Covers engine parts that need more than a scene tree: the texture source and its cache, screen
 * capture, camera smoothing, particles, tile layers and the canvas shapes. The tests that run over
 * time go through Harness, whose steps last about 1/60 s, so 60 of them make a second. Files are
 * written to a temporary directory that belongs to the test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/engine_textures.hpp"
#include "engine/gfx/image.hpp"
#include "engine/harness.hpp"
#include "engine/scene/particles.hpp"
#include "engine/scene/tile_layer.hpp"
#include "support/temp_dir.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

TEST(EngineTextures, LoadsPicturesAnswersNothingForMissingOrBrokenFilesAndMakesSolids) {
  testing::TempDir temp;
  const fs::path dir = temp.path;
  gfx::Image img(3, 5, gfx::Color::white());
  ASSERT_TRUE(gfx::save_png(img, (dir / "ok.png").string()));
  {
    FILE* f = std::fopen((dir / "broken.png").string().c_str(), "wb");
    std::fputs("not a png", f);
    // Closing flushes the text to disk, so the load below finds a file with wrong content and not
    // an empty one.
    std::fclose(f);
  }
  gfx::TextureCache cache;
  EngineTextureSource src(cache);
  TexturePtr ok = src.load((dir / "ok.png").string());
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->width(), 3);
  EXPECT_EQ(ok->height(), 5);
  // Compares pointers: the second load must return the same texture object.
  EXPECT_EQ(src.load((dir / "ok.png").string()), ok) << "loaded once";
  EXPECT_EQ(src.load((dir / "missing.png").string()), nullptr);
  EXPECT_EQ(src.load((dir / "broken.png").string()), nullptr);
  gfx::Texture h = EngineTextureSource::handle(ok);
  EXPECT_TRUE(h.valid());
  // The handle's id is the key into the cache that the source was built on.
  ASSERT_NE(cache.image(h.id), nullptr);
  EXPECT_EQ(cache.image(h.id)->width, 3);
  TexturePtr magenta = src.solid(16, 16, 1, 0, 1, 1);
  const gfx::Image* m = cache.image(EngineTextureSource::handle(magenta).id);
  ASSERT_NE(m, nullptr);
  // Pixels are packed with red in the top byte and alpha in the lowest, so red 1, green 0, blue 1,
  // alpha 1 gives FF 00 FF FF.
  EXPECT_EQ(m->pixel(0, 0), 0xFF00FFFFu);
  EXPECT_FALSE(EngineTextureSource::handle(nullptr).valid());
}

TEST(Harness, CapturesThroughTheRendererAndRefusesWithoutOne) {
  testing::TempDir temp;
  const fs::path dir = temp.path;
  Harness h({64, 32});
  // With no renderer set there are no pixels to read, so capture reports failure.
  EXPECT_FALSE(h.capture((dir / "none.png").string()));
  gfx::RecordingRenderer rec;
  h.engine().set_renderer(&rec);
  h.engine().set_clear_color(gfx::Color::rgba8(0x2b, 0x1d, 0x2e));
  h.step();
  ASSERT_TRUE(h.capture((dir / "frame.png").string()));
  gfx::Image back;
  ASSERT_TRUE(gfx::load_png((dir / "frame.png").string(), back));
  EXPECT_EQ(back.width, 64);
  EXPECT_EQ(back.height, 32);
  // The scene is empty, so any pixel shows the clear colour; rgba8 with three arguments makes it
  // opaque.
  EXPECT_EQ(back.pixel(5, 5), 0x2b1d2eFFu);
}

TEST(Camera, SmoothingGlidesAndResetJumps) {
  Harness h({200, 100});
  auto* target = h.root()->make_child<Node2D>("Player");
  auto* cam = target->make_child<Camera2D>("Cam");
  cam->set_smoothing(true);
  cam->set_smoothing_speed(6.0f);
  cam->make_current();
  h.step();
  // The camera is a child of the target, so without smoothing it would be at 100 right after the
  // next step.
  target->set_position({100, 0});
  h.step();
  float x = cam->screen_center().x;
  EXPECT_GT(x, 5.0f);
  EXPECT_LT(x, 15.0f);  // 6 per second of the distance: about a tenth in one frame
  // Two more seconds: with a tenth of the distance covered per step, 100 * 0.9^121 is far below
  // the tolerance.
  for (int i = 0; i < 120; ++i) h.step();
  EXPECT_NEAR(cam->screen_center().x, 100.0f, 0.5f);
  target->set_position({-500, 0});
  // Takes effect at once; both checks below run without another step.
  cam->reset_smoothing();
  EXPECT_EQ(cam->screen_center(), Vec2(-500, 0));
  EXPECT_EQ(h.engine().screen_to_world({100, 50}), Vec2(-500, 0));
  // The most recently made-current camera wins.
  auto* other = h.root()->make_child<Camera2D>("Other");
  other->make_current();
  EXPECT_EQ(h.engine().current_camera(), other);
}

TEST(Particles, SteadyStreamOneShotAndNoParticlesWhenOff) {
  Harness h;
  auto* rain = h.root()->make_child<Particles>("Rain");
  rain->set_amount(90);
  rain->set_lifetime(1.0);
  rain->set_direction({-30, 220});
  rain->set_spread(4);
  rain->set_speed(0.85f * 222.0f, 1.1f * 222.0f);
  rain->set_emission_rect({100, 4});
  // A fixed seed gives the same particles on every run, so the bounds below cannot fail by chance.
  rain->set_seed(7);
  h.step(30);
  EXPECT_EQ(rain->alive_count(), 0) << "off at start";
  rain->set_emitting(true);
  h.step(120);
  // 90 particles over a lifetime of 1 s make 90 a second. After 2 s the first ones have died and
  // births balance deaths, give or take a few at the edges of a step.
  EXPECT_NEAR(rain->alive_count(), 90, 3);
  for (const auto& p : rain->particles()) {
    // The emission rectangle reaches 100 to either side of the node; the 40 is room for sideways
    // drift.
    EXPECT_LE(std::fabs(p.pos.x), 100.0f + 40.0f);
    float speed = p.vel.length();
    EXPECT_GE(speed, 0.85f * 222.0f - 0.01f);
    EXPECT_LE(speed, 1.1f * 222.0f + 0.01f);
  }
  rain->set_emitting(false);
  // Turning emission off lets living particles finish, so the wait is one step longer than the
  // lifetime.
  h.step(61);
  EXPECT_EQ(rain->alive_count(), 0);
  auto* burst = h.root()->make_child<Particles>("Burst");
  burst->set_amount(10);
  burst->set_lifetime(0.5);
  burst->set_one_shot(true);
  burst->set_emitting(true);
  h.step(60);
  // A one-shot emitter switches itself off; 60 steps are twice its lifetime, so the particles are
  // gone too.
  EXPECT_FALSE(burst->emitting());
  EXPECT_EQ(burst->alive_count(), 0);
}

TEST(TileLayer, CellsAnywhereSolidityAndOnlyVisibleCellsDrawn) {
  Harness h({160, 160});
  auto set = std::make_shared<TileSet>(16);
  gfx::Texture sheet = h.engine().textures().create(gfx::Image(64, 64), "sheet");
  // Sources are numbered in the order they are added, and the flag makes all tiles of a source
  // solid: source 0 is open, source 1 is solid.
  set->add_source(sheet, false);
  set->add_source(sheet, true);
  auto* layer = h.root()->make_child<TileLayer>("Ground");
  layer->set_tile_set(set);
  layer->set_cell({-2, -3}, 1, {1, 1});
  layer->set_cell({5, 5}, 0, {2, 0});
  layer->set_cell({5, 5}, 0, {3, 0});  // replacing is not adding
  EXPECT_EQ(layer->used_count(), 2u);
  EXPECT_TRUE(layer->is_solid({-2, -3}));
  EXPECT_FALSE(layer->is_solid({5, 5}));
  EXPECT_FALSE(layer->is_solid({100, 100}));
  layer->erase_cell({-2, -3});
  layer->erase_cell({-50, 900});  // outside: nothing happens
  EXPECT_EQ(layer->used_cells(), (std::vector<Cell>{{5, 5}}));
  // Rounds down, not towards zero, or the cells on both sides of the origin would share index 0.
  EXPECT_EQ(layer->local_to_map({-1, -1}), (Cell{-1, -1}));
  // Gives the centre of the cell: 2 * 16 + 8 and 3 * 16 + 8.
  EXPECT_EQ(layer->map_to_local({2, 3}), Vec2(40, 56));
  // A cell far away would need a huge grid: refused, and the layer is unchanged.
  EXPECT_FALSE(layer->set_cell({2000000, 5}, 0, {0, 0}));
  EXPECT_FALSE(layer->set_cell({5, -5000}, 0, {0, 0}));
  EXPECT_EQ(layer->used_count(), 1u);
  EXPECT_LE(layer->extent().x, TileLayer::kMaxSpan);
  layer->clear();
  // 64 x 48 cells are far more than the view holds, so the command count shows that the rest is
  // skipped.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) layer->set_cell({x, y}, 0, {0, 0});
  h.engine().draw();
  EXPECT_EQ(h.engine().draw_list().commands().size(), 11u * 11u) << "a 160 px view shows 10 cells and a partial one";
  EXPECT_EQ(h.engine().draw_list().commands()[0].quad.src, gfx::Rect(0, 0, 16, 16));
}

TEST(Canvas, NineSliceKeepsCornersAndShrinksMarginsOnSmallBoxes) {
  gfx::DrawList list;
  Canvas c(list, Transform2D{}, Color::white());
  c.nine_slice(7, {24, 24}, {0, 0, 100, 40}, 8, 8, 8, 8);
  // The pieces come row by row, so command 0 is the top left corner and command 8 the bottom
  // right.
  ASSERT_EQ(list.commands().size(), 9u);
  const auto& tl = list.commands()[0].quad;
  EXPECT_EQ(tl.src, gfx::Rect(0, 0, 8, 8));
  EXPECT_FLOAT_EQ(tl.corners[2].x, 8);
  const auto& br = list.commands()[8].quad;
  // The right margin stays 8 px wide: 100 - 8 = 92.
  EXPECT_FLOAT_EQ(br.corners[0].x, 92);
  EXPECT_FLOAT_EQ(br.corners[2].y, 40);
  list.clear();
  // Margins of 8 + 8 do not fit into 10 px and have to shrink, or the corners would stick out of
  // the box.
  c.nine_slice(7, {24, 24}, {0, 0, 10, 10}, 8, 8, 8, 8, Color::white(), false);
  for (const auto& cmd : list.commands()) {
    EXPECT_LE(cmd.quad.corners[2].x, 10.0f);
    EXPECT_LE(cmd.quad.corners[2].y, 10.0f);
  }
  list.clear();
  c.circle({0, 0}, 2.4f, Color::white());
  EXPECT_FALSE(list.empty());
  for (const auto& cmd : list.commands()) EXPECT_LE(std::fabs(cmd.quad.corners[0].x), 2.4f + 1e-4f);
  // The canvas only appends, so the list is cleared before each new shape.
  list.clear();
  c.rect({0, 0, 0, 10}, Color::white());  // nothing for empty shapes
  c.line({1, 1}, {1, 1}, Color::white());
  c.dashed_rect({0, 0, -5, 5}, Color::white());
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace tw
