#pragma once
// Backgrounds of controls (a flat box, a nine-slice picture, or nothing), each with content
// margins that keep children off the edges.
#include <algorithm>
#include <memory>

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

}  // namespace tw::ui
