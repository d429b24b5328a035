/*
 * Implements a button that turns touch, mouse and key input into signals and draws its text and
 * icon in the look of its current state. A pointer press is captured on the way down and followed
 * until release; releasing inside the button calls press, which the keys call directly. The down,
 * inside and toggled flags kept by the input code select the style box and font colour when
 * drawing.
 */
#include "ui/widgets/button.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/widgets/gui_context.hpp"
#include "ui/widgets/widget_draw.hpp"

namespace tw::ui {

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
    // Clearing _down before the capture is released keeps on_capture_lost from emitting button_up.
    // Disabling a held button therefore ends the hold without button_up or pressed.
    _down = false;
    if (GuiContext* g = gui()) g->release_captor(_finger, this);
  }
}

void Button::set_pressed(bool on) {
  // Setting the current state again emits nothing. Otherwise _on changes before the signal, so
  // handlers already read the new state.
  if (on == _on) return;
  _on = on;
  toggled.emit(on);
}

Vec2 Button::icon_draw_size() const {
  if (!_icon.valid() || _icon.width <= 0 || _icon.height <= 0) return {};
  Vec2 s{float(_icon.width), float(_icon.height)};
  int maxw = icon_max_width();
  // Expanding can enlarge as well as shrink. A 32 by 16 icon without text in a 40 by 30 content
  // area, limit 32, gets a bound of 30 and is drawn at 30 by 15. Without expansion an icon is only
  // ever scaled down.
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
  // An expanded icon is left out because its size is derived from the button's own size; counting
  // it would make each depend on the other.
  if (_icon.valid() && !_expand_icon) {
    Vec2 is = icon_draw_size();
    content.x += is.x + (_text.empty() ? 0.0f : float(theme_constant("h_separation")));
    content.y = std::max(content.y, is.y);
  }
  auto box = theme_stylebox("normal");
  return box ? content + box->minimum_size() : content;
}

std::string Button::state_box() const {
  if (_disabled) return "disabled";
  // Sliding off a held button clears _inside and drops the pressed look, though the hold goes on
  // and sliding back restores it. A toggle that is on keeps the pressed look regardless.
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

void Button::draw_content(Canvas& canvas, const Rect2& inner) {
  const BitmapFont* f = draw_font(canvas, *this);
  int fs = theme_font_size();
  Vec2 is = _icon.valid() ? icon_draw_size() : Vec2{};
  float tw = (!_text.empty() && f) ? f->line_width(_text, fs) : 0.0f;
  float th = f ? float(f->line_height(fs)) : 0.0f;
  float sep = (is.x > 0 && tw > 0) ? float(theme_constant("h_separation")) : 0.0f;
  // Icon, gap and text are aligned as one block: 16 + 6 + 41 = 63 in a width of 100 starts 18
  // pixels in when centred. The gap counts only when both are present.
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
  // The content area comes from the normal box in every state, matching get_minimum_size, so text
  // and icon do not jump when another state's box has different margins.
  auto normal = theme_stylebox("normal");
  draw_content(canvas, normal ? normal->content_rect(all) : all);
}

void Button::press() {
  if (_disabled) return;
  // The toggle flips first, so toggled is emitted before pressed and handlers of pressed see the
  // new state.
  if (_toggle) set_pressed(!_on);
  pressed.emit();
}

void Button::on_gui_input(const InputEvent& ev, Vec2 local) {
  using T = InputEvent::Type;
  if (_disabled) return;
  // The mouse is given -1, so one comparison with _finger ties moves and releases to the pointer
  // that began the press.
  const int finger = ev.is_touch() ? ev.finger : -1;
  switch (ev.type) {
    case T::TouchDown:
    case T::MouseDown:
      if (ev.type == T::MouseDown && ev.button != MouseButton::Left) return;
      _down = _inside = true;
      _finger = finger;
      // Capturing keeps this pointer's events coming here after it leaves the button, which the
      // inside test on moves and on release relies on.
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
        bool fire = has_point(local);
        _down = _inside = false;
        // A button_up handler may destroy this button. The reference tells whether it still exists
        // before press touches it.
        Ref<Control> self(this);
        button_up.emit();
        if (fire && self) press();
      }
      break;
    case T::KeyDown:
      // Key repeats are ignored, so holding Enter or Space presses once. Keys fire on the way down
      // and emit neither button_down nor button_up.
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
  // Losing the capture ends the hold without a press. After a normal release _down is already
  // false, so button_up is not emitted twice.
  if (_down) button_up.emit();
  _down = _inside = false;
}

}  // namespace tw::ui
