/*
 * Lays tabs side by side, each as wide as its title plus the margins of its style box, and
 * switches the current one on a press. Drawing and hit testing both take their geometry from
 * tab_rect, so a press lands on the tab that is seen there. Changes to titles or to the number of
 * tabs ask for a new minimum size.
 */
#include "ui/widgets/tab_bar.hpp"

#include <algorithm>
#include <cmath>

#include "ui/widgets/widget_draw.hpp"

namespace tw::ui {

TabBar::TabBar(std::string name) : Control(std::move(name)) {}

// The first tab becomes current silently: tab_changed is emitted by set_current_tab alone.
void TabBar::add_tab(const std::string& title) {
  _tabs.push_back(title);
  if (_current < 0) _current = 0;
  update_minimum_size();
}

void TabBar::clear_tabs() {
  _tabs.clear();
  _current = -1;
  update_minimum_size();
}

void TabBar::set_tab_title(int i, const std::string& t) {
  if (i < 0 || i >= tab_count()) return;
  _tabs[size_t(i)] = t;
  update_minimum_size();
}

void TabBar::set_current_tab(int i) {
  if (i < 0 || i >= tab_count() || i == _current) return;
  _current = i;
  tab_changed.emit(i);
}

// Hover is left out of the choice of box, so moving the pointer over a tab does not resize it or
// push its neighbours.
Vec2 TabBar::tab_size(int i) const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  auto box = theme_stylebox(i == _current ? "tab_selected" : "tab_unselected");
  Vec2 m = box ? box->minimum_size() : Vec2{};
  return m + f.measure(tab_title(i), fs);
}

// Sums the widths before the tab: with widths 50, 60 and 40, tab 2 starts at 110. An index without
// a tab gives an empty rectangle.
Rect2 TabBar::tab_rect(int i) const {
  float x = 0, h = size().y;
  for (int j = 0; j < tab_count(); ++j) {
    Vec2 s = tab_size(j);
    if (j == i) return {x, 0, s.x, h};
    x += s.x;
  }
  return {};
}

Vec2 TabBar::get_minimum_size() const {
  Vec2 m;
  for (int i = 0; i < tab_count(); ++i) {
    Vec2 s = tab_size(i);
    m.x += s.x;
    m.y = std::max(m.y, s.y);
  }
  return m;
}

void TabBar::draw(Canvas& canvas) {
  const BitmapFont* f = draw_font(canvas, *this);
  int fs = theme_font_size();
  for (int i = 0; i < tab_count(); ++i) {
    Rect2 r = tab_rect(i);
    const char* state = i == _current ? "tab_selected" : (i == _hover ? "tab_hovered" : "tab_unselected");
    auto box = theme_stylebox(state);
    if (box) box->draw(canvas, r);
    Color c = i == _current ? theme_color("font_selected_color")
                            : (i == _hover ? theme_color("font_hovered_color") : theme_color("font_unselected_color"));
    Rect2 inner = box ? box->content_rect(r) : r;
    if (f) canvas.text_box(*f, inner, tab_title(i), fs, c, HAlign::Center, VAlign::Center, false);
  }
}

void TabBar::on_gui_input(const InputEvent& ev, Vec2 local) {
  using T = InputEvent::Type;
  // Stays -1 between or beyond tabs, so a move there clears the hover and a press is left
  // unhandled.
  int at = -1;
  for (int i = 0; i < tab_count(); ++i)
    if (tab_rect(i).has_point(local)) at = i;
  if (ev.type == T::MouseMove) _hover = at;
  if (ev.type == T::TouchDown && at >= 0) {
    set_current_tab(at);
    ev.handled = true;
  }
}

}  // namespace tw::ui
