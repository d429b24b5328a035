/*
 * Reports the largest child minimum on each axis as its own minimum, then gives each visible child
 * exactly its own minimum size, centred and floored to whole units.
 */
#include "ui/widgets/center_container.hpp"

#include <algorithm>
#include <cmath>

namespace tw::ui {

Vec2 CenterContainer::get_minimum_size() const {
  Vec2 out;
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    out = {std::max(out.x, m.x), std::max(out.y, m.y)};
  }
  return out;
}

void CenterContainer::arrange() {
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    Vec2 p = ((size() - m) * 0.5f).floor();
    fit_child_in_rect(c, {p, m});
  }
}

}  // namespace tw::ui
