#pragma once
// A horizontal slider: drag or tap along the track, arrow keys with the focus.
#include <string>

#include "core/signal.hpp"
#include "ui/widgets/control.hpp"

namespace tw::ui {

class Slider : public Control {
 public:
  explicit Slider(std::string name = "Slider");
  const char* theme_type() const override { return "HSlider"; }
  double value() const { return _value; }
  // Clamped to the range and snapped to the step; emits value_changed when it changes.
  void set_value(double v);
  void set_value_no_signal(double v);
  double min_value() const { return _min; }
  double max_value() const { return _max; }
  double step() const { return _step; }
  void set_range(double min, double max, double step);
  bool editable() const { return _editable; }
  void set_editable(bool on) { _editable = on; }
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;
  // The value a pointer at local x would choose.
  double value_at(float x) const;

  Signal<double> value_changed;
  Signal<> drag_started;
  Signal<> drag_ended;

 protected:
  void on_gui_input(const InputEvent& ev, Vec2 local) override;
  void on_capture_lost() override { _dragging = false; }

 private:
  double snap(double v) const;
  double _min = 0, _max = 1, _step = 0.05, _value = 0;
  bool _editable = true, _dragging = false;
};

}  // namespace tw::ui
