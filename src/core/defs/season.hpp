#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/defs/common.hpp"
#include "core/json.hpp"

namespace tw {

struct WeatherWeight {
  std::string weather;
  int64_t percent = 0;
  bool operator==(const WeatherWeight&) const = default;
};

// data/world/seasons.json, keyed by season id.
struct SeasonDefinition {
  std::string id;
  std::string name;  // default: the id
  std::vector<WeatherWeight> weather_weights;  // cumulative buckets of a roll 0-99
  ColorRGB tint;  // white unless given; the day and night tint multiplies by it
  std::vector<std::string> decorations;  // carried
  std::vector<std::string> events;       // carried
  std::vector<std::string> furniture;    // carried
  std::vector<std::string> wildlife;     // "butterfly" shows butterflies outdoors

  static SeasonDefinition from_dict(const std::string& id, const Json& d);
};

}  // namespace tw
