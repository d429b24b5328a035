/*
 * Shows and edits text over several lines, wrapped to the width of the box. visual_lines splits
 * the buffer into index ranges, and the caret, pointer hits, vertical moves and drawing all work
 * from those ranges, computed anew on each use. line_and_x turns an index into a line and an
 * offset, and index_at goes the other way; both must agree on who owns the index at a wrap.
 * _vscroll links text height to screen height and is adjusted while drawing.
 */
#include "ui/widgets/text_edit.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ui/widgets/widget_draw.hpp"

namespace tw::ui {

TextEdit::TextEdit(std::string name) : TextField(std::move(name)) {}

Rect2 TextEdit::inner() const {
  Rect2 all{{0, 0}, size()};
  auto box = theme_stylebox("normal");
  return box ? box->content_rect(all) : all;
}

// Ranges are half-open and leave out the newline itself. Where five equally wide characters fit,
// "ab cd ef" gives {0, 3} and {3, 8}. There is at least one line, even for empty text.
std::vector<TextEdit::VisualLine> TextEdit::visual_lines() const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  const auto& cps = _buf.code_points();
  // Two units are held back, the width of the caret, so it still fits after a full line.
  float width = std::max(1.0f, inner().size.x - 2);
  std::vector<VisualLine> out;
  size_t para = 0;
  while (true) {
    size_t end = para;
    while (end < cps.size() && cps[end] != '\n') ++end;
    // Greedy word wrap inside [para, end), keeping indices.
    size_t line = para;
    // An empty paragraph still needs a line for the caret; "ab" plus a newline gives {0, 2} and
    // {3, 3}.
    if (line == end) out.push_back({line, end});
    while (line < end) {
      size_t best = line, i = line;
      size_t last_space = std::string::npos;
      while (i < end) {
        // i > line lets the first character through however wide it is, so each line takes at
        // least one and the loop moves on.
        if (cp_width(f, cps, line, i + 1, fs) > width && i > line) break;
        if (cps[i] == ' ') last_space = i;
        ++i;
      }
      if (i >= end) {
        best = end;
      } else if (last_space != std::string::npos && last_space > line) {
        best = last_space + 1;  // the blank stays at the end of the upper line
      } else {
        best = i;  // a word longer than the line breaks between characters
      }
      out.push_back({line, best});
      line = best;
    }
    if (end >= cps.size()) break;
    para = end + 1;
  }
  return out;
}

std::pair<size_t, float> TextEdit::line_and_x(size_t index, const std::vector<VisualLine>& lines) const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  for (size_t l = 0; l < lines.size(); ++l) {
    bool last = l + 1 == lines.size();
    bool next_starts_here = !last && lines[l + 1].begin == index && lines[l].end == index;
    if (index >= lines[l].begin && index <= lines[l].end && !next_starts_here)
      return {l, cp_width(f, _buf.code_points(), lines[l].begin, index, fs)};
    if (last) return {l, cp_width(f, _buf.code_points(), lines[l].begin, lines[l].end, fs)};
  }
  return {0, 0};
}

size_t TextEdit::index_at(Vec2 local) const {
  auto lines = visual_lines();
  if (lines.empty()) return 0;
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  float lh = float(f.line_height(fs));
  Rect2 in = inner();
  int l = int(std::floor((local.y - in.pos.y + _vscroll) / lh));
  // Points above or below the text go to the first or last line.
  l = std::clamp(l, 0, int(lines.size()) - 1);
  const auto& vl = lines[size_t(l)];
  float x = local.x - in.pos.x;
  float prev = 0;
  for (size_t i = vl.begin + 1; i <= vl.end; ++i) {
    float w = cp_width(f, _buf.code_points(), vl.begin, i, fs);
    // The middle of a character decides: with characters 10 wide, x = 14 is left of 15, the middle
    // of the second, and gives the index before it.
    if (x < (prev + w) * 0.5f) return i - 1;
    prev = w;
  }
  // The break blank at a wrapped line's end belongs to the line below.
  bool wrapped = size_t(l) + 1 < lines.size() && lines[size_t(l) + 1].begin == vl.end;
  // Returning vl.end here would put the caret on the next line, as line_and_x assigns it there;
  // for {0, 3} the answer is 2.
  return (wrapped && vl.end > vl.begin) ? vl.end - 1 : vl.end;
}

// Aims at the middle of the target line at the caret's present x and lets index_at choose the
// index. It answers false, with the caret unmoved, when there is no line in that direction.
bool TextEdit::on_vertical(int dir, bool extend) {
  auto lines = visual_lines();
  auto [l, x] = line_and_x(_buf.caret(), lines);
  int target = int(l) + dir;
  if (target < 0 || target >= int(lines.size())) return false;
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  float lh = float(f.line_height(fs));
  Rect2 in = inner();
  // _vscroll is subtracted because index_at adds it back; without that a scrolled text would land
  // on the wrong line.
  _buf.move_to(index_at({in.pos.x + x, in.pos.y + float(target) * lh + lh * 0.5f - _vscroll}), extend);
  return true;
}

Vec2 TextEdit::get_minimum_size() const {
  auto box = theme_stylebox("normal");
  Vec2 m = box ? box->minimum_size() : Vec2{};
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  // Room for two wide letters and one line, besides the margins.
  return m + Vec2{f.line_width("MM", fs), float(f.line_height(fs))};
}

void TextEdit::draw(Canvas& canvas) {
  Rect2 all{{0, 0}, size()};
  if (auto box = theme_stylebox(has_focus() ? "focus" : "normal")) box->draw(canvas, all);
  Rect2 in = inner();
  const BitmapFont* f = draw_font(canvas, *this);
  if (!f) return;
  int fs = theme_font_size();
  float lh = float(f->line_height(fs));
  auto lines = visual_lines();
  auto [cl, cx] = line_and_x(_buf.caret(), lines);
  float cy = float(cl) * lh;
  if (cy - _vscroll + lh > in.size.y) _vscroll = cy + lh - in.size.y;
  if (cy - _vscroll < 0) _vscroll = cy;
  _vscroll = std::max(0.0f, _vscroll);
  // Pushed after the return for a missing font, so each push meets its pop at the end.
  canvas.list().push_scissor(to_screen(canvas, in));
  if (_buf.length() == 0) {
    if (!_placeholder.empty())
      canvas.text_box(*f, in, _placeholder, fs, theme_color("font_placeholder_color"), HAlign::Left, VAlign::Top, true);
  } else {
    const auto& cps = _buf.code_points();
    for (size_t l = 0; l < lines.size(); ++l) {
      float y = in.pos.y + float(l) * lh - _vscroll;
      if (y + lh < in.pos.y || y > in.end().y) continue;
      const auto& vl = lines[l];
      if (_buf.has_selection() && has_focus()) {
        // Cuts the selection to this line; a line outside it gets a >= b and no highlight.
        size_t a = std::max(vl.begin, _buf.sel_begin()), b = std::min(vl.end, _buf.sel_end());
        if (a < b) {
          float xa = cp_width(*f, cps, vl.begin, a, fs), xb = cp_width(*f, cps, vl.begin, b, fs);
          canvas.rect({in.pos.x + xa, y, xb - xa, lh}, theme_color("selection_color"));
        }
      }
      std::string s = utf8_encode(std::vector<uint32_t>(cps.begin() + long(vl.begin), cps.begin() + long(vl.end)));
      canvas.text(*f, {in.pos.x, y}, s, fs, theme_color("font_color"));
    }
  }
  // Drawn for empty text too, where the single line {0, 0} puts it at the top left, over the
  // placeholder.
  if (caret_visible()) canvas.rect({std::floor(in.pos.x + cx), in.pos.y + cy - _vscroll, 2, lh}, theme_color("caret_color"));
  canvas.list().pop_scissor();
}

}  // namespace tw::ui
