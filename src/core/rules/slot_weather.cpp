/*
 * Works out the season at a moment and the weather of a slot for one world. The constructor reads
 * the balance values once and stores a watering flag beside each season weight. After that pick()
 * makes the choice, and weather_for_slot() and waters() turn it into a name or a flag, so the two
 * agree on a slot. The context is held by reference and must outlive the object.
 */
#include "core/rules/slot_weather.hpp"

#include <algorithm>
#include <cmath>

#include "core/rules/game_rules.hpp"
#include "core/rules/rules_data.hpp"

namespace tw::rules_detail {

SlotWeather::SlotWeather(const GameData& gd, const RulesContext& ctx) : _ctx(ctx) {
  _S = static_cast<double>(GameRules::slot_seconds(gd));
  std::vector<std::string> ids;
  if (!ctx.so.empty()) {
    ids.push_back(ctx.so);
  } else {
    const Json& cycle = bal(gd, "seasons.cycle");
    if (!cycle.is_array() || cycle.empty()) {
      ids.push_back("spring");  // an absent or empty cycle means the one-season default
    } else {
      for (const Json& e : cycle) ids.push_back(to_str(e));
      _length = bal_num(gd, "seasons.length_days", 14.0) * 86400.0;
      // No season length: the cycle never turns.
      _cycle_turns = bal_bool(gd, "seasons.cycle_enabled", false) && _length > 0.0 && ids.size() > 1;
      if (!_cycle_turns) ids.resize(1);
    }
  }
  for (std::string& id : ids) {
    Season s;
    // An unknown id keeps its name but has no weights, so its slots take the sunny fallback.
    s.def = find_season(gd, id);
    if (s.def)
      for (const WeatherWeight& w : s.def->weather_weights) s.waters.push_back(GameRules::weather_waters(gd, w.weather));
    s.id = std::move(id);
    _seasons.push_back(std::move(s));
  }
  if (ctx.wo) _override_waters = GameRules::weather_waters(gd, ctx.wo->weather);
  _sunny_waters = GameRules::weather_waters(gd, _sunny);
}

const SlotWeather::Season& SlotWeather::season_for(double t) const {
  if (!_cycle_turns) return _seasons[0];
  // Times before creation count as the first season. With 14-day seasons and a cycle of four, day
  // 60 gives index 4, which wraps to 0.
  const double idx = std::floor(std::max(0.0, t - _ctx.created) / _length);
  if (!std::isfinite(idx)) return _seasons[0];
  auto i = static_cast<size_t>(std::fmod(idx, static_cast<double>(_seasons.size())));
  return i < _seasons.size() ? _seasons[i] : _seasons[0];
}

const std::string& SlotWeather::season_at(double t) const { return season_for(t).id; }

int SlotWeather::pick(int64_t slot, const Season** season) const {
  const double start = static_cast<double>(slot) * _S;
  // Both ranges are half-open: a slot covering 3600 to 7200 is overridden by a start of 7199 but
  // not 7200. This return leaves *season unset.
  if (_ctx.wo && start + _S > _ctx.wo->from && start < _ctx.wo->until) return -2;
  const int64_t roll = GameRules::hash32(_ctx.seed, slot) % 100;
  // The season at the slot's start decides the whole slot, even if the season turns within it.
  const Season& s = season_for(start);
  *season = &s;
  if (!s.def) return -1;
  int64_t sum = 0;
  const auto& weights = s.def->weather_weights;
  // Weights 50, 30 and 20 with a roll of 65 pass 50 and stop below 80, giving index 1. Rolls
  // beyond the total fall through to sunny.
  for (size_t i = 0; i < weights.size(); ++i) {
    sum += std::clamp<int64_t>(weights[i].percent, -1000000, 1000000);  // no overflow on absurd weights
    if (roll < sum) return static_cast<int>(i);
  }
  return -1;
}

const std::string& SlotWeather::weather_for_slot(int64_t slot) const {
  const Season* s = nullptr;
  const int i = pick(slot, &s);
  if (i == -2) return _ctx.wo->weather;
  if (i == -1) return _sunny;
  return s->def->weather_weights[static_cast<size_t>(i)].weather;
}

bool SlotWeather::waters(int64_t slot) const {
  const Season* s = nullptr;
  const int i = pick(slot, &s);
  if (i == -2) return _override_waters;
  if (i == -1) return _sunny_waters;
  return s->waters[static_cast<size_t>(i)];
}

}  // namespace tw::rules_detail
