/*
 * Turns one finger's touches into a direction and moves the knob picture with it. A touch down
 * claims the stick and captures the pointer, moves go to update_to, and that finger's other touch
 * events or a lost capture go to let_go.
 */
#include "ui/hud/touch_joystick.hpp"

#include "ui/ui_kit.hpp"

namespace tw {

using namespace ui;

TouchJoystick::TouchJoystick(std::string name) : Control(std::move(name)) {
  set_custom_minimum_size({SIZE, SIZE});
  set_size({SIZE, SIZE});
  set_mouse_filter(MouseFilter::Stop);
  set_modulate(with_alpha(modulate(), OPACITY));
  _base = add(UIKit::icon(UIKit::picture(BASE_PICTURE), BASE_SIZE));
  _base->set_name("Base");
  _base->set_mouse_filter(MouseFilter::Ignore);
  _base->set_position({15, 15});
  _knob = add(UIKit::icon(UIKit::picture(KNOB_PICTURE), KNOB_SIZE));
  _knob->set_name("Knob");
  _knob->set_mouse_filter(MouseFilter::Ignore);
  _knob->set_position(CENTRE - Vec2{KNOB_SIZE, KNOB_SIZE} * 0.5f);
}

Vec2 TouchJoystick::knob_centre() const { return _knob->position() + Vec2{KNOB_SIZE, KNOB_SIZE} * 0.5f; }

void TouchJoystick::on_gui_input(const InputEvent& ev, Vec2 local) {
  using T = InputEvent::Type;
  if (!ev.is_touch()) return;
  if (ev.type == T::TouchDown) {
    // A second finger is left alone (it is still inside the stick, so nothing behind gets it).
    if (_finger >= 0) return;
    _finger = ev.finger;
    capture_pointer(_finger);
    update_to(local);
    ev.handled = true;
    return;
  }
  if (ev.finger != _finger) return;
  if (ev.type == T::TouchMove) {
    update_to(local);
  } else {
    let_go();
  }
  ev.handled = true;
}

void TouchJoystick::on_capture_lost() {
  // After a normal release _finger is already -1, so a capture loss that follows emits no second
  // zero.
  if (_finger >= 0) let_go();
}

void TouchJoystick::update_to(Vec2 local) {
  // A finger 68 px right of the centre gives offset (34, 0) and vector (1, 0).
  const Vec2 offset = (local - CENTRE).limit_length(RADIUS);
  _vector = offset / RADIUS;
  // Within about 6 px (34 * 0.18) the knob still follows, but the vector is zero.
  if (_vector.length() < DEAD_ZONE) _vector = {};
  _knob->set_position(CENTRE + offset - Vec2{KNOB_SIZE, KNOB_SIZE} * 0.5f);
  moved.emit(_vector);
}

void TouchJoystick::let_go() {
  _finger = -1;
  _vector = {};
  _knob->set_position(CENTRE - Vec2{KNOB_SIZE, KNOB_SIZE} * 0.5f);
  moved.emit(_vector);
}

}  // namespace tw
