#pragma once
// Draws nothing; keeps only its margins (a tab bar without a panel around its pages).
#include <memory>

#include "ui/widgets/style_box.hpp"

namespace tw::ui {

class StyleBoxEmpty : public StyleBox {
 public:
  void draw(Canvas&, const Rect2&) const override {}
  std::shared_ptr<StyleBox> clone() const override { return std::make_shared<StyleBoxEmpty>(*this); }
};

}  // namespace tw::ui
