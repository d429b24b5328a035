#pragma once
// The world camera: follows its target inside the area's bounds, with a zoom chosen by the
// kind of area (a room fits whole with a small margin; outdoors shows about 200 px of height)
// and centred on an axis where the area is smaller than the view.
#include "core/signal.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

struct GameServices;

class CameraRig : public Camera2D {
 public:
  static constexpr float SMOOTHING_SPEED = 6.0f;
  // The camera looks this far above the target's feet.
  static constexpr float LOOK_UP = 8.0f;

  explicit CameraRig(GameServices& services);

  Ref<Node2D> target;
  Rect2 area_bounds;
  float base_zoom = 2.0f;

  // A new area: its zoom, and a jump to the target without a glide from the old place.
  void setup(Rect2 bounds, bool indoor);
  // The point kept inside the bounds (or the bounds' centre on a too-small axis).
  Vec2 clamp_point(Vec2 p) const;

 protected:
  void on_ready() override;
  void process(double dt) override;

 private:
  Vec2 view_size() const;
  GameServices& _services;
  ConnectionScope _links;
};

}  // namespace tw
