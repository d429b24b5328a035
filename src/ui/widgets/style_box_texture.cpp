/*
 * Paints the texture as a nine-slice over the rectangle, or nothing if the area is empty or the
 * texture invalid.
 */
#include "ui/widgets/style_box_texture.hpp"

namespace tw::ui {

void StyleBoxTexture::draw(Canvas& canvas, const Rect2& rect) const {
  if (!rect.has_area() || !_tex.valid()) return;
  canvas.nine_slice(_tex.id, {float(_tex.width), float(_tex.height)}, rect, _margin[0], _margin[1], _margin[2],
                    _margin[3], _modulate);
}

}  // namespace tw::ui
