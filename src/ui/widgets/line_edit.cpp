/*
 * Draws a single line of editable text that scrolls sideways to keep the caret in view. Drawing,
 * caret placement and hit testing all measure display_text() through x_of(), so hidden text lines
 * up with its bullets. draw() updates _hscroll and index_at() reads it, so a press is matched
 * against the last drawn offset.
 */
#include "ui/widgets/line_edit.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/widgets/widget_draw.hpp"

namespace tw::ui {

LineEdit::LineEdit(std::string name) : TextField(std::move(name)) {}

std::string LineEdit::display_text() const {
  if (!_secret) return _buf.text();
  std::string out;
  // One bullet per buffer index keeps caret and selection positions valid for hidden text.
  for (size_t i = 0; i < _buf.length(); ++i) out += "\xE2\x80\xA2";  // bullet
  return out;
}

Vec2 LineEdit::get_minimum_size() const {
  auto box = theme_stylebox("normal");
  Vec2 m = box ? box->minimum_size() : Vec2{};
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  return m + Vec2{f.line_width("MM", fs), float(f.line_height(fs))};
}

float LineEdit::x_of(size_t index) const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  auto cps = utf8_decode(display_text());
  return cp_width(f, cps, 0, std::min(index, cps.size()), fs);
}

// Walks the character edges and splits each character at its middle: with characters 10 wide, x =
// 14 gives index 1 and x = 16 gives index 2. Past the last middle it gives the end.
size_t LineEdit::index_at(Vec2 local) const {
  auto box = theme_stylebox("normal");
  float left = box ? box->content_margin(SideLeft) : 0;
  float x = local.x - left + _hscroll;
  size_t n = _buf.length();
  float prev = 0;
  for (size_t i = 1; i <= n; ++i) {
    float w = x_of(i);
    if (x < (prev + w) * 0.5f) return i - 1;
    prev = w;
  }
  return n;
}

void LineEdit::on_escape() {
  release_focus();
  cancelled.emit();
}

void LineEdit::draw(Canvas& canvas) {
  Rect2 all{{0, 0}, size()};
  auto box = theme_stylebox(has_focus() ? "focus" : "normal");
  if (box) box->draw(canvas, all);
  // Text is placed by the "normal" box even with focus, matching index_at().
  auto normal = theme_stylebox("normal");
  Rect2 inner = normal ? normal->content_rect(all) : all;
  const BitmapFont* f = draw_font(canvas, *this);
  if (!f) return;
  int fs = theme_font_size();
  float lh = float(f->line_height(fs));
  float y = inner.pos.y + std::floor((inner.size.y - lh) * 0.5f);
  // Keep the caret inside the box.
  float cx = x_of(_buf.caret());
  // The 2 leaves room for the caret: at 150 in a box 100 wide the offset becomes 52.
  if (cx - _hscroll > inner.size.x - 2) _hscroll = cx - inner.size.x + 2;
  if (cx - _hscroll < 0) _hscroll = cx;
  float total = x_of(_buf.length());
  // After a deletion the shorter text pulls the offset back, to 0 once it fits.
  _hscroll = std::clamp(_hscroll, 0.0f, std::max(0.0f, total - inner.size.x + 2));
  canvas.list().push_scissor(to_screen(canvas, inner));
  float x0 = inner.pos.x - _hscroll;
  if (_buf.length() == 0) {
    if (!_placeholder.empty())
      canvas.text(*f, {inner.pos.x, y}, _placeholder, fs, theme_color("font_placeholder_color"));
  } else {
    if (_buf.has_selection() && has_focus()) {
      float a = x_of(_buf.sel_begin()), b = x_of(_buf.sel_end());
      canvas.rect({x0 + a, y, b - a, lh}, theme_color("selection_color"));
    }
    canvas.text(*f, {x0, y}, display_text(), fs, theme_color("font_color"));
  }
  if (caret_visible()) canvas.rect({std::floor(x0 + cx), y, 2, lh}, theme_color("caret_color"));
  canvas.list().pop_scissor();
}

}  // namespace tw::ui
