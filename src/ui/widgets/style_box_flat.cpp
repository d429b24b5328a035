#include "ui/widgets/style_box_flat.hpp"

#include <algorithm>

namespace tw::ui {

void StyleBoxFlat::draw(Canvas& canvas, const Rect2& rect) const {
  if (!rect.has_area()) return;
  float r = std::min(_radius, std::min(rect.size.x, rect.size.y) * 0.5f);
  if (_border > 0.0f && _border_color.a > 0.0f) {
    // Border first as a full box, the centre over it, inset by the border width.
    if (r > 0)
      canvas.rounded_rect(rect, _border_color, r);
    else
      canvas.rect(rect, _border_color);
    if (_draw_center && _bg.a > 0.0f) {
      Rect2 inner = rect.grow(-_border);
      if (inner.has_area()) {
        float ir = std::max(0.0f, r - _border);
        if (ir > 0)
          canvas.rounded_rect(inner, _bg, ir);
        else
          canvas.rect(inner, _bg);
      }
    }
    return;
  }
  if (!_draw_center || _bg.a <= 0.0f) return;
  if (r > 0)
    canvas.rounded_rect(rect, _bg, r);
  else
    canvas.rect(rect, _bg);
}

}  // namespace tw::ui
