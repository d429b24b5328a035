#pragma once
// The base of the containers: they size and place their children from the children's
// minimum sizes and size flags.
#include <string>

#include "ui/widgets/control.hpp"

namespace tw::ui {

class Container : public Control {
 public:
  explicit Container(std::string name = "Container") : Control(std::move(name)) { set_mouse_filter(MouseFilter::Pass); }
  const char* theme_type() const override { return "Container"; }
};

}  // namespace tw::ui
