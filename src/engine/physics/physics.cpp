/*
 * Moves circles through solid shapes and tracks which bodies lie inside trigger areas. attach()
 * keeps the world's lists in line with the scene tree, and movement and queries read those lists
 * directly. A CharacterBody hands its global circle to slide_circle, which gathers nearby boxes
 * and circles once, advances in sub-steps and pushes the circle out of overlaps. step() first
 * applies deferred disabling, then compares each area's present bodies with the stored ones and
 * signals the differences. The lists hold plain pointers, so an object has to be removed before it
 * is destroyed.
 */
#include "engine/physics/physics.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_layer.hpp"

namespace tw {

CollisionObject::~CollisionObject() = default;

void CollisionObject::set_rect_shape(Vec2 size, Vec2 offset) {
  _shape.kind = Shape::Kind::Rect;
  _shape.size = size.abs();
  _shape.offset = offset;
}

void CollisionObject::set_circle_shape(float radius, Vec2 offset) {
  _shape.kind = Shape::Kind::Circle;
  _shape.radius = std::fabs(radius);
  _shape.offset = offset;
}

// Only records the request; the next step() applies it before looking at any area. Another call
// before then replaces the value.
void CollisionObject::set_disabled_deferred(bool d) {
  _pending_disable = true;
  _pending_value = d;
}

// Scale is taken from the lengths of the matrix columns, so rotation drops out of the size and a
// mirrored axis still gives a positive extent. A circle stays a circle by using the larger scale:
// radius 4 under scale (2, 3) becomes 12.
Shape CollisionObject::global_shape() const {
  Shape s = _shape;
  Transform2D g = global_transform();
  float sx = std::sqrt(g.a * g.a + g.b * g.b), sy = std::sqrt(g.c * g.c + g.d * g.d);
  s.offset = xform(g, _shape.offset);
  s.size = {_shape.size.x * sx, _shape.size.y * sy};
  s.radius = _shape.radius * std::max(sx, sy);
  return s;
}

namespace {
Rect2 shape_bounds(const Shape& s) {
  if (s.kind == Shape::Kind::Circle) return {s.offset - Vec2{s.radius, s.radius}, {s.radius * 2, s.radius * 2}};
  return {s.offset - s.size * 0.5f, s.size};
}
}  // namespace

Rect2 CollisionObject::global_bounds() const { return shape_bounds(global_shape()); }

// Points exactly on the edge count as inside, whereas shapes_overlap does not accept mere
// touching.
bool CollisionObject::contains_point(Vec2 p) const {
  Shape s = global_shape();
  if (s.kind == Shape::Kind::Circle) return (p - s.offset).length_squared() <= s.radius * s.radius;
  if (s.kind == Shape::Kind::Rect) {
    Vec2 lo = s.offset - s.size * 0.5f, hi = s.offset + s.size * 0.5f;
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
  }
  return false;
}

bool shapes_overlap(const Shape& a, const Shape& b) {
  using K = Shape::Kind;
  if (a.kind == K::None || b.kind == K::None) return false;
  if (a.kind == K::Rect && b.kind == K::Rect) {
    Rect2 ra = shape_bounds(a), rb = shape_bounds(b);
    return ra.intersects(rb);
  }
  if (a.kind == K::Circle && b.kind == K::Circle) {
    float r = a.radius + b.radius;
    return (a.offset - b.offset).length_squared() < r * r;
  }
  const Shape& c = a.kind == K::Circle ? a : b;
  const Shape& r = a.kind == K::Circle ? b : a;
  Vec2 lo = r.offset - r.size * 0.5f, hi = r.offset + r.size * 0.5f;
  // q is the point of the rectangle nearest to the circle's centre. A centre inside the rectangle
  // is its own nearest point, at distance 0.
  Vec2 q{clampf(c.offset.x, lo.x, hi.x), clampf(c.offset.y, lo.y, hi.y)};
  return (c.offset - q).length_squared() < c.radius * c.radius;
}

// --- bodies ---

Vec2 CharacterBody::move_with_slide(Vec2 motion) {
  SceneTree* t = tree();
  PhysicsWorld* w = t ? t->physics() : nullptr;
  _hit = false;
  _normal = {};
  // Only circles slide. A body of another shape, a disabled one, or one without a world moves by
  // the full motion and reports no hit.
  if (!w || _disabled || _shape.kind != Shape::Kind::Circle) {
    translate(motion);  // nothing to collide with
    return motion;
  }
  Shape g = global_shape();
  Vec2 end = w->slide_circle(g.offset, g.radius, motion, _mask, this, &_hit, &_normal);
  // The slide works on the shape's centre, which may be offset from the node's origin, so the node
  // is moved by the displacement and not set to the end point.
  Vec2 moved = end - g.offset;
  set_global_position(global_position() + moved);
  return moved;
}

bool CharacterBody::move_and_slide(double dt) {
  // Leaves velocity and the last hit as they were, and keeps the division by dt below from meeting
  // zero.
  if (dt <= 0) return false;
  Vec2 moved = move_with_slide(_velocity * float(dt));
  // Drops the blocked part of the velocity: (100, 100) against a vertical wall on the right ends
  // near (0, 100).
  _velocity = moved / float(dt);
  return _hit;
}

// --- areas ---

bool Area::overlaps(const CollisionObject* body) const {
  if (!body || body->disabled() || _disabled) return false;
  return shapes_overlap(global_shape(), body->global_shape());
}

// Reports the set stored by the world, not a fresh test as overlaps() does.
std::vector<CollisionObject*> Area::overlapping_bodies() const {
  std::vector<CollisionObject*> out;
  for (auto& r : _inside)
    if (auto* b = r.get()) out.push_back(b);
  return out;
}

// --- world ---

void PhysicsWorld::attach(SceneTree& tree) {
  tree.set_physics(this);
  tree.node_added.connect(_scope, [this](Node* n) {
    if (auto* o = dynamic_cast<CollisionObject*>(n)) add(o);
    if (auto* t = dynamic_cast<TileLayer*>(n)) add_tiles(t);
  });
  tree.node_removing.connect(_scope, [this](Node* n) {
    if (auto* o = dynamic_cast<CollisionObject*>(n)) remove(o);
    if (auto* t = dynamic_cast<TileLayer*>(n)) remove_tiles(t);
  });
  // The signals cover later changes only; this walk collects the nodes already in the tree.
  tree.walk([this](Node* n) {
    if (auto* o = dynamic_cast<CollisionObject*>(n)) add(o);
    if (auto* t = dynamic_cast<TileLayer*>(n)) add_tiles(t);
    return true;
  });
}

void PhysicsWorld::add(CollisionObject* o) {
  if (o && std::find(_objects.begin(), _objects.end(), o) == _objects.end()) _objects.push_back(o);
}

void PhysicsWorld::remove(CollisionObject* o) {
  _objects.erase(std::remove(_objects.begin(), _objects.end(), o), _objects.end());
  // Areas that held it see it leave.
  for (auto* obj : _objects)
    if (auto* a = dynamic_cast<Area*>(obj)) {
      for (size_t i = 0; i < a->_inside.size(); ++i)
        if (a->_inside[i].get() == o) {
          // Erased before the signal goes out, so a handler that calls overlapping_bodies() no
          // longer finds the object.
          a->_inside.erase(a->_inside.begin() + long(i));
          a->body_exited.emit(o);
          break;
        }
    }
  if (auto* a = dynamic_cast<Area*>(o)) a->_inside.clear();
}

void PhysicsWorld::add_tiles(TileLayer* t) {
  if (t && std::find(_tiles.begin(), _tiles.end(), t) == _tiles.end()) _tiles.push_back(t);
}

void PhysicsWorld::remove_tiles(TileLayer* t) { _tiles.erase(std::remove(_tiles.begin(), _tiles.end(), t), _tiles.end()); }

void PhysicsWorld::gather_boxes(const Rect2& region, uint32_t mask, const CollisionObject* self,
                                std::vector<Box>& out) const {
  for (auto* o : _objects) {
    // The test is one-sided: the mover's mask against the obstacle's layer. The obstacle's own
    // mask plays no part.
    if (o == self || o->_disabled || !(o->_layer & mask)) continue;
    if (dynamic_cast<const Area*>(o)) continue;  // areas never block
    Shape s = o->global_shape();
    if (s.kind != Shape::Kind::Rect) continue;
    Rect2 b = shape_bounds(s);
    if (!b.intersects(region)) continue;
    out.push_back({b.pos, b.end()});
  }
  for (auto* t : _tiles) {
    const TileSet* ts = t->tile_set();
    if (!ts || !t->collision_enabled() || !(ts->collision_layer() & mask) || t->used_count() == 0) continue;
    Transform2D g = t->global_transform();
    Transform2D inv = g.inverse();
    // The region is brought into the layer's own space to find the candidate cells. A negative
    // scale can swap the two corners, so they are sorted per axis.
    Vec2 a = xform(inv, region.pos), b = xform(inv, region.end());
    Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)}, hi{std::max(a.x, b.x), std::max(a.y, b.y)};
    Cell c0 = t->local_to_map(lo), c1 = t->local_to_map(hi);
    float ts_px = float(t->tile_size());
    for (int y = c0.y; y <= c1.y; ++y)
      for (int x = c0.x; x <= c1.x; ++x) {
        if (!t->is_solid({x, y})) continue;
        // Back out of the layer's space, sorted again for the same reason. With tile size 16 and
        // an identity transform, cell (2, 1) gives the box (32, 16) to (48, 32).
        Vec2 p0 = xform(g, {float(x) * ts_px, float(y) * ts_px});
        Vec2 p1 = xform(g, {float(x + 1) * ts_px, float(y + 1) * ts_px});
        out.push_back({{std::min(p0.x, p1.x), std::min(p0.y, p1.y)}, {std::max(p0.x, p1.x), std::max(p0.y, p1.y)}});
      }
  }
}

void PhysicsWorld::gather_circles(const Rect2& region, uint32_t mask, const CollisionObject* self,
                                  std::vector<std::pair<Vec2, float>>& out) const {
  for (auto* o : _objects) {
    if (o == self || o->_disabled || !(o->_layer & mask)) continue;
    if (dynamic_cast<const Area*>(o)) continue;
    Shape s = o->global_shape();
    if (s.kind != Shape::Kind::Circle) continue;
    if (!shape_bounds(s).intersects(region)) continue;
    out.emplace_back(s.offset, s.radius);
  }
}

namespace {

// Pushes a circle out of one box; answers false when they do not overlap.
bool push_out_box(Vec2& c, float r, Vec2 lo, Vec2 hi, Vec2& normal) {
  Vec2 q{clampf(c.x, lo.x, hi.x), clampf(c.y, lo.y, hi.y)};
  Vec2 d = c - q;
  float d2 = d.length_squared();
  const float eps = 1e-4f;
  // Each push leaves the circle at distance r from the box; the slack keeps rounding from turning
  // that resting contact into a new hit.
  if (d2 >= (r - eps) * (r - eps)) return false;
  if (d2 > 1e-12f) {
    float dist = std::sqrt(d2);
    normal = d / dist;
    c = q + normal * r;
    return true;
  }
  // The centre is inside the box: out through the nearest side.
  float left = c.x - lo.x, right = hi.x - c.x, up = c.y - lo.y, down = hi.y - c.y;
  // Equal distances are settled in the order left, right, up, down.
  float m = std::min({left, right, up, down});
  if (m == left) {
    normal = {-1, 0};
    c.x = lo.x - r;
  } else if (m == right) {
    normal = {1, 0};
    c.x = hi.x + r;
  } else if (m == up) {
    normal = {0, -1};
    c.y = lo.y - r;
  } else {
    normal = {0, 1};
    c.y = hi.y + r;
  }
  return true;
}

bool push_out_circle(Vec2& c, float r, Vec2 oc, float orad, Vec2& normal) {
  Vec2 d = c - oc;
  float rr = r + orad;
  float d2 = d.length_squared();
  if (d2 >= (rr - 1e-4f) * (rr - 1e-4f)) return false;
  float dist = std::sqrt(d2);
  // Concentric circles give no direction to leave by, so up is used.
  normal = dist > 1e-6f ? d / dist : Vec2{0, -1};
  c = oc + normal * rr;
  return true;
}

}  // namespace

// Pushing out along the contact normal cancels the part of the motion that points into an obstacle
// and keeps the part along it, which is what makes the circle slide. hit and normal may be null;
// normal is written only on contact and ends up as that of the last push.
Vec2 PhysicsWorld::slide_circle(Vec2 from, float r, Vec2 motion, uint32_t mask, const CollisionObject* self, bool* hit,
                                Vec2* normal) const {
  if (hit) *hit = false;
  float len = motion.length();
  // Small sub-steps so a fast body never passes through a thin wall.
  int steps = std::clamp(int(std::ceil(len / std::max(0.5f, r * 0.5f))), 1, 256);
  // A sub-step is at most half the radius, or 0.5 for small circles: radius 8 and motion 10 give
  // ceil(10 / 4) = 3. At the cap of 256 the sub-steps grow longer instead.
  Vec2 sub = motion / float(steps);
  Vec2 c = from;
  // Bounds the whole path, widened by the radius and a margin of 1, so that one gathering serves
  // all sub-steps.
  Rect2 sweep = Rect2(from, {}).merge(Rect2(from + motion, {})).grow(r + 1.0f);
  std::vector<Box> boxes;
  std::vector<std::pair<Vec2, float>> circles;
  gather_boxes(sweep, mask, self, boxes);
  gather_circles(sweep, mask, self, circles);
  if (boxes.empty() && circles.empty()) return from + motion;
  for (int s = 0; s < steps; ++s) {
    c += sub;
    // Deepest overlap first, then look again: a flat wall made of several boxes pushes
    // straight out instead of catching on the seams; corners settle in a few passes.
    for (int pass = 0; pass < 8; ++pass) {
      float deepest = 0.0f;
      Vec2 best_c = c, best_n;
      for (const auto& b : boxes) {
        Vec2 t = c, n;
        if (!push_out_box(t, r, b.lo, b.hi, n)) continue;
        float depth = (t - c).length();
        if (depth > deepest) {
          deepest = depth;
          best_c = t;
          best_n = n;
        }
      }
      for (const auto& [oc, orad] : circles) {
        Vec2 t = c, n;
        if (!push_out_circle(t, r, oc, orad, n)) continue;
        float depth = (t - c).length();
        if (depth > deepest) {
          deepest = depth;
          best_c = t;
          best_n = n;
        }
      }
      // Without any overlap left the remaining passes would change nothing.
      if (deepest <= 0.0f) break;
      c = best_c;
      if (hit) *hit = true;
      if (normal) *normal = best_n;
    }
  }
  return c;
}

// Tests the place as it stands and moves nothing. The comparisons are strict, so a circle that
// just touches an obstacle is not blocked.
bool PhysicsWorld::circle_blocked(Vec2 center, float r, uint32_t mask, const CollisionObject* self) const {
  Rect2 region{center - Vec2{r, r}, {r * 2, r * 2}};
  std::vector<Box> boxes;
  gather_boxes(region, mask, self, boxes);
  for (const auto& b : boxes) {
    Vec2 q{clampf(center.x, b.lo.x, b.hi.x), clampf(center.y, b.lo.y, b.hi.y)};
    if ((center - q).length_squared() < r * r) return true;
  }
  std::vector<std::pair<Vec2, float>> circles;
  gather_circles(region, mask, self, circles);
  for (const auto& [oc, orad] : circles)
    if ((center - oc).length_squared() < (r + orad) * (r + orad)) return true;
  return false;
}

void PhysicsWorld::step(double) {
  auto objects = _objects;
  for (auto* o : objects)
    if (o->_pending_disable) {
      o->_pending_disable = false;
      o->_disabled = o->_pending_value;
    }
  // Areas compare who is inside now with who was inside before.
  std::vector<Ref<Area>> areas;
  for (auto* o : _objects)
    if (auto* a = dynamic_cast<Area*>(o)) areas.emplace_back(a);
  // Signal handlers run inside this loop and may change the world's list, so it goes over a
  // separate list of handles and skips those that have become empty.
  for (auto& ar : areas) {
    Area* a = ar.get();
    if (!a) continue;
    std::vector<Ref<CollisionObject>> now;
    // An area that is disabled or not monitoring gets an empty list, so the bodies it held leave
    // in this step.
    if (a->_monitoring && !a->_disabled) {
      for (auto* o : _objects) {
        // Areas do not detect each other. The body's layer has to be in the area's mask; the
        // body's own mask is not consulted.
        if (o == a || dynamic_cast<Area*>(o) || o->_disabled || !(o->_layer & a->_mask)) continue;
        if (a->overlaps(o)) now.emplace_back(o);
      }
    }
    std::vector<CollisionObject*> left, entered;
    for (auto& old : a->_inside) {
      CollisionObject* o = old.get();
      if (!o) continue;
      bool still = std::any_of(now.begin(), now.end(), [&](const Ref<CollisionObject>& n) { return n.get() == o; });
      if (!still) left.push_back(o);
    }
    for (auto& n : now) {
      bool was = std::any_of(a->_inside.begin(), a->_inside.end(),
                             [&](const Ref<CollisionObject>& o) { return o.get() == n.get(); });
      if (!was) entered.push_back(n.get());
    }
    // Stored before the signals, so handlers that call overlapping_bodies() see the new set. The
    // differences are already worked out by now, and exits are sent before entries.
    a->_inside = std::move(now);
    Ref<Area> keep(a);
    for (auto* o : left) {
      if (!keep) break;
      a->body_exited.emit(o);
    }
    for (auto& eref : entered) {
      if (!keep) break;
      a->body_entered.emit(eref);
    }
  }
}

// Layers and masks play no part here, and areas qualify like any other object.
std::vector<CollisionObject*> PhysicsWorld::pick(Vec2 point) const {
  std::vector<CollisionObject*> out;
  for (auto* o : _objects)
    if (o->_pickable && !o->_disabled && o->contains_point(point)) out.push_back(o);
  return out;
}

}  // namespace tw
