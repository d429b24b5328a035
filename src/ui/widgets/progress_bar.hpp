#pragma once
// A value between a minimum and a maximum shown as a filled bar (style boxes "background"
// and "fill"), optionally with its percentage.
#include <string>

#include "ui/widgets/control.hpp"

namespace tw::ui {

class ProgressBar : public Control {
 public:
  explicit ProgressBar(std::string name = "ProgressBar") : Control(std::move(name)) {}
  const char* theme_type() const override { return "ProgressBar"; }
  double value() const { return _value; }
  void set_value(double v);
  double min_value() const { return _min; }
  double max_value() const { return _max; }
  void set_range(double min, double max);
  // 0..1; 0 when the range is empty.
  double ratio() const;
  bool show_percentage() const { return _show_pct; }
  void set_show_percentage(bool on);
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

 private:
  double _min = 0, _max = 100, _value = 0;
  bool _show_pct = true;
};

}  // namespace tw::ui
