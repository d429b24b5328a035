#pragma once
// Building upkeep, storm damage and repairs, the pen gate and escaped livestock.
#include "core/json.hpp"

namespace tw {

class LocalServer;

// Starts the grace period of every newly built building with a fee.
void refresh_upkeep(LocalServer& s, Json& world);
// Livestock escaping through the open gate, and escaped animals eating field crops.
void refresh_gate(LocalServer& s, Json& world);
// Finished repairs, then the storms of the weather slots since the last judged one.
void refresh_storms(LocalServer& s, Json& world);
// No home cell yet, or a home cell inside the pen.
bool animal_in_pen(const LocalServer& s, const Json& animal);

}  // namespace tw
