#pragma once
// Text placed in the world (floating amounts, name tags): a box with alignment, optional
// wrapping and an outline, drawn with a bitmap font.
#include <memory>
#include <string>

#include "engine/scene/node2d.hpp"
#include "engine/text/bitmap_font.hpp"

namespace tw {

class Label2D : public Node2D {
 public:
  using Node2D::Node2D;

  std::string text() const override { return _text; }
  void set_text(std::string t) { _text = std::move(t); }
  // Without a font of its own the engine's default font is used.
  void set_font(std::shared_ptr<const BitmapFont> f) { _font = std::move(f); }
  const BitmapFont* font() const { return _font.get(); }
  int font_size() const { return _size; }
  void set_font_size(int s) { _size = s > 0 ? s : 1; }
  Color color() const { return _color; }
  void set_color(Color c) { _color = c; }
  void set_outline(int size, Color c) {
    _outline = size > 0 ? size : 0;
    _outline_color = c;
  }
  int outline_size() const { return _outline; }
  // The box the text is laid out in, from the node's origin.
  void set_box(Rect2 box) { _box = box; }
  Rect2 box() const { return _box; }
  void set_align(HAlign h, VAlign v = VAlign::Top) {
    _h = h;
    _v = v;
  }
  void set_wrap(bool on) { _wrap = on; }

  void draw(Canvas& canvas) override;

 private:
  std::string _text;
  std::shared_ptr<const BitmapFont> _font;
  int _size = 8;
  Color _color = Color::white();
  Color _outline_color = Color::black();
  int _outline = 0;
  Rect2 _box{0, 0, 80, 10};
  HAlign _h = HAlign::Left;
  VAlign _v = VAlign::Top;
  bool _wrap = false;
};

}  // namespace tw
