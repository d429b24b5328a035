#pragma once
// The world facts every time, weather, season and crop rule needs, built from the world
// by client and server alike so both compute the same answers.
#include <cstdint>
#include <optional>
#include <string>

#include "core/json.hpp"

namespace tw {

// Forces one weather on every slot that overlaps [from, until).
struct WeatherOverride {
  std::string weather = "sunny";
  double from = 0.0;
  double until = 0.0;

  // Any map is an override; its missing keys take the defaults above.
  static std::optional<WeatherOverride> from_json(const Json& j);
  Json to_json() const;
};

struct RulesContext {
  int64_t seed = 1;
  double created = 0.0;      // the world's created_at, Unix seconds
  int64_t tz = 0;            // time-zone offset in minutes
  std::string so;            // season override; empty means none
  std::optional<WeatherOverride> wo;
  bool is_protected = false;  // carried for callers; no shared rule reads it

  // Reads the map form {"seed", "created", "tz", "so", "wo", "protected"}; absent keys
  // take the defaults above.
  static RulesContext from_json(const Json& j);
  // The map form; "so" and "wo" are null when unset.
  Json to_json() const;
};

}  // namespace tw
