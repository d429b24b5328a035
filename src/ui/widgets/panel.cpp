/*
 * Fills the control's rectangle with its style box, if there is one.
 */
#include "ui/widgets/panel.hpp"

namespace tw::ui {

void Panel::draw(Canvas& canvas) {
  if (auto box = theme_stylebox("panel")) box->draw(canvas, {{0, 0}, size()});
}

}  // namespace tw::ui
