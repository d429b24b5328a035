#pragma once
// Members' energy and food reports, exhaustion, injury and healing.
#include <string>

#include "core/json.hpp"

namespace tw {

class LocalServer;

// Exhausted members recover, or become injured once the danger hours have passed.
void refresh_health(LocalServer& s, Json& world);
// After a successful energy, eat or rest: exhaustion starts or ends for that member.
void update_health(LocalServer& s, Json& world, const std::string& user);

}  // namespace tw
