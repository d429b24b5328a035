#pragma once
// The on-screen stick for walking on touch screens. It follows one finger at a time, so a
// second finger can still tap buttons, and tells every change of that finger as a vector
// (x right, y down, length at most 1; short ones count as none). Letting go always sends
// the zero vector, so the player stops.
#include "core/signal.hpp"
#include "ui/widgets/control.hpp"

namespace tw::ui {
class TextureRect;
}  // namespace tw::ui

namespace tw {

class TouchJoystick : public ui::Control {
 public:
  static constexpr float SIZE = 110.0f;
  static constexpr float RADIUS = 34.0f;
  static constexpr float DEAD_ZONE = 0.18f;
  static constexpr float OPACITY = 0.75f;
  static constexpr float BASE_SIZE = 80.0f;
  static constexpr float KNOB_SIZE = 36.0f;
  static constexpr Vec2 CENTRE{55, 55};
  static constexpr const char* BASE_PICTURE = "assets/ui/joystick_base.png";
  static constexpr const char* KNOB_PICTURE = "assets/ui/joystick_knob.png";

  explicit TouchJoystick(std::string name = "Joystick");

  // Whether a finger holds the stick.
  bool is_active() const { return _finger >= 0; }
  Vec2 vector() const { return _vector; }
  // Where the knob's centre is, in the stick's coordinates.
  Vec2 knob_centre() const;

  Signal<Vec2> moved;

 protected:
  void on_gui_input(const InputEvent& ev, Vec2 local) override;
  void on_capture_lost() override;

 private:
  void update_to(Vec2 local);
  void let_go();

  ui::TextureRect* _base = nullptr;
  ui::TextureRect* _knob = nullptr;
  int _finger = -1;
  Vec2 _vector;
};

}  // namespace tw
