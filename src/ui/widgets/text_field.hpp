#pragma once
// Key handling shared by the one-line and multi-line text fields.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/signal.hpp"
#include "ui/widgets/control.hpp"
#include "ui/widgets/text_buffer.hpp"

namespace tw::ui {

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

}  // namespace tw::ui
