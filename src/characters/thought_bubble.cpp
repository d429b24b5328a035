/*
 * Shows chat text in a bubble that lays itself out, animates while typing and fades away. A new
 * text goes through show_text, which stores it, lets render measure it, and sets a deadline on the
 * clock that now() reads. Each frame, process advances the typing dots and compares that clock
 * with the deadline; once it has passed, fade_out takes over. Drawing only paints the string and
 * box that render left behind, so a change to the text or dots must go through render first.
 */
#include "characters/thought_bubble.hpp"

#include <algorithm>
#include <cmath>

#include "core/strings.hpp"
#include "engine/anim/tween.hpp"
#include "engine/engine.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/text/bitmap_font.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {
// The theme's plum (the interface's ink colour).
constexpr Color kPlum = Color::rgba8(0x2b, 0x1d, 0x2e);
constexpr Color kPaper{1.0f, 1.0f, 1.0f, 0.96f};
constexpr float kCornerRadius = 8.0f;
}  // namespace

ThoughtBubble::ThoughtBubble(GameServices& services, std::string name)
    : Node2D(std::move(name)), _services(services) {
  set_z_index(DEPTH);
  hide();
}

// Without an engine the bubble's own time stands in; it advances only while the bubble is visible.
double ThoughtBubble::now() const { return _services.engine ? _services.engine->run_time() : _t; }

void ThoughtBubble::show_text(const std::string& text, bool final) {
  _typing = !final;
  if (final && ascii_trim(text).empty()) {
    fade_out();
    return;
  }
  _raw = text;
  // No step of the animation equals -1, so the next typing frame renders again; until then render
  // shows one dot.
  _dots = -1;
  render();
  // A fade still running would go on lowering the alpha and then hide the new text.
  if (_fade) _fade->kill();
  _fade.reset();
  Color m = modulate();
  m.a = 1.0f;
  set_modulate(m);
  show();
  double length = double(utf8_decode(text).size());
  // A final text of 20 characters stays 3.0 + 1.2 = 4.2 s, a very short one 3.5 s and a long one
  // at most 8 s. While typing, each update grants another 10 s.
  _hide_at = now() + (final ? std::clamp(3.0 + 0.06 * length, 3.5, 8.0) : 10.0);
}

void ThoughtBubble::render() {
  _drawn = _raw.empty() ? "\u2026" : _raw;
  if (_typing && !_raw.empty()) {
    static const char* const kDots[] = {"\u00b7", "\u00b7\u00b7", "\u00b7\u00b7\u00b7"};
    _drawn += " ";
    _drawn += kDots[std::max(_dots, 0) % 3];
  }
  // The engine's default font is the theme's pixel font once the theme is applied.
  if (_services.engine) {
    _font = _services.engine->default_font_ptr();
  } else if (!_font) {
    _font = std::make_shared<const BitmapFont>(BitmapFont::builtin());
  }
  // A 50.3 wide line gives 51 + 2 = 53; longer lines stop at MAX_WIDTH and wrap, so the height is
  // measured with this width.
  _text_w = std::min(MAX_WIDTH, std::ceil(_font->line_width(_drawn, FONT_SIZE)) + 2.0f);
  _text_h = std::ceil(_font->measure_wrapped(_drawn, _text_w, FONT_SIZE).y);
  _box = {{-_text_w / 2.0f - PAD.x, -_text_h - 2.0f * PAD.y}, {_text_w + 2.0f * PAD.x, _text_h + 2.0f * PAD.y}};
}

void ThoughtBubble::fade_out() {
  _typing = false;
  // Clearing the deadline keeps process from asking for the fade again every frame.
  _hide_at = NEVER;
  if (!visible() || (_fade && _fade->is_valid())) return;
  if (!is_inside_tree()) {
    hide();
    return;
  }
  _fade = create_tween();
  _fade->tween_property(this, props::modulate_a(), 0.0f, FADE_SECONDS);
  _fade->tween_callback([this] { hide(); });
}

void ThoughtBubble::process(double dt) {
  if (!visible()) return;
  _t += dt;
  if (_typing) {
    int k = int(std::floor(3.0 * _t));
    // Three steps a second: at 1.4 s k is 4, and 4 % 3 picks two dots. Frames within one step skip
    // the layout.
    if (k != _dots) {
      _dots = k;
      render();
    }
  }
  if (now() > _hide_at) fade_out();
}

void ThoughtBubble::draw(Canvas& canvas) {
  if (!_font) return;
  // The outline is a plum shape with a paper one laid 1 unit inside it; the puffs below use the
  // same trick and hang under the box, outside box().
  canvas.rounded_rect(_box, kPlum, kCornerRadius);
  canvas.rounded_rect({_box.pos + Vec2{1.0f, 1.0f}, _box.size - Vec2{2.0f, 2.0f}}, kPaper, kCornerRadius - 1.0f);
  canvas.text_box(*_font, {_box.pos + PAD, {_text_w, _text_h}}, _drawn, FONT_SIZE, kPlum, HAlign::Center, VAlign::Top,
                  true);
  struct Puff {
    Vec2 at;
    float r;
  };
  for (Puff p : {Puff{{-2.0f, 5.0f}, 2.4f}, Puff{{-5.0f, 10.0f}, 1.6f}}) {
    canvas.circle(p.at, p.r + 1.0f, kPlum);
    canvas.circle(p.at, p.r, kPaper);
  }
}

}  // namespace tw
