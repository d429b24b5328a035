/*
 * Gives all children the same rectangle inside the "panel" style box and asks for the largest
 * child plus the box's own minimum size.
 */
#include "ui/widgets/panel_container.hpp"

#include <algorithm>

namespace tw::ui {

Rect2 PanelContainer::content_rect() const {
  Rect2 all{{0, 0}, size()};
  auto box = theme_stylebox("panel");
  // Without a style box the children fill the whole control.
  return box ? box->content_rect(all) : all;
}

Vec2 PanelContainer::get_minimum_size() const {
  Vec2 out;
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    out = {std::max(out.x, m.x), std::max(out.y, m.y)};
  }
  auto box = theme_stylebox("panel");
  return box ? out + box->minimum_size() : out;
}

void PanelContainer::arrange() {
  Rect2 inner = content_rect();
  for (Control* c : control_children(true)) fit_child_in_rect(c, inner);
}

void PanelContainer::draw(Canvas& canvas) {
  if (auto box = theme_stylebox("panel")) box->draw(canvas, {{0, 0}, size()});
}

}  // namespace tw::ui
