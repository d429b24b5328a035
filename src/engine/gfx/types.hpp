#pragma once
// Plain value types shared by the drawing interface. Pixel coordinates: origin top-left, y down.
#include <algorithm>
#include <cstdint>

namespace tw::gfx {

struct Vec2f {
  float x = 0.0f;
  float y = 0.0f;
};

// Straight (not premultiplied) alpha, components 0..1.
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color transparent() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Color rgba8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  // Component-wise product: how a node's modulate combines with its parent's.
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr bool operator==(const Color&) const = default;
};

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  constexpr bool operator==(const Rect&) const = default;
};

struct IRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  constexpr bool empty() const { return w <= 0 || h <= 0; }
  constexpr IRect intersect(const IRect& o) const {
    int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  }
  constexpr bool operator==(const IRect&) const = default;
};

// 2D affine transform: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Transform2D {
  float a = 1.0f, b = 0.0f;
  float c = 0.0f, d = 1.0f;
  float tx = 0.0f, ty = 0.0f;

  static Transform2D translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static Transform2D scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Transform2D rotation(float radians);
  // this * o: applies o first, then this.
  Transform2D operator*(const Transform2D& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Vec2f apply(Vec2f p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Identity when the transform cannot be inverted (zero scale).
  Transform2D inverse() const;
};

enum class BlendMode : uint8_t {
  Normal,    // src alpha over
  Additive,  // src * alpha added to what is there
};

}  // namespace tw::gfx
