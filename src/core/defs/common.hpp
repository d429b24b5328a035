#pragma once
// Small value types shared by the definition records.
#include <cstdint>
#include <string>
#include <vector>

#include "core/defs/ordered_map.hpp"
#include "core/json.hpp"

namespace tw {

struct Vec2i {
  int64_t x = 0;
  int64_t y = 0;
  bool operator==(const Vec2i&) const = default;
};

// One tile of a grid, as the placement rules, the server and the engine's grids all use it.
struct Cell {
  int64_t x = 0;
  int64_t y = 0;
  constexpr Cell() = default;
  constexpr Cell(int64_t x_, int64_t y_) : x(x_), y(y_) {}
  explicit constexpr Cell(const Vec2i& v) : x(v.x), y(v.y) {}
  constexpr Vec2i to_vec2i() const { return Vec2i{x, y}; }
  constexpr Cell operator+(Cell o) const { return {x + o.x, y + o.y}; }
  constexpr Cell operator-(Cell o) const { return {x - o.x, y - o.y}; }
  constexpr bool operator==(const Cell&) const = default;
  // Row by row, then left to right.
  constexpr bool operator<(const Cell& o) const { return y != o.y ? y < o.y : x < o.x; }
};

struct CellHash {
  size_t operator()(const Cell& v) const noexcept {
    return size_t((uint64_t(v.x) << 32) ^ uint64_t(uint32_t(v.y)) ^ (uint64_t(v.y) >> 32 << 16));
  }
};

// Tile rectangle: position and size.
struct Rect2i {
  int64_t x = 0;
  int64_t y = 0;
  int64_t w = 0;
  int64_t h = 0;
  bool operator==(const Rect2i&) const = default;
};

struct ColorRGB {
  double r = 1.0;
  double g = 1.0;
  double b = 1.0;
  bool operator==(const ColorRGB&) const = default;
};

// id -> whole-number amount, in file order (recipe ingredients, project requirements).
using AmountMap = OrderedMap<int64_t>;

// Conversion helpers the records share; all tolerate any JSON value.
namespace defs {
// A list of texts; entries that are not text are skipped.
std::vector<std::string> str_list(const Json& v);
// An object of numbers, each truncated to a whole number (non-numbers give 0).
AmountMap amount_map(const Json& v);
// [x, y] as whole numbers; `def` unless a list of at least two entries.
Vec2i int_pair(const Json& v, Vec2i def);
}  // namespace defs

}  // namespace tw
