#pragma once
// Top-down collision: bodies and areas with one shape each (an axis-aligned rectangle or a
// circle), collision layers and masks, a circle body that slides along solid boxes and solid
// tiles, trigger areas with enter and exit signals, and touch picking of pick regions.
// Layers are numbered from 1; layer n is bit n-1 (layer_bit).
#include <cstdint>
#include <functional>
#include <vector>

#include "core/signal.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

class TileLayer;
class PhysicsWorld;

constexpr uint32_t layer_bit(int n) { return (n >= 1 && n <= 32) ? (1u << (n - 1)) : 0u; }

struct Shape {
  enum class Kind : uint8_t { None, Rect, Circle };
  Kind kind = Kind::None;
  Vec2 size;        // Rect: full size
  float radius = 0;  // Circle
  Vec2 offset;      // centre relative to the node's origin
};

class CollisionObject : public Node2D {
 public:
  using Node2D::Node2D;
  ~CollisionObject() override;

  // A rectangle of size centred at offset from the origin.
  void set_rect_shape(Vec2 size, Vec2 offset = {});
  void set_circle_shape(float radius, Vec2 offset = {});
  const Shape& shape() const { return _shape; }

  uint32_t collision_layer() const { return _layer; }
  void set_collision_layer(uint32_t bits) { _layer = bits; }
  uint32_t collision_mask() const { return _mask; }
  void set_collision_mask(uint32_t bits) { _mask = bits; }
  void set_layer_value(int layer, bool on) { _layer = on ? (_layer | layer_bit(layer)) : (_layer & ~layer_bit(layer)); }
  void set_mask_value(int layer, bool on) { _mask = on ? (_mask | layer_bit(layer)) : (_mask & ~layer_bit(layer)); }

  // A disabled shape collides with nothing, is detected by nothing and cannot be picked.
  bool disabled() const { return _disabled; }
  void set_disabled(bool d) { _disabled = d; }
  // Takes effect at the end of the current physics step (safe from inside callbacks).
  void set_disabled_deferred(bool d);

  // Receives touches and clicks on its shape (after the interface and the world had them).
  bool input_pickable() const { return _pickable; }
  void set_input_pickable(bool on) { _pickable = on; }
  // Called for a pointer event on the shape; the base emits input_event.
  virtual void on_input_event(const InputEvent& ev, Vec2 world_point) { input_event.emit(ev, world_point); }
  Signal<const InputEvent&, Vec2> input_event;

  // The shape in the layer's coordinates (scale applied, rotation ignored).
  Shape global_shape() const;
  Rect2 global_bounds() const;
  bool contains_point(Vec2 global_point) const;

 protected:
  friend class PhysicsWorld;
  Shape _shape;
  uint32_t _layer = 1;
  uint32_t _mask = 1;
  bool _disabled = false;
  bool _pickable = false;
  bool _pending_disable = false;
  bool _pending_value = false;
};

// Does not move; blocks bodies whose mask includes its layer.
class StaticBody : public CollisionObject {
 public:
  using CollisionObject::CollisionObject;
};

// A moving body (usually a circle) that slides along whatever its mask collides with.
class CharacterBody : public CollisionObject {
 public:
  using CollisionObject::CollisionObject;

  Vec2 velocity() const { return _velocity; }
  void set_velocity(Vec2 v) { _velocity = v; }
  // Moves by velocity * dt, sliding along solid shapes; answers whether anything was hit.
  // Afterwards velocity() is the velocity that was actually achieved.
  bool move_and_slide(double dt);
  // Moves by motion with sliding; answers the motion actually made.
  Vec2 move_with_slide(Vec2 motion);
  bool last_collided() const { return _hit; }
  Vec2 last_normal() const { return _normal; }

 private:
  Vec2 _velocity;
  bool _hit = false;
  Vec2 _normal;
};

// A trigger region: tells which bodies (on layers in its mask) enter and leave it.
class Area : public CollisionObject {
 public:
  explicit Area(std::string name = "Area") : CollisionObject(std::move(name)) {
    _layer = 0;
  }
  bool monitoring() const { return _monitoring; }
  void set_monitoring(bool on) { _monitoring = on; }
  std::vector<CollisionObject*> overlapping_bodies() const;
  bool overlaps(const CollisionObject* body) const;

  Signal<CollisionObject*> body_entered;
  Signal<CollisionObject*> body_exited;

 private:
  friend class PhysicsWorld;
  bool _monitoring = true;
  std::vector<Ref<CollisionObject>> _inside;
};

class PhysicsWorld {
 public:
  PhysicsWorld() = default;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Watches a tree: objects and tile layers join and leave with the tree.
  void attach(class SceneTree& tree);

  void add(CollisionObject* o);
  void remove(CollisionObject* o);
  void add_tiles(TileLayer* t);
  void remove_tiles(TileLayer* t);
  size_t object_count() const { return _objects.size(); }

  // Slides a circle of radius r centred at `from` by motion against everything on `mask`;
  // answers the end centre. `self` is never collided with.
  Vec2 slide_circle(Vec2 from, float r, Vec2 motion, uint32_t mask, const CollisionObject* self,
                    bool* hit = nullptr, Vec2* normal = nullptr) const;
  // Whether a circle overlaps anything solid on mask.
  bool circle_blocked(Vec2 center, float r, uint32_t mask, const CollisionObject* self = nullptr) const;

  // Applies deferred shape switches, then updates areas (enter and exit signals).
  void step(double dt);
  // Pickable objects whose shape holds the point (layer coordinates), in no particular order.
  std::vector<CollisionObject*> pick(Vec2 point) const;

 private:
  struct Box {
    Vec2 lo, hi;
  };
  void gather_boxes(const Rect2& region, uint32_t mask, const CollisionObject* self, std::vector<Box>& out) const;
  void gather_circles(const Rect2& region, uint32_t mask, const CollisionObject* self,
                      std::vector<std::pair<Vec2, float>>& out) const;

  std::vector<CollisionObject*> _objects;
  std::vector<TileLayer*> _tiles;
  ConnectionScope _scope;
};

// Overlap tests between two global shapes.
bool shapes_overlap(const Shape& a, const Shape& b);

}  // namespace tw
