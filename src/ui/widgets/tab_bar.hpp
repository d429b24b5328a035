/*
 * Stores the titles with the current and the hovered index, and reports a switch through
 * tab_changed, so an owner can react without polling.
 */
#pragma once
// A row of tabs; one is current.
#include <string>
#include <vector>

#include "core/signal.hpp"
#include "ui/widgets/control.hpp"

namespace tw::ui {

class TabBar : public Control {
 public:
  explicit TabBar(std::string name = "TabBar");
  const char* theme_type() const override { return "TabBar"; }
  void add_tab(const std::string& title);
  void clear_tabs();
  int tab_count() const { return int(_tabs.size()); }
  // Out of range gives an empty string, so callers may ask without checking the index first.
  std::string tab_title(int i) const { return i >= 0 && i < tab_count() ? _tabs[size_t(i)] : std::string(); }
  void set_tab_title(int i, const std::string& t);
  int current_tab() const { return _current; }
  // Emits tab_changed when it changes; out of range is ignored.
  void set_current_tab(int i);
  Rect2 tab_rect(int i) const;
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

  Signal<int> tab_changed;

 protected:
  void on_gui_input(const InputEvent& ev, Vec2 local) override;
  // on_gui_input updates the hover from the moves it receives; this clears it once the pointer is
  // gone.
  void on_hover_changed(bool hovered) override {
    if (!hovered) _hover = -1;
  }

 private:
  Vec2 tab_size(int i) const;
  std::vector<std::string> _tabs;
  // Is -1 exactly while there are no tabs.
  int _current = -1;
  int _hover = -1;
};

}  // namespace tw::ui
