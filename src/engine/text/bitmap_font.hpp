#pragma once
// Bitmap fonts in the BMFont text format (.fnt with its page pictures), drawn at whole
// multiples of their own size only. Layout (measuring, wrapping, glyph placement) needs no
// display; drawing turns glyphs into draw-list quads.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/utf8.hpp"  // text is laid out by code point
#include "engine/gfx/draw_list.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/math.hpp"

namespace tw {

struct Glyph {
  int x = 0, y = 0, w = 0, h = 0;  // region on its page
  int xoffset = 0, yoffset = 0;    // from the pen position at the line's top
  int xadvance = 0;
  int page = 0;
};

// One glyph placed by layout, in pixels relative to the text's top-left, already scaled.
struct PlacedGlyph {
  Rect2 src;
  Rect2 dst;
  int page = 0;
};

class BitmapFont {
 public:
  BitmapFont() = default;

  // Parses the text form of a .fnt file. False (and a reason) when it is not a font: no
  // "common" line or no characters. Page files are kept as written.
  bool parse(const std::string& text, std::string* error = nullptr);
  // Reads path and loads its pages (relative to the .fnt's folder) through cache.
  bool load(const std::string& path, gfx::TextureCache* cache, std::string* error = nullptr);
  // The engine's own small pixel font (ASCII and a few marks), always available. With a
  // cache its page is made as a texture; without one it only lays out.
  static BitmapFont builtin(gfx::TextureCache* cache = nullptr);
  // The font at path, or the built-in one (with a warning) when the file is missing or is not
  // a font.
  static BitmapFont load_or_builtin(const std::string& path, gfx::TextureCache* cache);

  bool valid() const { return !_glyphs.empty(); }
  bool is_builtin() const { return _builtin; }
  // The size the font was drawn at (the .fnt "size"; the line height when absent).
  int base_size() const { return _size; }
  // Whole-number scale for a requested pixel size: the nearest multiple, at least 1.
  int scale_for(int size) const;
  int line_height(int size) const { return _line_height * scale_for(size); }
  int ascent(int size) const { return _base * scale_for(size); }

  const Glyph* glyph(uint32_t cp) const;
  int kerning(uint32_t first, uint32_t second) const;

  // Width of the widest line ("\n" breaks lines) at size.
  float line_width(const std::string& s, int size) const;
  Vec2 measure(const std::string& s, int size) const;
  // Breaks at spaces and "\n" so no line is wider than width; a word wider than the width is
  // broken between characters. Spaces at a break are dropped.
  std::vector<std::string> wrap(const std::string& s, float width, int size) const;
  Vec2 measure_wrapped(const std::string& s, float width, int size) const;

  // Glyphs of one line at pen (top-left of the line).
  void layout_line(const std::string& line, Vec2 pen, int size, std::vector<PlacedGlyph>& out) const;

  gfx::TextureId page_texture(int page) const {
    return page >= 0 && page < int(_pages.size()) ? _pages[size_t(page)].id : gfx::kNoTexture;
  }
  const std::vector<std::string>& page_files() const { return _page_files; }
  int page_count() const { return int(_page_files.size()); }

  // Draws one line: quads into list with transform xf.
  void draw_line(gfx::DrawList& list, const Transform2D& xf, Vec2 pen, const std::string& line, int size,
                 Color c, BlendMode blend = BlendMode::Normal) const;

 private:
  float advance_of(const std::vector<uint32_t>& cps, size_t from, size_t to, int scale) const;

  std::unordered_map<uint32_t, Glyph> _glyphs;
  std::unordered_map<uint64_t, int> _kerning;
  std::vector<std::string> _page_files;
  std::vector<gfx::Texture> _pages;
  int _size = 0;
  int _line_height = 0;
  int _base = 0;
  bool _builtin = false;
};

}  // namespace tw
