#pragma once
// Drawing helpers the widgets share: the font to draw with, and window pixels for clipping
// and for popups placed over everything.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/gfx/types.hpp"
#include "engine/math.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/text/bitmap_font.hpp"

namespace tw::ui {

class Control;

// The control's theme font when its pages can draw, else the canvas's font.
const BitmapFont* draw_font(Canvas& canvas, const Control& c);
// Local coordinates of c to window pixels.
Transform2D screen_transform(const Control* c);
// The window pixels a rectangle in the canvas's current coordinates covers.
gfx::IRect to_screen(const Canvas& canvas, const Rect2& r);
// The drawn width of code points [from, to).
float cp_width(const BitmapFont& f, const std::vector<uint32_t>& cps, size_t from, size_t to, int size);

}  // namespace tw::ui
