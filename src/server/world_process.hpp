#pragma once
// The time-driven pass the server runs whenever a request touches a world: old-world garden
// conversion, the attic room, fox nights, animal deaths, health, upkeep, the gate and storms;
// and the spot and obstacle spawning of session starts and full fetches.
#include "core/json.hpp"

namespace tw {

class LocalServer;

// Every step of the pass, in its fixed order.
void process_world_pass(LocalServer& s, Json& world);
// Drops unreachable dirt spots, then spawns spots, then obstacles.
void refresh_spots_pass(LocalServer& s, Json& world);

// The steps, for callers and tests that need one alone.
void migrate_garden(LocalServer& s, Json& world);
void ensure_attic(LocalServer& s, Json& world);
void process_nights(LocalServer& s, Json& world);
void refresh_animals(LocalServer& s, Json& world);
void refresh_obstacles(LocalServer& s, Json& world);
// The farm area's initial obstacles, each with a new "b_" id.
Json initial_obstacles(LocalServer& s);

}  // namespace tw
