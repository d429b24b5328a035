/*
 * Stores a fill colour that draw() reads each time, so changing it needs no new layout and leaves
 * the minimum size as it was.
 */
#pragma once
// A rectangle of one colour.
#include <string>

#include "ui/widgets/control.hpp"

namespace tw::ui {

class ColorRect : public Control {
 public:
  explicit ColorRect(Color c = Color::white(), std::string name = "ColorRect") : Control(std::move(name)), _color(c) {}
  const char* theme_type() const override { return "ColorRect"; }
  Color color() const { return _color; }
  void set_color(Color c) { _color = c; }
  void draw(Canvas& canvas) override;

 private:
  Color _color;
};

}  // namespace tw::ui
