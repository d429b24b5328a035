/*
 * Chooses a drawable font, maps control coordinates to window pixels for clipping and popups, and
 * measures runs of code points.
 */
#include "ui/widgets/widget_draw.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "ui/widgets/control.hpp"

namespace tw::ui {

// The raw pointer does not keep the font alive, so its owner must outlive the drawing.
const BitmapFont* draw_font(Canvas& canvas, const Control& c) {
  FontPtr f = c.theme_font();
  if (f && f->valid() && f->page_texture(0) != gfx::kNoTexture) return f.get();
  return canvas.default_font();
}

Transform2D screen_transform(const Control* c) {
  Engine* e = c->tree() ? c->tree()->engine() : nullptr;
  Transform2D view;
  bool found = false;
  for (Node* n = c->parent(); n; n = n->parent())
    if (auto* layer = dynamic_cast<CanvasLayer*>(n)) {
      // Layer 0 and layers that follow the camera also take the engine's canvas transform; others
      // use their own alone.
      bool world = layer->layer() == 0 || layer->follow_camera();
      view = (world && e) ? e->canvas_transform() * layer->layer_transform() : layer->layer_transform();
      found = true;
      break;
    }
  if (!found && e) view = e->canvas_transform();
  return view * c->global_transform();
}

gfx::IRect to_screen(const Canvas& canvas, const Rect2& r) {
  Vec2 a = xform(canvas.transform(), r.pos), b = xform(canvas.transform(), r.end());
  // Rounds outwards: 10.2 to 20.6 becomes x 10, width 11.
  int x0 = int(std::floor(std::min(a.x, b.x))), y0 = int(std::floor(std::min(a.y, b.y)));
  int x1 = int(std::ceil(std::max(a.x, b.x))), y1 = int(std::ceil(std::max(a.y, b.y)));
  return {x0, y0, x1 - x0, y1 - y0};
}

// The end index must not exceed cps.size().
float cp_width(const BitmapFont& f, const std::vector<uint32_t>& cps, size_t from, size_t to, int size) {
  if (to <= from) return 0;
  return f.line_width(utf8_encode(std::vector<uint32_t>(cps.begin() + long(from), cps.begin() + long(to))), size);
}

}  // namespace tw::ui
