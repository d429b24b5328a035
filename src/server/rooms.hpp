#pragma once
// Room lookups shared by the furniture, style and cleaning actions.
#include <string>

#include "core/json.hpp"

namespace tw {

class LocalServer;

// The unlocked room record under `key`, or nullptr after failing room_locked.
Json* open_room(LocalServer& s, Json& world, const std::string& key);

}  // namespace tw
