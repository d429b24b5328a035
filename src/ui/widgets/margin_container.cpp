/*
 * Holds its margins as theme constants, so set_margins() and the theme feed the same lookups; the
 * minimum size and the arrangement read them each time.
 */
#include "ui/widgets/margin_container.hpp"

#include <algorithm>

namespace tw::ui {

void MarginContainer::set_margins(int l, int t, int r, int b) {
  add_theme_constant_override("margin_left", l);
  add_theme_constant_override("margin_top", t);
  add_theme_constant_override("margin_right", r);
  add_theme_constant_override("margin_bottom", b);
}

Vec2 MarginContainer::get_minimum_size() const {
  Vec2 out;
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    // Children share one rectangle, so sizes are not summed: 100x20 and 60x50 with margins of 4
    // need 108x58.
    out = {std::max(out.x, m.x), std::max(out.y, m.y)};
  }
  return out + Vec2{float(theme_constant("margin_left") + theme_constant("margin_right")),
                    float(theme_constant("margin_top") + theme_constant("margin_bottom"))};
}

void MarginContainer::arrange() {
  float l = float(theme_constant("margin_left")), t = float(theme_constant("margin_top"));
  float r = float(theme_constant("margin_right")), b = float(theme_constant("margin_bottom"));
  // Margins wider than the control leave an empty rectangle, not a negative one.
  Rect2 inner{l, t, std::max(0.0f, size().x - l - r), std::max(0.0f, size().y - t - b)};
  for (Control* c : control_children(true)) fit_child_in_rect(c, inner);
}

}  // namespace tw::ui
