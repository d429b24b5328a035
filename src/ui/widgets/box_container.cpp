/*
 * Lays children out in one row or column, using the same code for both by swapping the main and
 * cross axes. get_minimum_size reports the room the children need, and arrange divides the actual
 * size among them. Both read the same child list and separation, which has to stay so for the
 * reported minimum to fit the layout.
 */
#include "ui/widgets/box_container.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tw::ui {

int BoxContainer::separation() const { return theme_constant("separation"); }

Vec2 BoxContainer::get_minimum_size() const {
  float main = 0, cross = 0;
  int n = 0;
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    main += _vertical ? m.y : m.x;
    cross = std::max(cross, _vertical ? m.x : m.y);
    ++n;
  }
  // Gaps lie only between children: widths 20, 30 and 10 with separation 6 need 60 + 12 = 72. With
  // one child or none there is no gap.
  if (n > 1) main += float(separation() * (n - 1));
  return _vertical ? Vec2{cross, main} : Vec2{main, cross};
}

void BoxContainer::arrange() {
  auto kids = control_children(true);
  if (kids.empty()) return;
  const float sep = float(separation());
  const float length = _vertical ? size().y : size().x;
  const float cross = _vertical ? size().x : size().y;
  const size_t n = kids.size();
  std::vector<float> mins(n), sizes(n);
  std::vector<bool> expand(n);
  float min_total = sep * float(n - 1);
  for (size_t i = 0; i < n; ++i) {
    Vec2 m = kids[i]->combined_minimum_size();
    mins[i] = _vertical ? m.y : m.x;
    sizes[i] = mins[i];
    expand[i] = ((_vertical ? kids[i]->v_size_flags() : kids[i]->h_size_flags()) & SizeExpand) != 0;
    min_total += mins[i];
  }
  bool any_expand = std::find(expand.begin(), expand.end(), true) != expand.end();
  float offset = 0;
  if (any_expand) {
    // The spare length goes to the expanding children by stretch ratio; one whose share would
    // be below its minimum keeps its minimum and drops out of the sharing.
    std::vector<bool> fixed(n, false);
    for (size_t i = 0; i < n; ++i) fixed[i] = !expand[i];
    // Every repeated pass fixes at least one more child, so n + 1 passes are enough.
    for (int guard = 0; guard < int(n) + 1; ++guard) {
      float avail = length - sep * float(n - 1);
      float ratio = 0;
      for (size_t i = 0; i < n; ++i) {
        if (fixed[i])
          avail -= sizes[i];
        else
          ratio += kids[i]->stretch_ratio();
      }
      // Nobody is left to share, or the remaining ratios are zero. Stopping here avoids dividing
      // by zero and leaves the sizes at their minimums.
      if (ratio <= 0) break;
      bool refixed = false;
      for (size_t i = 0; i < n; ++i) {
        if (fixed[i]) continue;
        // With length 100, no separation, equal ratios and minimums 70 and 10, both shares are 50.
        // The first child is fixed at 70, and the next pass gives the second the remaining 30.
        float share = avail * kids[i]->stretch_ratio() / ratio;
        if (share < mins[i]) {
          sizes[i] = mins[i];
          fixed[i] = true;
          refixed = true;
        }
      }
      if (refixed) continue;
      for (size_t i = 0; i < n; ++i)
        if (!fixed[i]) sizes[i] = avail * kids[i]->stretch_ratio() / ratio;
      break;
    }
  } else {
    // Alignment matters only when no child expands. With 31 pixels spare, Center starts at 15 and
    // End at 31. If the children do not fit, spare is 0 and they run past the end.
    float spare = std::max(0.0f, length - min_total);
    if (_align == BoxAlign::Center) offset = std::floor(spare * 0.5f);
    if (_align == BoxAlign::End) offset = spare;
  }
  float cursor = offset;
  for (size_t i = 0; i < n; ++i) {
    // Both edges are rounded from the unrounded cursor, so errors do not add up. Three sizes of
    // 33.33 without separation get edges 0, 33, 67 and 100, with no gap or overlap.
    float a = std::round(cursor), b = std::round(cursor + sizes[i]);
    Rect2 r = _vertical ? Rect2{0, a, cross, b - a} : Rect2{a, 0, b - a, cross};
    fit_child_in_rect(kids[i], r);
    cursor += sizes[i] + sep;
  }
}

}  // namespace tw::ui
