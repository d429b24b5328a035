/*
 * Lays a label's string out in its box, with the canvas font as fallback.
 */
#include "engine/scene/label2d.hpp"

namespace tw {

void Label2D::draw(Canvas& canvas) {
  const BitmapFont* f = _font ? _font.get() : canvas.default_font();
  if (!f || _text.empty()) return;
  canvas.text_box(*f, _box, _text, _size, _color, _h, _v, _wrap, _outline, _outline_color);
}

}  // namespace tw
