/*
 * Turns a toggle button into a sliding switch: the pressed state inherited from Button picks the
 * track colour and the side of the knob. The track sits at the right edge, and the text gets what
 * is left of it.
 */
#include "ui/widgets/switch.hpp"

#include <algorithm>
#include <cmath>

#include "ui/widgets/widget_draw.hpp"

namespace tw::ui {

Switch::Switch(std::string text, std::string name) : Button(std::move(text), std::move(name)) {
  set_toggle_mode(true);
  set_alignment(HAlign::Left);
}

// A 60 by 16 text with a separation of 4 needs 104 by 22; without text the track alone counts,
// with no separation.
Vec2 Switch::get_minimum_size() const {
  Vec2 m = kTrack;
  if (!text().empty()) {
    Vec2 t = measure_font().measure(text(), theme_font_size());
    m.x += t.x + float(theme_constant("h_separation"));
    m.y = std::max(m.y, t.y);
  }
  return m;
}

void Switch::draw(Canvas& canvas) {
  float a = disabled() ? 0.45f : 1.0f;
  Rect2 track{size().x - kTrack.x, std::floor((size().y - kTrack.y) * 0.5f), kTrack.x, kTrack.y};
  Color tc = button_pressed() ? theme_color("track_on_color") : theme_color("track_off_color");
  canvas.rounded_rect(track, with_alpha(tc, tc.a * a), kTrack.y * 0.5f);
  float r = kTrack.y * 0.5f - 3;
  // The knob centre stays half a track height from either end: for a track from 60 to 100 it is 71
  // when off and 89 when on.
  float kx = button_pressed() ? track.end().x - kTrack.y * 0.5f : track.pos.x + kTrack.y * 0.5f;
  Color kc = theme_color("knob_color");
  canvas.circle({kx, track.pos.y + kTrack.y * 0.5f}, r, with_alpha(kc, kc.a * a));
  if (!text().empty())
    if (const BitmapFont* f = draw_font(canvas, *this)) {
      Rect2 tr{0, 0, std::max(0.0f, track.pos.x - float(theme_constant("h_separation"))), size().y};
      canvas.text_box(*f, tr, text(), theme_font_size(), state_font_color(), HAlign::Left, VAlign::Center, false);
    }
}

}  // namespace tw::ui
