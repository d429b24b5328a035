/*
 * Builds a grid whose columns and rows are as large as their largest child minimum. measure()
 * gathers those sizes and the expand flags; get_minimum_size() adds the separations, and arrange()
 * shares out spare space before placing. Both walk the same visible children in order, so each
 * lands in the cell it was measured for.
 */
#include "ui/widgets/grid_container.hpp"

#include <algorithm>
#include <cmath>

namespace tw::ui {

GridContainer::Measure GridContainer::measure() const {
  Measure m;
  auto kids = control_children(true);
  // Two children in a five-column grid use two columns, so empty ones add no separation. The lower
  // bound of 1 keeps the divisions below valid without children.
  int cols = std::min<int>(_columns, std::max<int>(1, int(kids.size())));
  // Rounds up: 7 children in 3 columns make (7 + 2) / 3 = 3 rows.
  int rows = kids.empty() ? 0 : int((kids.size() + size_t(cols) - 1) / size_t(cols));
  m.colw.assign(size_t(cols), 0);
  m.colx.assign(size_t(cols), false);
  m.rowh.assign(size_t(rows), 0);
  m.rowx.assign(size_t(rows), false);
  for (size_t i = 0; i < kids.size(); ++i) {
    size_t c = i % size_t(cols), r = i / size_t(cols);
    Vec2 s = kids[i]->combined_minimum_size();
    m.colw[c] = std::max(m.colw[c], s.x);
    m.rowh[r] = std::max(m.rowh[r], s.y);
    if (kids[i]->h_size_flags() & SizeExpand) m.colx[c] = true;
    if (kids[i]->v_size_flags() & SizeExpand) m.rowx[r] = true;
  }
  return m;
}

Vec2 GridContainer::get_minimum_size() const {
  Measure m = measure();
  float w = 0, h = 0;
  for (float c : m.colw) w += c;
  for (float r : m.rowh) h += r;
  if (m.colw.size() > 1) w += float(theme_constant("h_separation")) * float(m.colw.size() - 1);
  if (m.rowh.size() > 1) h += float(theme_constant("v_separation")) * float(m.rowh.size() - 1);
  return {w, h};
}

void GridContainer::arrange() {
  auto kids = control_children(true);
  if (kids.empty()) return;
  Measure m = measure();
  const float hs = float(theme_constant("h_separation")), vs = float(theme_constant("v_separation"));
  // Adds an equal share of the spare space to each expanding entry: minimums 30 and 50, both
  // expanding in 100, become 40 and 60.
  auto spread = [](std::vector<float>& sizes, const std::vector<bool>& ex, float total) {
    float used = 0;
    int nex = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
      used += sizes[i];
      if (ex[i]) ++nex;
    }
    float spare = total - used;
    if (spare <= 0 || nex == 0) return;
    for (size_t i = 0; i < sizes.size(); ++i)
      if (ex[i]) sizes[i] += spare / float(nex);
  };
  spread(m.colw, m.colx, size().x - hs * float(m.colw.size() - 1));
  spread(m.rowh, m.rowx, size().y - vs * float(m.rowh.size() - 1));
  const size_t cols = m.colw.size();
  std::vector<float> xs(cols), ys(m.rowh.size());
  float acc = 0;
  for (size_t c = 0; c < cols; ++c) {
    xs[c] = acc;
    acc += m.colw[c] + hs;
  }
  acc = 0;
  for (size_t r = 0; r < ys.size(); ++r) {
    ys[r] = acc;
    acc += m.rowh[r] + vs;
  }
  for (size_t i = 0; i < kids.size(); ++i) {
    size_t c = i % cols, r = i / cols;
    // Rounds edges, not sizes, so neighbours meet: two 33.5 columns without separation span 0 to
    // 34 and 34 to 67.
    float x0 = std::round(xs[c]), y0 = std::round(ys[r]);
    fit_child_in_rect(kids[i], {x0, y0, std::round(xs[c] + m.colw[c]) - x0, std::round(ys[r] + m.rowh[r]) - y0});
  }
}

}  // namespace tw::ui
