#pragma once
#include <string>

#include "core/json.hpp"

namespace tw {

// data/world/weather.json, keyed by weather id.
struct WeatherDefinition {
  std::string id;
  std::string name;  // default: the id
  bool waters_crops = false;  // counts as watering every crop
  std::string ambience;       // carried
  std::string icon = "sun";   // interface icon name
  bool available = true;      // carried

  static WeatherDefinition from_dict(const std::string& id, const Json& d);
};

}  // namespace tw
