/*
 * Supplies the value types and inline helpers used for geometry and colour arithmetic. Vec2
 * converts implicitly to and from gfx::Vec2f, and Rect2 to gfx::Rect, so results pass to the
 * drawing layer without casts. The functions work on their arguments or their own object and share
 * no state. Rect2 derives its far corner from pos and size, and its tests and merge rely on a size
 * that is not negative.
 */
#pragma once
// Small 2D math for the engine and the world: points, integer cells, rectangles, colours.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "core/defs/common.hpp"
#include "engine/gfx/types.hpp"

namespace tw {

using Color = gfx::Color;
using Transform2D = gfx::Transform2D;
using gfx::BlendMode;

constexpr float kPi = 3.14159265358979323846f;

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2(gfx::Vec2f v) : x(v.x), y(v.y) {}  // NOLINT: implicit on purpose
  constexpr operator gfx::Vec2f() const { return {x, y}; }

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator/(Vec2 o) const { return {x / o.x, y / o.y}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Exact comparison without a tolerance, so values reached by different arithmetic may compare
  // unequal.
  constexpr bool operator==(const Vec2&) const = default;

  float length() const { return std::sqrt(x * x + y * y); }
  constexpr float length_squared() const { return x * x + y * y; }
  float distance_to(Vec2 o) const { return (o - *this).length(); }
  constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
  constexpr float cross(Vec2 o) const { return x * o.y - y * o.x; }
  // The zero vector has no direction and comes back as zero, which avoids dividing by zero.
  Vec2 normalized() const {
    float l = length();
    return l > 0.0f ? Vec2{x / l, y / l} : Vec2{};
  }
  // Only ever shortens: (3, 4) has length 5, so with max_len 1 it becomes (0.6, 0.8).
  Vec2 limit_length(float max_len = 1.0f) const {
    float l = length();
    return (l > max_len && l > 0.0f) ? *this * (max_len / l) : *this;
  }
  // Returns the target itself once delta covers the remaining distance, so repeated calls settle
  // there instead of jittering around it.
  Vec2 move_toward(Vec2 to, float delta) const {
    Vec2 d = to - *this;
    float l = d.length();
    return (l <= delta || l <= 1e-6f) ? to : *this + d * (delta / l);
  }
  // t is not clamped; values outside 0 to 1 extrapolate past the ends.
  constexpr Vec2 lerp(Vec2 to, float t) const { return {x + (to.x - x) * t, y + (to.y - y) * t}; }
  Vec2 floor() const { return {std::floor(x), std::floor(y)}; }
  Vec2 round() const { return {std::round(x), std::round(y)}; }
  Vec2 abs() const { return {std::fabs(x), std::fabs(y)}; }
  float angle() const { return std::atan2(y, x); }
  // With y pointing down, a positive angle turns clockwise on screen: (1, 0) by kPi / 2 becomes
  // about (0, 1).
  Vec2 rotated(float radians) const {
    float c = std::cos(radians), s = std::sin(radians);
    return {x * c - y * s, x * s + y * c};
  }
};
inline constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

// A cell's position as a point (its top-left corner in cell units).
inline constexpr Vec2 cell_vec(Cell c) { return {float(c.x), float(c.y)}; }

// Axis-aligned rectangle: position is the top-left corner, size may not be negative.
struct Rect2 {
  Vec2 pos;
  Vec2 size;

  constexpr Rect2() = default;
  constexpr Rect2(Vec2 p, Vec2 s) : pos(p), size(s) {}
  constexpr Rect2(float x, float y, float w, float h) : pos(x, y), size(w, h) {}
  constexpr operator gfx::Rect() const { return {pos.x, pos.y, size.x, size.y}; }

  constexpr Vec2 end() const { return pos + size; }
  constexpr Vec2 center() const { return pos + size * 0.5f; }
  constexpr bool has_area() const { return size.x > 0.0f && size.y > 0.0f; }
  // Half-open: the left and top edges belong to the rectangle, the right and bottom do not.
  constexpr bool has_point(Vec2 p) const {
    return p.x >= pos.x && p.y >= pos.y && p.x < pos.x + size.x && p.y < pos.y + size.y;
  }
  // The comparisons are strict, so rectangles that only share an edge do not intersect. A
  // zero-size rectangle strictly inside another one does.
  constexpr bool intersects(const Rect2& o) const {
    return pos.x < o.pos.x + o.size.x && o.pos.x < pos.x + size.x && pos.y < o.pos.y + o.size.y &&
           o.pos.y < pos.y + size.y;
  }
  // Moves every side outwards, so size grows by twice the amount: {10, 10, 4, 4} grown by 1 is {9,
  // 9, 6, 6}.
  constexpr Rect2 grow(float by) const { return {pos - Vec2{by, by}, size + Vec2{by * 2, by * 2}}; }
  // A zero-size rectangle still contributes its position, so two such points merge into the bounds
  // of the segment between them.
  Rect2 merge(const Rect2& o) const {
    Vec2 a{std::min(pos.x, o.pos.x), std::min(pos.y, o.pos.y)};
    Vec2 b{std::max(end().x, o.end().x), std::max(end().y, o.end().y)};
    return {a, b - a};
  }
  constexpr bool operator==(const Rect2&) const = default;
};

inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float lerpf(float a, float b, float t) { return a + (b - a) * t; }
// Never overshoots: from 0 towards 10 with delta 3 gives 3, 6, 9, 10.
inline float move_towardf(float from, float to, float delta) {
  return std::fabs(to - from) <= delta ? to : from + (to > from ? delta : -delta);
}

inline Color color_lerp(const Color& a, const Color& b, float t) {
  return {lerpf(a.r, b.r, t), lerpf(a.g, b.g, t), lerpf(a.b, b.b, t), lerpf(a.a, b.a, t)};
}
inline Color with_alpha(Color c, float a) {
  c.a = a;
  return c;
}
// "2b1d2e", "#2b1d2e" or "2b1d2ecc"; anything else answers `def`.
Color color_hex(const std::string& hex, Color def = Color::white());

// Transform helpers over the drawing layer's affine type.
Transform2D make_transform(Vec2 position, float rotation, Vec2 scale);
inline Vec2 xform(const Transform2D& t, Vec2 p) { return Vec2(t.apply(p)); }
inline Vec2 transform_origin(const Transform2D& t) { return {t.tx, t.ty}; }

}  // namespace tw
