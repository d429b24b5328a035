#pragma once
// The light of the hour over the world layer: a colour by game hour, times the season's tint,
// darker outdoors in rain and storms, warmer indoors, lighter with high contrast.
#include <array>

#include "engine/math.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

struct GameServices;

class DayNight : public CanvasModulate {
 public:
  struct Key {
    double hour;
    Color color;
  };
  static const std::array<Key, 9> KEYS;
  static constexpr float RAIN_DIM = 0.88f;
  static constexpr float STORM_DIM = 0.76f;
  static constexpr float INDOOR_PULL = 0.45f;
  static constexpr float CONTRAST_PULL = 0.22f;

  explicit DayNight(GameServices& services);

  bool indoor = false;

  // The key colour at a game hour, linear between neighbours.
  static Color hour_color(double hour);
  // The tint now, from the clock, the season, the weather and the contrast flag.
  Color compute() const;

 protected:
  void on_ready() override;
  void process(double dt) override;

 private:
  GameServices& _s;
};

}  // namespace tw
