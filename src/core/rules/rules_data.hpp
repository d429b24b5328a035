#pragma once
// Internal: how the rules read balance values and definitions from GameData.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/game_data.hpp"

namespace tw::rules_detail {

inline const Json& bal(const GameData& gd, const char* path) { return gd.cfg(CfgPath(path)); }
inline double bal_num(const GameData& gd, const char* path, double def) {
  return gd.cfg(CfgPath(path), def);
}
inline int64_t bal_int(const GameData& gd, const char* path, int64_t def) {
  return gd.cfg_int(CfgPath(path), def);
}
inline bool bal_bool(const GameData& gd, const char* path, bool def) {
  return gd.cfg(CfgPath(path), def);
}
inline const Json& bal_list(const GameData& gd, const char* path) {
  const Json& v = bal(gd, path);
  return v.is_array() ? v : json_empty_array();
}

inline const SeasonDefinition* find_season(const GameData& gd, const std::string& id) {
  return gd.seasons.find(id);
}
inline const std::vector<WeatherWeight>& season_weights_list(const SeasonDefinition& s) {
  return s.weather_weights;
}
inline const WeatherDefinition* find_weather(const GameData& gd, const std::string& id) {
  return gd.weather.find(id);
}
inline const CropDefinition* find_crop(const GameData& gd, const std::string& id) {
  return gd.crops.find(id);
}
inline const AnimalDefinition* find_animal(const GameData& gd, const std::string& id) {
  return gd.animals.find(id);
}
inline const FurnitureDefinition* find_furniture(const GameData& gd, const std::string& id) {
  return gd.furniture.find(id);
}
// The raw entry of an obstacle type; an empty map when unknown.
inline const Json& find_obstacle_type(const GameData& gd, const std::string& type) {
  const ObstacleTypeEntry* e = gd.obstacles.find(type);
  return e ? e->raw : json_empty_object();
}
inline const Json& area_raw(const AreaDefinition& a) { return a.raw; }

// floor(x) as a whole number, saturating; 0 for NaN.
inline int64_t floor_to_int(double x) {
  if (std::isnan(x)) return 0;
  double f = std::floor(x);
  if (f >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (f <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(f);
}
// The weather slot holding time t for slots of S seconds (S >= 1).
inline int64_t slot_of(double t, double S) { return floor_to_int(t / S); }

}  // namespace tw::rules_detail
