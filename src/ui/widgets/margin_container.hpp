/*
 * Insets its children by four margins looked up in the theme, with all children sharing the same
 * inner rectangle.
 */
#pragma once
// Constants "margin_left", "margin_top", "margin_right", "margin_bottom".
#include <string>

#include "ui/widgets/container.hpp"

namespace tw::ui {

class MarginContainer : public Container {
 public:
  explicit MarginContainer(std::string name = "Margin") : Container(std::move(name)) {}
  const char* theme_type() const override { return "MarginContainer"; }
  void set_margins(int l, int t, int r, int b);
  void set_margin_all(int m) { set_margins(m, m, m, m); }
  Vec2 get_minimum_size() const override;

 protected:
  // Reads the margins anew at each layout, so none are cached here.
  void arrange() override;
};

}  // namespace tw::ui
