/*
 * Implements the concrete widgets: labels, buttons, pictures, bars, sliders, text fields,
 * drop-down lists and tabs. They share a pattern: setters store state and call update_minimum_size
 * where the size depends on it, get_minimum_size measures with measure_font, and draw paints from
 * theme items with draw_font. Input arrives in on_gui_input, changes state and emits signals.
 * Switch and OptionButton build on Button, LineEdit and TextEdit on TextField. The popup of an
 * OptionButton lives in the overlay and refers back to its button through Ref handles.
 */
#include "ui/widgets/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/engine.hpp"
#include "engine/input/device.hpp"

namespace tw::ui {

namespace {

// A theme font is drawn with only once its first page has a texture; otherwise the canvas font
// stands in, and callers test the result for null.
const BitmapFont* draw_font(Canvas& canvas, const Control& c) {
  FontPtr f = c.theme_font();
  if (f && f->valid() && f->page_texture(0) != gfx::kNoTexture) return f.get();
  return canvas.default_font();
}

// Local coordinates of c to window pixels.
Transform2D screen_transform(const Control* c) {
  Engine* e = c->tree() ? c->tree()->engine() : nullptr;
  Transform2D view;
  bool found = false;
  for (Node* n = c->parent(); n; n = n->parent())
    if (auto* layer = dynamic_cast<CanvasLayer*>(n)) {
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
  // Rounding goes outwards so that partly covered pixels stay inside the clip: edges at 10.2 and
  // 20.6 give x 10 and width 21 - 10 = 11. min and max put the corners in order when the transform
  // mirrors.
  int x0 = int(std::floor(std::min(a.x, b.x))), y0 = int(std::floor(std::min(a.y, b.y)));
  int x1 = int(std::ceil(std::max(a.x, b.x))), y1 = int(std::ceil(std::max(a.y, b.y)));
  return {x0, y0, x1 - x0, y1 - y0};
}

float cp_width(const BitmapFont& f, const std::vector<uint32_t>& cps, size_t from, size_t to, int size) {
  if (to <= from) return 0;
  return f.line_width(utf8_encode(std::vector<uint32_t>(cps.begin() + long(from), cps.begin() + long(to))), size);
}

}  // namespace

// --- Label ---

Label::Label(std::string text, std::string name) : Control(std::move(name)), _text(std::move(text)) {
  set_mouse_filter(MouseFilter::Ignore);
}

void Label::set_text(std::string t) {
  if (t == _text) return;
  _text = std::move(t);
  update_minimum_size();
}

void Label::set_autowrap(bool on) {
  _wrap = on;
  update_minimum_size();
}

// Before the first layout size().x is 0, so a custom minimum width is used, and failing that a
// width so large that nothing needs wrapping.
float Label::wrap_width() const {
  if (size().x > 0) return size().x;
  if (custom_minimum_size().x > 0) return custom_minimum_size().x;
  return 1e9f;
}

std::vector<std::string> Label::lines() const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  if (_wrap) return f.wrap(_text, wrap_width(), fs);
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t nl = _text.find('\n', start);
    out.push_back(_text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

Vec2 Label::get_minimum_size() const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  float lh = float(f.line_height(fs));
  if (_wrap) {
    float w = wrap_width();
    // The wrapped height depends on the width, so the width it was measured at is kept for
    // after_layout to compare.
    _measured_at = size().x;
    if (_text.empty()) return {0, lh};
    Vec2 m = f.measure_wrapped(_text, w, fs);
    // A wrapped label asks for no width, only height, so a container can make it narrower than its
    // text; the height is at least one line.
    return {0, std::max(lh, m.y)};
  }
  if (_text.empty()) return {0, lh};
  Vec2 m = f.measure(_text, fs);
  return {m.x, std::max(lh, m.y)};
}

// Layout may settle on another width than the one measured, which changes the number of lines.
// Measured at 0 and laid out at 200, the label asks to be measured again; the next measurement
// records 200, the difference becomes 0 and the exchange stops. Half a pixel of tolerance keeps
// rounding from restarting it.
void Label::after_layout() {
  if (_wrap && std::fabs(_measured_at - size().x) > 0.5f) update_minimum_size();
}

void Label::draw(Canvas& canvas) {
  if (_text.empty()) return;
  const BitmapFont* f = draw_font(canvas, *this);
  if (!f) return;
  int outline = theme_constant("outline_size");
  canvas.text_box(*f, {{0, 0}, size()}, _text, theme_font_size(), theme_color("font_color"), _h, _v, _wrap, outline,
                  theme_color("font_outline_color"));
}

// --- Button ---

Button::Button(std::string text, std::string name) : Control(std::move(name)), _text(std::move(text)) {
  set_focus_mode(FocusMode::Click);
}

void Button::set_text(std::string t) {
  if (t == _text) return;
  _text = std::move(t);
  update_minimum_size();
}

void Button::set_icon(gfx::Texture t) {
  _icon = t;
  update_minimum_size();
}

void Button::set_expand_icon(bool on) {
  _expand_icon = on;
  update_minimum_size();
}

void Button::set_icon_max_width(int px) {
  _icon_max = px < 0 ? 0 : px;
  update_minimum_size();
}

int Button::icon_max_width() const { return _icon_max > 0 ? _icon_max : theme_constant("icon_max_width"); }

void Button::set_disabled(bool on) {
  _disabled = on;
  if (on) {
    // Clearing _down before the capture is released means on_capture_lost finds no press in
    // progress and emits no button_up.
    _down = false;
    if (GuiContext* g = gui()) g->release_captor(_finger, this);
  }
}

void Button::set_pressed(bool on) {
  if (on == _on) return;
  _on = on;
  toggled.emit(on);
}

Vec2 Button::icon_draw_size() const {
  if (!_icon.valid() || _icon.width <= 0 || _icon.height <= 0) return {};
  Vec2 s{float(_icon.width), float(_icon.height)};
  int maxw = icon_max_width();
  // An expanding icon is fitted to the room inside the button with one scale for both axes: a
  // 64x32 icon in a 20x20 room gets k = min(20/64, 20/32) = 0.3125, hence 20x10. A negative room
  // is cut to a scale of 0.
  if (_expand_icon) {
    auto box = theme_stylebox("normal");
    Rect2 inner = box ? box->content_rect({{0, 0}, size()}) : Rect2{{0, 0}, size()};
    Vec2 room = inner.size;
    if (!_text.empty()) room.x = room.y;  // an icon beside text stays square
    float lim = std::min(room.x, room.y);
    if (maxw > 0) lim = std::min(lim, float(maxw));
    float k = std::min(lim / s.x, lim / s.y);
    return (s * std::max(0.0f, k)).floor();
  }
  if (maxw > 0 && s.x > float(maxw)) s = (s * (float(maxw) / s.x)).floor();
  return s;
}

Vec2 Button::get_minimum_size() const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  Vec2 content;
  if (!_text.empty()) content = f.measure(_text, fs);
  // An expanding icon takes its size from the button, so counting it here would make the minimum
  // size depend on the current size.
  if (_icon.valid() && !_expand_icon) {
    Vec2 is = icon_draw_size();
    content.x += is.x + (_text.empty() ? 0.0f : float(theme_constant("h_separation")));
    content.y = std::max(content.y, is.y);
  }
  auto box = theme_stylebox("normal");
  return box ? content + box->minimum_size() : content;
}

// The order sets precedence: disabled beats pressed, pressed beats hover. A held press counts only
// while the pointer is inside, so dragging out shows that the release will not fire.
// state_font_color follows the same order and has to stay in step.
std::string Button::state_box() const {
  if (_disabled) return "disabled";
  if ((_down && _inside) || (_toggle && _on)) return "pressed";
  if (is_hovered()) return "hover";
  return "normal";
}

Color Button::state_font_color() const {
  if (_disabled) return theme_color("font_disabled_color");
  if ((_down && _inside) || (_toggle && _on)) return theme_color("font_pressed_color");
  if (is_hovered()) return theme_color("font_hover_color");
  return theme_color("font_color");
}

// Icon, gap and text are laid out as one row of width total and aligned as a block; each is
// centred vertically by itself. With inner width 100 and a total of 60, centring starts the row at
// 20. The gap exists only when both parts do.
void Button::draw_content(Canvas& canvas, const Rect2& inner) {
  const BitmapFont* f = draw_font(canvas, *this);
  int fs = theme_font_size();
  Vec2 is = _icon.valid() ? icon_draw_size() : Vec2{};
  float tw = (!_text.empty() && f) ? f->line_width(_text, fs) : 0.0f;
  float th = f ? float(f->line_height(fs)) : 0.0f;
  float sep = (is.x > 0 && tw > 0) ? float(theme_constant("h_separation")) : 0.0f;
  float total = is.x + sep + tw;
  float x = inner.pos.x;
  if (_align == HAlign::Center) x += std::floor((inner.size.x - total) * 0.5f);
  if (_align == HAlign::Right) x += inner.size.x - total;
  if (is.x > 0) {
    float y = inner.pos.y + std::floor((inner.size.y - is.y) * 0.5f);
    Color c = _disabled ? with_alpha(Color::white(), 0.45f) : Color::white();
    canvas.texture_region(_icon.id, {0, 0, float(_icon.width), float(_icon.height)}, {std::floor(x), y, is.x, is.y}, c);
    x += is.x + sep;
  }
  if (tw > 0 && f) {
    float y = inner.pos.y + std::floor((inner.size.y - th) * 0.5f);
    canvas.text(*f, {std::floor(x), y}, _text, fs, state_font_color());
  }
}

void Button::draw(Canvas& canvas) {
  Rect2 all{{0, 0}, size()};
  auto box = theme_stylebox(state_box());
  if (!_flat && box) box->draw(canvas, all);
  // Content is placed by the margins of the normal box in every state, even for a flat button, so
  // it does not shift when the drawn box changes.
  auto normal = theme_stylebox("normal");
  draw_content(canvas, normal ? normal->content_rect(all) : all);
}

// A toggle button flips first, so toggled is emitted before pressed and handlers of pressed see
// the new state.
void Button::press() {
  if (_disabled) return;
  if (_toggle) set_pressed(!_on);
  pressed.emit();
}

void Button::on_gui_input(const InputEvent& ev, Vec2 local) {
  using T = InputEvent::Type;
  if (_disabled) return;
  // Mouse input uses finger -1; moves and releases count only when they come from the finger
  // recorded at the press.
  const int finger = ev.is_touch() ? ev.finger : -1;
  switch (ev.type) {
    case T::TouchDown:
    case T::MouseDown:
      if (ev.type == T::MouseDown && ev.button != MouseButton::Left) return;
      _down = _inside = true;
      _finger = finger;
      capture_pointer(finger);
      ev.handled = true;
      button_down.emit();
      break;
    case T::TouchMove:
    case T::MouseMove:
      if (_down && finger == _finger) _inside = has_point(local);
      break;
    case T::TouchUp:
    case T::MouseUp:
      if (_down && finger == _finger) {
        // The hit test and the state reset come before the signals. A button_up handler may delete
        // this button, so self is checked before press() touches it again.
        bool fire = has_point(local);
        _down = _inside = false;
        Ref<Control> self(this);
        button_up.emit();
        if (fire && self) press();
      }
      break;
    case T::KeyDown:
      if (!ev.repeat && (ev.key == Key::Enter || ev.key == Key::KpEnter || ev.key == Key::Space)) {
        ev.handled = true;
        press();
      }
      break;
    default:
      break;
  }
}

void Button::on_capture_lost() {
  if (_down) button_up.emit();
  _down = _inside = false;
}

// --- TextureRect ---

TextureRect::TextureRect(gfx::Texture tex, std::string name) : Control(std::move(name)), _tex(tex) {
  set_mouse_filter(MouseFilter::Pass);
}

void TextureRect::set_texture(gfx::Texture t) {
  _tex = t;
  update_minimum_size();
}

void TextureRect::set_expand_mode(ExpandMode m) {
  _expand = m;
  update_minimum_size();
}

Vec2 TextureRect::get_minimum_size() const {
  if (_expand == ExpandMode::IgnoreSize || !_tex.valid()) return {};
  return {float(_tex.width), float(_tex.height)};
}

Rect2 TextureRect::draw_rect() const {
  Vec2 ts{float(_tex.width), float(_tex.height)};
  Vec2 s = size();
  if (ts.x <= 0 || ts.y <= 0) return {};
  switch (_stretch) {
    case StretchMode::Scale: return {{0, 0}, s};
    case StretchMode::Keep: return {{0, 0}, ts};
    case StretchMode::KeepCentered: return {((s - ts) * 0.5f).floor(), ts};
    case StretchMode::KeepAspect:
    case StretchMode::KeepAspectCentered:
    case StretchMode::KeepAspectCovered: {
      // Covered takes the larger ratio, so the picture fills the control and may overflow; the
      // others take the smaller, so it fits. A 100x50 texture in a 200x200 control gives ratios 2
      // and 4: fitted it is 200x100, centred at (0, 50); covering it is 400x200, placed at (-100,
      // 0).
      float k = _stretch == StretchMode::KeepAspectCovered ? std::max(s.x / ts.x, s.y / ts.y)
                                                         : std::min(s.x / ts.x, s.y / ts.y);
      Vec2 d = ts * k;
      Vec2 p = _stretch == StretchMode::KeepAspect ? Vec2{} : ((s - d) * 0.5f).floor();
      return {p, d};
    }
  }
  return {{0, 0}, s};
}

void TextureRect::draw(Canvas& canvas) {
  if (!_tex.valid()) return;
  Rect2 d = draw_rect();
  if (!d.has_area()) return;
  Rect2 src{0, 0, float(_tex.width), float(_tex.height)};
  if (_flip_h) src = {float(_tex.width), 0, -float(_tex.width), float(_tex.height)};
  if (_stretch == StretchMode::KeepAspectCovered) {
    // The covering picture can reach past the control, so it is clipped; push and pop must stay
    // paired.
    canvas.list().push_scissor(to_screen(canvas, {{0, 0}, size()}));
    canvas.texture_region(_tex.id, src, d);
    canvas.list().pop_scissor();
    return;
  }
  canvas.texture_region(_tex.id, src, d);
}

void ColorRect::draw(Canvas& canvas) {
  if (_color.a > 0) canvas.rect({{0, 0}, size()}, _color);
}

// --- ProgressBar ---

void ProgressBar::set_value(double v) {
  // NaN and infinities are dropped and the old value stays. std::clamp needs ordered bounds, so
  // min and max are sorted in case the range runs backwards.
  if (!std::isfinite(v)) return;
  _value = std::clamp(v, std::min(_min, _max), std::max(_min, _max));
}

void ProgressBar::set_range(double min, double max) {
  if (!std::isfinite(min) || !std::isfinite(max)) return;
  _min = min;
  _max = max;
  // Setting the value again pulls it into the new range.
  set_value(_value);
}

double ProgressBar::ratio() const {
  double span = _max - _min;
  // An empty or backwards range reads as 0, which also avoids dividing by zero. Otherwise 100 in a
  // range of 50 to 250 gives 50 / 200 = 0.25.
  if (!(span > 0)) return 0.0;
  return std::clamp((_value - _min) / span, 0.0, 1.0);
}

void ProgressBar::set_show_percentage(bool on) {
  _show_pct = on;
  update_minimum_size();
}

Vec2 ProgressBar::get_minimum_size() const {
  Vec2 m;
  if (auto bg = theme_stylebox("background")) m = bg->minimum_size();
  if (auto fill = theme_stylebox("fill")) m = {std::max(m.x, fill->minimum_size().x), std::max(m.y, fill->minimum_size().y)};
  if (_show_pct) {
    const BitmapFont& f = measure_font();
    int fs = theme_font_size();
    m.y = std::max(m.y, float(f.line_height(fs)));
    // The widest possible text is measured, so the bar does not change its minimum as the number
    // grows.
    m.x = std::max(m.x, f.line_width("100%", fs));
  }
  return m;
}

void ProgressBar::draw(Canvas& canvas) {
  Rect2 all{{0, 0}, size()};
  if (auto bg = theme_stylebox("background")) bg->draw(canvas, all);
  float fw = std::round(float(ratio()) * size().x);
  if (fw > 0)
    if (auto fill = theme_stylebox("fill")) fill->draw(canvas, {0, 0, fw, size().y});
  if (_show_pct) {
    if (const BitmapFont* f = draw_font(canvas, *this)) {
      char buf[16];
      // Rounds down so that 100% appears practically only at the end; the tiny addition keeps 0.29
      // * 100, which is stored just under 29, from showing as 28.
      std::snprintf(buf, sizeof buf, "%d%%", int(std::floor(ratio() * 100.0 + 1e-9)));
      canvas.text_box(*f, all, buf, theme_font_size(), theme_color("font_color"), HAlign::Center, VAlign::Center, false);
    }
  }
}

// --- Slider ---

Slider::Slider(std::string name) : Control(std::move(name)) { set_focus_mode(FocusMode::All); }

// Steps are counted from _min, then the result is clamped, so with a range of 0 to 10 and step 3 a
// value of 7 becomes 6, and 11 becomes 12 and then 10. Non-finite input falls back to _min, and a
// step of 0 leaves the value continuous.
double Slider::snap(double v) const {
  if (!std::isfinite(v)) v = _min;
  double lo = std::min(_min, _max), hi = std::max(_min, _max);
  if (_step > 0) v = _min + std::round((v - _min) / _step) * _step;
  v = std::clamp(v, lo, hi);
  // Shed float noise from repeated steps (0.1 + 0.2).
  return std::round(v * 1e9) / 1e9;
}

void Slider::set_value(double v) {
  double s = snap(v);
  // Compares after snapping, so a drag that stays within one step emits nothing.
  if (s == _value) return;
  _value = s;
  value_changed.emit(_value);
}

void Slider::set_value_no_signal(double v) { _value = snap(v); }

void Slider::set_range(double min, double max, double step) {
  if (!std::isfinite(min) || !std::isfinite(max)) return;
  _min = min;
  _max = max;
  _step = std::isfinite(step) && step > 0 ? step : 0;
  // Fits the current value to the new range and step without emitting value_changed.
  _value = snap(_value);
}

Vec2 Slider::get_minimum_size() const { return {48, 20}; }

// Maps a pointer position to a value with the same knob radius and usable width as draw, so the
// knob lands under the pointer. At width 118 and height 20, r is 9 and 100 pixels are usable; x 34
// gives (34 - 9) / 100 = 0.25 of the range. A slider with no usable width reports _min.
double Slider::value_at(float x) const {
  float r = std::min(9.0f, size().y * 0.5f);
  float usable = size().x - 2 * r;
  if (usable <= 0) return _min;
  double t = std::clamp(double((x - r) / usable), 0.0, 1.0);
  return snap(_min + (_max - _min) * t);
}

void Slider::draw(Canvas& canvas) {
  float r = std::min(9.0f, size().y * 0.5f);
  float track_h = 6;
  float cy = std::floor(size().y * 0.5f);
  Rect2 track{r, cy - track_h / 2, std::max(0.0f, size().x - 2 * r), track_h};
  if (auto box = theme_stylebox("slider")) box->draw(canvas, track);
  double span = _max - _min;
  float t = span != 0 ? float((_value - _min) / span) : 0.0f;
  float gx = r + std::clamp(t, 0.0f, 1.0f) * track.size.x;
  if (gx > r)
    if (auto fill = theme_stylebox("grabber_area")) fill->draw(canvas, {r, track.pos.y, gx - r, track_h});
  Color border = theme_color("grabber_border_color");
  Color knob = theme_color("grabber_color");
  if (!_editable) knob = with_alpha(knob, 0.5f);
  canvas.circle({std::round(gx), cy}, r, border);
  canvas.circle({std::round(gx), cy}, std::max(1.0f, r - 2), knob);
}

void Slider::on_gui_input(const InputEvent& ev, Vec2 local) {
  using T = InputEvent::Type;
  if (!_editable) return;
  switch (ev.type) {
    case T::TouchDown:
      _dragging = true;
      capture_pointer(ev.finger);
      drag_started.emit();
      set_value(value_at(local.x));
      ev.handled = true;
      break;
    case T::TouchMove:
      if (_dragging) {
        set_value(value_at(local.x));
        ev.handled = true;
      }
      break;
    case T::TouchUp:
      if (_dragging) {
        _dragging = false;
        drag_ended.emit();
      }
      break;
    case T::KeyDown: {
      // Without a step, keys move by a twentieth of the range: 0.05 for 0 to 1.
      double st = _step > 0 ? _step : (_max - _min) / 20.0;
      if (ev.key == Key::Left || ev.key == Key::Down) {
        set_value(_value - st);
        ev.handled = true;
      } else if (ev.key == Key::Right || ev.key == Key::Up) {
        set_value(_value + st);
        ev.handled = true;
      }
      break;
    }
    default:
      break;
  }
}

// --- Switch ---

Switch::Switch(std::string text, std::string name) : Button(std::move(text), std::move(name)) {
  // Button supplies the press handling and the on state; the overrides here measure and draw the
  // track.
  set_toggle_mode(true);
  set_alignment(HAlign::Left);
}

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
  // The knob's centre sits half a track height in from the end it rests at, and its radius is 3
  // less than that, leaving an even rim.
  float kx = button_pressed() ? track.end().x - kTrack.y * 0.5f : track.pos.x + kTrack.y * 0.5f;
  Color kc = theme_color("knob_color");
  canvas.circle({kx, track.pos.y + kTrack.y * 0.5f}, r, with_alpha(kc, kc.a * a));
  if (!text().empty())
    if (const BitmapFont* f = draw_font(canvas, *this)) {
      Rect2 tr{0, 0, std::max(0.0f, track.pos.x - float(theme_constant("h_separation"))), size().y};
      canvas.text_box(*f, tr, text(), theme_font_size(), state_font_color(), HAlign::Left, VAlign::Center, false);
    }
}

// --- TextField ---

void TextField::set_text(const std::string& t) {
  _buf.set_text(t, size_t(_max_len));
  update_minimum_size();
}

void TextField::set_max_length(int n) {
  _max_len = n < 0 ? 0 : n;
  if (_max_len > 0 && _buf.length() > size_t(_max_len)) _buf.set_text(_buf.text(), size_t(_max_len));
}

void TextField::insert_text_at_caret(const std::string& s) {
  // Typed and pasted text both come through here, so both are cleaned and held to the maximum
  // length; the signal follows only when insert reports a change.
  if (_buf.insert(TextBuffer::clean(s, multiline()), size_t(_max_len))) changed();
}

void TextField::changed() {
  _blink_from = tree() ? tree()->run_time() : 0.0;
  update_minimum_size();
  text_changed.emit(_buf.text());
}

bool TextField::caret_visible() const {
  if (!has_focus() || !_editable) return false;
  double t = (tree() ? tree()->run_time() : 0.0) - _blink_from;
  // The caret shows for the first 0.65 s of each 1.1 s: 0.8 s after a restart it is hidden, and at
  // 1.5 s the remainder 0.4 shows it again.
  return std::fmod(std::max(0.0, t), 1.1) < 0.65;
}

void TextField::on_focus_changed(bool focused) {
  _blink_from = tree() ? tree()->run_time() : 0.0;
  if (DeviceServices* d = device()) {
    d->set_text_input(focused);
    d->show_virtual_keyboard(focused);
  }
  if (!focused) _selecting = false;
}

void TextField::on_escape() { release_focus(); }

void TextField::on_gui_input(const InputEvent& ev, Vec2 local) {
  using T = InputEvent::Type;
  switch (ev.type) {
    case T::TouchDown:
    case T::MouseDown: {
      if (ev.type == T::MouseDown && ev.button != MouseButton::Left) return;
      bool extend = engine() && (engine()->input().is_key_pressed(Key::LeftShift) ||
                                 engine()->input().is_key_pressed(Key::RightShift));
      if (ev.double_tap)
        _buf.select_all();
      else
        _buf.move_to(index_at(local), extend);
      _selecting = true;
      capture_pointer(ev.is_touch() ? ev.finger : -1);
      _blink_from = tree() ? tree()->run_time() : 0.0;
      ev.handled = true;
      return;
    }
    case T::TouchMove:
    case T::MouseMove:
      if (_selecting) _buf.move_to(index_at(local), true);
      return;
    case T::TouchUp:
    case T::MouseUp:
      _selecting = false;
      return;
    case T::Text:
      if (_editable && !ev.text.empty()) insert_text_at_caret(ev.text);
      ev.handled = true;
      return;
    case T::KeyUp:
      // The keys left unhandled on release are the same ones that KeyDown passes on: Tab, the back
      // button and F1 to F12.
      if (ev.key != Key::Tab && ev.key != Key::AndroidBack && !(ev.key >= Key::F1 && ev.key <= Key::F12))
        ev.handled = true;
      return;
    case T::KeyDown:
      break;
    default:
      return;
  }
  const bool shift = ev.mods & ModShift;
  const bool ctrl = (ev.mods & ModCtrl) || (ev.mods & ModMeta);
  DeviceServices* dev = device();
  _blink_from = tree() ? tree()->run_time() : 0.0;
  switch (ev.key) {
    case Key::Left:
      // With a selection and no Shift, the arrows collapse it to the edge on their side. The test
      // against 0 is needed because the caret index is unsigned.
      if (_buf.has_selection() && !shift)
        _buf.move_to(_buf.sel_begin(), false);
      else
        _buf.move_to(ctrl ? _buf.word_left(_buf.caret()) : (_buf.caret() > 0 ? _buf.caret() - 1 : 0), shift);
      break;
    case Key::Right:
      if (_buf.has_selection() && !shift)
        _buf.move_to(_buf.sel_end(), false);
      else
        _buf.move_to(ctrl ? _buf.word_right(_buf.caret()) : _buf.caret() + 1, shift);
      break;
    case Key::Up:
    case Key::Down:
      if (!on_vertical(ev.key == Key::Up ? -1 : 1, shift)) _buf.move_to(ev.key == Key::Up ? 0 : _buf.length(), shift);
      break;
    case Key::Home:
      if (!multiline()) {
        _buf.move_to(0, shift);
      } else {
        // Home and End work on the text between line breaks, not on wrapped lines. In "ab\ncd"
        // with the caret at 4, Home steps back to 3 because the code point before it is the break.
        size_t i = _buf.caret();
        const auto& cps = _buf.code_points();
        while (i > 0 && cps[i - 1] != '\n') --i;
        _buf.move_to(i, shift);
      }
      break;
    case Key::End:
      if (!multiline()) {
        _buf.move_to(_buf.length(), shift);
      } else {
        size_t i = _buf.caret();
        const auto& cps = _buf.code_points();
        while (i < cps.size() && cps[i] != '\n') ++i;
        _buf.move_to(i, shift);
      }
      break;
    case Key::Backspace:
      if (_editable && _buf.backspace(ctrl)) changed();
      break;
    case Key::Delete:
      if (_editable && _buf.erase_forward(ctrl)) changed();
      break;
    case Key::Enter:
    case Key::KpEnter:
      if (_editable || !multiline()) on_enter();
      break;
    case Key::Escape:
      ev.handled = true;
      on_escape();
      return;
    case Key::A:
      if (ctrl) _buf.select_all();
      break;
    case Key::C:
      if (ctrl && dev && can_copy() && _buf.has_selection()) dev->clipboard_set(_buf.selected());
      break;
    case Key::X:
      if (ctrl && dev && can_copy() && _buf.has_selection() && _editable) {
        dev->clipboard_set(_buf.selected());
        if (_buf.erase_selection()) changed();
      }
      break;
    case Key::V:
      if (ctrl && dev && _editable) insert_text_at_caret(dev->clipboard_get());
      break;
    case Key::Tab:
    case Key::AndroidBack:
      return;  // left for whoever moves focus, and the phone's back button for the screens
    default:
      if (ev.key >= Key::F1 && ev.key <= Key::F12) return;
      break;
  }
  // Keys typed into a field never reach the world (movement, shortcuts).
  ev.handled = true;
}

// --- LineEdit ---

LineEdit::LineEdit(std::string name) : TextField(std::move(name)) {}

std::string LineEdit::display_text() const {
  if (!_secret) return _buf.text();
  std::string out;
  // One bullet per code point keeps indices equal to those in _buf, so caret and hit testing work
  // unchanged on secret text.
  for (size_t i = 0; i < _buf.length(); ++i) out += "\xE2\x80\xA2";  // bullet
  return out;
}

Vec2 LineEdit::get_minimum_size() const {
  auto box = theme_stylebox("normal");
  Vec2 m = box ? box->minimum_size() : Vec2{};
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  return m + Vec2{f.line_width("MM", fs), float(f.line_height(fs))};
}

float LineEdit::x_of(size_t index) const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  auto cps = utf8_decode(display_text());
  return cp_width(f, cps, 0, std::min(index, cps.size()), fs);
}

size_t LineEdit::index_at(Vec2 local) const {
  auto box = theme_stylebox("normal");
  float left = box ? box->content_margin(SideLeft) : 0;
  float x = local.x - left + _hscroll;
  size_t n = _buf.length();
  float prev = 0;
  for (size_t i = 1; i <= n; ++i) {
    float w = x_of(i);
    // Switches to the next position at the middle of each character. With edges at 0, 10 and 18, x
    // = 12 passes the middle at 5 but not the one at 14, so the caret goes to 1.
    if (x < (prev + w) * 0.5f) return i - 1;
    prev = w;
  }
  return n;
}

void LineEdit::on_escape() {
  release_focus();
  cancelled.emit();
}

void LineEdit::draw(Canvas& canvas) {
  Rect2 all{{0, 0}, size()};
  auto box = theme_stylebox(has_focus() ? "focus" : "normal");
  if (box) box->draw(canvas, all);
  auto normal = theme_stylebox("normal");
  Rect2 inner = normal ? normal->content_rect(all) : all;
  const BitmapFont* f = draw_font(canvas, *this);
  if (!f) return;
  int fs = theme_font_size();
  float lh = float(f->line_height(fs));
  float y = inner.pos.y + std::floor((inner.size.y - lh) * 0.5f);
  // Keep the caret inside the box.
  float cx = x_of(_buf.caret());
  // Scrolls just far enough to keep the 2-pixel caret inside: width 100 and caret at 150 give a
  // scroll of 52, which puts it at 98. The clamp further down takes back scroll that shorter text
  // no longer needs.
  if (cx - _hscroll > inner.size.x - 2) _hscroll = cx - inner.size.x + 2;
  if (cx - _hscroll < 0) _hscroll = cx;
  float total = x_of(_buf.length());
  _hscroll = std::clamp(_hscroll, 0.0f, std::max(0.0f, total - inner.size.x + 2));
  canvas.list().push_scissor(to_screen(canvas, inner));
  float x0 = inner.pos.x - _hscroll;
  if (_buf.length() == 0) {
    if (!_placeholder.empty())
      canvas.text(*f, {inner.pos.x, y}, _placeholder, fs, theme_color("font_placeholder_color"));
  } else {
    if (_buf.has_selection() && has_focus()) {
      float a = x_of(_buf.sel_begin()), b = x_of(_buf.sel_end());
      canvas.rect({x0 + a, y, b - a, lh}, theme_color("selection_color"));
    }
    canvas.text(*f, {x0, y}, display_text(), fs, theme_color("font_color"));
  }
  if (caret_visible()) canvas.rect({std::floor(x0 + cx), y, 2, lh}, theme_color("caret_color"));
  canvas.list().pop_scissor();
}

// --- TextEdit ---

TextEdit::TextEdit(std::string name) : TextField(std::move(name)) {}

Rect2 TextEdit::inner() const {
  Rect2 all{{0, 0}, size()};
  auto box = theme_stylebox("normal");
  return box ? box->content_rect(all) : all;
}

// Each line is a half-open range into _buf.code_points(). Text is first cut at line breaks, whose
// index belongs to neither line: "ab\ncd" gives [0, 2) and [3, 5). Empty text gives one empty
// line, and a trailing break adds one, so the caret has a line to stand on.
std::vector<TextEdit::VisualLine> TextEdit::visual_lines() const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  const auto& cps = _buf.code_points();
  // Leaves 2 pixels for the caret at the end of a full line.
  float width = std::max(1.0f, inner().size.x - 2);
  std::vector<VisualLine> out;
  size_t para = 0;
  while (true) {
    size_t end = para;
    while (end < cps.size() && cps[end] != '\n') ++end;
    // Greedy word wrap inside [para, end), keeping indices.
    size_t line = para;
    if (line == end) out.push_back({line, end});
    while (line < end) {
      size_t best = line, i = line;
      size_t last_space = std::string::npos;
      while (i < end) {
        // Testing i > line lets every line take at least one character, however narrow the field;
        // without it the outer loop would not advance.
        if (cp_width(f, cps, line, i + 1, fs) > width && i > line) break;
        if (cps[i] == ' ') last_space = i;
        ++i;
      }
      // For "aa bb" with room for four characters, the loop stops at i = 4 with last_space = 2, so
      // the lines are [0, 3) and [3, 5).
      if (i >= end) {
        best = end;
      } else if (last_space != std::string::npos && last_space > line) {
        best = last_space + 1;  // the blank stays at the end of the upper line
      } else {
        best = i;  // a word longer than the line breaks between characters
      }
      out.push_back({line, best});
      line = best;
    }
    if (end >= cps.size()) break;
    para = end + 1;
  }
  return out;
}

std::pair<size_t, float> TextEdit::line_and_x(size_t index, const std::vector<VisualLine>& lines) const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  for (size_t l = 0; l < lines.size(); ++l) {
    bool last = l + 1 == lines.size();
    // At a soft wrap one index is both the end of a line and the start of the next; the caret is
    // placed on the lower one. After a real line break the two differ by 1, so this does not
    // apply.
    bool next_starts_here = !last && lines[l + 1].begin == index && lines[l].end == index;
    if (index >= lines[l].begin && index <= lines[l].end && !next_starts_here)
      return {l, cp_width(f, _buf.code_points(), lines[l].begin, index, fs)};
    if (last) return {l, cp_width(f, _buf.code_points(), lines[l].begin, lines[l].end, fs)};
  }
  return {0, 0};
}

size_t TextEdit::index_at(Vec2 local) const {
  auto lines = visual_lines();
  if (lines.empty()) return 0;
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  float lh = float(f.line_height(fs));
  Rect2 in = inner();
  int l = int(std::floor((local.y - in.pos.y + _vscroll) / lh));
  l = std::clamp(l, 0, int(lines.size()) - 1);
  const auto& vl = lines[size_t(l)];
  float x = local.x - in.pos.x;
  float prev = 0;
  for (size_t i = vl.begin + 1; i <= vl.end; ++i) {
    float w = cp_width(f, _buf.code_points(), vl.begin, i, fs);
    if (x < (prev + w) * 0.5f) return i - 1;
    prev = w;
  }
  // The break blank at a wrapped line's end belongs to the line below.
  bool wrapped = size_t(l) + 1 < lines.size() && lines[size_t(l) + 1].begin == vl.end;
  // line_and_x would show vl.end on the lower line, so stepping back one keeps the caret on the
  // line that was hit.
  return (wrapped && vl.end > vl.begin) ? vl.end - 1 : vl.end;
}

bool TextEdit::on_vertical(int dir, bool extend) {
  auto lines = visual_lines();
  auto [l, x] = line_and_x(_buf.caret(), lines);
  int target = int(l) + dir;
  if (target < 0 || target >= int(lines.size())) return false;
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  float lh = float(f.line_height(fs));
  Rect2 in = inner();
  _buf.move_to(index_at({in.pos.x + x, in.pos.y + float(target) * lh + lh * 0.5f - _vscroll}), extend);
  return true;
}

Vec2 TextEdit::get_minimum_size() const {
  auto box = theme_stylebox("normal");
  Vec2 m = box ? box->minimum_size() : Vec2{};
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  return m + Vec2{f.line_width("MM", fs), float(f.line_height(fs))};
}

void TextEdit::draw(Canvas& canvas) {
  Rect2 all{{0, 0}, size()};
  if (auto box = theme_stylebox(has_focus() ? "focus" : "normal")) box->draw(canvas, all);
  Rect2 in = inner();
  const BitmapFont* f = draw_font(canvas, *this);
  if (!f) return;
  int fs = theme_font_size();
  float lh = float(f->line_height(fs));
  auto lines = visual_lines();
  auto [cl, cx] = line_and_x(_buf.caret(), lines);
  float cy = float(cl) * lh;
  if (cy - _vscroll + lh > in.size.y) _vscroll = cy + lh - in.size.y;
  if (cy - _vscroll < 0) _vscroll = cy;
  _vscroll = std::max(0.0f, _vscroll);
  canvas.list().push_scissor(to_screen(canvas, in));
  if (_buf.length() == 0) {
    if (!_placeholder.empty())
      canvas.text_box(*f, in, _placeholder, fs, theme_color("font_placeholder_color"), HAlign::Left, VAlign::Top, true);
  } else {
    const auto& cps = _buf.code_points();
    for (size_t l = 0; l < lines.size(); ++l) {
      float y = in.pos.y + float(l) * lh - _vscroll;
      if (y + lh < in.pos.y || y > in.end().y) continue;
      const auto& vl = lines[l];
      if (_buf.has_selection() && has_focus()) {
        // Cuts the selection to this line; lines it does not touch give a >= b and draw nothing.
        size_t a = std::max(vl.begin, _buf.sel_begin()), b = std::min(vl.end, _buf.sel_end());
        if (a < b) {
          float xa = cp_width(*f, cps, vl.begin, a, fs), xb = cp_width(*f, cps, vl.begin, b, fs);
          canvas.rect({in.pos.x + xa, y, xb - xa, lh}, theme_color("selection_color"));
        }
      }
      std::string s = utf8_encode(std::vector<uint32_t>(cps.begin() + long(vl.begin), cps.begin() + long(vl.end)));
      canvas.text(*f, {in.pos.x, y}, s, fs, theme_color("font_color"));
    }
  }
  if (caret_visible()) canvas.rect({std::floor(in.pos.x + cx), in.pos.y + cy - _vscroll, 2, lh}, theme_color("caret_color"));
  canvas.list().pop_scissor();
}

// --- OptionButton ---

namespace {

// One row of the list, drawn without a background unless pressed or hovered. Its theme items come
// from PopupMenu, not Button.
class PopupItem : public Button {
 public:
  PopupItem(std::string text, int index, Ref<Control> owner) : Button(std::move(text), "Item"), _index(index), _owner(owner) {
    set_focus_mode(FocusMode::None);
    set_alignment(HAlign::Left);
    set_theme_type_variation("PopupMenu");
  }
  const char* theme_type() const override { return "PopupMenu"; }
  Vec2 get_minimum_size() const override {
    const BitmapFont& f = measure_font();
    int fs = theme_font_size();
    return f.measure(text(), fs) + Vec2{16, 12};
  }
  void draw(Canvas& canvas) override {
    if (!disabled() && (is_down() || is_hovered()))
      if (auto box = theme_stylebox("hover")) box->draw(canvas, {{0, 0}, size()});
    if (const BitmapFont* f = draw_font(canvas, *this))
      canvas.text_box(*f, {8, 0, size().x - 16, size().y}, text(), theme_font_size(),
                      disabled() ? theme_color("font_disabled_color") : theme_color("font_color"), HAlign::Left,
                      VAlign::Center, false);
  }
  int index() const { return _index; }

 private:
  int _index;
  Ref<Control> _owner;
};

// Covers the screen: a press beside the list closes it.
class PopupRoot : public Control {
 public:
  explicit PopupRoot(Ref<OptionButton> owner) : Control("OptionPopup"), _owner(owner) {
    set_anchors_preset(LayoutPreset::FullRect);
  }

 protected:
  void on_gui_input(const InputEvent& ev, Vec2) override {
    if (ev.type == InputEvent::Type::TouchDown || ev.type == InputEvent::Type::MouseDown) {
      ev.handled = true;
      // The handle may be empty because the popup is not a child of the button; then it removes
      // itself.
      if (auto* o = _owner.get())
        o->hide_popup();
      else
        queue_free();
    }
  }

 private:
  Ref<OptionButton> _owner;
};

}  // namespace

OptionButton::OptionButton(std::string name) : Button("", std::move(name)) {
  set_alignment(HAlign::Left);
  // The signal is a member of this object's Button base, so the captured pointer cannot outlive
  // it.
  pressed.connect([this] { show_popup(); });
}

OptionButton::~OptionButton() {
  // The popup sits in the overlay, so it is not deleted along with the button.
  if (auto* p = _popup.get()) p->queue_free();
}

std::string OptionButton::text() const { return item_text(_selected); }

void OptionButton::add_item(const std::string& text, int id) {
  // A negative id becomes the item's index: the fourth item gets 3.
  _items.push_back({text, id < 0 ? int(_items.size()) : id, false});
  if (_selected < 0) _selected = 0;
  update_minimum_size();
}

void OptionButton::clear() {
  _items.clear();
  _selected = -1;
  update_minimum_size();
}

const OptionButton::Item& OptionButton::item(int i) const {
  static const Item kNone;
  return i >= 0 && i < item_count() ? _items[size_t(i)] : kNone;
}

void OptionButton::set_item_disabled(int i, bool disabled) {
  if (i >= 0 && i < item_count()) _items[size_t(i)].disabled = disabled;
}

void OptionButton::select(int i) {
  // -1 clears the selection. No signal is emitted, unlike choose.
  if (i >= -1 && i < item_count()) _selected = i;
}

int OptionButton::selected_id() const { return _selected >= 0 ? _items[size_t(_selected)].id : -1; }

void OptionButton::choose(int i) {
  // The list may have changed while the popup was open, so the index is checked again.
  if (i < 0 || i >= item_count() || _items[size_t(i)].disabled) return;
  hide_popup();
  bool changed = i != _selected;
  _selected = i;
  if (changed) item_selected.emit(i);
}

void OptionButton::show_popup() {
  GuiContext* g = gui();
  if (!g || _items.empty() || popup_open()) return;
  Transform2D xf = screen_transform(this);
  // The popup is placed in window pixels but sized in the button's own units, so one scale k
  // converts between them.
  float k = std::sqrt(xf.a * xf.a + xf.b * xf.b);
  if (k <= 0) k = 1;
  Vec2 origin = xform(xf, {0, 0});
  Vec2 vp = g->viewport_size();
  auto root = std::make_unique<PopupRoot>(Ref<OptionButton>(this));
  auto* panel = root->make_child<PanelContainer>("List");
  panel->set_theme_type_variation("PopupMenu");
  panel->set_scale({k, k});
  auto* scroller = panel->make_child<ScrollContainer>();
  auto* list = scroller->make_child<VBoxContainer>();
  list->set_separation(0);
  for (int i = 0; i < item_count(); ++i) {
    auto* it = list->add(std::make_unique<PopupItem>(_items[size_t(i)].text, i, Ref<Control>(this)));
    it->set_disabled(_items[size_t(i)].disabled);
    Ref<OptionButton> self(this);
    it->pressed.connect([self, i] {
      if (auto* o = self.get()) o->choose(i);
    });
  }
  // Laid out now because its minimum size is needed before the popup is in the tree.
  list->layout_now();
  Vec2 want = list->combined_minimum_size();
  float pad = 8;
  float width = std::max(size().x, want.x + ScrollContainer::kBarWidth + pad * 2);
  // Space below and above the button in its own units, less a gap of 4. With a viewport height of
  // 600, the button at 400, 30 high and k = 2, below is (600 - 460) / 2 - 4 = 66 and above 196; a
  // list 158 high does not fit below and opens upwards at 400 - 316 = 84.
  float below = (vp.y - (origin.y + size().y * k)) / k - 4;
  float above = origin.y / k - 4;
  float h = want.y + pad;
  float room = std::max(below, above);
  // A list too tall for either side is cut to the larger one, but not below 60, and scrolls.
  if (h > room) h = std::max(60.0f, room);
  scroller->set_custom_minimum_size({width - pad, std::min(want.y, h - pad)});
  Vec2 pos = origin + Vec2{0, size().y * k};
  if (h > below && above > below) pos.y = origin.y - h * k;
  pos.x = std::clamp(pos.x, 0.0f, std::max(0.0f, vp.x - width * k));
  pos.y = std::clamp(pos.y, 0.0f, std::max(0.0f, vp.y - h * k));
  panel->set_position(pos.floor());
  Node* layer = g->overlay();
  _popup = Ref<Control>(layer->add(std::move(root)));
  if (_selected >= 0) {
    // Rows were added in item order, so _selected also indexes them.
    auto kids = list->control_children();
    if (size_t(_selected) < kids.size()) scroller->ensure_control_visible(kids[size_t(_selected)]);
  }
}

void OptionButton::hide_popup() {
  if (auto* p = _popup.get()) p->queue_free();
  _popup.reset();
}

Vec2 OptionButton::get_minimum_size() const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  float w = 0;
  // Measures all items, so the button keeps its width whichever one is selected; 18 is the room
  // for the arrow that draw reserves.
  for (const auto& it : _items) w = std::max(w, f.line_width(it.text, fs));
  auto box = theme_stylebox("normal");
  Vec2 m = box ? box->minimum_size() : Vec2{};
  return m + Vec2{w + 18, float(f.line_height(fs))};
}

void OptionButton::draw(Canvas& canvas) {
  Rect2 all{{0, 0}, size()};
  auto box = theme_stylebox(popup_open() ? "pressed" : state_box());
  if (box) box->draw(canvas, all);
  auto normal = theme_stylebox("normal");
  Rect2 inner = normal ? normal->content_rect(all) : all;
  Color c = state_font_color();
  if (const BitmapFont* f = draw_font(canvas, *this)) {
    int fs = theme_font_size();
    Rect2 tr{inner.pos, {std::max(0.0f, inner.size.x - 18), inner.size.y}};
    canvas.text_box(*f, tr, text(), fs, c, HAlign::Left, VAlign::Center, false);
  }
  // A small down arrow at the right end.
  float ax = inner.end().x - 10, ay = std::floor(size().y * 0.5f) - 2;
  for (int i = 0; i < 4; ++i) canvas.rect({ax + float(i), ay + float(i), float(9 - 2 * i), 1}, c);
}

// --- TabBar ---

TabBar::TabBar(std::string name) : Control(std::move(name)) {}

void TabBar::add_tab(const std::string& title) {
  _tabs.push_back(title);
  // The first tab becomes current without tab_changed.
  if (_current < 0) _current = 0;
  update_minimum_size();
}

void TabBar::clear_tabs() {
  _tabs.clear();
  _current = -1;
  update_minimum_size();
}

void TabBar::set_tab_title(int i, const std::string& t) {
  if (i < 0 || i >= tab_count()) return;
  _tabs[size_t(i)] = t;
  update_minimum_size();
}

void TabBar::set_current_tab(int i) {
  if (i < 0 || i >= tab_count() || i == _current) return;
  _current = i;
  tab_changed.emit(i);
}

Vec2 TabBar::tab_size(int i) const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  // The current tab is measured with its own box, so widths may move when the selection changes.
  // tab_rect and get_minimum_size both build on this.
  auto box = theme_stylebox(i == _current ? "tab_selected" : "tab_unselected");
  Vec2 m = box ? box->minimum_size() : Vec2{};
  return m + f.measure(tab_title(i), fs);
}

// The x position is the sum of the widths before it; an index out of range gives an empty
// rectangle.
Rect2 TabBar::tab_rect(int i) const {
  float x = 0, h = size().y;
  for (int j = 0; j < tab_count(); ++j) {
    Vec2 s = tab_size(j);
    if (j == i) return {x, 0, s.x, h};
    x += s.x;
  }
  return {};
}

Vec2 TabBar::get_minimum_size() const {
  Vec2 m;
  for (int i = 0; i < tab_count(); ++i) {
    Vec2 s = tab_size(i);
    m.x += s.x;
    m.y = std::max(m.y, s.y);
  }
  return m;
}

void TabBar::draw(Canvas& canvas) {
  const BitmapFont* f = draw_font(canvas, *this);
  int fs = theme_font_size();
  for (int i = 0; i < tab_count(); ++i) {
    Rect2 r = tab_rect(i);
    const char* state = i == _current ? "tab_selected" : (i == _hover ? "tab_hovered" : "tab_unselected");
    auto box = theme_stylebox(state);
    if (box) box->draw(canvas, r);
    Color c = i == _current ? theme_color("font_selected_color")
                            : (i == _hover ? theme_color("font_hovered_color") : theme_color("font_unselected_color"));
    Rect2 inner = box ? box->content_rect(r) : r;
    if (f) canvas.text_box(*f, inner, tab_title(i), fs, c, HAlign::Center, VAlign::Center, false);
  }
}

void TabBar::on_gui_input(const InputEvent& ev, Vec2 local) {
  using T = InputEvent::Type;
  int at = -1;
  for (int i = 0; i < tab_count(); ++i)
    if (tab_rect(i).has_point(local)) at = i;
  if (ev.type == T::MouseMove) _hover = at;
  if (ev.type == T::TouchDown && at >= 0) {
    set_current_tab(at);
    ev.handled = true;
  }
}

// --- TabContainer ---

TabContainer::TabContainer(std::string name) : Container(std::move(name)) {
  set_mouse_filter(MouseFilter::Stop);
  tab_bar();
}

TabBar* TabContainer::tab_bar() {
  // Made again when someone cleared every child.
  if (!_bar || _bar->is_queued_for_deletion()) {
    // The bar is an ordinary child kept at index 0. A change of tab switches page visibility and
    // asks for layout.
    auto* bar = make_child<TabBar>();
    move_child(bar, 0);
    bar->tab_changed.connect([this](int) {
      sync_tabs();
      queue_layout();
    });
    _bar = Ref<TabBar>(bar);
  }
  return _bar.get();
}

// Leaves out any TabBar, not just the current one, so a bar waiting for deletion is not taken for
// a page.
std::vector<Control*> TabContainer::pages() const {
  std::vector<Control*> out;
  for (Control* c : control_children())
    if (c != _bar.get() && !dynamic_cast<TabBar*>(c)) out.push_back(c);
  return out;
}

void TabContainer::sync_tabs() {
  TabBar* bar = tab_bar();
  auto ps = pages();
  if (int(ps.size()) != bar->tab_count()) {
    int cur = bar->current_tab();
    bar->clear_tabs();
    for (Control* p : ps) bar->add_tab(p->name());
    // clear_tabs and add_tab leave tab 0 current, so the old choice is restored. For an index
    // other than 0 this emits tab_changed and enters sync_tabs again, which ends there because the
    // counts now match.
    if (cur >= 0 && cur < bar->tab_count()) bar->set_current_tab(cur);
  }
  for (int i = 0; i < int(ps.size()); ++i) {
    if (bar->tab_title(i) != ps[size_t(i)]->name()) bar->set_tab_title(i, ps[size_t(i)]->name());
    // Visibility is rewritten on each sync, so hiding or showing a page from outside does not
    // last.
    ps[size_t(i)]->set_visible(i == bar->current_tab());
  }
}

Vec2 TabContainer::get_minimum_size() const {
  const TabBar* bar = _bar.get();
  Vec2 page;
  // Takes the largest of all pages, not just the current one, so the page part of the minimum does
  // not depend on which tab is open.
  for (Control* p : pages()) {
    Vec2 m = p->combined_minimum_size();
    page = {std::max(page.x, m.x), std::max(page.y, m.y)};
  }
  auto box = theme_stylebox("panel");
  if (box) page = page + box->minimum_size();
  Vec2 bs = bar ? bar->combined_minimum_size() : Vec2{};
  return {std::max(bs.x, page.x), bs.y + page.y};
}

void TabContainer::arrange() {
  // Tabs come first: the bar's height depends on them and the pages are placed below it.
  sync_tabs();
  TabBar* bar = tab_bar();
  Vec2 bs = bar->combined_minimum_size();
  fit_child_in_rect(bar, {0, 0, size().x, bs.y});
  Rect2 body{0, bs.y, size().x, std::max(0.0f, size().y - bs.y)};
  auto box = theme_stylebox("panel");
  Rect2 inner = box ? box->content_rect(body) : body;
  for (Control* p : pages()) fit_child_in_rect(p, inner);
}

void TabContainer::draw(Canvas& canvas) {
  float top = _bar ? _bar->size().y : 0.0f;
  if (auto box = theme_stylebox("panel")) box->draw(canvas, {0, top, size().x, std::max(0.0f, size().y - top)});
}

}  // namespace tw::ui
