#pragma once
// A push or toggle button with text and an icon.
#include <string>

#include "engine/gfx/texture.hpp"
#include "ui/widgets/control.hpp"

namespace tw::ui {

class Button : public Control {
 public:
  explicit Button(std::string text = "", std::string name = "Button");
  const char* theme_type() const override { return "Button"; }
  std::string text() const override { return _text; }
  void set_text(std::string t);
  gfx::Texture icon() const { return _icon; }
  void set_icon(gfx::Texture t);
  // The icon stretched (keeping its aspect) to the inside of the button, at most
  // icon_max_width wide; the icon then adds nothing to the minimum size.
  bool expand_icon() const { return _expand_icon; }
  void set_expand_icon(bool on);
  // 0: the theme constant "icon_max_width" (0 there: no limit).
  void set_icon_max_width(int px);
  int icon_max_width() const;
  Vec2 icon_draw_size() const;
  bool flat() const { return _flat; }
  void set_flat(bool on) { _flat = on; }
  bool disabled() const { return _disabled; }
  void set_disabled(bool on);
  bool toggle_mode() const { return _toggle; }
  void set_toggle_mode(bool on) { _toggle = on; }
  bool button_pressed() const { return _on; }
  // Sets the toggled state; emits toggled when it changes.
  void set_pressed(bool on);
  void set_pressed_no_signal(bool on) { _on = on; }
  HAlign alignment() const { return _align; }
  void set_alignment(HAlign a) { _align = a; }
  // Held down by a finger or the mouse right now.
  bool is_down() const { return _down; }
  // Presses as a tap would (not when disabled).
  void press();

  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

  Signal<> pressed;
  Signal<bool> toggled;
  Signal<> button_down;
  Signal<> button_up;

 protected:
  void on_gui_input(const InputEvent& ev, Vec2 local) override;
  void on_capture_lost() override;
  void on_hover_changed(bool) override {}
  // The state's style box name: "disabled", "pressed", "hover" or "normal".
  std::string state_box() const;
  Color state_font_color() const;
  void draw_content(Canvas& canvas, const Rect2& inner);

 private:
  std::string _text;
  gfx::Texture _icon;
  bool _expand_icon = false;
  int _icon_max = 0;
  bool _flat = false, _disabled = false, _toggle = false, _on = false;
  bool _down = false, _inside = false;
  int _finger = -2;
  HAlign _align = HAlign::Center;
};

}  // namespace tw::ui
