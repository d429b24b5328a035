/*
 * Scales its subtree and divides the parent's size by the same factor, so a parent 640 wide at
 * scale 1.25 is laid out as 512 units.
 */
#include "ui/widgets/scaled_root.hpp"

#include <algorithm>

namespace tw::ui {

double ScaledRoot::clamp_scale(double s) {
  // std::clamp would pass NaN on.
  if (!std::isfinite(s)) return 1.0;
  return std::clamp(s, kMinScale, kMaxScale);
}

ScaledRoot::ScaledRoot(std::string name) : Control(std::move(name)) {
  set_mouse_filter(MouseFilter::Ignore);
  set_anchors_preset(LayoutPreset::FullRect);
}

void ScaledRoot::set_ui_scale(double s) {
  _ui = clamp_scale(s);
  set_scale({float(_ui), float(_ui)});
  queue_layout();
}

Vec2 ScaledRoot::anchor_space(Vec2 parent) const { return parent / float(_ui); }

}  // namespace tw::ui
