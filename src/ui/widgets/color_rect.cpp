/*
 * Fills the control's whole box, skipping a fully transparent colour.
 */
#include "ui/widgets/color_rect.hpp"

namespace tw::ui {

void ColorRect::draw(Canvas& canvas) {
  if (_color.a > 0) canvas.rect({{0, 0}, size()}, _color);
}

}  // namespace tw::ui
