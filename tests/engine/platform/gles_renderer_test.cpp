// Draws through the real GLES2 renderer in an off-screen EGL context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/gfx/draw_list.hpp"
#include "engine/gfx/software_renderer.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/platform/egl_headless.hpp"
#include "engine/platform/gles_renderer.hpp"

using namespace tw;
using namespace tw::gfx;

namespace {

struct Rgba {
  int r, g, b, a;
};
Rgba at(const Image& img, int x, int y) {
  uint32_t p = img.pixel(x, y);
  return {int(p >> 24), int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}
::testing::AssertionResult near(const Image& img, int x, int y, Rgba want, int tol = 3) {
  Rgba got = at(img, x, y);
  if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol &&
      std::abs(got.a - want.a) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << got.r << "," << got.g << ","
                                       << got.b << "," << got.a << " want " << want.r << "," << want.g << ","
                                       << want.b << "," << want.a;
}

class GlesRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gl.create()) GTEST_SKIP() << "no headless GL here: " << gl.error();
    renderer = std::make_unique<platform::GlesRenderer>(true);
    ASSERT_TRUE(renderer->ok()) << renderer->error();
    renderer->set_textures(&cache);
  }
  platform::HeadlessGl gl;
  TextureCache cache;
  std::unique_ptr<platform::GlesRenderer> renderer;
};

// A 4x4 picture: left half red, right half green, bottom-right pixel blue.
Image quadrants() {
  Image img(4, 4, Color::rgba8(255, 0, 0));
  for (int y = 0; y < 4; ++y)
    for (int x = 2; x < 4; ++x) img.set_pixel(x, y, 0, 255, 0);
  img.set_pixel(3, 3, 0, 0, 255);
  return img;
}

// The scene kept as the golden picture: every feature of the draw list once.
DrawList golden_scene(TextureId tex) {
  DrawList dl;
  dl.rect({4, 4, 24, 24}, Color::rgba8(200, 40, 40));
  dl.rect({16, 16, 24, 24}, Color{0.2f, 0.4f, 1.0f, 0.5f});                        // alpha over
  dl.rect({44, 4, 16, 16}, Color::rgba8(100, 100, 0), BlendMode::Additive);        // added to the clear
  dl.quad(tex, Rect{0, 0, 4, 4}, Rect{4, 36, 16, 16});                             // scaled 4x, nearest
  dl.quad(tex, Rect{0, 0, -4, 4}, Rect{24, 36, 16, 16});                           // mirrored
  dl.quad(tex, Rect{0, 0, 4, 4}, Rect{44, 36, 16, 16}, Color{1, 1, 1, 0.5f});      // tinted alpha
  dl.push_scissor({0, 56, 32, 4});
  dl.rect({0, 50, 64, 14}, Color::rgba8(255, 255, 255));                           // clipped to 4 rows
  dl.pop_scissor();
  Transform2D xf = Transform2D::translation(48, 56) * Transform2D::rotation(0.5f);
  dl.rect({-3, -3, 6, 6}, xf, Color::rgba8(255, 200, 0));
  return dl;
}

}  // namespace

TEST_F(GlesRendererTest, DrawsQuadsBlendingScissorAndTextures) {
  Texture tex = cache.create(quadrants(), "quadrants");
  renderer->begin_frame(64, 64, Color::rgba8(20, 30, 60));
  renderer->submit(golden_scene(tex.id));
  renderer->end_frame();
  Image img;
  ASSERT_TRUE(renderer->read_pixels(img));
  ASSERT_EQ(img.width, 64);
  ASSERT_EQ(img.height, 64);

  EXPECT_TRUE(near(img, 0, 0, {20, 30, 60, 255}));       // clear colour, top row first
  EXPECT_TRUE(near(img, 6, 6, {200, 40, 40, 255}));      // solid
  EXPECT_TRUE(near(img, 20, 20, {126, 71, 148, 255}));  // half blue over red
  EXPECT_TRUE(near(img, 50, 10, {120, 130, 60, 255}));   // additive
  // Nearest filtering: each texel is a crisp 4x4 block.
  EXPECT_TRUE(near(img, 4, 36, {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(img, 11, 36, {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(img, 12, 36, {0, 255, 0, 255}, 0));
  EXPECT_TRUE(near(img, 19, 51, {0, 0, 255, 255}, 0));
  // Mirrored copy: green on the left, blue at the bottom-left.
  EXPECT_TRUE(near(img, 24, 36, {0, 255, 0, 255}, 0));
  EXPECT_TRUE(near(img, 24, 51, {0, 0, 255, 255}, 0));
  EXPECT_TRUE(near(img, 39, 36, {255, 0, 0, 255}, 0));
  // Tint with half alpha over the clear colour.
  EXPECT_TRUE(near(img, 45, 37, {138, 15, 30, 255}));
  // The scissor keeps rows 56..59 of the white band and only x < 32.
  EXPECT_TRUE(near(img, 2, 55, {20, 30, 60, 255}));
  EXPECT_TRUE(near(img, 2, 57, {255, 255, 255, 255}));
  EXPECT_TRUE(near(img, 2, 61, {20, 30, 60, 255}));
  EXPECT_TRUE(near(img, 40, 57, {20, 30, 60, 255}));
  EXPECT_TRUE(near(img, 48, 56, {255, 200, 0, 255}));  // rotated square's centre

  EXPECT_EQ(renderer->last_quad_count(), 8);
}

TEST_F(GlesRendererTest, MatchesGoldenPicture) {
  const std::string golden = std::string(TANSY_SOURCE_DIR) + "/tests/engine/platform/golden/scene.png";
  Texture tex = cache.create(quadrants(), "quadrants");
  renderer->begin_frame(64, 64, Color::rgba8(20, 30, 60));
  renderer->submit(golden_scene(tex.id));
  renderer->end_frame();
  Image img;
  ASSERT_TRUE(renderer->read_pixels(img));
  // Refreshing the golden is a deliberate act, never a side effect of a missing file.
  if (const char* upd = std::getenv("TANSY_UPDATE_GOLDEN"); upd && std::string(upd) == "1") {
    ASSERT_TRUE(save_png(img, golden));
  }
  Image want;
  ASSERT_TRUE(load_png(golden, want)) << "golden picture missing: " << golden;
  ImageDiff d = compare_images(img, want, 8);
  EXPECT_TRUE(d.same_size);
  // Drivers may rasterise a rotated edge a pixel differently.
  EXPECT_LE(d.pixels_over, 6) << "max channel delta " << d.max_channel_delta;
}

TEST_F(GlesRendererTest, SoftwareRendererDrawsTheSamePicture) {
  Texture tex = cache.create(quadrants(), "quadrants");
  renderer->begin_frame(64, 64, Color::rgba8(20, 30, 60));
  renderer->submit(golden_scene(tex.id));
  renderer->end_frame();
  Image gl_img;
  ASSERT_TRUE(renderer->read_pixels(gl_img));
  SoftwareRenderer sw;
  sw.set_textures(&cache);
  sw.begin_frame(64, 64, Color::rgba8(20, 30, 60));
  sw.submit(golden_scene(tex.id));
  sw.end_frame();
  Image sw_img;
  ASSERT_TRUE(sw.read_pixels(sw_img));
  ImageDiff d = compare_images(gl_img, sw_img, 3);
  EXPECT_TRUE(d.same_size);
  EXPECT_LE(d.pixels_over, 6) << "max channel delta " << d.max_channel_delta;
}

TEST_F(GlesRendererTest, BatchesOnlyWhenStateChanges) {
  Texture a = cache.create(Image(2, 2, Color::white()), "a");
  Texture b = cache.create(Image(2, 2, Color::white()), "b");
  DrawList dl;
  for (int i = 0; i < 10; ++i) dl.quad(a.id, {0, 0, 2, 2}, Rect{float(i), 0, 1, 1});
  dl.quad(b.id, {0, 0, 2, 2}, Rect{0, 2, 1, 1});                        // new texture
  dl.quad(b.id, {0, 0, 2, 2}, Rect{0, 3, 1, 1}, Color::white(), BlendMode::Additive);  // new blend
  dl.push_scissor({0, 0, 8, 8});                                         // new scissor
  dl.quad(b.id, {0, 0, 2, 2}, Rect{0, 4, 1, 1}, Color::white(), BlendMode::Additive);
  dl.pop_scissor();
  renderer->begin_frame(16, 16, Color::black());
  renderer->submit(dl);
  renderer->end_frame();
  EXPECT_EQ(renderer->last_quad_count(), 13);
  EXPECT_EQ(renderer->last_batch_count(), 4);
}

TEST_F(GlesRendererTest, MoreQuadsThanOneBatchHolds) {
  // 10000 one-pixel quads: more than a batch's index range, all must land.
  DrawList dl;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      dl.rect({float(x), float(y), 1, 1}, Color::rgba8(uint8_t(x), uint8_t(y), 200));
  renderer->begin_frame(100, 100, Color::black());
  renderer->submit(dl);
  renderer->end_frame();
  EXPECT_EQ(renderer->last_quad_count(), 10000);
  EXPECT_EQ(renderer->last_batch_count(), 2);
  Image img;
  ASSERT_TRUE(renderer->read_pixels(img));
  int wrong = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (!near(img, x, y, {x, y, 200, 255}, 1)) ++wrong;
  EXPECT_EQ(wrong, 0);
}

TEST_F(GlesRendererTest, ScissorsOutsideTheFrameClipEverything) {
  DrawList dl;
  dl.push_scissor({-10, -10, 15, 15});  // only the top-left 5x5 survives
  dl.rect({0, 0, 16, 16}, Color::white());
  dl.pop_scissor();
  dl.push_scissor({40, 40, 10, 10});  // wholly outside
  dl.rect({0, 0, 16, 16}, Color::rgba8(255, 0, 0));
  dl.pop_scissor();
  renderer->begin_frame(16, 16, Color::black());
  renderer->submit(dl);
  renderer->end_frame();
  Image img;
  ASSERT_TRUE(renderer->read_pixels(img));
  EXPECT_TRUE(near(img, 4, 4, {255, 255, 255, 255}, 0));
  EXPECT_TRUE(near(img, 5, 5, {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(img, 15, 15, {0, 0, 0, 255}, 0));
}

TEST_F(GlesRendererTest, UnknownAndUpdatedTextures) {
  Texture t = cache.create(Image(1, 1, Color::rgba8(255, 0, 0)), "t");
  auto draw = [&](TextureId id) {
    DrawList dl;
    dl.quad(id, {0, 0, 1, 1}, Rect{0, 0, 4, 4});
    renderer->begin_frame(4, 4, Color::black());
    renderer->submit(dl);
    renderer->end_frame();
    Image img;
    EXPECT_TRUE(renderer->read_pixels(img));
    return img;
  };
  EXPECT_TRUE(near(draw(t.id), 1, 1, {255, 0, 0, 255}, 0));
  // A changed picture is uploaded again.
  ASSERT_TRUE(cache.update(t.id, Image(1, 1, Color::rgba8(0, 255, 0))));
  EXPECT_TRUE(near(draw(t.id), 1, 1, {0, 255, 0, 255}, 0));
  // An id the cache never made draws magenta instead of garbage.
  EXPECT_TRUE(near(draw(9999), 1, 1, {255, 0, 255, 255}, 0));
  cache.release(t.id);
  renderer->collect_textures();
  EXPECT_TRUE(near(draw(t.id), 1, 1, {255, 0, 255, 255}, 0));
}

TEST_F(GlesRendererTest, BadFrameSizesDrawNothing) {
  renderer->begin_frame(0, 10, Color::white());
  DrawList dl;
  dl.rect({0, 0, 1, 1}, Color::white());
  renderer->submit(dl);
  renderer->end_frame();
  EXPECT_EQ(renderer->last_quad_count(), 0);
  // The frame size follows begin_frame, so the target grows and shrinks.
  for (int size : {8, 32, 8}) {
    renderer->begin_frame(size, size, Color::rgba8(0, 0, 255));
    renderer->end_frame();
    Image img;
    ASSERT_TRUE(renderer->read_pixels(img));
    EXPECT_EQ(img.width, size);
    EXPECT_TRUE(near(img, size - 1, size - 1, {0, 0, 255, 255}, 0));
  }
}
