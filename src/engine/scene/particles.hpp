#pragma once
// Simple CPU particles: a steady stream (amount per lifetime) from a rectangle, each particle
// flying straight with a random spread and speed, drawn as the texture (or a small square).
#include <cstdint>
#include <vector>

#include "engine/gfx/texture.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

class Particles : public Node2D {
 public:
  using Node2D::Node2D;

  void set_texture(const gfx::Texture& t) { _tex = t; }
  const gfx::Texture& texture() const { return _tex; }

  // How many particles live at once in a steady stream.
  int amount() const { return _amount; }
  void set_amount(int n);
  double lifetime() const { return _lifetime; }
  void set_lifetime(double s) { _lifetime = s > 0.001 ? s : 0.001; }
  bool emitting() const { return _emitting; }
  void set_emitting(bool on);
  bool one_shot() const { return _one_shot; }
  void set_one_shot(bool on) { _one_shot = on; }

  // Particles start at a random point of the rectangle centre +- half_extents.
  void set_emission_rect(Vec2 half_extents) { _half = half_extents.abs(); }
  Vec2 emission_rect() const { return _half; }
  // Base direction (any length) and spread either side, in degrees.
  void set_direction(Vec2 d) { _dir = d.normalized(); }
  void set_spread(float degrees) { _spread = degrees; }
  // Initial speed, random between min and max (pixels per second).
  void set_speed(float min_speed, float max_speed) {
    _vmin = min_speed;
    _vmax = max_speed < min_speed ? min_speed : max_speed;
  }
  void set_gravity(Vec2 g) { _gravity = g; }
  void set_color(Color c) { _color = c; }
  Color color() const { return _color; }
  void set_particle_scale(float s) { _pscale = s; }
  // Particles keep moving with the emitter (true) or stay where they were born (false).
  void set_local_coords(bool on) { _local = on; }
  void set_seed(uint32_t seed) { _rng = seed ? seed : 1; }

  int alive_count() const { return int(_live.size()); }
  void restart();
  void advance(double dt);
  void draw(Canvas& canvas) override;

  struct Particle {
    Vec2 pos;
    Vec2 vel;
    float age = 0;
  };
  const std::vector<Particle>& particles() const { return _live; }

 protected:
  void process(double dt) override { advance(dt); }

 private:
  float rand01();
  void spawn();

  gfx::Texture _tex;
  int _amount = 8;
  double _lifetime = 1.0;
  bool _emitting = false;
  bool _one_shot = false;
  bool _local = true;
  Vec2 _half;
  Vec2 _dir{0, 1};
  float _spread = 0.0f;
  float _vmin = 0.0f, _vmax = 0.0f;
  Vec2 _gravity;
  Color _color = Color::white();
  float _pscale = 1.0f;
  double _spawn_acc = 0.0;
  int _shot_spawned = 0;
  uint32_t _rng = 0x9E3779B9u;
  std::vector<Particle> _live;
};

}  // namespace tw
