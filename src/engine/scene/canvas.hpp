#pragma once
// Immediate drawing for a canvas item's draw(): shapes, pictures, nine-slice boxes and text,
// in the item's local coordinates, turned into draw-list quads.
#include <string>

#include "engine/gfx/draw_list.hpp"
#include "engine/math.hpp"

namespace tw {

class BitmapFont;
enum class HAlign : unsigned char { Left, Center, Right };
enum class VAlign : unsigned char { Top, Center, Bottom };

class Canvas {
 public:
  Canvas(gfx::DrawList& list, const Transform2D& xf, Color modulate, BlendMode blend = BlendMode::Normal)
      : _list(&list), _xf(xf), _modulate(modulate), _blend(blend) {}

  gfx::DrawList& list() { return *_list; }
  const Transform2D& transform() const { return _xf; }
  void set_transform(const Transform2D& xf) { _xf = xf; }
  Color modulate() const { return _modulate; }
  void set_modulate(Color c) { _modulate = c; }
  BlendMode blend() const { return _blend; }
  void set_blend(BlendMode b) { _blend = b; }
  // The screen (viewport) size, so items can skip what lies off screen.
  void set_viewport(Vec2 size) { _viewport = size; }
  Vec2 viewport() const { return _viewport; }
  // The part of local space that lands on screen (empty when the viewport is unknown).
  Rect2 visible_rect() const;
  // The font used when an item names none.
  const BitmapFont* default_font() const { return _font; }
  void set_default_font(const BitmapFont* f) { _font = f; }

  void rect(const Rect2& r, Color c);
  // Outline inside the rectangle's edge.
  void rect_outline(const Rect2& r, Color c, float width = 1.0f);
  // Dashes along the four edges: dash on, gap off (pixels).
  void dashed_rect(const Rect2& r, Color c, float width = 1.0f, float dash = 3.0f, float gap = 2.0f);
  void line(Vec2 a, Vec2 b, Color c, float width = 1.0f);
  void dashed_line(Vec2 a, Vec2 b, Color c, float width = 1.0f, float dash = 3.0f, float gap = 2.0f);
  // A filled disc built from one-pixel rows (pixel art look).
  void circle(Vec2 center, float radius, Color c);
  void rounded_rect(const Rect2& r, Color c, float radius);

  // The whole picture with its top-left at pos.
  void texture(gfx::TextureId tex, Vec2 size, Vec2 pos, Color c = Color::white());
  // Region src of the picture into dst (negative src size mirrors).
  void texture_region(gfx::TextureId tex, const Rect2& src, const Rect2& dst, Color c = Color::white());
  // Nine-slice box: corners keep their size, edges and centre stretch.
  void nine_slice(gfx::TextureId tex, Vec2 tex_size, const Rect2& dst, float margin_l, float margin_t,
                  float margin_r, float margin_b, Color c = Color::white(), bool draw_center = true);

  // Text with its first line's top-left at pos (no wrapping); size in pixels.
  void text(const BitmapFont& font, Vec2 pos, const std::string& s, int size, Color c);
  // Text wrapped to box width, aligned in the box; an outline of outline_size pixels first.
  void text_box(const BitmapFont& font, const Rect2& box, const std::string& s, int size, Color c,
                HAlign h = HAlign::Left, VAlign v = VAlign::Top, bool wrap = true, int outline_size = 0,
                Color outline = Color::black());

 private:
  Color mod(Color c) const { return c * _modulate; }
  gfx::DrawList* _list;
  Transform2D _xf;
  Color _modulate;
  BlendMode _blend;
  Vec2 _viewport;
  const BitmapFont* _font = nullptr;
};

}  // namespace tw
