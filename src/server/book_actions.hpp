#pragma once
// Life Book chapters, unlocks, notes and memories.
#include <string>

#include "core/json.hpp"

namespace tw {

class LocalServer;

// Buys an unlock with every check and effect; false after a recorded failure.
bool unlock(LocalServer& s, Json& world, const std::string& user, const std::string& id);
// The free unlock of the developer tools: prerequisites first (at most five levels), then
// the stars are granted and spent again through unlock.
bool debug_unlock(LocalServer& s, Json& world, const std::string& user, const std::string& id, int depth = 0);

}  // namespace tw
