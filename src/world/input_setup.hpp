#pragma once
// The game's input actions and their default keys. Keys are physical positions on the
// keyboard, so WASD stays WASD on any layout.
namespace tw {

class InputMap;

class InputSetup {
 public:
  // Defines every action that is missing, with its keys; a defined action keeps its keys.
  static void ensure(InputMap& map);
};

}  // namespace tw
