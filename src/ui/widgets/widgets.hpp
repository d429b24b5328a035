#pragma once
// The widgets: label, button, picture, colour box, progress bar, slider, switch, one-line
// and multi-line text fields, option picker and tabs.
#include <string>
#include <vector>

#include "engine/gfx/texture.hpp"
#include "ui/widgets/containers.hpp"
#include "ui/widgets/control.hpp"
#include "ui/widgets/text_buffer.hpp"

namespace tw::ui {

class Label : public Control {
 public:
  explicit Label(std::string text = "", std::string name = "Label");
  const char* theme_type() const override { return "Label"; }
  std::string text() const override { return _text; }
  void set_text(std::string t);
  HAlign h_align() const { return _h; }
  VAlign v_align() const { return _v; }
  void set_h_align(HAlign a) { _h = a; }
  void set_v_align(VAlign a) { _v = a; }
  // Wraps at word boundaries to the label's width (its minimum width, until laid out).
  bool autowrap() const { return _wrap; }
  void set_autowrap(bool on);
  // The lines as drawn at the current width.
  std::vector<std::string> lines() const;
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

 protected:
  void after_layout() override;

 private:
  float wrap_width() const;
  std::string _text;
  HAlign _h = HAlign::Left;
  VAlign _v = VAlign::Top;
  bool _wrap = false;
  mutable float _measured_at = -1;
};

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

enum class ExpandMode : uint8_t { KeepSize, IgnoreSize };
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

class ColorRect : public Control {
 public:
  explicit ColorRect(Color c = Color::white(), std::string name = "ColorRect") : Control(std::move(name)), _color(c) {}
  const char* theme_type() const override { return "ColorRect"; }
  Color color() const { return _color; }
  void set_color(Color c) { _color = c; }
  void draw(Canvas& canvas) override;

 private:
  Color _color;
};

// A value between a minimum and a maximum shown as a filled bar (style boxes "background"
// and "fill"), optionally with its percentage.
class ProgressBar : public Control {
 public:
  explicit ProgressBar(std::string name = "ProgressBar") : Control(std::move(name)) {}
  const char* theme_type() const override { return "ProgressBar"; }
  double value() const { return _value; }
  void set_value(double v);
  double min_value() const { return _min; }
  double max_value() const { return _max; }
  void set_range(double min, double max);
  // 0..1; 0 when the range is empty.
  double ratio() const;
  bool show_percentage() const { return _show_pct; }
  void set_show_percentage(bool on);
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

 private:
  double _min = 0, _max = 100, _value = 0;
  bool _show_pct = true;
};

// A horizontal slider: drag or tap along the track, arrow keys with the focus.
class Slider : public Control {
 public:
  explicit Slider(std::string name = "Slider");
  const char* theme_type() const override { return "HSlider"; }
  double value() const { return _value; }
  // Clamped to the range and snapped to the step; emits value_changed when it changes.
  void set_value(double v);
  void set_value_no_signal(double v);
  double min_value() const { return _min; }
  double max_value() const { return _max; }
  double step() const { return _step; }
  void set_range(double min, double max, double step);
  bool editable() const { return _editable; }
  void set_editable(bool on) { _editable = on; }
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;
  // The value a pointer at local x would choose.
  double value_at(float x) const;

  Signal<double> value_changed;
  Signal<> drag_started;
  Signal<> drag_ended;

 protected:
  void on_gui_input(const InputEvent& ev, Vec2 local) override;
  void on_capture_lost() override { _dragging = false; }

 private:
  double snap(double v) const;
  double _min = 0, _max = 1, _step = 0.05, _value = 0;
  bool _editable = true, _dragging = false;
};

// An on/off switch with an optional text before it.
class Switch : public Button {
 public:
  explicit Switch(std::string text = "", std::string name = "Switch");
  const char* theme_type() const override { return "CheckButton"; }
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;
  static constexpr Vec2 kTrack{40, 22};
};

enum class KeyboardType : uint8_t { Default, Email, Password, Number };

// Key handling shared by the one-line and multi-line fields.
class TextField : public Control {
 public:
  explicit TextField(std::string name) : Control(std::move(name)) { set_focus_mode(FocusMode::Click); }
  std::string text() const override { return _buf.text(); }
  // Cut to the maximum length; the caret goes to the end.
  void set_text(const std::string& t);
  const std::string& placeholder() const { return _placeholder; }
  void set_placeholder(std::string p) { _placeholder = std::move(p); }
  // In characters (code points); 0 for none.
  int max_length() const { return _max_len; }
  void set_max_length(int n);
  bool editable() const { return _editable; }
  void set_editable(bool on) { _editable = on; }
  KeyboardType keyboard_type() const { return _kb; }
  void set_keyboard_type(KeyboardType k) { _kb = k; }
  size_t caret() const { return _buf.caret(); }
  void set_caret(size_t i) { _buf.move_to(i, false); }
  bool has_selection() const { return _buf.has_selection(); }
  std::string selected_text() const { return _buf.selected(); }
  void select_all() { _buf.select_all(); }
  void deselect() { _buf.move_to(_buf.caret(), false); }
  // Types text at the caret as the keyboard would.
  void insert_text_at_caret(const std::string& s);
  const TextBuffer& buffer() const { return _buf; }

  Signal<const std::string&> text_changed;

 protected:
  void on_gui_input(const InputEvent& ev, Vec2 local) override;
  void on_focus_changed(bool focused) override;
  void on_capture_lost() override { _selecting = false; }
  // Enter: the one-line field submits, the multi-line one breaks the line.
  virtual void on_enter() = 0;
  virtual void on_escape();
  virtual bool on_vertical(int /*dir*/, bool /*extend*/) { return false; }
  virtual size_t index_at(Vec2 local) const = 0;
  virtual bool multiline() const { return false; }
  // What the field lets through copy and cut (nothing for secret text).
  virtual bool can_copy() const { return true; }
  void changed();
  bool caret_visible() const;

  TextBuffer _buf;
  std::string _placeholder;
  int _max_len = 0;
  bool _editable = true;
  bool _selecting = false;
  KeyboardType _kb = KeyboardType::Default;
  double _blink_from = 0;
};

class LineEdit : public TextField {
 public:
  explicit LineEdit(std::string name = "LineEdit");
  const char* theme_type() const override { return "LineEdit"; }
  // Hidden text: every character drawn as the secret character.
  bool secret() const { return _secret; }
  void set_secret(bool on) { _secret = on; }
  // What is drawn (the text, or as many secret characters).
  std::string display_text() const;
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

  Signal<const std::string&> text_submitted;
  // Escape in the field: the focus goes.
  Signal<> cancelled;

 protected:
  void on_enter() override { text_submitted.emit(_buf.text()); }
  void on_escape() override;
  size_t index_at(Vec2 local) const override;
  bool can_copy() const override { return !_secret; }

 private:
  float x_of(size_t index) const;
  mutable float _hscroll = 0;
  bool _secret = false;
};

class TextEdit : public TextField {
 public:
  explicit TextEdit(std::string name = "TextEdit");
  const char* theme_type() const override { return "TextEdit"; }
  struct VisualLine {
    size_t begin, end;  // code point range, without the line break
  };
  // The text broken at word boundaries to the inside width.
  std::vector<VisualLine> visual_lines() const;
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

 protected:
  void on_enter() override { insert_text_at_caret("\n"); }
  bool on_vertical(int dir, bool extend) override;
  size_t index_at(Vec2 local) const override;
  bool multiline() const override { return true; }

 private:
  Rect2 inner() const;
  std::pair<size_t, float> line_and_x(size_t index, const std::vector<VisualLine>& lines) const;
  mutable float _vscroll = 0;
};

// A button showing the chosen item; a press opens the list of items over everything, where
// a press on an enabled item chooses it (item_selected) and a press beside the list closes it.
class OptionButton : public Button {
 public:
  struct Item {
    std::string text;
    int id = -1;
    bool disabled = false;
  };
  explicit OptionButton(std::string name = "OptionButton");
  ~OptionButton() override;
  const char* theme_type() const override { return "OptionButton"; }
  std::string text() const override;

  void add_item(const std::string& text, int id = -1);
  void clear();
  int item_count() const { return int(_items.size()); }
  const Item& item(int i) const;
  void set_item_disabled(int i, bool disabled);
  int selected() const { return _selected; }
  // Selects without the signal; -1 for none; out of range is ignored.
  void select(int i);
  int selected_id() const;
  std::string item_text(int i) const { return i >= 0 && i < item_count() ? _items[size_t(i)].text : std::string(); }
  // Opening and closing the list (a press does it too).
  void show_popup();
  void hide_popup();
  bool popup_open() const { return _popup.alive(); }
  Control* popup() const { return _popup.get(); }
  // What a press on item i in the list does: select and close when enabled.
  void choose(int i);

  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

  Signal<int> item_selected;

 private:
  std::vector<Item> _items;
  int _selected = -1;
  Ref<Control> _popup;
};

// A row of tabs; one is current.
class TabBar : public Control {
 public:
  explicit TabBar(std::string name = "TabBar");
  const char* theme_type() const override { return "TabBar"; }
  void add_tab(const std::string& title);
  void clear_tabs();
  int tab_count() const { return int(_tabs.size()); }
  std::string tab_title(int i) const { return i >= 0 && i < tab_count() ? _tabs[size_t(i)] : std::string(); }
  void set_tab_title(int i, const std::string& t);
  int current_tab() const { return _current; }
  // Emits tab_changed when it changes; out of range is ignored.
  void set_current_tab(int i);
  Rect2 tab_rect(int i) const;
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

  Signal<int> tab_changed;

 protected:
  void on_gui_input(const InputEvent& ev, Vec2 local) override;
  void on_hover_changed(bool hovered) override {
    if (!hovered) _hover = -1;
  }

 private:
  Vec2 tab_size(int i) const;
  std::vector<std::string> _tabs;
  int _current = -1;
  int _hover = -1;
};

// A tab bar over pages: every child control but the bar is a page, titled by its name; only
// the current page shows.
class TabContainer : public Container {
 public:
  explicit TabContainer(std::string name = "Tabs");
  const char* theme_type() const override { return "TabContainer"; }
  TabBar* tab_bar();
  std::vector<Control*> pages() const;
  int current_tab() { return tab_bar()->current_tab(); }
  void set_current_tab(int i) { tab_bar()->set_current_tab(i); }
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

 protected:
  void arrange() override;

 private:
  void sync_tabs();
  Ref<TabBar> _bar;
};

}  // namespace tw::ui
