#include <gtest/gtest.h>

#include "engine/gfx/draw_list.hpp"
#include "engine/gfx/software_renderer.hpp"

using namespace tw::gfx;

TEST(GfxSoftwareRenderer, DrawsTexturesTintBlendAndScissor) {
  TextureCache cache;
  Image pic(2, 1);
  pic.set_pixel(0, 0, 255, 0, 0);
  pic.set_pixel(1, 0, 0, 0, 255, 0);  // fully transparent
  Texture t = cache.create(pic, "pic");
  SoftwareRenderer r;
  r.set_textures(&cache);
  DrawList dl;
  dl.quad(t.id, {0, 0, 2, 1}, Rect{0, 0, 8, 4});                              // left red, right see-through
  dl.quad(t.id, {0, 0, -2, 1}, Rect{0, 4, 8, 4});                             // mirrored
  dl.rect({8, 0, 8, 8}, Color{0, 1, 0, 0.5f});                                // half green over black
  dl.rect({8, 0, 8, 8}, Color::rgba8(100, 0, 0), BlendMode::Additive);
  dl.push_scissor({0, 8, 4, 100});
  dl.rect({0, 8, 16, 8}, Color::white(), BlendMode::Normal);
  dl.pop_scissor();
  dl.quad(9999, {0, 0, 1, 1}, Rect{12, 12, 2, 2});                            // unknown: magenta
  r.begin_frame(16, 16, Color::black());
  r.submit(dl);
  r.end_frame();
  const Image& f = r.frame();
  EXPECT_EQ(f.pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(f.pixel(7, 0), 0x000000FFu);
  EXPECT_EQ(f.pixel(0, 4), 0x000000FFu);
  EXPECT_EQ(f.pixel(7, 7), 0xFF0000FFu);
  EXPECT_EQ(f.pixel(9, 1), 0x648000FFu);  // green at half, then red added
  EXPECT_EQ(f.pixel(3, 9), 0xFFFFFFFFu);
  EXPECT_EQ(f.pixel(4, 9), 0x000000FFu);
  EXPECT_EQ(f.pixel(12, 12), 0xFF00FFFFu);
  EXPECT_EQ(r.last_quad_count(), 6);
}

TEST(GfxSoftwareRenderer, NeighbouringAndRotatedQuadsNeitherGapNorOverlap) {
  // Half-alpha quads sharing edges: a pixel drawn twice would come out brighter.
  SoftwareRenderer r;
  TextureCache cache;
  r.set_textures(&cache);
  DrawList dl;
  for (int i = 0; i < 4; ++i) dl.rect({i * 2.5f, 0, 2.5f, 4}, Color{1, 1, 1, 0.5f});
  // A square turned by 90 degrees covers the same pixels as the unturned one.
  Transform2D xf = Transform2D::translation(14, 8) * Transform2D::rotation(1.5707963f);
  dl.rect({-2, -2, 4, 4}, xf, Color::rgba8(0, 0, 255));
  r.begin_frame(20, 12, Color::black());
  r.submit(dl);
  r.end_frame();
  const Image& f = r.frame();
  for (int x = 0; x < 10; ++x) EXPECT_EQ(f.pixel(x, 1), 0x808080FFu) << "x " << x;
  EXPECT_EQ(f.pixel(10, 1), 0x000000FFu);
  int blue = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) blue += f.pixel(x, y) == 0x0000FFFFu;
  EXPECT_EQ(blue, 16);
  // A degenerate quad and frames of no size draw nothing and do not crash.
  DrawList flat;
  flat.rect({0, 0, 0, 5}, Color::white());
  r.begin_frame(4, 4, Color::black());
  r.submit(flat);
  EXPECT_EQ(r.frame().pixel(0, 0), 0x000000FFu);
  r.begin_frame(0, 0, Color::black());
  r.submit(dl);
}
