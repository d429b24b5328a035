/*
 * Paints a full-size background of banded sky, drifting clouds, grass, a house and two trees.
 * process() advances one clock and draw() works out each cloud's place from it, so no cloud keeps
 * a position of its own.
 */
#include "ui/screens/cozy_backdrop.hpp"

#include <cmath>

#include "core/game_data.hpp"
#include "core/settings.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/canvas.hpp"
#include "ui/ui_kit.hpp"

namespace tw {

namespace {

gfx::Texture picture(const GameData* data, const char* path) {
  return data ? EngineTextureSource::handle(data->tex(path)) : gfx::Texture{};
}

Color blend(Color a, Color b, float k) {
  return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
}

}  // namespace

CozyBackdrop::CozyBackdrop(const GameData* data, const Settings* settings)
    : Control("Backdrop"), _settings(settings) {
  set_mouse_filter(ui::MouseFilter::Ignore);
  set_anchors_preset(ui::LayoutPreset::FullRect);
  _cloud = UIKit::ui_icon("cloud");
  _house = picture(data, "assets/sprites/structures/house_exterior.png");
  _tree = picture(data, "assets/sprites/structures/tree_oak.png");
}

// Clouds wrap over the width plus 120 and are shifted left by 60, so they enter and leave out of
// sight. For width 480, cloud 2 at t = 50: 380 + 500 = 880, wrapped at 600 to 280, giving x = 220
// and y = 74.
Vec2 CozyBackdrop::cloud_position(int i, double t, float width) {
  const double span = double(width) + 120.0;
  double x = std::fmod(i * 190.0 + t * (6.0 + 2.0 * i), span);
  if (x < 0) x += span;
  return {float(x - 60.0), float(30 + 22 * i)};
}

void CozyBackdrop::process(double dt) {
  // Stopping the clock leaves the clouds standing where they are.
  if (_settings && _settings->reduced_motion()) return;
  _t += dt;
}

void CozyBackdrop::draw(Canvas& canvas) {
  const float w = size().x, h = size().y;
  // Each band is one unit taller than its share, so rounding leaves no gaps.
  for (int i = 0; i < SKY_BANDS; ++i)
    canvas.rect({{0, h * float(i) / SKY_BANDS}, {w, h / SKY_BANDS + 1}},
                blend(SKY_TOP, SKY_BOTTOM, float(i) / float(SKY_BANDS - 1)));
  if (_cloud.valid())
    for (int i = 0; i < 4; ++i)
      canvas.texture_region(_cloud.id, {{0, 0}, {float(_cloud.width), float(_cloud.height)}},
                            {cloud_position(i, _t, w), {48, 48}}, Color{1, 1, 1, 0.8f});
  canvas.rect({{0, h - GRASS_HEIGHT}, {w, GRASS_HEIGHT}}, GRASS);
  canvas.rect({{0, h - GRASS_HEIGHT}, {w, 4}}, GRASS_TOP);
  auto put = [&canvas](const gfx::Texture& tex, Rect2 at) {
    if (tex.valid()) canvas.texture_region(tex.id, {{0, 0}, {float(tex.width), float(tex.height)}}, at);
  };
  // Drawn after the grass so the bases overlap it: the house starts 150 above the grass line and
  // is 160 tall, reaching 10 into it.
  put(_house, {{w - 220, h - GRASS_HEIGHT - 150}, {192, 160}});
  put(_tree, {{24, h - GRASS_HEIGHT - 80}, {64, 96}});
  put(_tree, {{w - 290, h - GRASS_HEIGHT - 70}, {56, 84}});
}

}  // namespace tw
