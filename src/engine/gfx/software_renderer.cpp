/*
 * Rasterises draw commands straight into an RGBA image held in memory. begin_frame opens a fresh
 * image, submit walks the commands and hands each quad to draw_quad, and read_pixels copies the
 * result out. A scissor command changes state that applies to later quads, across several submit
 * calls, until another scissor command or the next begin_frame.
 */
#include "engine/gfx/software_renderer.hpp"

#include <algorithm>
#include <cmath>

namespace tw::gfx {

namespace {
uint8_t byte_of(float v) {
  // The negated test also catches NaN, which must not reach lround; 0.5 becomes lround(127.5) =
  // 128.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return uint8_t(std::lround(v * 255.0f));
}
}  // namespace

void SoftwareRenderer::begin_frame(int width, int height, Color clear) {
  // Closed first, so a size that gives no valid image leaves submit ignoring its lists, while the
  // previous picture stays in _frame.
  _in_frame = false;
  _quads = 0;
  _scissor_on = false;
  Image f(width, height, clear);
  if (!f.valid()) return;
  _frame = std::move(f);
  _in_frame = true;
}

void SoftwareRenderer::submit(const DrawList& list) {
  if (!_in_frame) return;
  for (const DrawCmd& c : list.commands()) {
    if (c.kind == DrawCmd::Kind::Scissor) {
      _scissor_on = c.scissor.enabled;
      _scissor = c.scissor.rect;
      continue;
    }
    draw_quad(c.quad);
    ++_quads;
  }
}

void SoftwareRenderer::draw_quad(const QuadCmd& q) {
  const Image* tex = _cache ? _cache->image(q.texture) : nullptr;
  if (!tex || !tex->valid()) tex = &_fallback;

  const Vec2f o = q.corners[0];
  const float ax = q.corners[1].x - o.x, ay = q.corners[1].y - o.y;  // along the source's x
  const float bx = q.corners[3].x - o.x, by = q.corners[3].y - o.y;  // along the source's y
  const float det = ax * by - ay * bx;
  // det is the cross product of the two edges: zero means a quad without area, and s and t below
  // divide by it.
  if (det == 0.0f || !std::isfinite(det)) return;

  float minx = std::min({o.x, q.corners[1].x, q.corners[2].x, q.corners[3].x});
  float maxx = std::max({o.x, q.corners[1].x, q.corners[2].x, q.corners[3].x});
  float miny = std::min({o.y, q.corners[1].y, q.corners[2].y, q.corners[3].y});
  float maxy = std::max({o.y, q.corners[1].y, q.corners[2].y, q.corners[3].y});
  IRect box{0, 0, _frame.width, _frame.height};
  if (_scissor_on) box = box.intersect(_scissor);
  const int x0 = std::max(box.x, int(std::floor(minx)));
  const int x1 = std::min(box.x + box.w, int(std::ceil(maxx)));
  const int y0 = std::max(box.y, int(std::floor(miny)));
  const int y1 = std::min(box.y + box.h, int(std::ceil(maxy)));

  const float aw = std::fabs(q.src.w), ah = std::fabs(q.src.h);
  const Color m = q.modulate;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // Pixel centres, like GL: s and t are the place inside the quad, 0..1.
      const float px = float(x) + 0.5f - o.x, py = float(y) + 0.5f - o.y;
      // Solves p = s*a + t*b for the two edge vectors. With a = (10, 0), b = (0, 4) and p = (2.5,
      // 1), det is 40 and both s and t come out as 0.25.
      const float s = (px * by - py * bx) / det;
      const float t = (ax * py - ay * px) / det;
      // The upper bounds are exclusive, so a pixel centre exactly on an edge shared by two
      // adjacent quads is not blended twice.
      if (s < 0.0f || s >= 1.0f || t < 0.0f || t >= 1.0f) continue;
      // A negative source width mirrors the picture: src.x = 0 and src.w = -8 at s = 0.25 reads u
      // = 0 + 8 - 2 = 6.
      float u = q.src.w >= 0 ? q.src.x + s * aw : q.src.x + aw - s * aw;
      float v = q.src.h >= 0 ? q.src.y + t * ah : q.src.y + ah - t * ah;
      // Clamping keeps the read inside the pixel buffer; a source rect reaching past the picture
      // repeats its edge texels.
      const int tx = std::clamp(int(std::floor(u)), 0, tex->width - 1);
      const int ty = std::clamp(int(std::floor(v)), 0, tex->height - 1);
      const uint8_t* tp = &tex->rgba[(size_t(ty) * size_t(tex->width) + size_t(tx)) * 4];
      const float sr = tp[0] / 255.0f * m.r, sg = tp[1] / 255.0f * m.g, sb = tp[2] / 255.0f * m.b;
      const float sa = tp[3] / 255.0f * m.a;
      uint8_t* dp = &_frame.rgba[(size_t(y) * size_t(_frame.width) + size_t(x)) * 4];
      const float dr = dp[0] / 255.0f, dg = dp[1] / 255.0f, db = dp[2] / 255.0f, da = dp[3] / 255.0f;
      // Adds light only: the destination alpha keeps its value here, unlike in the normal branch.
      if (q.blend == BlendMode::Additive) {
        dp[0] = byte_of(dr + sr * sa);
        dp[1] = byte_of(dg + sg * sa);
        dp[2] = byte_of(db + sb * sa);
      } else {
        dp[0] = byte_of(sr * sa + dr * (1.0f - sa));
        dp[1] = byte_of(sg * sa + dg * (1.0f - sa));
        dp[2] = byte_of(sb * sa + db * (1.0f - sa));
        dp[3] = byte_of(sa + da * (1.0f - sa));
      }
    }
  }
}

bool SoftwareRenderer::read_pixels(Image& out) {
  if (!_frame.valid()) return false;
  out = _frame;
  return true;
}

}  // namespace tw::gfx
