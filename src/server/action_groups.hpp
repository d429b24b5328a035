#pragma once
// One registration function per group of server actions. A new group adds its function
// here and one line in register_all_actions (action_groups.cpp).
#include "server/action_table.hpp"

namespace tw {

void register_storage_actions(ActionTable& t);  // store, retrieve

// Every group above, in one place; LocalServer calls it once when it is built.
void register_all_actions(ActionTable& t);

}  // namespace tw
