/*
 * Keeps a finite value inside a range and draws it as a bar with an optional percentage. The
 * setters do the clamping, ratio() turns the value into 0..1, and both the bar's width and its
 * text come from that ratio.
 */
#include "ui/widgets/progress_bar.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/widgets/widget_draw.hpp"

namespace tw::ui {

void ProgressBar::set_value(double v) {
  if (!std::isfinite(v)) return;
  // std::clamp needs its bounds in order, and set_range() accepts a min above max.
  _value = std::clamp(v, std::min(_min, _max), std::max(_min, _max));
}

void ProgressBar::set_range(double min, double max) {
  if (!std::isfinite(min) || !std::isfinite(max)) return;
  _min = min;
  _max = max;
  // Brings the old value into the new range: 80 becomes 50 under 0..50.
  set_value(_value);
}

double ProgressBar::ratio() const {
  double span = _max - _min;
  if (!(span > 0)) return 0.0;
  return std::clamp((_value - _min) / span, 0.0, 1.0);
}

void ProgressBar::set_show_percentage(bool on) {
  _show_pct = on;
  update_minimum_size();
}

Vec2 ProgressBar::get_minimum_size() const {
  Vec2 m;
  if (auto bg = theme_stylebox("background")) m = bg->minimum_size();
  if (auto fill = theme_stylebox("fill")) m = {std::max(m.x, fill->minimum_size().x), std::max(m.y, fill->minimum_size().y)};
  if (_show_pct) {
    const BitmapFont& f = measure_font();
    int fs = theme_font_size();
    m.y = std::max(m.y, float(f.line_height(fs)));
    m.x = std::max(m.x, f.line_width("100%", fs));
  }
  return m;
}

void ProgressBar::draw(Canvas& canvas) {
  Rect2 all{{0, 0}, size()};
  if (auto bg = theme_stylebox("background")) bg->draw(canvas, all);
  float fw = std::round(float(ratio()) * size().x);
  if (fw > 0)
    if (auto fill = theme_stylebox("fill")) fill->draw(canvas, {0, 0, fw, size().y});
  if (_show_pct) {
    if (const BitmapFont* f = draw_font(canvas, *this)) {
      char buf[16];
      // Rounds down, so 99.9 shows 99%; the tiny addition keeps 0.29 * 100, which comes out just
      // below 29, from showing 28%.
      std::snprintf(buf, sizeof buf, "%d%%", int(std::floor(ratio() * 100.0 + 1e-9)));
      canvas.text_box(*f, all, buf, theme_font_size(), theme_color("font_color"), HAlign::Center, VAlign::Center, false);
    }
  }
}

}  // namespace tw::ui
