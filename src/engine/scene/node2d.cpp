/*
 * Works out visibility, depth and transforms by climbing the parents, and turns the camera's
 * centre into a view transform. Transforms and depth are computed anew on each call, and the climb
 * ends at the first parent that is not a CanvasItem, so a plain Node between two items cuts the
 * inheritance. update_view moves the centre that the view and its conversions read.
 */
#include "engine/scene/node2d.hpp"

#include "engine/scene/scene_tree.hpp"

namespace tw {

bool CanvasItem::is_visible_in_tree() const {
  for (const Node* n = this; n; n = n->parent()) {
    if (auto* ci = dynamic_cast<const CanvasItem*>(n)) {
      if (!ci->visible()) return false;
    } else if (auto* layer = dynamic_cast<const CanvasLayer*>(n)) {
      return layer->visible();
    } else {
      break;
    }
  }
  return true;
}

int CanvasItem::effective_z() const {
  int z = _z;
  if (!_z_relative) return z;
  // With relative items, 2 under 3 under an absolute 10 gives 15: the absolute parent is still
  // added, then the climb stops.
  for (const Node* n = parent(); n; n = n->parent()) {
    auto* ci = dynamic_cast<const CanvasItem*>(n);
    if (!ci) break;
    z += ci->_z;
    if (!ci->_z_relative) break;
  }
  return z;
}

Transform2D CanvasItem::global_transform() const {
  Transform2D xf = local_transform();
  for (const Node* n = parent(); n; n = n->parent()) {
    auto* ci = dynamic_cast<const CanvasItem*>(n);
    if (!ci) break;
    xf = ci->local_transform() * xf;
  }
  return xf;
}

Vec2 Node2D::global_position() const { return transform_origin(global_transform()); }

namespace {
Transform2D parent_global(const Node* n) {
  auto* ci = n->parent() ? dynamic_cast<const CanvasItem*>(n->parent()) : nullptr;
  return ci ? ci->global_transform() : Transform2D{};
}
}  // namespace

void Node2D::set_global_position(Vec2 p) { _pos = xform(parent_global(this).inverse(), p); }

void Node2D::set_global_transform(const Transform2D& g) {
  Transform2D local = parent_global(this).inverse() * g;
  _pos = {local.tx, local.ty};
  float sx = std::sqrt(local.a * local.a + local.b * local.b);
  float sy = std::sqrt(local.c * local.c + local.d * local.d);
  float det = local.a * local.d - local.b * local.c;
  // A mirror is stored in the y scale, since the angle comes from the x axis. Scale (-1, 1)
  // without rotation comes back as half a turn with scale (1, -1).
  if (det < 0) sy = -sy;
  _rot = std::atan2(local.b, local.a);
  _scale = {sx, sy};
}

Vec2 Node2D::to_local(Vec2 g) const { return xform(global_transform().inverse(), g); }
Vec2 Node2D::to_global(Vec2 l) const { return xform(global_transform(), l); }

namespace {
uint64_t g_camera_activation = 0;  // ordering only: the latest made-current camera wins
}

void Camera2D::make_current() {
  _current = true;
  // Numbers start at 1, which leaves 0 for a camera never made current.
  _activation = ++g_camera_activation;
}

void Camera2D::set_current(bool on) {
  if (on)
    make_current();
  else
    _current = false;
}

void Camera2D::reset_smoothing() {
  _smoothed = global_position();
  _smoothed_valid = true;
}

void Camera2D::on_enter_tree() {
  reset_smoothing();
  if (_current && _activation == 0) make_current();
}

void Camera2D::update_view(double dt) {
  Vec2 target = global_position();
  if (!_smoothing || !_smoothed_valid) {
    _smoothed = target;
    _smoothed_valid = true;
    return;
  }
  // At speed 5, a step of 0.1 closes half the gap; a step of 0.5 gives 2.5, clamped to 1 so the
  // view cannot overshoot.
  float k = clampf(float(_speed * dt), 0.0f, 1.0f);
  _smoothed = _smoothed + (target - _smoothed) * k;
}

Transform2D Camera2D::view_transform(Vec2 viewport) const {
  Vec2 c = screen_center();
  // Applied right to left. In a viewport 320 wide at zoom 2, a point 10 right of the centre lands
  // at 160 + 20 = 180.
  return Transform2D::translation(viewport.x * 0.5f, viewport.y * 0.5f) * Transform2D::scaling(_zoom.x, _zoom.y) *
         Transform2D::translation(-c.x, -c.y);
}

Vec2 Camera2D::screen_to_world(Vec2 screen, Vec2 viewport) const {
  return xform(view_transform(viewport).inverse(), screen);
}

Vec2 Camera2D::world_to_screen(Vec2 world, Vec2 viewport) const { return xform(view_transform(viewport), world); }

}  // namespace tw
