#pragma once
// Couple moments, project contributions, quest claims and the daily bonus.
#include <cstdint>
#include <string>

#include "core/json.hpp"

namespace tw {

class LocalServer;

// One contribution with every check and, when it completes the project, all its rewards;
// the developer tools reuse it. Answers the action result, or null after a failure.
Json contribute(LocalServer& s, Json& world, const std::string& user, const std::string& project,
                const std::string& resource, int64_t qty);
void complete_project_rewards(LocalServer& s, Json& world, const std::string& user,
                              const std::string& project);

}  // namespace tw
