/*
 * Fills an input map from a static table of actions and keys, so calling it again on the same map
 * changes nothing.
 */
#include "world/input_setup.hpp"

#include <vector>

#include "engine/input/input.hpp"

namespace tw {

void InputSetup::ensure(InputMap& map) {
  struct Binding {
    const char* action;
    std::vector<Key> keys;
  };
  static const Binding kActions[] = {
      {"move_left", {Key::A, Key::Left}},
      {"move_right", {Key::D, Key::Right}},
      {"move_up", {Key::W, Key::Up}},
      {"move_down", {Key::S, Key::Down}},
      {"interact", {Key::E, Key::Space, Key::Enter}},
      {"inventory", {Key::I, Key::Tab}},
      {"quests", {Key::Q}},
      {"map", {Key::M}},
      {"emote", {Key::T}},
      {"decorate", {Key::H}},
      {"cancel", {Key::Escape}},
      {"debug_menu", {Key::F3}},
  };
  for (const Binding& b : kActions) {
    // The test covers the whole action: a map that already has "interact" on one key does not gain
    // E, Space or Enter.
    if (map.has_action(b.action)) continue;
    map.add_action(b.action);
    for (Key k : b.keys) map.add_key(b.action, k);
  }
}

}  // namespace tw
