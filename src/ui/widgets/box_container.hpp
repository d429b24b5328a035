#pragma once
// Children in a row or a column.
#include <cstdint>
#include <string>

#include "ui/widgets/container.hpp"

namespace tw::ui {

enum class BoxAlign : uint8_t { Begin, Center, End };

class BoxContainer : public Container {
 public:
  explicit BoxContainer(bool vertical, std::string name = "BoxContainer")
      : Container(std::move(name)), _vertical(vertical) {}
  const char* theme_type() const override { return _vertical ? "VBoxContainer" : "HBoxContainer"; }
  bool vertical() const { return _vertical; }
  // Space between children: the constant "separation" (an override when set here).
  int separation() const;
  void set_separation(int px) { add_theme_constant_override("separation", px); }
  BoxAlign alignment() const { return _align; }
  void set_alignment(BoxAlign a) {
    _align = a;
    queue_layout();
  }
  Vec2 get_minimum_size() const override;

 protected:
  void arrange() override;

 private:
  bool _vertical;
  BoxAlign _align = BoxAlign::Begin;
};

}  // namespace tw::ui
