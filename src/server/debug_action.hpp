#pragma once
// The developer tool action "debug" and its operations.
#include "server/action_table.hpp"

namespace tw {

void register_debug_action(ActionTable& t);

}  // namespace tw
