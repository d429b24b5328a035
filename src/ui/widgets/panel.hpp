#pragma once
// Draws the style box "panel"; children keep their anchors.
#include <string>

#include "ui/widgets/control.hpp"

namespace tw::ui {

class Panel : public Control {
 public:
  explicit Panel(std::string name = "Panel") : Control(std::move(name)) {}
  const char* theme_type() const override { return "Panel"; }
  void draw(Canvas& canvas) override;
};

}  // namespace tw::ui
