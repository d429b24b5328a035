/*
 * Maps pointer positions and arrow keys to a value on a stepped range, and paints that value as a
 * track, a fill and a knob. Presses and moves go through value_at, keys add or subtract a step,
 * and both end in set_value, which emits only when the snapped result differs. value_at and draw
 * inset the track by the same radius, so the two must change together or the knob drifts from the
 * pointer.
 */
#include "ui/widgets/slider.hpp"

#include <algorithm>
#include <cmath>

namespace tw::ui {

Slider::Slider(std::string name) : Control(std::move(name)) { set_focus_mode(FocusMode::All); }

// Steps are counted from _min, not from zero: in 1..10 with step 2, 4.2 becomes 5. The clamp comes
// after the rounding because the nearest step can lie outside: in 0..1 with step 0.6, 1.0 rounds
// to 1.2 and is cut back to 1.
double Slider::snap(double v) const {
  if (!std::isfinite(v)) v = _min;
  // std::clamp needs its bounds in order, and set_range accepts a min above max.
  double lo = std::min(_min, _max), hi = std::max(_min, _max);
  if (_step > 0) v = _min + std::round((v - _min) / _step) * _step;
  v = std::clamp(v, lo, hi);
  // Shed float noise from repeated steps (0.1 + 0.2).
  return std::round(v * 1e9) / 1e9;
}

void Slider::set_value(double v) {
  double s = snap(v);
  if (s == _value) return;
  _value = s;
  value_changed.emit(_value);
}

void Slider::set_value_no_signal(double v) { _value = snap(v); }

// Bounds that are not finite leave the old range in place; a step that is not finite and positive
// turns stepping off. The value is fitted to the new range without emitting value_changed.
void Slider::set_range(double min, double max, double step) {
  if (!std::isfinite(min) || !std::isfinite(max)) return;
  _min = min;
  _max = max;
  _step = std::isfinite(step) && step > 0 ? step : 0;
  _value = snap(_value);
}

Vec2 Slider::get_minimum_size() const { return {48, 20}; }

// At 218 by 20 the radius is 9 and 200 units are usable, so x = 59 gives t = 0.25. Without usable
// width the division is skipped and _min is returned.
double Slider::value_at(float x) const {
  float r = std::min(9.0f, size().y * 0.5f);
  float usable = size().x - 2 * r;
  if (usable <= 0) return _min;
  double t = std::clamp(double((x - r) / usable), 0.0, 1.0);
  return snap(_min + (_max - _min) * t);
}

void Slider::draw(Canvas& canvas) {
  float r = std::min(9.0f, size().y * 0.5f);
  float track_h = 6;
  float cy = std::floor(size().y * 0.5f);
  Rect2 track{r, cy - track_h / 2, std::max(0.0f, size().x - 2 * r), track_h};
  if (auto box = theme_stylebox("slider")) box->draw(canvas, track);
  double span = _max - _min;
  float t = span != 0 ? float((_value - _min) / span) : 0.0f;
  float gx = r + std::clamp(t, 0.0f, 1.0f) * track.size.x;
  if (gx > r)
    if (auto fill = theme_stylebox("grabber_area")) fill->draw(canvas, {r, track.pos.y, gx - r, track_h});
  Color border = theme_color("grabber_border_color");
  Color knob = theme_color("grabber_color");
  if (!_editable) knob = with_alpha(knob, 0.5f);
  canvas.circle({std::round(gx), cy}, r, border);
  canvas.circle({std::round(gx), cy}, std::max(1.0f, r - 2), knob);
}

void Slider::on_gui_input(const InputEvent& ev, Vec2 local) {
  using T = InputEvent::Type;
  if (!_editable) return;
  switch (ev.type) {
    case T::TouchDown:
      _dragging = true;
      capture_pointer(ev.finger);
      drag_started.emit();
      set_value(value_at(local.x));
      ev.handled = true;
      break;
    case T::TouchMove:
      if (_dragging) {
        set_value(value_at(local.x));
        ev.handled = true;
      }
      break;
    case T::TouchUp:
      if (_dragging) {
        _dragging = false;
        drag_ended.emit();
      }
      break;
    case T::KeyDown: {
      // Without a step a key moves a twentieth of the range, 5 in 0..100.
      double st = _step > 0 ? _step : (_max - _min) / 20.0;
      if (ev.key == Key::Left || ev.key == Key::Down) {
        set_value(_value - st);
        ev.handled = true;
      } else if (ev.key == Key::Right || ev.key == Key::Up) {
        set_value(_value + st);
        ev.handled = true;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace tw::ui
