#pragma once
// A theme: colours, constants, font sizes, fonts and style boxes by (type, name), and type
// variations ("PrimaryButton" is a variation of "Button"). Controls look an item up along
// their variation and type chain, first in the nearest ancestor's theme, then in the
// program's default theme, then in the toolkit's built-in theme.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.hpp"
#include "engine/text/bitmap_font.hpp"
#include "ui/widgets/style_box.hpp"

namespace tw::ui {

using FontPtr = std::shared_ptr<const BitmapFont>;

class Theme {
 public:
  void set_color(const std::string& type, const std::string& name, Color c) { _colors[{type, name}] = c; }
  void set_constant(const std::string& type, const std::string& name, int v) { _constants[{type, name}] = v; }
  void set_font_size(const std::string& type, const std::string& name, int v) { _font_sizes[{type, name}] = v; }
  void set_font(const std::string& type, const std::string& name, FontPtr f) { _fonts[{type, name}] = std::move(f); }
  void set_stylebox(const std::string& type, const std::string& name, StyleBoxPtr s) { _boxes[{type, name}] = std::move(s); }
  // A variation is looked up under its own name first, then under its base type.
  void set_type_variation(const std::string& variation, const std::string& base_type) { _variations[variation] = base_type; }

  std::optional<Color> color(const std::string& type, const std::string& name) const;
  std::optional<int> constant(const std::string& type, const std::string& name) const;
  std::optional<int> font_size(const std::string& type, const std::string& name) const;
  FontPtr font(const std::string& type, const std::string& name) const;
  StyleBoxPtr stylebox(const std::string& type, const std::string& name) const;
  bool has_color(const std::string& type, const std::string& name) const { return color(type, name).has_value(); }
  bool has_stylebox(const std::string& type, const std::string& name) const { return stylebox(type, name) != nullptr; }
  // "" when the name is no variation here.
  std::string variation_base(const std::string& variation) const;

  FontPtr default_font() const { return _default_font; }
  void set_default_font(FontPtr f) { _default_font = std::move(f); }
  int default_font_size() const { return _default_font_size; }
  void set_default_font_size(int s) { _default_font_size = s; }

  // Copies every item of other over ours (items other lacks stay).
  void merge(const Theme& other);
  void clear();

  // The program's theme, replaced by whoever applies the game's look at start.
  static std::shared_ptr<Theme> project_default();
  static void set_project_default(std::shared_ptr<Theme> theme);
  // The toolkit's own neutral look, used when nothing else has an item.
  static const Theme& builtin();

 private:
  using Key = std::pair<std::string, std::string>;
  std::map<Key, Color> _colors;
  std::map<Key, int> _constants;
  std::map<Key, int> _font_sizes;
  std::map<Key, FontPtr> _fonts;
  std::map<Key, StyleBoxPtr> _boxes;
  std::map<std::string, std::string> _variations;
  FontPtr _default_font;
  int _default_font_size = 0;
};

}  // namespace tw::ui
