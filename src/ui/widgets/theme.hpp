#pragma once
// A theme: colours, constants, font sizes, fonts and style boxes by (type, name), and type
// variations ("PrimaryButton" is a variation of "Button"). Controls look an item up along
// their variation and type chain, first in the nearest ancestor's theme, then in the
// program's default theme, then in the toolkit's built-in theme.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math.hpp"
#include "engine/text/bitmap_font.hpp"
#include "ui/widgets/style_box.hpp"

namespace tw::ui {

using FontPtr = std::shared_ptr<const BitmapFont>;

class Theme {
 public:
  void set_color(std::string_view type, std::string_view name, Color c) { put(_colors, type, name, c); }
  void set_constant(std::string_view type, std::string_view name, int v) { put(_constants, type, name, v); }
  void set_font_size(std::string_view type, std::string_view name, int v) { put(_font_sizes, type, name, v); }
  void set_font(std::string_view type, std::string_view name, FontPtr f) { put(_fonts, type, name, std::move(f)); }
  void set_stylebox(std::string_view type, std::string_view name, StyleBoxPtr s) { put(_boxes, type, name, std::move(s)); }
  // A variation is looked up under its own name first, then under its base type.
  void set_type_variation(std::string_view variation, std::string_view base_type) {
    ++_revision;
    _variations[std::string(variation)] = std::string(base_type);
  }

  std::optional<Color> color(std::string_view type, std::string_view name) const { return get(_colors, type, name); }
  std::optional<int> constant(std::string_view type, std::string_view name) const { return get(_constants, type, name); }
  std::optional<int> font_size(std::string_view type, std::string_view name) const { return get(_font_sizes, type, name); }
  FontPtr font(std::string_view type, std::string_view name) const { return get(_fonts, type, name).value_or(nullptr); }
  StyleBoxPtr stylebox(std::string_view type, std::string_view name) const {
    return get(_boxes, type, name).value_or(nullptr);
  }
  bool has_color(std::string_view type, std::string_view name) const { return color(type, name).has_value(); }
  bool has_stylebox(std::string_view type, std::string_view name) const { return stylebox(type, name) != nullptr; }
  // "" when the name is no variation here (the view lives as long as the theme is unchanged).
  std::string_view variation_base(std::string_view variation) const;

  FontPtr default_font() const { return _default_font; }
  void set_default_font(FontPtr f) {
    ++_revision;
    _default_font = std::move(f);
  }
  int default_font_size() const { return _default_font_size; }
  void set_default_font_size(int s) {
    ++_revision;
    _default_font_size = s;
  }

  // Copies every item of other over ours (items other lacks stay).
  void merge(const Theme& other);
  void clear();

  // The program's theme, replaced by whoever applies the game's look at start.
  static std::shared_ptr<Theme> project_default();
  static void set_project_default(std::shared_ptr<Theme> theme);
  // The toolkit's own neutral look, used when nothing else has an item.
  static const Theme& builtin();
  // Rises with every change of any theme, so controls measure again.
  static uint64_t revision() { return _revision; }

 private:
  static inline uint64_t _revision = 1;
  // type -> name -> value, searchable by views without building strings.
  template <class V>
  using Table = std::map<std::string, std::map<std::string, V, std::less<>>, std::less<>>;
  template <class V, class X>
  static void put(Table<V>& t, std::string_view type, std::string_view name, X&& v) {
    ++_revision;
    auto it = t.find(type);
    if (it == t.end()) it = t.emplace(std::string(type), std::map<std::string, V, std::less<>>{}).first;
    it->second[std::string(name)] = std::forward<X>(v);
  }
  template <class V>
  static std::optional<V> get(const Table<V>& t, std::string_view type, std::string_view name) {
    auto it = t.find(type);
    if (it == t.end()) return std::nullopt;
    auto jt = it->second.find(name);
    if (jt == it->second.end()) return std::nullopt;
    return jt->second;
  }
  template <class V>
  static void merge_table(Table<V>& into, const Table<V>& from) {
    for (auto& [type, items] : from)
      for (auto& [name, v] : items) put(into, type, name, v);
  }

  Table<Color> _colors;
  Table<int> _constants;
  Table<int> _font_sizes;
  Table<FontPtr> _fonts;
  Table<StyleBoxPtr> _boxes;
  std::map<std::string, std::string, std::less<>> _variations;
  FontPtr _default_font;
  int _default_font_size = 0;
};

}  // namespace tw::ui
