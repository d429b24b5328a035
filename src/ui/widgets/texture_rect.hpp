/*
 * Declares a control that shows one texture. Changing the texture or expand mode updates the
 * minimum size, while stretch mode and flip affect drawing alone and so skip that step.
 */
#pragma once
// A picture, sized and stretched inside its rectangle.
#include <cstdint>
#include <string>

#include "engine/gfx/texture.hpp"
#include "ui/widgets/control.hpp"

namespace tw::ui {

enum class ExpandMode : uint8_t { KeepSize, IgnoreSize };
// Only the KeepAspect modes preserve proportions while scaling: KeepAspectCovered takes the larger
// scale and can overflow, the other two take the smaller and can leave a gap.
enum class StretchMode : uint8_t { Scale, Keep, KeepCentered, KeepAspect, KeepAspectCentered, KeepAspectCovered };

class TextureRect : public Control {
 public:
  explicit TextureRect(gfx::Texture tex = {}, std::string name = "TextureRect");
  const char* theme_type() const override { return "TextureRect"; }
  gfx::Texture texture() const { return _tex; }
  void set_texture(gfx::Texture t);
  ExpandMode expand_mode() const { return _expand; }
  void set_expand_mode(ExpandMode m);
  StretchMode stretch_mode() const { return _stretch; }
  void set_stretch_mode(StretchMode m) { _stretch = m; }
  void set_flip_h(bool on) { _flip_h = on; }
  // Where the picture lands inside the control, as drawn.
  Rect2 draw_rect() const;
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

 private:
  gfx::Texture _tex;
  ExpandMode _expand = ExpandMode::KeepSize;
  StretchMode _stretch = StretchMode::Scale;
  bool _flip_h = false;
};

}  // namespace tw::ui
