/*
 * Measures and draws text either as typed lines or wrapped to the current width. Wrapped height
 * depends on a width known only after layout, so get_minimum_size() records the width it measured
 * at and after_layout() asks for a new measure when the final width differs.
 */
#include "ui/widgets/label.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "ui/widgets/widget_draw.hpp"

namespace tw::ui {

Label::Label(std::string text, std::string name) : Control(std::move(name)), _text(std::move(text)) {
  set_mouse_filter(MouseFilter::Ignore);
}

void Label::set_text(std::string t) {
  if (t == _text) return;
  _text = std::move(t);
  update_minimum_size();
}

void Label::set_autowrap(bool on) {
  _wrap = on;
  update_minimum_size();
}

float Label::wrap_width() const {
  if (size().x > 0) return size().x;
  if (custom_minimum_size().x > 0) return custom_minimum_size().x;
  // Wide enough that only the text's own line breaks count.
  return 1e9f;
}

std::vector<std::string> Label::lines() const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  if (_wrap) return f.wrap(_text, wrap_width(), fs);
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t nl = _text.find('\n', start);
    // A trailing break gives an empty last line ("a\n" yields "a" and ""), and empty text gives
    // one empty line.
    out.push_back(_text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

Vec2 Label::get_minimum_size() const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  float lh = float(f.line_height(fs));
  if (_wrap) {
    float w = wrap_width();
    _measured_at = size().x;
    // Width 0 lets the parent make a wrapped label narrower; empty text still keeps one line of
    // height.
    if (_text.empty()) return {0, lh};
    Vec2 m = f.measure_wrapped(_text, w, fs);
    return {0, std::max(lh, m.y)};
  }
  if (_text.empty()) return {0, lh};
  Vec2 m = f.measure(_text, fs);
  return {m.x, std::max(lh, m.y)};
}

void Label::after_layout() {
  // Measured at 200 and laid out at 120 asks again; differences up to half a unit do not.
  if (_wrap && std::fabs(_measured_at - size().x) > 0.5f) update_minimum_size();
}

void Label::draw(Canvas& canvas) {
  if (_text.empty()) return;
  const BitmapFont* f = draw_font(canvas, *this);
  if (!f) return;
  int outline = theme_constant("outline_size");
  canvas.text_box(*f, {{0, 0}, size()}, _text, theme_font_size(), theme_color("font_color"), _h, _v, _wrap, outline,
                  theme_color("font_outline_color"));
}

}  // namespace tw::ui
