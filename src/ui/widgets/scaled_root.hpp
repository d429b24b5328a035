#pragma once
// The interface root: scaled by the player's interface size and sized to the parent (the
// viewport) divided by it, so children lay out in scaled units.
#include <string>

#include "ui/widgets/control.hpp"

namespace tw::ui {

class ScaledRoot : public Control {
 public:
  static constexpr double kMinScale = 0.85;
  static constexpr double kMaxScale = 1.4;
  static double clamp_scale(double s);

  explicit ScaledRoot(std::string name = "UIRoot");
  const char* theme_type() const override { return "Control"; }
  double ui_scale() const { return _ui; }
  void set_ui_scale(double s);

 protected:
  Vec2 anchor_space(Vec2 parent) const override;

 private:
  double _ui = 1.0;
};

}  // namespace tw::ui
