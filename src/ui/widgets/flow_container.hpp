#pragma once
// Children left to right, starting a new line when the next one would not fit.
#include <string>

#include "ui/widgets/container.hpp"

namespace tw::ui {

class FlowContainer : public Container {
 public:
  explicit FlowContainer(std::string name = "Flow") : Container(std::move(name)) {}
  const char* theme_type() const override { return "HFlowContainer"; }
  void set_separation(int h, int v) {
    add_theme_constant_override("h_separation", h);
    add_theme_constant_override("v_separation", v);
  }
  // The height the children need at this width.
  float height_for_width(float width) const;
  Vec2 get_minimum_size() const override;
  int line_count() const { return _lines; }

 protected:
  void arrange() override;
  void after_layout() override;

 private:
  mutable float _laid_width = 0;
  int _lines = 0;
};

}  // namespace tw::ui
