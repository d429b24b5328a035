#pragma once
// Drawn nodes: CanvasItem (visibility, tint, depth, y-sorting of children), Node2D (a
// position, rotation and scale under its parent), CanvasLayer (a screen layer with its own
// transform), CanvasModulate (a tint over one layer) and Camera2D (the view of layer 0).
#include <string>

#include "engine/math.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/node.hpp"

namespace tw {

class CanvasItem : public Node {
 public:
  using Node::Node;

  bool visible() const { return _visible; }
  void set_visible(bool v) { _visible = v; }
  void show() { _visible = true; }
  void hide() { _visible = false; }
  // Visible with every CanvasItem ancestor (up to the layer).
  bool is_visible_in_tree() const;

  // Multiplies this item and its children.
  Color modulate() const { return _modulate; }
  void set_modulate(Color c) { _modulate = c; }
  // Multiplies this item only.
  Color self_modulate() const { return _self_modulate; }
  void set_self_modulate(Color c) { _self_modulate = c; }

  // Drawing depth: higher draws later. Relative depths add up along the parents.
  int z_index() const { return _z; }
  void set_z_index(int z) { _z = z; }
  bool z_as_relative() const { return _z_relative; }
  void set_z_as_relative(bool r) { _z_relative = r; }
  int effective_z() const;

  // Children drawn in order of their y position (ties keep scene order).
  bool y_sort() const { return _y_sort; }
  void set_y_sort(bool on) { _y_sort = on; }

  BlendMode blend_mode() const { return _blend; }
  void set_blend_mode(BlendMode b) { _blend = b; }

  // Local transform relative to the parent item (identity for plain items).
  virtual Transform2D local_transform() const { return Transform2D{}; }
  // Transform into the item's layer coordinates (the world, for layer 0).
  Transform2D global_transform() const;
  // The y a y-sorting parent orders by (the position's y for Node2D).
  virtual float sort_y() const { return 0.0f; }

  // Draws this item in local coordinates (the canvas carries transform and tint).
  virtual void draw(Canvas& /*canvas*/) {}

 private:
  bool _visible = true;
  bool _z_relative = true;
  bool _y_sort = false;
  int _z = 0;
  Color _modulate = Color::white();
  Color _self_modulate = Color::white();
  BlendMode _blend = BlendMode::Normal;
};

class Node2D : public CanvasItem {
 public:
  using CanvasItem::CanvasItem;

  Vec2 position() const { return _pos; }
  void set_position(Vec2 p) { _pos = p; }
  float rotation() const { return _rot; }
  void set_rotation(float r) { _rot = r; }
  Vec2 scale() const { return _scale; }
  void set_scale(Vec2 s) { _scale = s; }
  void translate(Vec2 d) { _pos += d; }

  Transform2D local_transform() const override { return make_transform(_pos, _rot, _scale); }
  float sort_y() const override { return _pos.y; }

  Vec2 global_position() const;
  void set_global_position(Vec2 p);
  void set_global_transform(const Transform2D& xf);
  Vec2 to_local(Vec2 global_point) const;
  Vec2 to_global(Vec2 local_point) const;

 private:
  Vec2 _pos;
  float _rot = 0.0f;
  Vec2 _scale{1.0f, 1.0f};
};

// A screen layer: its items draw above lower layers. Layer 0 is the world, seen through the
// camera; other layers are in screen pixels unless they follow the camera.
class CanvasLayer : public Node {
 public:
  using Node::Node;
  explicit CanvasLayer(int layer, std::string name = "CanvasLayer") : Node(std::move(name)), _layer(layer) {}

  int layer() const { return _layer; }
  void set_layer(int l) { _layer = l; }
  bool visible() const { return _visible; }
  void set_visible(bool v) { _visible = v; }
  Vec2 offset() const { return _offset; }
  void set_offset(Vec2 o) { _offset = o; }
  Vec2 layer_scale() const { return _scale; }
  void set_layer_scale(Vec2 s) { _scale = s; }
  // Drawn in world coordinates through the camera, like layer 0 (but not tinted by it).
  bool follow_camera() const { return _follow; }
  void set_follow_camera(bool on) { _follow = on; }

  Transform2D layer_transform() const { return make_transform(_offset, 0.0f, _scale); }

 private:
  int _layer = 1;
  bool _visible = true;
  bool _follow = false;
  Vec2 _offset;
  Vec2 _scale{1.0f, 1.0f};
};

// Multiplies everything drawn on its layer (the day and night tint of the world).
class CanvasModulate : public Node {
 public:
  using Node::Node;
  Color color() const { return _color; }
  void set_color(Color c) { _color = c; }
  bool visible() const { return _visible; }
  void set_visible(bool v) { _visible = v; }

 private:
  Color _color = Color::white();
  bool _visible = true;
};

// The view of layer 0: centred on its (smoothed) position, scaled by zoom.
class Camera2D : public Node2D {
 public:
  using Node2D::Node2D;

  bool current() const { return _current; }
  // The most recently made-current camera in the tree wins.
  void make_current();
  void set_current(bool on);
  Vec2 zoom() const { return _zoom; }
  void set_zoom(Vec2 z) { _zoom = {z.x > 0 ? z.x : 1.0f, z.y > 0 ? z.y : 1.0f}; }
  bool smoothing() const { return _smoothing; }
  void set_smoothing(bool on) { _smoothing = on; }
  float smoothing_speed() const { return _speed; }
  void set_smoothing_speed(float s) { _speed = s; }
  // Jumps the view to the target position (no glide from the old place).
  void reset_smoothing();
  // The point at the view's centre, in world coordinates.
  Vec2 screen_center() const { return _smoothed_valid ? _smoothed : global_position(); }
  uint64_t activation() const { return _activation; }

  // World -> screen for a viewport of the given size.
  Transform2D view_transform(Vec2 viewport) const;
  Vec2 screen_to_world(Vec2 screen, Vec2 viewport) const;
  Vec2 world_to_screen(Vec2 world, Vec2 viewport) const;

  // Moves the smoothed centre toward the target; the engine calls it once a frame.
  void update_view(double dt);

 protected:
  void on_enter_tree() override;

 private:
  Vec2 _zoom{1.0f, 1.0f};
  Vec2 _smoothed;
  bool _smoothed_valid = false;
  bool _current = false;
  bool _smoothing = false;
  float _speed = 5.0f;
  uint64_t _activation = 0;
};

}  // namespace tw
