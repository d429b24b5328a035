#pragma once
// A small daytime flier roaming a rectangle of its outdoor area, bobbing as it goes; it hides
// at night, in rain and storms, and with reduced motion.
#include <random>

#include "engine/math.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

class AnimatedSprite;
struct GameServices;

class Butterfly : public Node2D {
 public:
  static constexpr float SPEED = 12.0f;
  static constexpr float ARRIVED = 4.0f;
  static constexpr int DEPTH = 10;

  explicit Butterfly(GameServices& services);

  // The rectangle it roams (area pixels), set before it enters the scene.
  Rect2 area_rect;

  Vec2 target() const { return _target; }
  double time() const { return _time; }
  AnimatedSprite* sprite() const { return _sprite; }
  // Whether the hour, the weather and the settings let it fly now.
  bool may_fly() const;

 protected:
  void on_ready() override;
  void process(double dt) override;

 private:
  Vec2 random_point();

  GameServices& _s;
  AnimatedSprite* _sprite = nullptr;
  Vec2 _target;
  double _time = 0.0;
  std::mt19937 _rng{std::random_device{}()};
};

}  // namespace tw
