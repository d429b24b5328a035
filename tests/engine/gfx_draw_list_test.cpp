/*
 * Checks the command list that drawing calls fill before a renderer runs it. Quads are stored as
 * four finished corner points, nested scissors are stored already intersected, and appending one
 * list to another keeps the outer clip. These tests read the recorded commands back instead of
 * looking at pixels. The last two tests cover Transform2D inversion and RecordingRenderer, whose
 * quad count starts anew with each begin_frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/draw_list.hpp"
#include "engine/gfx/renderer.hpp"

using namespace tw::gfx;

namespace {
void expect_point(Vec2f p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-4f);
  EXPECT_NEAR(p.y, y, 1e-4f);
}
// Keeps recording order, so an index into the result tells which push or pop wrote the entry.
std::vector<ScissorCmd> scissors(const DrawList& dl) {
  std::vector<ScissorCmd> out;
  for (const DrawCmd& c : dl.commands())
    if (c.kind == DrawCmd::Kind::Scissor) out.push_back(c.scissor);
  return out;
}
}  // namespace

TEST(GfxDrawList, QuadCornersFromRectTransformAndMirroredSource) {
  DrawList dl;
  dl.quad(7, Rect{0, 0, 16, 8}, Rect{10, 20, 32, 16});
  // A mirrored source keeps its size for the geometry.
  Transform2D xf = Transform2D::translation(100, 50) * Transform2D::rotation(1.5707963f);
  // Corners run clockwise from the top left of a 16 by 8 box. The quarter turn sends corner 1 from
  // (16, 0) to (0, 16) and the move makes it (100, 66); corner 3 goes from (0, 8) to (-8, 0), then
  // to (92, 50).
  dl.quad(7, Rect{16, 0, -16, 8}, xf, Color{1, 0, 0, 0.5f}, BlendMode::Additive);
  dl.rect(Rect{1, 2, 3, 4}, Color::black());
  ASSERT_EQ(dl.commands().size(), 3u);

  const QuadCmd& a = dl.commands()[0].quad;
  expect_point(a.corners[0], 10, 20);
  expect_point(a.corners[2], 42, 36);
  const QuadCmd& b = dl.commands()[1].quad;
  expect_point(b.corners[0], 100, 50);
  expect_point(b.corners[1], 100, 66);  // +x turned to +y
  expect_point(b.corners[3], 92, 50);
  EXPECT_EQ(b.blend, BlendMode::Additive);
  EXPECT_FLOAT_EQ(b.modulate.a, 0.5f);
  const QuadCmd& c = dl.commands()[2].quad;
  EXPECT_EQ(c.texture, kWhiteTexture);
  expect_point(c.corners[2], 4, 6);
}

TEST(GfxDrawList, NestedScissorsIntersectAndPopsRestore) {
  DrawList dl;
  dl.push_scissor({0, 0, 100, 100});
  dl.push_scissor({50, 60, 100, 100});
  dl.push_scissor({200, 200, 10, 10});  // outside: nothing may draw
  dl.pop_scissor();
  dl.pop_scissor();
  dl.pop_scissor();
  dl.pop_scissor();  // unbalanced: ignored
  auto s = scissors(dl);
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[0].rect, (IRect{0, 0, 100, 100}));
  EXPECT_EQ(s[1].rect, (IRect{50, 60, 50, 40}));
  // An empty clip must stay enabled, because a disabled scissor would let everything draw.
  EXPECT_TRUE(s[2].enabled);
  EXPECT_TRUE(s[2].rect.empty());
  EXPECT_EQ(s[3].rect, (IRect{50, 60, 50, 40}));
  EXPECT_EQ(s[4].rect, (IRect{0, 0, 100, 100}));
  EXPECT_FALSE(s[5].enabled);
  EXPECT_EQ(dl.scissor_depth(), 0);
}

TEST(GfxDrawList, AppendStaysInsideTheOuterScissor) {
  DrawList inner;
  inner.rect({0, 0, 5, 5}, Color::white());
  inner.push_scissor({5, 5, 50, 50});
  inner.rect({0, 0, 5, 5}, Color::white());
  inner.pop_scissor();

  DrawList outer;
  outer.push_scissor({0, 0, 20, 20});
  outer.append(inner);
  outer.rect({0, 0, 1, 1}, Color::white());
  auto s = scissors(outer);
  ASSERT_GE(s.size(), 3u);
  // The inner clip spans 5 to 55 and is cut at 20, which leaves 15 on each axis.
  EXPECT_EQ(s[1].rect, (IRect{5, 5, 15, 15}));
  // The inner pop must not switch scissoring off for the outer list.
  EXPECT_TRUE(s[2].enabled);
  EXPECT_EQ(s[2].rect, (IRect{0, 0, 20, 20}));
  EXPECT_EQ(outer.commands().back().kind, DrawCmd::Kind::Quad);
  EXPECT_TRUE(scissors(outer).back().enabled);
}

TEST(GfxTransform, InverseUndoesAndSingularGivesIdentity) {
  // The rightmost factor applies first: scale, then rotate, then translate.
  Transform2D xf = Transform2D::translation(3, -7) * Transform2D::rotation(0.7f) * Transform2D::scaling(2, 0.5f);
  Vec2f p = xf.inverse().apply(xf.apply({5, 9}));
  expect_point(p, 5, 9);
  Transform2D id = Transform2D::scaling(0, 1).inverse();
  expect_point(id.apply({4, 5}), 4, 5);
}

TEST(GfxRecordingRenderer, KeepsCommandsPerFrame) {
  RecordingRenderer r;
  DrawList dl;
  dl.rect({0, 0, 1, 1}, Color::white());
  dl.push_scissor({0, 0, 1, 1});
  r.begin_frame(8, 4, Color::black());
  r.submit(dl);
  r.submit(dl);
  r.end_frame();
  EXPECT_EQ(r.last_quad_count(), 2);
  // Each submit adds one quad and one scissor, so two submits give four commands but only two
  // quads.
  EXPECT_EQ(r.commands().size(), 4u);
  r.begin_frame(8, 4, Color::black());
  r.end_frame();
  EXPECT_EQ(r.last_quad_count(), 0);
  Image img;
  ASSERT_TRUE(r.read_pixels(img));
  EXPECT_EQ(img.width, 8);
  EXPECT_EQ(img.pixel(7, 3), 0x000000FFu);
}
