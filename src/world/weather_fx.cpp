/*
 * Weather changes, phase changes and the indoor flag all lead to apply(), which sets the emitters
 * and the ambience, while process() runs the storm countdown and the current strike frame by
 * frame. strike() only sets the times and the peak; process() turns them into flash alpha, hides
 * the bolt and plays the thunder when each is due. _strike_t is their common clock, and a negative
 * value means no strike is running. on_ready() has to create the children first, because layout(),
 * apply() and strike() use them without a null check.
 */
#include "world/weather_fx.hpp"

#include <algorithm>

#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/settings.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/particles.hpp"
#include "engine/scene/sprite.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {
constexpr Vec2 kRainVelocity{-30.0f, 220.0f};
constexpr Vec2 kSnowVelocity{10.0f, 35.0f};
constexpr Color kFlash{1.0f, 1.0f, 0.94f, 0.0f};
// Seconds of the flash: up in 0.05, down in 0.12, then for a double flash up again in 0.05 and
// down in 0.25, 0.47 in all.
constexpr double kRise = 0.05, kFall = 0.12, kFall2 = 0.25;

void setup_emitter(Particles* p, const gfx::Texture& tex, int amount, Vec2 velocity, double lifetime) {
  p->set_texture(tex);
  p->set_amount(amount);
  p->set_lifetime(lifetime);
  p->set_direction(velocity);
  p->set_spread(4.0f);
  const float len = velocity.length();
  // Speeds spread around the velocity's length: rain at about 222 falls at roughly 189 to 244.
  p->set_speed(0.85f * len, 1.1f * len);
  p->set_gravity({});
  p->set_color(with_alpha(Color::white(), 0.7f));
  p->set_emitting(false);
}
}  // namespace

WeatherFX::WeatherFX(GameServices& services) : CanvasLayer(LAYER, "WeatherFX"), _s(services) {}

bool WeatherFX::reduced() const { return _s.settings && _s.settings->reduced_motion(); }

double WeatherFX::rand(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(_rng); }

void WeatherFX::on_ready() {
  auto tex = [&](const char* path) { return _s.data ? EngineTextureSource::handle(_s.data->tex(path)) : gfx::Texture{}; };
  _rain = make_child<Particles>("Rain");
  setup_emitter(_rain, tex("assets/sprites/fx/raindrop.png"), RAIN_AMOUNT, kRainVelocity, 1.0);
  _snow = make_child<Particles>("Snow");
  setup_emitter(_snow, tex("assets/sprites/fx/snowflake.png"), SNOW_AMOUNT, kSnowVelocity, 5.0);
  _flash = make_child<Sprite>("Flash");
  _flash->set_texture(gfx::Texture{gfx::kWhiteTexture, 1, 1});
  _flash->set_centered(false);
  _flash->set_modulate(kFlash);
  _bolt = make_child<Sprite>("Bolt");
  _bolt->set_texture(tex("assets/sprites/fx/lightning.png"));
  _bolt->set_scale({2.0f, 2.0f});
  _bolt->set_visible(false);
  layout(_s.engine ? _s.engine->viewport_size() : Vec2{640, 360});
  if (Clock* c = _s.clock) {
    c->weather_changed.connect(_links, [this](const std::string&) { apply(); });
    c->phase_changed.connect(_links, [this](const std::string&) { apply(); });
  }
  apply();
}

void WeatherFX::layout(Vec2 view) {
  _view = view;
  for (Particles* p : {_rain, _snow}) {
    p->set_position({view.x * 0.5f, -10.0f});
    p->set_emission_rect({0.6f * view.x, 4.0f});
  }
  _flash->set_position({});
  // The texture is one pixel and not centred, so a scale equal to the view's size covers it
  // exactly from the top left corner.
  _flash->set_scale(view);
}

void WeatherFX::set_indoor(bool on) {
  _indoor = on;
  apply();
}

void WeatherFX::apply() {
  const std::string w = _s.clock ? _s.clock->weather() : "sunny";
  const bool wet = w == "rain" || w == "storm";
  // Reduced motion wins over the storm, so rain and storm both drop to 40.
  _rain->set_amount(reduced() ? REDUCED_AMOUNT : w == "storm" ? STORM_AMOUNT : RAIN_AMOUNT);
  _rain->set_emitting(wet && !_indoor);
  _snow->set_emitting(w == "snow" && !_indoor);
  // Rain is heard indoors too, though its emitter is off there, and it wins over the night. A dry
  // day indoors leaves the name empty.
  std::string amb;
  if (wet) amb = "rain";
  else if (_s.clock && _s.clock->is_night()) amb = "night";
  else if (!_indoor) amb = "birds";
  _ambience = amb;
  if (_s.audio) _s.audio->ambience(amb);
}

// With peak 0.5, t = 0.11 is 0.06 into the first fall and gives 0.25; the second flash tops out at
// 0.3 near t = 0.22.
double WeatherFX::flash_alpha(double t, double peak, bool second) {
  if (t < 0) return 0.0;
  if (t < kRise) return peak * t / kRise;
  t -= kRise;
  if (t < kFall) return peak * (1.0 - t / kFall);
  if (!second) return 0.0;
  t -= kFall;
  const double p2 = 0.6 * peak;
  if (t < kRise) return p2 * t / kRise;
  t -= kRise;
  if (t < kFall2) return p2 * (1.0 - t / kFall2);
  return 0.0;
}

// Indoors the strike still runs for its thunder, with a peak of zero. Reduced motion gets one dim
// flash and no bolt.
void WeatherFX::strike() {
  _strike_t = 0.0;
  _thunder_at = rand(0.4, 1.2);
  if (!_indoor) {
    _peak = reduced() ? 0.18 : 0.5;
    _double = !reduced();
    if (_double) {
      _bolt->set_position({float(rand(0.15 * _view.x, 0.85 * _view.x)), 70.0f});
      _bolt->set_visible(true);
      _bolt_until = BOLT_SECONDS;
    }
  } else {
    _peak = 0.0;
    _double = false;
  }
}

void WeatherFX::process(double dt) {
  if (_s.engine && _s.engine->viewport_size() != _view) layout(_s.engine->viewport_size());
  const std::string& w = _s.clock ? _s.clock->current_weather() : std::string();
  if (w == "storm") {
    // The countdown stands still outside storms and resumes where it stopped.
    _countdown -= dt;
    if (_countdown <= 0.0) {
      _countdown = rand(7.0, 18.0);
      strike();
    }
  }
  if (_strike_t < 0.0) return;
  _strike_t += dt;
  _flash->set_modulate(with_alpha(kFlash, float(flash_alpha(_strike_t, _peak, _double))));
  if (_bolt->visible() && _strike_t >= _bolt_until) _bolt->set_visible(false);
  if (_thunder_at >= 0.0 && _strike_t >= _thunder_at) {
    _thunder_at = -1.0;
    if (_s.audio) _s.audio->sfx("thunder", 0.08, _indoor ? THUNDER_DB_INDOOR : THUNDER_DB_OUTDOOR);
  }
  // Thunder comes 0.4 to 1.2 s in, before or after the 0.47 s flash ends, so the strike closes
  // only once thunder, bolt and flash are all done.
  if (_thunder_at < 0.0 && !_bolt->visible() && _strike_t > 2 * kRise + kFall + kFall2) _strike_t = -1.0;
}

}  // namespace tw
