#pragma once
// Stars and a moon over outdoor areas at night, fading in and out with the hour and hidden
// in rain, snow and storms. Screen pixels, above the world and its glows.
#include <random>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

class Sprite;
struct GameServices;

class NightSky : public CanvasLayer {
 public:
  static constexpr int LAYER = 4;
  static constexpr int STAR_COUNT = 26;
  static constexpr double FADE_PER_SECOND = 0.5;

  struct Star {
    double phase = 0.0;
    double speed = 1.0;
    double u = 0.0, v = 0.0;
    Sprite* sprite = nullptr;
  };

  explicit NightSky(GameServices& services);

  bool indoor = false;

  // How visible the sky should be at a game hour in a weather.
  static double target_alpha_for(bool has_world, bool indoor, const std::string& weather, double hour);
  double target_alpha() const;
  double alpha() const { return _alpha; }
  double time() const { return _time; }
  const std::vector<Star>& stars() const { return _stars; }
  Sprite* moon() const { return _moon; }

 protected:
  void on_ready() override;
  void process(double dt) override;

 private:
  void layout(Vec2 view);

  GameServices& _s;
  std::vector<Star> _stars;
  Sprite* _moon = nullptr;
  Node2D* _holder = nullptr;
  double _alpha = 0.0;
  double _time = 0.0;
  Vec2 _view;
  std::mt19937 _rng{std::random_device{}()};
};

}  // namespace tw
