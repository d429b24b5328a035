/*
 * Breaks shapes, pictures and text into rectangles, quads and glyph lines on one draw list, using
 * the current transform and blend mode. Outlines, discs and rounded boxes are built from rect(),
 * dashed lines from line(), and nine-slices from texture_region(). Those helpers apply mod() to
 * the colour themselves, so the composite shapes hand them the raw colour; applying it earlier
 * would count it twice. Shapes without area draw nothing.
 */
#include "engine/scene/canvas.hpp"

#include <cmath>

#include "engine/text/bitmap_font.hpp"

namespace tw {

// Maps the viewport's four corners back through the inverse transform and returns the box around
// them. At scale 2 without offset, a 200x100 viewport gives 100x50. Under rotation the box is
// larger than what is really seen, so it suits culling but not exact tests.
Rect2 Canvas::visible_rect() const {
  if (_viewport.x <= 0 || _viewport.y <= 0) return {};
  Transform2D inv = _xf.inverse();
  Vec2 p[4] = {xform(inv, {0, 0}), xform(inv, {_viewport.x, 0}), xform(inv, _viewport), xform(inv, {0, _viewport.y})};
  Vec2 lo = p[0], hi = p[0];
  for (auto& q : p) {
    lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
    hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
  }
  return {lo, hi - lo};
}

void Canvas::rect(const Rect2& r, Color c) {
  if (!r.has_area()) return;
  _list->rect(r, _xf, mod(c), _blend);
}

void Canvas::rect_outline(const Rect2& r, Color c, float w) {
  if (!r.has_area() || w <= 0) return;
  // Limited to half the shorter side. A 10x6 box with w 2 gets two 10x2 bars and two 2x2 sides;
  // with w 5 it is cut to 3, the bars fill the box and the sides have no height. The sides leave
  // out the corners, which would otherwise be blended twice in a translucent colour.
  w = std::min({w, r.size.x * 0.5f, r.size.y * 0.5f});
  rect({r.pos, {r.size.x, w}}, c);
  rect({{r.pos.x, r.end().y - w}, {r.size.x, w}}, c);
  rect({{r.pos.x, r.pos.y + w}, {w, r.size.y - 2 * w}}, c);
  rect({{r.end().x - w, r.pos.y + w}, {w, r.size.y - 2 * w}}, c);
}

void Canvas::line(Vec2 a, Vec2 b, Color c, float width) {
  Vec2 d = b - a;
  float len = d.length();
  if (len <= 0.0f || width <= 0.0f) return;
  // A quad along the segment, width centred on it.
  Transform2D seg = Transform2D::translation(a.x, a.y) * Transform2D::rotation(d.angle());
  _list->rect(gfx::Rect{0, -width * 0.5f, len, width}, _xf * seg, mod(c), _blend);
}

void Canvas::dashed_line(Vec2 a, Vec2 b, Color c, float width, float dash, float gap) {
  Vec2 d = b - a;
  float len = d.length();
  if (len <= 0.0f || dash <= 0.0f) return;
  Vec2 u = d / len;
  // A negative gap counts as 0, which keeps the step positive so the loop advances. With length 8,
  // dash 4 and gap 2 the pieces are 0 to 4 and 6 to 8, the last one cut at the end.
  float step = dash + std::max(0.0f, gap);
  for (float t = 0; t < len; t += step) line(a + u * t, a + u * std::min(len, t + dash), c, width);
}

void Canvas::dashed_rect(const Rect2& r, Color c, float width, float dash, float gap) {
  if (!r.has_area() || dash <= 0.0f) return;
  float step = dash + std::max(0.0f, gap);
  // Edges drawn as axis-aligned pieces so pixel art stays crisp.
  for (float x = r.pos.x; x < r.end().x; x += step) {
    float w = std::min(dash, r.end().x - x);
    rect({{x, r.pos.y}, {w, width}}, c);
    rect({{x, r.end().y - width}, {w, width}}, c);
  }
  // The vertical edges start and stop one width inside, so they do not cover the horizontal dashes
  // at the corners.
  for (float y = r.pos.y + width; y < r.end().y - width; y += step) {
    float h = std::min(dash, r.end().y - width - y);
    rect({{r.pos.x, y}, {width, h}}, c);
    rect({{r.end().x - width, y}, {width, h}}, c);
  }
}

void Canvas::circle(Vec2 center, float radius, Color c) {
  if (radius <= 0.0f) return;
  // One row per pixel of height (at least 2 rows, at most 64 for big discs).
  int rows = std::clamp(int(std::ceil(radius * 2.0f)), 2, 64);
  // Radius 3 gives 6 rows of height 1; radius 50 would need 100, is held to 64, and each row
  // becomes 1.5625 high.
  float h = radius * 2.0f / float(rows);
  for (int i = 0; i < rows; ++i) {
    float y0 = -radius + h * float(i);
    // The row's width is taken at its middle: for radius 3 the first row has ym -2.5 and half
    // about 1.66. The max() keeps rounding from giving sqrt a negative number.
    float ym = y0 + h * 0.5f;
    float half = std::sqrt(std::max(0.0f, radius * radius - ym * ym));
    rect({{center.x - half, center.y + y0}, {half * 2.0f, h}}, c);
  }
}

void Canvas::rounded_rect(const Rect2& r, Color c, float radius) {
  if (!r.has_area()) return;
  radius = std::min({radius, r.size.x * 0.5f, r.size.y * 0.5f});
  // Also catches zero and negative radii, which become a plain box.
  if (radius <= 0.5f) {
    rect(r, c);
    return;
  }
  int rows = std::max(1, int(std::ceil(radius)));
  float h = radius / float(rows);
  // Corner rows shrink like a quarter circle; the middle is one block.
  for (int i = 0; i < rows; ++i) {
    // With radius 4 the outermost row has dy 3.5 and an inset of about 2.06, the innermost dy 0.5
    // and about 0.03. Top and bottom rows mirror each other and meet the middle block without
    // overlapping it.
    float dy = radius - (float(i) + 0.5f) * h;
    float inset = radius - std::sqrt(std::max(0.0f, radius * radius - dy * dy));
    float y_top = r.pos.y + float(i) * h;
    float y_bot = r.end().y - float(i + 1) * h;
    rect({{r.pos.x + inset, y_top}, {r.size.x - inset * 2.0f, h}}, c);
    rect({{r.pos.x + inset, y_bot}, {r.size.x - inset * 2.0f, h}}, c);
  }
  rect({{r.pos.x, r.pos.y + radius}, {r.size.x, r.size.y - radius * 2.0f}}, c);
}

void Canvas::texture(gfx::TextureId tex, Vec2 size, Vec2 pos, Color c) {
  // The source keeps the sign of size while the destination takes its absolute value, so a
  // negative size still fills the area starting at pos.
  texture_region(tex, {{0, 0}, size}, {pos, size.abs()}, c);
}

void Canvas::texture_region(gfx::TextureId tex, const Rect2& src, const Rect2& dst, Color c) {
  // Only a zero size is refused here; a negative one goes on, with its corners swapped across that
  // axis.
  if (tex == gfx::kNoTexture || dst.size.x == 0 || dst.size.y == 0) return;
  Vec2 p0 = xform(_xf, dst.pos), p1 = xform(_xf, {dst.end().x, dst.pos.y});
  Vec2 p2 = xform(_xf, dst.end()), p3 = xform(_xf, {dst.pos.x, dst.end().y});
  const gfx::Vec2f corners[4] = {p0, p1, p2, p3};
  _list->quad(tex, src, corners, mod(c), _blend);
}

void Canvas::nine_slice(gfx::TextureId tex, Vec2 ts, const Rect2& dst, float l, float t, float r, float b, Color c,
                        bool draw_center) {
  if (tex == gfx::kNoTexture || !dst.has_area()) return;
  // Margins never overlap, on the picture or on the box.
  l = std::max(0.0f, l), t = std::max(0.0f, t), r = std::max(0.0f, r), b = std::max(0.0f, b);
  // Margins are cut to half the picture first, then to half the box. A margin of 8 on a 24-wide
  // picture gives columns of 8, 14 and 8 in a 30-wide box; in a 10-wide box the outer columns
  // shrink to 5 each, squeezing the 8 source pixels, and the middle one vanishes.
  float sl = std::min(l, ts.x * 0.5f), sr = std::min(r, ts.x * 0.5f);
  float st = std::min(t, ts.y * 0.5f), sb = std::min(b, ts.y * 0.5f);
  float dl = std::min(sl, dst.size.x * 0.5f), dr = std::min(sr, dst.size.x * 0.5f);
  float dt = std::min(st, dst.size.y * 0.5f), db = std::min(sb, dst.size.y * 0.5f);
  const float sx[4] = {0, sl, ts.x - sr, ts.x};
  const float sy[4] = {0, st, ts.y - sb, ts.y};
  const float dx[4] = {dst.pos.x, dst.pos.x + dl, dst.end().x - dr, dst.end().x};
  const float dy[4] = {dst.pos.y, dst.pos.y + dt, dst.end().y - db, dst.end().y};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && j == 1 && !draw_center) continue;
      Rect2 s{{sx[i], sy[j]}, {sx[i + 1] - sx[i], sy[j + 1] - sy[j]}};
      Rect2 d{{dx[i], dy[j]}, {dx[i + 1] - dx[i], dy[j + 1] - dy[j]}};
      // Zero margins and boxes too small for a middle leave empty cells, which are skipped.
      if (s.size.x <= 0 || s.size.y <= 0 || d.size.x <= 0 || d.size.y <= 0) continue;
      texture_region(tex, s, d, c);
    }
}

void Canvas::text(const BitmapFont& font, Vec2 pos, const std::string& s, int size, Color c) {
  float y = pos.y;
  size_t start = 0;
  // Runs once more than there are newlines, so an empty string still makes one draw_line() call
  // and "a\n" makes two.
  for (;;) {
    size_t nl = s.find('\n', start);
    font.draw_line(*_list, _xf, {pos.x, y}, s.substr(start, nl == std::string::npos ? std::string::npos : nl - start),
                   size, mod(c), _blend);
    if (nl == std::string::npos) break;
    start = nl + 1;
    y += float(font.line_height(size));
  }
}

void Canvas::text_box(const BitmapFont& font, const Rect2& box, const std::string& s, int size, Color c, HAlign h,
                      VAlign v, bool wrap, int outline_size, Color outline) {
  std::vector<std::string> lines;
  // A box without width cannot wrap, so it falls back to splitting at newlines.
  if (wrap && box.size.x > 0) {
    lines = font.wrap(s, box.size.x, size);
  } else {
    size_t start = 0;
    for (;;) {
      size_t nl = s.find('\n', start);
      lines.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  float lh = float(font.line_height(size));
  float total = lh * float(lines.size());
  float y = box.pos.y;
  // Text taller than the box is not clipped: three lines of 8 in a 20-high box start 2 above it.
  // Rounding down keeps the centring offset whole.
  if (v == VAlign::Center) y += std::floor((box.size.y - total) * 0.5f);
  if (v == VAlign::Bottom) y += box.size.y - total;
  // Outline: copies in eight directions at each pixel distance up to half the size (rounded up).
  int reach = outline_size > 0 ? (outline_size + 1) / 2 : 0;
  Color oc = mod(outline);
  Color tc = mod(c);
  // Outlines of all lines go in before any text; done line by line, the next line's outline could
  // cover the text above it.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0 && reach == 0) continue;
    float ly = y;
    for (const auto& line : lines) {
      float w = font.line_width(line, size);
      float x = box.pos.x;
      if (h == HAlign::Center) x += std::floor((box.size.x - w) * 0.5f);
      if (h == HAlign::Right) x += box.size.x - w;
      if (pass == 0) {
        for (int d = 1; d <= reach; ++d)
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              if (dx == 0 && dy == 0) continue;
              font.draw_line(*_list, _xf, {x + float(dx * d), ly + float(dy * d)}, line, size, oc, _blend);
            }
      } else {
        font.draw_line(*_list, _xf, {x, ly}, line, size, tc, _blend);
      }
      ly += lh;
    }
  }
}

}  // namespace tw
