/*
 * Answers the shared questions about time, season, weather, shop hours and the fox. Results depend
 * just on the arguments and the balance data, with no state kept between calls. Season and slot
 * weather are delegated to a SlotWeather built for a single answer.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/rules/game_rules.hpp"
#include "core/rules/rules_data.hpp"
#include "core/rules/slot_weather.hpp"

namespace tw {

using namespace rules_detail;

int64_t GameRules::hash32(int64_t a, int64_t b) {
  constexpr int64_t M = 2147483648LL;
  // Reducing both inputs below 2^31 in magnitude keeps the products within 64 bits. A negative
  // input can leave h negative here, but the XOR with its sign-extended shift clears the sign, so
  // results are never negative and callers can take % 100 directly.
  int64_t h = ((a % M) * 73856093 + (b % M) * 19349663) % M;
  h = h ^ (h >> 13);
  h = (h * 1103515245 + 12345) % M;
  h = h ^ (h >> 16);
  return h;
}

std::string GameRules::season_at(const GameData& gd, const RulesContext& ctx, double t) {
  return SlotWeather(gd, ctx).season_at(t);
}

int64_t GameRules::slot_seconds(const GameData& gd) {
  int64_t s = bal_int(gd, "weather.slot_seconds", 3600);
  return s >= 1 ? s : 3600;
}

std::string GameRules::weather_for_slot(const GameData& gd, const RulesContext& ctx,
                                        int64_t slot) {
  return SlotWeather(gd, ctx).weather_for_slot(slot);
}

std::string GameRules::weather_at(const GameData& gd, const RulesContext& ctx, double t) {
  return weather_for_slot(gd, ctx, slot_of(t, static_cast<double>(slot_seconds(gd))));
}

bool GameRules::weather_waters(const GameData& gd, const std::string& weather_id) {
  const WeatherDefinition* w = find_weather(gd, weather_id);
  return w && w->waters_crops;
}

int64_t GameRules::day_number(const RulesContext& ctx, double t) {
  // With tz 120, 23:00 UTC on day 0 is 82800 + 7200 = 90000 seconds, which is already day 1.
  return floor_to_int((t + static_cast<double>(ctx.tz) * 60.0) / 86400.0);
}

bool GameRules::fox_visited(const GameData& gd, const RulesContext& ctx, int64_t day) {
  // The shift keeps the fox from sharing a hash input with the weather slot of the same number.
  double roll = static_cast<double>(hash32(ctx.seed, day + 7777777) % 100);
  return roll < bal_num(gd, "animals.fox_chance_pct", 30.0);
}

GameTime GameRules::game_time(const GameData& gd, double clock_epoch, double now) {
  const double L = bal_num(gd, "clock.real_seconds_per_game_day", 1800.0);
  const double H = bal_num(gd, "clock.start_hour", 6.0);
  // A day length of zero or less stops the clock at the start hour.
  double m = H * 60.0 + (L > 0.0 ? (now - clock_epoch) / L * 1440.0 : 0.0);
  if (!std::isfinite(m)) m = 0.0;
  // With 1800 seconds per day and a 6:00 start, 2700 elapsed seconds give 360 + 2160 = 2520
  // minutes, which wraps to 1080, or 18:00.
  m = std::fmod(m, 1440.0);
  if (m < 0.0) m += 1440.0;
  if (m >= 1440.0) m = 0.0;  // -tiny + 1440 can round up to 1440
  GameTime gt;
  gt.minutes = m;
  gt.hour = static_cast<int>(m / 60.0);
  gt.minute = static_cast<int>(m) % 60;
  gt.day_fraction = m / 1440.0;
  int64_t best = -1;
  for (const Json& p : bal_list(gd, "phases")) {
    int64_t sh = jint(p, "start_hour", std::numeric_limits<int64_t>::max());
    // The latest start hour already reached wins, whatever the list order. An entry without a
    // start hour can never match.
    if (sh <= gt.hour && sh > best) {
      best = sh;
      gt.phase = jstr(p, "id", "");
      gt.label = jstr(p, "label", gt.phase);
    }
  }
  return gt;
}

bool GameRules::shops_open(const GameData& gd, double clock_epoch, double now) {
  const std::string phase = game_time(gd, clock_epoch, now).phase;
  return phase != "night" && phase != "deep_night";
}

}  // namespace tw
