#pragma once
// Children in a row.
#include <string>

#include "ui/widgets/box_container.hpp"

namespace tw::ui {

class HBoxContainer : public BoxContainer {
 public:
  explicit HBoxContainer(std::string name = "HBox") : BoxContainer(false, std::move(name)) {}
};

}  // namespace tw::ui
