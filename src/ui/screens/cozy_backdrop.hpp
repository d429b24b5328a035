#pragma once
// The entry screens' backdrop: sky bands, drifting clouds, grass, the house and two trees.
// It ignores the pointer and stands still with reduced motion.
#include "engine/gfx/texture.hpp"
#include "ui/widgets/control.hpp"

namespace tw {

class GameData;
class Settings;

class CozyBackdrop : public ui::Control {
 public:
  static constexpr Color SKY_TOP = Color::rgba8(0xf7, 0xd9, 0xc4);
  static constexpr Color SKY_BOTTOM = Color::rgba8(0xfb, 0xee, 0xde);
  static constexpr Color GRASS = Color::rgba8(0x9f, 0xc4, 0x7f);
  static constexpr Color GRASS_TOP = Color::rgba8(0xb6, 0xd6, 0x8f);
  static constexpr int SKY_BANDS = 12;
  static constexpr float GRASS_HEIGHT = 64.0f;

  // Pictures from the data (none without it); reduced motion from the settings.
  CozyBackdrop(const GameData* data, const Settings* settings);

  // The backdrop's own clock in seconds.
  double t() const { return _t; }
  // Where cloud i (0..3) is drawn for a canvas width.
  static Vec2 cloud_position(int i, double t, float width);

  void draw(Canvas& canvas) override;

 protected:
  void process(double dt) override;

 private:
  gfx::Texture _cloud, _house, _tree;
  const Settings* _settings;
  double _t = 0.0;
};

}  // namespace tw
