#pragma once
// Rain and snow over the view, lightning and thunder in storms, and the ambience that goes
// with the weather and the hour. Screen pixels, above the night sky.
#include <random>
#include <string>

#include "core/signal.hpp"
#include "engine/math.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

class Particles;
class Sprite;
struct GameServices;

class WeatherFX : public CanvasLayer {
 public:
  static constexpr int LAYER = 5;
  static constexpr int RAIN_AMOUNT = 90;
  static constexpr int STORM_AMOUNT = 150;
  static constexpr int REDUCED_AMOUNT = 40;
  static constexpr int SNOW_AMOUNT = 50;
  static constexpr double FIRST_STRIKE = 3.0;
  static constexpr double BOLT_SECONDS = 0.18;
  static constexpr double THUNDER_DB_INDOOR = -8.0;
  static constexpr double THUNDER_DB_OUTDOOR = -2.0;

  explicit WeatherFX(GameServices& services);

  void set_indoor(bool on);
  bool indoor() const { return _indoor; }

  // Emitters, the ambience and the rain's amount from the weather, the hour and the place.
  void apply();
  // A lightning strike now (the countdown calls it in storms).
  void strike();
  // The flash's alpha a time after a strike began.
  static double flash_alpha(double t, double peak, bool second_flash);

  Particles* rain() const { return _rain; }
  Particles* snow() const { return _snow; }
  Sprite* flash() const { return _flash; }
  Sprite* bolt() const { return _bolt; }
  double countdown() const { return _countdown; }
  const std::string& ambience() const { return _ambience; }

 protected:
  void on_ready() override;
  void process(double dt) override;

 private:
  void layout(Vec2 view);
  double rand(double lo, double hi);
  bool reduced() const;

  GameServices& _s;
  Particles* _rain = nullptr;
  Particles* _snow = nullptr;
  Sprite* _flash = nullptr;
  Sprite* _bolt = nullptr;
  bool _indoor = false;
  double _countdown = FIRST_STRIKE;
  // Time since the last strike began (negative: none running).
  double _strike_t = -1.0;
  double _peak = 0.0;
  bool _double = false;
  double _thunder_at = -1.0;
  double _bolt_until = -1.0;
  std::string _ambience;
  Vec2 _view;
  std::mt19937 _rng{std::random_device{}()};
  ConnectionScope _links;
};

}  // namespace tw
