#pragma once
// Backgrounds of controls: a flat box (colour, border, rounded corners) or a nine-slice
// picture, each with content margins that keep children off the edges.
#include <memory>

#include "engine/gfx/texture.hpp"
#include "engine/math.hpp"
#include "engine/scene/canvas.hpp"

namespace tw::ui {

enum Side : int { SideLeft = 0, SideTop = 1, SideRight = 2, SideBottom = 3 };

class StyleBox {
 public:
  virtual ~StyleBox() = default;
  virtual void draw(Canvas& canvas, const Rect2& rect) const = 0;
  virtual std::shared_ptr<StyleBox> clone() const = 0;
  virtual bool is_picture() const { return false; }

  float content_margin(Side s) const { return _content[s]; }
  void set_content_margin(Side s, float v) { _content[s] = v; }
  void set_content_margin_all(float v) { _content[0] = _content[1] = _content[2] = _content[3] = v; }
  // Left + right, top + bottom.
  Vec2 minimum_size() const { return {_content[0] + _content[2], _content[1] + _content[3]}; }
  Rect2 content_rect(const Rect2& r) const {
    return {r.pos + Vec2{_content[0], _content[1]},
            Vec2{std::max(0.0f, r.size.x - _content[0] - _content[2]), std::max(0.0f, r.size.y - _content[1] - _content[3])}};
  }

 private:
  float _content[4] = {0, 0, 0, 0};
};

using StyleBoxPtr = std::shared_ptr<const StyleBox>;

// Draws nothing; keeps only its margins (a tab bar without a panel around its pages).
class StyleBoxEmpty : public StyleBox {
 public:
  void draw(Canvas&, const Rect2&) const override {}
  std::shared_ptr<StyleBox> clone() const override { return std::make_shared<StyleBoxEmpty>(*this); }
};

class StyleBoxFlat : public StyleBox {
 public:
  StyleBoxFlat() = default;
  explicit StyleBoxFlat(Color bg, float radius = 0.0f) : _bg(bg), _radius(radius) {}

  Color bg_color() const { return _bg; }
  void set_bg_color(Color c) { _bg = c; }
  float corner_radius() const { return _radius; }
  void set_corner_radius(float r) { _radius = r < 0 ? 0 : r; }
  float border_width() const { return _border; }
  Color border_color() const { return _border_color; }
  void set_border(float width, Color c) {
    _border = width < 0 ? 0 : width;
    _border_color = c;
  }
  bool draw_center() const { return _draw_center; }
  void set_draw_center(bool on) { _draw_center = on; }

  void draw(Canvas& canvas, const Rect2& rect) const override;
  std::shared_ptr<StyleBox> clone() const override { return std::make_shared<StyleBoxFlat>(*this); }

 private:
  Color _bg = Color::white();
  float _radius = 0.0f;
  float _border = 0.0f;
  Color _border_color = Color::black();
  bool _draw_center = true;
};

class StyleBoxTexture : public StyleBox {
 public:
  StyleBoxTexture() = default;
  StyleBoxTexture(gfx::Texture tex, float margin) : _tex(tex) { set_texture_margin_all(margin); }

  gfx::Texture texture() const { return _tex; }
  void set_texture(gfx::Texture t) { _tex = t; }
  float texture_margin(Side s) const { return _margin[s]; }
  void set_texture_margin_all(float m) { _margin[0] = _margin[1] = _margin[2] = _margin[3] = m; }
  Color modulate() const { return _modulate; }
  void set_modulate(Color c) { _modulate = c; }
  bool is_picture() const override { return true; }

  void draw(Canvas& canvas, const Rect2& rect) const override;
  std::shared_ptr<StyleBox> clone() const override { return std::make_shared<StyleBoxTexture>(*this); }

 private:
  gfx::Texture _tex;
  float _margin[4] = {0, 0, 0, 0};
  Color _modulate = Color::white();
};

}  // namespace tw::ui
