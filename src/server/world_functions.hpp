#pragma once
// Characters, worlds, invites and membership (backend functions outside the action pipeline),
// and the shared steps other code reuses: building a new world, issuing an invite, removing
// a member (account deletion uses it too).
#include <cstdint>
#include <string>

#include "core/json.hpp"

namespace tw {

class LocalServer;

// A complete new world record with one or two members, its rooms, obstacles, progress rows
// and first quests.
Json new_world_content(LocalServer& s, const std::string& world_id, const std::string& name,
                       int64_t tz_offset_minutes, const Json& members);
// Revokes the world's earlier codes and answers {"code", "expires_at"}; null when no free
// code was found within a bounded number of draws.
Json issue_invite(LocalServer& s, const std::string& world_id);
// reason: "left", "unlinked", "closed" or "account_deleted". Answers {"world_deleted"}.
Json remove_member(LocalServer& s, Json& world, const std::string& user, const std::string& reason);
// The user's saved character, or an empty object.
const Json& character_record(LocalServer& s, const std::string& user);

}  // namespace tw
