#pragma once
// What the platform feeds the engine: one struct for keys, touches, mouse, text and window
// changes. Positions are in window pixels, origin top-left. The platform fills these and calls
// Engine::push_input; everything else (actions, mouse-as-touch, double taps) is worked out here.
#include <cstdint>
#include <string>

#include "engine/math.hpp"

namespace tw {

// Physical keys, by position on a US keyboard (independent of the layout).
enum class Key : uint16_t {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Left, Right, Up, Down,
  Space, Enter, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt, LeftMeta, RightMeta,
  Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Apostrophe, Grave, Comma,
  Period, Slash,
  KpEnter, AndroidBack,
  Count
};

// Names for settings and logs ("A", "Left", "Space", "F3"); Key::None for unknown text.
const char* key_name(Key k);
Key key_from_name(const std::string& name);

enum KeyMod : uint8_t { ModNone = 0, ModShift = 1, ModCtrl = 2, ModAlt = 4, ModMeta = 8 };

enum class MouseButton : uint8_t { None = 0, Left = 1, Middle = 2, Right = 3, WheelUp = 4, WheelDown = 5 };

struct InputEvent {
  enum class Type : uint8_t {
    None,
    KeyDown,       // key, mods, repeat
    KeyUp,         // key, mods
    TouchDown,     // finger, pos (double_tap worked out by the engine when the platform leaves it false)
    TouchUp,       // finger, pos
    TouchMove,     // finger, pos, relative
    MouseDown,     // button, pos
    MouseUp,       // button, pos
    MouseMove,     // pos, relative
    MouseWheel,    // wheel (x right, y up), pos
    Text,          // text (UTF-8), typed characters after the keyboard layout and IME
    WindowResize,  // size: the new drawable size in pixels
    FocusGained,
    FocusLost,
    AppPause,      // phone or page hidden
    AppResume,
    Quit,          // window close requested
  };

  Type type = Type::None;
  Key key = Key::None;
  uint8_t mods = ModNone;
  bool repeat = false;
  int finger = 0;
  MouseButton button = MouseButton::None;
  bool double_tap = false;
  bool emulated = false;  // a touch made from the mouse (or the reverse)
  Vec2 pos;
  Vec2 relative;
  Vec2 wheel;
  Vec2 size;
  std::string text;
  // Set by whoever consumes the event; later receivers do not see it.
  mutable bool handled = false;

  bool is_key() const { return type == Type::KeyDown || type == Type::KeyUp; }
  bool is_touch() const {
    return type == Type::TouchDown || type == Type::TouchUp || type == Type::TouchMove;
  }
  bool is_mouse() const {
    return type == Type::MouseDown || type == Type::MouseUp || type == Type::MouseMove ||
           type == Type::MouseWheel;
  }
  bool is_pointer() const { return is_touch() || is_mouse(); }
  // A touch or left-button press, not a key repeat.
  bool is_press() const {
    return type == Type::TouchDown || (type == Type::MouseDown && button == MouseButton::Left);
  }
  bool is_release() const {
    return type == Type::TouchUp || (type == Type::MouseUp && button == MouseButton::Left);
  }

  static InputEvent key_down(Key k, uint8_t mods = ModNone, bool repeat = false) {
    InputEvent e;
    e.type = Type::KeyDown;
    e.key = k;
    e.mods = mods;
    e.repeat = repeat;
    return e;
  }
  static InputEvent key_up(Key k, uint8_t mods = ModNone) {
    InputEvent e;
    e.type = Type::KeyUp;
    e.key = k;
    e.mods = mods;
    return e;
  }
  static InputEvent touch(Type t, int finger, Vec2 p, Vec2 rel = {}) {
    InputEvent e;
    e.type = t;
    e.finger = finger;
    e.pos = p;
    e.relative = rel;
    return e;
  }
  static InputEvent mouse(Type t, Vec2 p, MouseButton b = MouseButton::None) {
    InputEvent e;
    e.type = t;
    e.pos = p;
    e.button = b;
    return e;
  }
  static InputEvent text_input(std::string s) {
    InputEvent e;
    e.type = Type::Text;
    e.text = std::move(s);
    return e;
  }
  static InputEvent resize(Vec2 size) {
    InputEvent e;
    e.type = Type::WindowResize;
    e.size = size;
    return e;
  }
  static InputEvent of(Type t) {
    InputEvent e;
    e.type = t;
    return e;
  }
};

}  // namespace tw
