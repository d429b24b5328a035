/*
 * Moves, expires and spawns particles in advance, and draws the live ones as pictures or plain
 * rectangles. Unless _local is set, positions become global at birth, so particles already out do
 * not follow the node.
 */
#include "engine/scene/particles.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

void Particles::set_amount(int n) {
  _amount = std::clamp(n, 0, 100000);
  // Cuts from the back, where the newest particles are.
  if (int(_live.size()) > _amount) _live.resize(size_t(_amount));
}

void Particles::set_emitting(bool on) {
  // Only the change from off to on resets the counters; live particles stay, unlike in restart.
  if (on && !_emitting) {
    _spawn_acc = 0.0;
    _shot_spawned = 0;
  }
  _emitting = on;
}

void Particles::restart() {
  _live.clear();
  _spawn_acc = 0.0;
  _shot_spawned = 0;
  _emitting = true;
}

float Particles::rand01() {
  // xorshift32: cheap, and reproducible with a seed in tests.
  _rng ^= _rng << 13;
  _rng ^= _rng >> 17;
  _rng ^= _rng << 5;
  // The low 24 bits divided by 2^24 give a value from 0 up to, but not including, 1.
  return float(_rng & 0xFFFFFF) / float(0x1000000);
}

void Particles::spawn() {
  if (int(_live.size()) >= _amount) return;
  Particle p;
  p.pos = {(rand01() * 2.0f - 1.0f) * _half.x, (rand01() * 2.0f - 1.0f) * _half.y};
  float spread = (rand01() * 2.0f - 1.0f) * _spread * kPi / 180.0f;
  float speed = _vmin + (_vmax - _vmin) * rand01();
  p.vel = _dir.rotated(spread) * speed;
  if (!_local) p.pos = to_global(p.pos);
  _live.push_back(p);
}

void Particles::advance(double dt) {
  if (dt <= 0) return;
  float fdt = float(dt);
  for (auto& p : _live) {
    p.age += fdt;
    p.vel += _gravity * fdt;
    p.pos += p.vel * fdt;
  }
  _live.erase(std::remove_if(_live.begin(), _live.end(), [&](const Particle& p) { return p.age >= _lifetime; }),
              _live.end());
  if (!_emitting || _amount <= 0) return;
  // The fraction carries over: amount 20, lifetime 2 and a step of 0.25 add 2.5, so two spawn and
  // 0.5 waits.
  _spawn_acc += dt * double(_amount) / _lifetime;
  while (_spawn_acc >= 1.0) {
    _spawn_acc -= 1.0;
    if (_one_shot && _shot_spawned >= _amount) break;
    spawn();
    // Counted even when spawn found the list full, so a one-shot burst still ends.
    ++_shot_spawned;
  }
  if (_one_shot && _shot_spawned >= _amount) _emitting = false;
}

void Particles::draw(Canvas& canvas) {
  if (_live.empty()) return;
  Vec2 sz = _tex.valid() ? Vec2{float(_tex.width), float(_tex.height)} * _pscale : Vec2{2, 2} * _pscale;
  Transform2D keep = canvas.transform();
  if (!_local) {
    // World-born particles: undo this node's own transform.
    canvas.set_transform(keep * global_transform().inverse());
  }
  for (const auto& p : _live) {
    Rect2 dst{p.pos - sz * 0.5f, sz};
    if (_tex.valid())
      canvas.texture_region(_tex.id, {0, 0, float(_tex.width), float(_tex.height)}, dst, _color);
    else
      canvas.rect(dst, _color);
  }
  canvas.set_transform(keep);
}

}  // namespace tw
