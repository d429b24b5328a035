/*
 * Measures and draws one picture: the texture and expand mode give the minimum size, and draw_rect
 * turns the stretch mode and control size into the rectangle that draw fills. An invalid texture
 * measures as zero and draws nothing.
 */
#include "ui/widgets/texture_rect.hpp"

#include <algorithm>
#include <cmath>

#include "ui/widgets/widget_draw.hpp"

namespace tw::ui {

TextureRect::TextureRect(gfx::Texture tex, std::string name) : Control(std::move(name)), _tex(tex) {
  set_mouse_filter(MouseFilter::Pass);
}

void TextureRect::set_texture(gfx::Texture t) {
  _tex = t;
  update_minimum_size();
}

void TextureRect::set_expand_mode(ExpandMode m) {
  _expand = m;
  update_minimum_size();
}

Vec2 TextureRect::get_minimum_size() const {
  if (_expand == ExpandMode::IgnoreSize || !_tex.valid()) return {};
  return {float(_tex.width), float(_tex.height)};
}

// For a 100x50 texture in a 200x200 control, the fitted modes take scale min(2, 4) = 2, giving
// 200x100, at y 50 when centred; covered takes 4, giving 400x200 at x -100.
Rect2 TextureRect::draw_rect() const {
  Vec2 ts{float(_tex.width), float(_tex.height)};
  Vec2 s = size();
  if (ts.x <= 0 || ts.y <= 0) return {};
  switch (_stretch) {
    case StretchMode::Scale: return {{0, 0}, s};
    case StretchMode::Keep: return {{0, 0}, ts};
    case StretchMode::KeepCentered: return {((s - ts) * 0.5f).floor(), ts};
    case StretchMode::KeepAspect:
    case StretchMode::KeepAspectCentered:
    case StretchMode::KeepAspectCovered: {
      float k = _stretch == StretchMode::KeepAspectCovered ? std::max(s.x / ts.x, s.y / ts.y)
                                                         : std::min(s.x / ts.x, s.y / ts.y);
      Vec2 d = ts * k;
      Vec2 p = _stretch == StretchMode::KeepAspect ? Vec2{} : ((s - d) * 0.5f).floor();
      return {p, d};
    }
  }
  return {{0, 0}, s};
}

void TextureRect::draw(Canvas& canvas) {
  if (!_tex.valid()) return;
  Rect2 d = draw_rect();
  if (!d.has_area()) return;
  Rect2 src{0, 0, float(_tex.width), float(_tex.height)};
  // A negative width starting from the right edge reads the texture mirrored; the target rectangle
  // stays the same.
  if (_flip_h) src = {float(_tex.width), 0, -float(_tex.width), float(_tex.height)};
  if (_stretch == StretchMode::KeepAspectCovered) {
    canvas.list().push_scissor(to_screen(canvas, {{0, 0}, size()}));
    canvas.texture_region(_tex.id, src, d);
    canvas.list().pop_scissor();
    return;
  }
  canvas.texture_region(_tex.id, src, d);
}

}  // namespace tw::ui
