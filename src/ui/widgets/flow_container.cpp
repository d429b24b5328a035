/*
 * Breaks the children into lines and gives each its minimum width and its line's height.
 * get_minimum_size() reports the height for the current width, arrange() places the lines, and
 * after_layout() asks for a new minimum if the width has changed since. height_for_width() and
 * arrange() must wrap alike, or the reported height won't match the lines placed.
 */
#include "ui/widgets/flow_container.hpp"

#include <algorithm>
#include <cmath>

namespace tw::ui {

float FlowContainer::height_for_width(float width) const {
  const float hs = float(theme_constant("h_separation")), vs = float(theme_constant("v_separation"));
  float x = 0, y = 0, line_h = 0;
  bool first = true;
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    // x already includes the separation: at width 100 with separation 4, children of 40 and 50
    // bring x to 98, so a 30 wraps. A child wider than the line still gets one to itself.
    if (!first && x + m.x > width) {
      y += line_h + vs;
      x = 0;
      line_h = 0;
    }
    x += m.x + hs;
    line_h = std::max(line_h, m.y);
    first = false;
  }
  return first ? 0 : y + line_h;
}

Vec2 FlowContainer::get_minimum_size() const {
  float w = 0;
  for (Control* c : control_children(true)) w = std::max(w, c->combined_minimum_size().x);
  // With no width yet, everything is measured as one line.
  float at = size().x > 0 ? std::max(size().x, w) : 1e9f;
  _laid_width = size().x;
  return {w, height_for_width(at)};
}

void FlowContainer::arrange() {
  const float hs = float(theme_constant("h_separation")), vs = float(theme_constant("v_separation"));
  struct Item {
    Control* c;
    Vec2 m;
  };
  std::vector<std::vector<Item>> lines(1);
  float x = 0;
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    if (!lines.back().empty() && x + m.x > size().x) {
      lines.emplace_back();
      x = 0;
    }
    lines.back().push_back({c, m});
    x += m.x + hs;
  }
  float y = 0;
  _lines = 0;
  for (auto& line : lines) {
    if (line.empty()) continue;
    ++_lines;
    float lh = 0;
    for (auto& it : line) lh = std::max(lh, it.m.y);
    float lx = 0;
    for (auto& it : line) {
      fit_child_in_rect(it.c, {lx, y, it.m.x, lh});
      lx += it.m.x + hs;
    }
    y += lh + vs;
  }
}

void FlowContainer::after_layout() {
  // The height depends on the width just given; ask again when they disagree.
  if (std::fabs(_laid_width - size().x) > 0.5f) update_minimum_size();
}

}  // namespace tw::ui
