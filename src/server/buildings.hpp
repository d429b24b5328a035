#pragma once
// Farm buildings on the server: where a built feature's structure may stand, and the routine
// that finds it a free place once a project has put it on the farm. The building, assist,
// style, clean and forage actions register through register_building_actions.
#include <string>

#include "core/json.hpp"

namespace tw {

class LocalServer;

// The first "feature_structures" entry of the farm area for the feature; null when none.
const Json& feature_structure(const LocalServer& s, const std::string& feature);

// An error code when `structure` may not have its origin at (x, y), else "". Bounds come
// first, then the garden rules with the building's own feature ignored.
std::string building_spot_blocked(const LocalServer& s, const Json& world, const Json& structure,
                                  int64_t x, int64_t y);

// After a project built `feature`: keeps the building where it is when that place is free,
// else moves it to the nearest free origin (Manhattan distance, then upper row, then left
// column) and marks "world". Stays put when nothing is free.
void settle_building(LocalServer& s, Json& world, const std::string& feature);

}  // namespace tw
