/*
 * Holds the fill, corner and border settings that draw reads; clone copies them all into a new
 * box, so changing the copy leaves this one as it was.
 */
#pragma once
// A box of one colour with an optional border and rounded corners.
#include <memory>

#include "engine/math.hpp"
#include "ui/widgets/style_box.hpp"

namespace tw::ui {

class StyleBoxFlat : public StyleBox {
 public:
  StyleBoxFlat() = default;
  explicit StyleBoxFlat(Color bg, float radius = 0.0f) : _bg(bg), _radius(radius) {}

  Color bg_color() const { return _bg; }
  void set_bg_color(Color c) { _bg = c; }
  float corner_radius() const { return _radius; }
  // A negative radius becomes 0, which draw paints as square corners.
  void set_corner_radius(float r) { _radius = r < 0 ? 0 : r; }
  float border_width() const { return _border; }
  Color border_color() const { return _border_color; }
  // A negative width becomes 0, and draw then takes its borderless path whatever the border colour
  // is.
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

}  // namespace tw::ui
