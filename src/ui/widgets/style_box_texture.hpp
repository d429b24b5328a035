/*
 * Keeps a texture handle, four slice margins and a tint, which draw passes to the canvas together.
 */
#pragma once
// A nine-slice picture: corners kept, edges and middle stretched.
#include <memory>

#include "engine/gfx/texture.hpp"
#include "engine/math.hpp"
#include "ui/widgets/style_box.hpp"

namespace tw::ui {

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
  // Indexed by Side like the content margins of the base class, but independent of them: these say
  // where the picture is cut, those how far children are inset. Setting one leaves the other
  // alone.
  float _margin[4] = {0, 0, 0, 0};
  Color _modulate = Color::white();
};

}  // namespace tw::ui
