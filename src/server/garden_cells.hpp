#pragma once
// The server's view of the farm garden: the occupancy handed to the placement rules and the
// crop lookup by plot.
#include <cstdint>
#include <string>

#include "core/json.hpp"
#include "core/rules/garden_state.hpp"

namespace tw {

class LocalServer;

GardenState garden_of(const LocalServer& s, const Json& world);
// The garden rule's code for a rectangle of farm cells, "" when it fits. Without farm area
// data nothing fits.
std::string garden_err(const LocalServer& s, const Json& world, const Rect& r,
                       const std::string& purpose, const std::string& ignore = "");
// The crop record on a plot; nullptr after failing no_crop.
Json* active_crop(LocalServer& s, Json& world, int64_t plot);
// The index of the crop on a plot in the world's crops, or -1.
int64_t crop_index(const Json& world, int64_t plot);

}  // namespace tw
