/*
 * Moves the fox each frame along its pacing path until flee is called; from then on it runs
 * straight for that point and frees itself on arrival.
 */
#include "animals/fox_visitor.hpp"

#include <algorithm>
#include <cmath>

#include "animals/animal_art.hpp"
#include "engine/scene/sprite.hpp"

namespace tw {

FoxVisitor::FoxVisitor(GameServices& services) : Node2D("Fox"), _s(services) {}

void FoxVisitor::on_ready() {
  _sprite = add(AnimalArt::_frames(_s, AnimalArt::load("fox"), "Look"));
  _sprite->set_position({0.0f, -LIFT});
  _sprite->play("walk");
  set_position(path_from);
}

void FoxVisitor::flee(Vec2 point) {
  _fleeing = true;
  _flee_to = point;
}

void FoxVisitor::process(double dt) {
  if (!_sprite) return;
  if (_fleeing) {
    const Vec2 d = _flee_to - position();
    const float len = d.length();
    if (len <= GONE_WITHIN) {
      queue_free();
      return;
    }
    // The min stops a long frame from overshooting; len is above GONE_WITHIN here, so the division
    // is never by zero.
    set_position(position() + d * (std::min(len, FLEE_SPEED * float(dt)) / len));
    _sprite->set_flip_h(d.x < 0.0f);
    _sprite->play("walk");
    _sprite->set_speed_scale(2.0f);
    return;
  }
  _t += PACE_RATE * dt;
  // k is 0 at _t = 0 (path_from) and 1 at pi (path_to), about 21 seconds later.
  const double k = 0.5 - 0.5 * std::cos(_t);
  const Vec2 next = path_from + (path_to - path_from) * float(k);
  _sprite->set_flip_h(next.x < position().x);
  set_position(next);
  _sprite->play(std::abs(std::sin(_t)) > 0.2 ? "walk" : "idle");
}

}  // namespace tw
