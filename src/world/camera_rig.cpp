/*
 * Sets a zoom for each area and then follows the target each frame through clamp_point(). setup()
 * needs the target assigned beforehand to jump to it.
 */
#include "world/camera_rig.hpp"

#include <algorithm>

#include "core/settings.hpp"
#include "engine/engine.hpp"
#include "world/game_services.hpp"

namespace tw {

CameraRig::CameraRig(GameServices& services) : Camera2D("Camera"), _services(services) {}

Vec2 CameraRig::view_size() const { return _services.engine ? _services.engine->viewport_size() : Vec2{640, 360}; }

void CameraRig::on_ready() {
  const bool reduced = _services.settings && _services.settings->reduced_motion();
  set_smoothing(!reduced);
  set_smoothing_speed(SMOOTHING_SPEED);
  make_current();
  if (_services.engine)
    _services.engine->viewport_resized.connect(_links, [this](Vec2) { set_zoom({base_zoom, base_zoom}); });
}

void CameraRig::setup(Rect2 bounds, bool indoor) {
  area_bounds = bounds;
  const Vec2 v = view_size();
  if (indoor) {
    // The tighter axis decides: a 160 x 112 room in a 640 x 360 view gives min(3.33, 2.81), so
    // 2.81.
    base_zoom = std::clamp(std::min(v.x / (bounds.size.x + 32.0f), v.y / (bounds.size.y + 16.0f)), 1.5f, 3.5f);
  } else {
    base_zoom = std::clamp(v.y / 200.0f, 1.5f, 3.0f);
  }
  // Set before the jump, because clamp_point() divides the view by the current zoom.
  set_zoom({base_zoom, base_zoom});
  if (Node2D* t = target.get()) {
    set_global_position(clamp_point(t->global_position() + Vec2{0.0f, -LOOK_UP}));
    reset_smoothing();
  }
}

// Keeps half a view from each edge: 640 px at zoom 2 has a half of 160, so an area from 0 to 800
// holds x within 160 to 640.
Vec2 CameraRig::clamp_point(Vec2 p) const {
  const Vec2 half = view_size() / zoom() / 2.0f;
  auto axis = [](float v, float start, float end, float h) {
    const float lo = start + h, hi = end - h;
    return lo > hi ? (start + end) * 0.5f : std::clamp(v, lo, hi);
  };
  return {axis(p.x, area_bounds.pos.x, area_bounds.end().x, half.x),
          axis(p.y, area_bounds.pos.y, area_bounds.end().y, half.y)};
}

void CameraRig::process(double) {
  if (Node2D* t = target.get()) set_global_position(clamp_point(t->global_position() + Vec2{0.0f, -LOOK_UP}));
}

}  // namespace tw
