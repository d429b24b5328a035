/*
 * Keeps the current state of keys, fingers and pointer, and answers questions about named actions
 * from it. feed is the entry point: it may rewrite a mouse event into a touch, mark a double tap,
 * and then updates the state. InputMap only links action names to keys, while Input holds what is
 * pressed, so the action queries walk an action's keys and look each one up. The "just pressed"
 * and "just released" answers compare stored frame numbers with _frame, so that number has to move
 * on with the main loop.
 */
#include "engine/input/input.hpp"

#include <algorithm>
#include <cstring>

namespace tw {

namespace {
// Indexed by the numeric value of Key. The assertion below checks only the number of names, so the
// order must be kept in step with the enum by hand.
const char* const kKeyNames[] = {
    "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
    "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Left", "Right", "Up", "Down",
    "Space", "Enter", "Escape", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", "F1",
    "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "LeftShift", "RightShift", "LeftCtrl",
    "RightCtrl", "LeftAlt", "RightAlt", "LeftMeta", "RightMeta", "Minus", "Equals", "LeftBracket", "RightBracket",
    "Backslash", "Semicolon", "Apostrophe", "Grave", "Comma", "Period", "Slash", "KpEnter", "AndroidBack"};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == size_t(Key::Count), "one name per key");
}  // namespace

const char* key_name(Key k) {
  size_t i = size_t(k);
  return i < size_t(Key::Count) ? kKeyNames[i] : "None";
}

Key key_from_name(const std::string& name) {
  // Starts past "None", since an unknown name gives Key::None anyway. The match is case-sensitive.
  for (size_t i = 1; i < size_t(Key::Count); ++i)
    if (name == kKeyNames[i]) return Key(i);
  return Key::None;
}

void InputMap::add_key(const std::string& action, Key k) {
  // The lookup creates the action if it is new, even when k is None and no key gets added.
  auto& keys = _actions[action];
  if (k != Key::None && std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
}

void InputMap::clear_keys(const std::string& action) {
  auto it = _actions.find(action);
  if (it != _actions.end()) it->second.clear();
}

const std::vector<Key>& InputMap::keys(const std::string& action) const {
  // Lets an unknown action return a reference too; being static, the empty list outlives the call.
  static const std::vector<Key> kNone;
  auto it = _actions.find(action);
  return it == _actions.end() ? kNone : it->second;
}

std::vector<std::string> InputMap::actions() const {
  std::vector<std::string> out;
  for (auto& [name, keys] : _actions) out.push_back(name);
  return out;
}

std::vector<std::string> InputMap::actions_of(Key k) const {
  std::vector<std::string> out;
  for (auto& [name, keys] : _actions)
    if (std::find(keys.begin(), keys.end(), k) != keys.end()) out.push_back(name);
  return out;
}

bool InputMap::key_in(const std::string& action, Key k) const {
  const auto& ks = keys(action);
  return std::find(ks.begin(), ks.end(), k) != ks.end();
}

bool Input::feed(InputEvent& ev, double now, uint64_t frame) {
  using T = InputEvent::Type;
  _frame = frame;
  // Other buttons, and moves without the left button held, stay mouse events. The emulated mark
  // keeps an event that is already converted from being handled as a mouse event again.
  if (_mouse_as_touch && ev.is_mouse() && !ev.emulated) {
    if (ev.type == T::MouseDown && ev.button == MouseButton::Left) {
      ev.type = T::TouchDown;
      ev.finger = 0;
      ev.emulated = true;
      _mouse_down = true;
    } else if (ev.type == T::MouseUp && ev.button == MouseButton::Left) {
      ev.type = T::TouchUp;
      ev.finger = 0;
      ev.emulated = true;
      _mouse_down = false;
    } else if (ev.type == T::MouseMove && _mouse_down) {
      ev.type = T::TouchMove;
      ev.finger = 0;
      ev.emulated = true;
    }
  }
  switch (ev.type) {
    case T::KeyDown: {
      auto& k = _keys[ev.key];
      // Key repeats arrive as further KeyDown events; skipping them keeps pressed_frame at the
      // first one, so a held key is "just pressed" for a single frame.
      if (!k.down) {
        k.down = true;
        k.pressed_frame = frame;
      }
      break;
    }
    case T::KeyUp: {
      auto& k = _keys[ev.key];
      // A KeyUp that follows release_all finds the key already up and does not report a second
      // release.
      if (k.down) {
        k.down = false;
        k.released_frame = frame;
      }
      break;
    }
    case T::TouchDown: {
      auto& f = _fingers[ev.finger];
      // Measured from press to press. With the defaults of 0.3 s and 24 units, presses at 1.0 s
      // and 1.2 s that lie 10 apart make a double tap. The initial last_press of -1e9 keeps a
      // finger's first press from matching.
      if (!ev.double_tap && now - f.last_press <= _dt_time && (ev.pos - f.last_press_pos).length() <= _dt_dist) {
        ev.double_tap = true;
      }
      // A double tap does not start another: a third quick tap is a single one again.
      f.last_press = ev.double_tap ? -1e9 : now;
      f.last_press_pos = ev.pos;
      f.down = true;
      f.pos = ev.pos;
      _pointer = ev.pos;
      break;
    }
    case T::TouchMove: {
      auto& f = _fingers[ev.finger];
      // Leaves down alone: a move updates the position but does not turn an untouched finger into
      // a held one.
      f.pos = ev.pos;
      _pointer = ev.pos;
      break;
    }
    case T::TouchUp: {
      auto& f = _fingers[ev.finger];
      f.down = false;
      f.pos = ev.pos;
      _pointer = ev.pos;
      break;
    }
    case T::MouseMove:
    case T::MouseDown:
    case T::MouseUp:
    case T::MouseWheel:
      _pointer = ev.pos;
      break;
    case T::FocusLost:
    case T::AppPause:
      release_all();
      break;
    default:
      break;
  }
  return ev.type != T::None;
}

void Input::release_all() {
  for (auto& [key, st] : _keys)
    if (st.down) {
      st.down = false;
      // Stamped like a real KeyUp, so actions report "just released" when focus is lost as well.
      st.released_frame = _frame;
    }
  for (auto& [id, f] : _fingers) f.down = false;
  // Otherwise later mouse moves would still be turned into drags of finger 0.
  _mouse_down = false;
}

bool Input::is_key_pressed(Key k) const {
  auto it = _keys.find(k);
  return it != _keys.end() && it->second.down;
}

bool Input::is_action_pressed(const std::string& action) const {
  for (Key k : _map.keys(action))
    if (is_key_pressed(k)) return true;
  return false;
}

bool Input::is_action_just_pressed(const std::string& action) const {
  // One fresh key is enough: with A and Left bound, pressing Left while A is held counts as a new
  // press. The key must still be down when asked.
  for (Key k : _map.keys(action)) {
    auto it = _keys.find(k);
    if (it != _keys.end() && it->second.down && it->second.pressed_frame == _frame) return true;
  }
  return false;
}

bool Input::is_action_just_released(const std::string& action) const {
  // The action ends only when its last key goes up: letting go of A while Left is held is no
  // release.
  if (is_action_pressed(action)) return false;
  for (Key k : _map.keys(action)) {
    auto it = _keys.find(k);
    // released_frame defaults to 0, so without the last test a key that was never released would
    // match during frame 0.
    if (it != _keys.end() && it->second.released_frame == _frame && _frame != 0) return true;
  }
  return false;
}

float Input::get_axis(const std::string& neg, const std::string& pos) const {
  // Holding both directions cancels out to 0.
  return (is_action_pressed(pos) ? 1.0f : 0.0f) - (is_action_pressed(neg) ? 1.0f : 0.0f);
}

Vec2 Input::get_vector(const std::string& nx, const std::string& px, const std::string& ny,
                       const std::string& py) const {
  // Keeps diagonals from being faster: (1, 1) has length 1.41 and becomes about (0.71, 0.71).
  return Vec2{get_axis(nx, px), get_axis(ny, py)}.limit_length(1.0f);
}

bool Input::is_touch_down(int finger) const {
  auto it = _fingers.find(finger);
  return it != _fingers.end() && it->second.down;
}

Vec2 Input::touch_position(int finger) const {
  auto it = _fingers.find(finger);
  // A lifted finger still answers its last position; a finger not seen yet gives the zero vector.
  return it == _fingers.end() ? Vec2{} : it->second.pos;
}

bool Input::event_is_action_pressed(const InputEvent& ev, const std::string& action, bool allow_repeat) const {
  // Judges the event alone, not the stored key state, so the answer does not depend on whether
  // feed has already seen it.
  if (ev.type != InputEvent::Type::KeyDown || (ev.repeat && !allow_repeat)) return false;
  return _map.key_in(action, ev.key);
}

bool Input::event_is_action_released(const InputEvent& ev, const std::string& action) const {
  return ev.type == InputEvent::Type::KeyUp && _map.key_in(action, ev.key);
}

std::vector<std::string> Input::actions_pressed_by(const InputEvent& ev) const {
  if (ev.type != InputEvent::Type::KeyDown || ev.repeat) return {};
  return _map.actions_of(ev.key);
}

}  // namespace tw
