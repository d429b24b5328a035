/*
 * Recomputes the world layer's tint from scratch when ready and on every process call, so no
 * colour is carried over and a new hour, season, weather or `indoor` value shows at the next call.
 * The hour picks a colour from a key table; the season's tint, then weather or indoor light, then
 * contrast are applied on top.
 */
#include "world/day_night.hpp"

#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/world.hpp"
#include "world/game_services.hpp"

namespace tw {

// Hours must ascend, since the lookup divides by the gap between neighbours. The first and last
// colours match, so midnight passes without a jump.
const std::array<DayNight::Key, 9> DayNight::KEYS = {{
    {0.0, Color::rgba8(0x4d, 0x53, 0x90)},
    {4.5, Color::rgba8(0x55, 0x5b, 0x98)},
    {6.0, Color::rgba8(0xd9, 0xb3, 0xb8)},
    {7.5, Color::rgba8(0xff, 0xf6, 0xec)},
    {16.5, Color::rgba8(0xff, 0xf3, 0xe3)},
    {18.5, Color::rgba8(0xf5, 0xc1, 0xa0)},
    {19.8, Color::rgba8(0x95, 0x85, 0xb8)},
    {21.0, Color::rgba8(0x5a, 0x60, 0x9c)},
    {24.0, Color::rgba8(0x4d, 0x53, 0x90)},
}};

DayNight::DayNight(GameServices& services) : CanvasModulate("DayNight"), _s(services) {}

Color DayNight::hour_color(double h) {
  for (size_t i = 0; i + 1 < KEYS.size(); ++i) {
    const Key& a = KEYS[i];
    const Key& b = KEYS[i + 1];
    // Hour 5.25 lies between 4.5 and 6.0 and gives (5.25 - 4.5) / 1.5 = 0.5, an even mix.
    if (a.hour <= h && h <= b.hour) return color_lerp(a.color, b.color, float((h - a.hour) / (b.hour - a.hour)));
  }
  // Reached only for an hour outside 0 to 24, or NaN.
  return KEYS[0].color;
}

Color DayNight::compute() const {
  if (!_s.world || !_s.world->has_world() || !_s.clock) return Color::white();
  Color c = hour_color(_s.clock->game_time().minutes / 60.0);
  if (_s.data) {
    if (const SeasonDefinition* season = _s.data->seasons.find(_s.clock->current_season())) {
      const ColorRGB& t = season->tint;
      c.r *= float(t.r), c.g *= float(t.g), c.b *= float(t.b);
    }
  }
  const std::string& weather = _s.clock->current_weather();
  if (!indoor) {
    const float dim = weather == "rain" ? RAIN_DIM : weather == "storm" ? STORM_DIM : 1.0f;
    c.r *= dim, c.g *= dim, c.b *= dim;
  } else {
    c = color_lerp(c, Color::rgba8(0xff, 0xf1, 0xdd), INDOOR_PULL);
  }
  if (_s.ui().high_contrast()) c = color_lerp(c, Color::white(), CONTRAST_PULL);
  c.a = 1.0f;
  return c;
}

void DayNight::on_ready() { set_color(compute()); }

void DayNight::process(double) { set_color(compute()); }

}  // namespace tw
