#pragma once
// How the program's view fits a window or a page: the interface and the camera are laid out
// for about 640 x 360, and a bigger surface shows each pixel as a square of whole pixels.
#include <algorithm>

#include "engine/input/input_event.hpp"

namespace tw {

constexpr int BASE_VIEW_W = 640, BASE_VIEW_H = 360;

// The whole-pixel scale for a surface of w x h pixels; never below 1.
inline int pixel_scale(int w, int h) { return std::max(1, std::min(w / BASE_VIEW_W, h / BASE_VIEW_H)); }

// An input event in surface pixels turned into view units.
inline InputEvent scaled_event(InputEvent ev, float k) {
  ev.pos = ev.pos / k;
  ev.relative = ev.relative / k;
  if (ev.type == InputEvent::Type::WindowResize) ev.size = ev.size / k;
  return ev;
}

}  // namespace tw
