#pragma once
// Children in a column.
#include <string>

#include "ui/widgets/box_container.hpp"

namespace tw::ui {

class VBoxContainer : public BoxContainer {
 public:
  explicit VBoxContainer(std::string name = "VBox") : BoxContainer(true, std::move(name)) {}
};

}  // namespace tw::ui
