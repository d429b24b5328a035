#pragma once
// A picture standing above a figure for a while, then fading out and going away; several may
// overlap. The player's carried items and the partner's co-op pictures use it.
#include "engine/gfx/texture.hpp"
#include "engine/math.hpp"

namespace tw {

class Node;
class Sprite;

struct AbovePicture {
  static constexpr Vec2 OFFSET{0.0f, -30.0f};
  static constexpr double FADE_SECONDS = 0.3;

  // Adds the picture under `figure` at OFFSET and drawing depth `depth`; it holds `seconds`,
  // fades and is freed.
  static Sprite* show(Node* figure, const gfx::Texture& picture, double seconds, int depth);
};

}  // namespace tw
