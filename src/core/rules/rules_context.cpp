/*
 * Converts the world facts to and from their JSON map. Reading goes through getters with fallbacks
 * that match the struct defaults, and writing uses the same keys that reading looks up.
 */
#include "core/rules/rules_context.hpp"

namespace tw {

std::optional<WeatherOverride> WeatherOverride::from_json(const Json& j) {
  // An unset override is written as null, which is not an object, so it reads back as unset.
  if (!j.is_object()) return std::nullopt;
  WeatherOverride w;
  w.weather = jstr(j, "weather", "sunny");
  w.from = jnum(j, "from", 0.0);
  w.until = jnum(j, "until", 0.0);
  return w;
}

Json WeatherOverride::to_json() const {
  Json j = Json::object();
  j["weather"] = weather;
  j["from"] = from;
  j["until"] = until;
  return j;
}

RulesContext RulesContext::from_json(const Json& j) {
  RulesContext c;
  c.seed = jint(j, "seed", 1);
  c.created = jnum(j, "created", 0.0);
  c.tz = jint(j, "tz", 0);
  c.so = jstr(j, "so", "");
  c.wo = WeatherOverride::from_json(jget(j, "wo"));
  c.is_protected = jbool(j, "protected", false);
  return c;
}

Json RulesContext::to_json() const {
  Json j = Json::object();
  j["seed"] = seed;
  j["created"] = created;
  j["tz"] = tz;
  j["so"] = so.empty() ? Json() : Json(so);
  j["wo"] = wo ? wo->to_json() : Json();
  j["protected"] = is_protected;
  return j;
}

}  // namespace tw
