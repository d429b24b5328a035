#pragma once
// The input model: named actions bound to physical keys, the state of keys, actions and
// fingers, a move vector, mouse presses as touches of finger 0, and double taps.
#include <map>
#include <string>
#include <vector>

#include "engine/input/input_event.hpp"

namespace tw {

class InputMap {
 public:
  bool has_action(const std::string& action) const { return _actions.count(action) > 0; }
  // Defines an action with no keys; an existing action keeps its keys.
  void add_action(const std::string& action) { _actions[action]; }
  void erase_action(const std::string& action) { _actions.erase(action); }
  void add_key(const std::string& action, Key k);
  void clear_keys(const std::string& action);
  const std::vector<Key>& keys(const std::string& action) const;
  std::vector<std::string> actions() const;
  // Actions that this key belongs to.
  std::vector<std::string> actions_of(Key k) const;
  bool key_in(const std::string& action, Key k) const;

 private:
  std::map<std::string, std::vector<Key>> _actions;
};

class Input {
 public:
  Input() = default;

  InputMap& map() { return _map; }
  const InputMap& map() const { return _map; }

  // --- settings ---
  // Left-button presses, drags and releases become touches of finger 0 (default on).
  void set_mouse_as_touch(bool on) { _mouse_as_touch = on; }
  bool mouse_as_touch() const { return _mouse_as_touch; }
  // A second press of the same finger within this time and distance is a double tap.
  void set_double_tap(double seconds, float distance) {
    _dt_time = seconds;
    _dt_dist = distance;
  }

  // Turns a platform event into what the scene sees (mouse -> touch, double taps) and updates
  // the state. Answers false when the event is dropped (a mouse event that became a touch
  // keeps its touch form in `ev`).
  bool feed(InputEvent& ev, double now, uint64_t frame);
  // The main loop's frame number: "just pressed" means pressed during this frame.
  void begin_frame(uint64_t frame) { _frame = frame; }
  // Forgets held keys and fingers (focus lost, app paused).
  void release_all();

  // --- state ---
  bool is_key_pressed(Key k) const;
  bool is_action_pressed(const std::string& action) const;
  bool is_action_just_pressed(const std::string& action) const;
  bool is_action_just_released(const std::string& action) const;
  // pos - neg for one axis: -1, 0 or 1.
  float get_axis(const std::string& neg, const std::string& pos) const;
  // (right - left, down - up), limited to length 1.
  Vec2 get_vector(const std::string& neg_x, const std::string& pos_x, const std::string& neg_y,
                  const std::string& pos_y) const;
  bool is_touch_down(int finger) const;
  Vec2 touch_position(int finger) const;
  Vec2 pointer_position() const { return _pointer; }

  // Whether ev is a press (not a repeat) of one of the action's keys.
  bool event_is_action_pressed(const InputEvent& ev, const std::string& action, bool allow_repeat = false) const;
  bool event_is_action_released(const InputEvent& ev, const std::string& action) const;
  // The actions ev presses (an empty list for anything but a key press).
  std::vector<std::string> actions_pressed_by(const InputEvent& ev) const;

 private:
  InputMap _map;
  struct KeyState {
    bool down = false;
    uint64_t pressed_frame = 0, released_frame = 0;
  };
  std::map<Key, KeyState> _keys;
  struct Finger {
    bool down = false;
    Vec2 pos;
    double last_press = -1e9;
    Vec2 last_press_pos;
  };
  std::map<int, Finger> _fingers;
  Vec2 _pointer;
  uint64_t _frame = 0;
  bool _mouse_as_touch = true;
  bool _mouse_down = false;
  double _dt_time = 0.3;
  float _dt_dist = 24.0f;
};

}  // namespace tw
