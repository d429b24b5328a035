#pragma once
// The "while you were away" list shown to a returning player.
#include <string>

#include "core/json.hpp"

namespace tw {

class LocalServer;

// Items {kind, icon, text} for `user` since `since` (a time, or null: no earlier visit).
Json away_summary(LocalServer& s, const Json& world, const std::string& user, const Json& since);

}  // namespace tw
