#pragma once
// A line or a wrapped block of text.
#include <string>
#include <vector>

#include "ui/widgets/control.hpp"

namespace tw::ui {

class Label : public Control {
 public:
  explicit Label(std::string text = "", std::string name = "Label");
  const char* theme_type() const override { return "Label"; }
  std::string text() const override { return _text; }
  void set_text(std::string t);
  HAlign h_align() const { return _h; }
  VAlign v_align() const { return _v; }
  void set_h_align(HAlign a) { _h = a; }
  void set_v_align(VAlign a) { _v = a; }
  // Wraps at word boundaries to the label's width (its minimum width, until laid out).
  bool autowrap() const { return _wrap; }
  void set_autowrap(bool on);
  // The lines as drawn at the current width.
  std::vector<std::string> lines() const;
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

 protected:
  void after_layout() override;

 private:
  float wrap_width() const;
  std::string _text;
  HAlign _h = HAlign::Left;
  VAlign _v = VAlign::Top;
  bool _wrap = false;
  mutable float _measured_at = -1;
};

}  // namespace tw::ui
