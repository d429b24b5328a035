#pragma once
// Keys of the browser's keyboard events by position: the DOM's KeyboardEvent.code names
// ("KeyA", "ArrowLeft", "ShiftLeft"), which do not change with the keyboard layout.
#include <string>

#include "engine/input/input_event.hpp"

namespace tw::platform {

// Key::None for codes the game has no key for.
Key key_from_dom_code(const std::string& code);

}  // namespace tw::platform
