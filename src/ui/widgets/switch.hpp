#pragma once
// An on/off switch with an optional text before it.
#include <string>

#include "ui/widgets/button.hpp"

namespace tw::ui {

class Switch : public Button {
 public:
  explicit Switch(std::string text = "", std::string name = "Switch");
  const char* theme_type() const override { return "CheckButton"; }
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;
  static constexpr Vec2 kTrack{40, 22};
};

}  // namespace tw::ui
