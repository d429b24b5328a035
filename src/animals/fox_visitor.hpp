#pragma once
// The fox at night: it eases back and forth beside the pen, or, chased, runs for the edge of
// the area and is gone.
#include "engine/math.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

class AnimatedSprite;
struct GameServices;

class FoxVisitor : public Node2D {
 public:
  static constexpr double PACE_RATE = 0.15;
  static constexpr float FLEE_SPEED = 58.0f;
  static constexpr float GONE_WITHIN = 4.0f;
  static constexpr float LIFT = 8.0f;

  explicit FoxVisitor(GameServices& services);

  // Set before the fox enters the scene.
  Vec2 path_from;
  Vec2 path_to;

  // Stops pacing and runs to the point, then vanishes.
  void flee(Vec2 point);
  bool fleeing() const { return _fleeing; }
  Vec2 flee_target() const { return _flee_to; }
  double phase() const { return _t; }
  AnimatedSprite* sprite() const { return _sprite; }

 protected:
  void on_ready() override;
  void process(double dt) override;

 private:
  GameServices& _s;
  AnimatedSprite* _sprite = nullptr;
  bool _fleeing = false;
  double _t = 0.0;
  Vec2 _flee_to;
};

}  // namespace tw
