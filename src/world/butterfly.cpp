/*
 * Moves a sprite toward random points in area_rect, choosing a new one on arrival. on_ready()
 * places it inside the rectangle, so area_rect has to be set before then.
 */
#include "world/butterfly.hpp"

#include <cmath>

#include "animals/animal_art.hpp"
#include "core/clock.hpp"
#include "core/settings.hpp"
#include "engine/scene/sprite.hpp"
#include "world/game_services.hpp"

namespace tw {

// A random starting phase keeps several butterflies from bobbing in step.
Butterfly::Butterfly(GameServices& services) : Node2D("Butterfly"), _s(services) {
  _time = std::uniform_real_distribution<double>(0.0, 10.0)(_rng);
}

Vec2 Butterfly::random_point() {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  return {area_rect.pos.x + u(_rng) * area_rect.size.x, area_rect.pos.y + u(_rng) * area_rect.size.y};
}

// Missing settings or a missing clock do not ground it.
bool Butterfly::may_fly() const {
  if (_s.settings && _s.settings->reduced_motion()) return false;
  if (!_s.clock) return true;
  if (_s.clock->is_night()) return false;
  const std::string& w = _s.clock->current_weather();
  return w != "rain" && w != "storm";
}

void Butterfly::on_ready() {
  _sprite = add(AnimalArt::_frames(_s, AnimalArt::load("butterfly"), "Wings"));
  _sprite->play("idle");
  static const Color kTints[] = {Color::rgba8(0xf6, 0xd3, 0xe2), Color::rgba8(0xff, 0xf0, 0xb3),
                                 Color::rgba8(0xd7, 0xec, 0xff)};
  _sprite->set_modulate(kTints[std::uniform_int_distribution<int>(0, 2)(_rng)]);
  set_z_index(DEPTH);
  set_position(random_point());
  // Starting at its own target makes the first visible frame choose a new one.
  _target = position();
}

void Butterfly::process(double dt) {
  const bool shown = may_fly();
  set_visible(shown);
  // While hidden, time and position stand still, so it resumes where it stopped.
  if (!shown) return;
  _time += dt;
  Vec2 p = position();
  if (p.distance_to(_target) <= ARRIVED) _target = random_point();
  const Vec2 to = _target - p;
  const float len = to.length();
  const float step = SPEED * float(dt);
  // Capped at the remaining distance to avoid overshooting; the length test avoids dividing by
  // zero.
  if (len > 0.0f) p += to * (std::min(step, len) / len);
  p.y += float(0.3 * std::sin(5.0 * _time));
  set_position(p);
}

}  // namespace tw
