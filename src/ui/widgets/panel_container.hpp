#pragma once
// Children fill the inside of the style box "panel".
#include <string>

#include "ui/widgets/container.hpp"

namespace tw::ui {

class PanelContainer : public Container {
 public:
  explicit PanelContainer(std::string name = "PanelContainer") : Container(std::move(name)) {
    set_mouse_filter(MouseFilter::Stop);
  }
  const char* theme_type() const override { return "PanelContainer"; }
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;
  Rect2 content_rect() const;

 protected:
  void arrange() override;
};

}  // namespace tw::ui
