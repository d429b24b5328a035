/*
 * Turns pointer, key and text events into caret moves, selections and edits on _buf, and leaves
 * drawing and hit testing to derived classes. on_gui_input is the hub; it asks the virtual
 * index_at, on_vertical, on_enter and multiline where one-line and multi-line fields differ. Edits
 * that took effect pass through changed(), which restarts the caret blink, measures again and
 * emits text_changed. set_text and set_max_length bypass it, so neither emits the signal.
 */
#include "ui/widgets/text_field.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.hpp"
#include "engine/input/device.hpp"

namespace tw::ui {

void TextField::set_text(const std::string& t) {
  _buf.set_text(t, size_t(_max_len));
  update_minimum_size();
}

void TextField::set_max_length(int n) {
  _max_len = n < 0 ? 0 : n;
  // A new limit cuts existing text at once; 0 means no limit and leaves it alone.
  if (_max_len > 0 && _buf.length() > size_t(_max_len)) _buf.set_text(_buf.text(), size_t(_max_len));
}

void TextField::insert_text_at_caret(const std::string& s) {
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
  // One blink lasts 1.1 s with the caret shown for the first 0.65 s: 1.5 s after the last restart
  // gives 1.5 - 1.1 = 0.4, so it is visible.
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
      // Only a press that began in the field sets _selecting, so a passing pointer leaves the
      // selection alone.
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
      // Without Shift, Left collapses a selection to its near edge instead of stepping one
      // further.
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
      // A false from on_vertical means there is no line that way, so the caret goes to the start
      // or end of the text.
      if (!on_vertical(ev.key == Key::Up ? -1 : 1, shift)) _buf.move_to(ev.key == Key::Up ? 0 : _buf.length(), shift);
      break;
    case Key::Home:
      if (!multiline()) {
        _buf.move_to(0, shift);
      } else {
        // Home and End look for line breaks, not wrapped lines: in "ab\ncd" with the caret at 4,
        // Home stops at 3, just after the break.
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
      // A read-only one-line field still gets on_enter; a read-only multi-line one does not, since
      // there Enter inserts text.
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
        // Copy first: erase_selection removes the text that selected() returns.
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

}  // namespace tw::ui
