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
