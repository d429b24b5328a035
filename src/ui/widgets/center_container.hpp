#pragma once
// Children centred at their minimum size.
#include <string>

#include "ui/widgets/container.hpp"

namespace tw::ui {

class CenterContainer : public Container {
 public:
  explicit CenterContainer(std::string name = "Center") : Container(std::move(name)) {}
  const char* theme_type() const override { return "CenterContainer"; }
  Vec2 get_minimum_size() const override;

 protected:
  void arrange() override;
};

}  // namespace tw::ui
