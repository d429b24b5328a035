/*
 * Builds the stars and moon once, then on each process call moves one shared opacity towards a
 * target and derives every sprite's tint from it. Star places are kept as fractions of the view,
 * so `layout` can set them again when the viewport changes size.
 */
#include "world/night_sky.hpp"

#include <algorithm>
#include <cmath>

#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/settings.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {
constexpr double kTau = 6.283185307179586;
constexpr Color kStar{1.0f, 0.97f, 0.88f, 1.0f};
}  // namespace

NightSky::NightSky(GameServices& services) : CanvasLayer(LAYER, "NightSky"), _s(services) {}

double NightSky::target_alpha_for(bool has_world, bool indoor, const std::string& w, double h) {
  if (indoor || !has_world || w == "rain" || w == "snow" || w == "storm") return 0.0;
  // Noon lies outside the night ranges, so a non-finite hour hides the sky; positive infinity
  // would otherwise pass the next test as full night.
  if (!std::isfinite(h)) h = 12.0;
  if (h >= 20.5 || h < 5.0) return 1.0;
  // The evening fade runs from 19.0 to 20.5: 19.75 gives 0.5. The morning one below runs the other
  // way, 5.25 giving 0.75.
  if (h >= 19.0) return (h - 19.0) / 1.5;
  if (h >= 5.0 && h < 6.0) return 6.0 - h;
  return 0.0;
}

double NightSky::target_alpha() const {
  const bool world = _s.world && _s.world->has_world();
  if (!world || !_s.clock) return 0.0;
  return target_alpha_for(world, indoor, _s.clock->current_weather(), _s.clock->game_time().minutes / 60.0);
}

void NightSky::on_ready() {
  _holder = make_child<Node2D>("Sky");
  auto tex = [&](const char* path) { return _s.data ? EngineTextureSource::handle(_s.data->tex(path)) : gfx::Texture{}; };
  const gfx::Texture star = tex("assets/sprites/fx/star_twinkle.png");
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < STAR_COUNT; ++i) {
    Star s;
    s.phase = unit(_rng) * kTau;
    s.speed = 0.6 + unit(_rng) * 1.0;
    s.u = unit(_rng);
    // The power pulls values towards 0, crowding stars near the top: 0.5 becomes about 0.38, then
    // 0.14 of the view height.
    s.v = std::pow(unit(_rng), 1.4) * 0.36;
    s.sprite = _holder->make_child<Sprite>("Star");
    s.sprite->set_texture(star);
    s.sprite->set_frames(3, 1);
    s.sprite->set_frame(i % 3);
    const float scale = i % 5 == 0 ? 2.0f : 1.0f;
    s.sprite->set_scale({scale, scale});
    s.sprite->set_blend_mode(BlendMode::Additive);
    _stars.push_back(s);
  }
  _moon = _holder->make_child<Sprite>("Moon");
  _moon->set_texture(tex("assets/sprites/fx/moon.png"));
  _moon->set_scale({1.5f, 1.5f});
  _holder->set_visible(false);
  if (_s.engine) layout(_s.engine->viewport_size());
}

void NightSky::layout(Vec2 view) {
  _view = view;
  for (Star& s : _stars)
    s.sprite->set_position({float(12.0 + s.u * (view.x - 24.0)), float(56.0 + s.v * view.y)});
  if (_moon) _moon->set_position({0.68f * view.x, 22.0f});
}

void NightSky::process(double dt) {
  if (_s.engine && _s.engine->viewport_size() != _view) layout(_s.engine->viewport_size());
  const double target = target_alpha();
  // A full fade takes two seconds, also when the target jumps, as on going indoors. A negative
  // `dt` counts as zero, and the min and max below stop the opacity exactly at the target.
  const double step = FADE_PER_SECOND * std::max(0.0, dt);
  if (_alpha < target) _alpha = std::min(target, _alpha + step);
  else _alpha = std::max(target, _alpha - step);
  const bool drawn = _alpha > 0.01;
  _holder->set_visible(drawn);
  if (!drawn) return;
  const bool reduced = _s.settings && _s.settings->reduced_motion();
  // With reduced motion the clock stands still, so each star holds its brightness while the sky as
  // a whole can still fade.
  if (!reduced) _time += dt;
  for (Star& s : _stars) {
    // Ranges from 0.1 to 1.0, so a star never quite vanishes by twinkling alone.
    const double twinkle = 0.55 + 0.45 * std::sin(_time * s.speed + s.phase);
    s.sprite->set_modulate(with_alpha(kStar, float(_alpha * twinkle * 0.8)));
  }
  _moon->set_modulate(with_alpha(Color::white(), float(_alpha * 0.85)));
}

}  // namespace tw
