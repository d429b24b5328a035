#pragma once
// The time of day on a world's game clock.
#include <cstdint>
#include <string>

#include "core/json.hpp"

namespace tw {

struct GameTime {
  double minutes = 0.0;  // [0, 1440)
  int hour = 0;
  int minute = 0;
  std::string phase = "day";
  std::string label = "Day";
  double day_fraction = 0.0;  // [0, 1)

  // {"minutes", "hour", "minute", "phase", "label", "day_fraction"}
  Json to_json() const {
    Json j = Json::object();
    j["minutes"] = minutes;
    j["hour"] = hour;
    j["minute"] = minute;
    j["phase"] = phase;
    j["label"] = label;
    j["day_fraction"] = day_fraction;
    return j;
  }
};

}  // namespace tw
