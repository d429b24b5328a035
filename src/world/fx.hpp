#pragma once
// Small world effects any world object or panel fires at a point of a layer: one-shot
// sprite strips (sparkle, dust puff, water splash, heart burst), a rising and fading text,
// and the kiss. The one-shot sprites come from one pool for the whole program, because timed
// work fires them again and again. A freed (or missing) layer makes every effect a no-op.
#include <string>

#include "engine/math.hpp"
#include "engine/scene/node.hpp"

namespace tw {

struct GameServices;

class Fx {
 public:
  // How long the kiss lasts (the HUD holds both players in the pose as long).
  static constexpr double KISS_SECONDS = 3.2;
  static constexpr int FRAMES = 4;
  static constexpr double FRAME_SECONDS = 0.07;
  static constexpr int DEPTH = 5;
  static constexpr int TEXT_DEPTH = 20;
  static constexpr int KISS_DEPTH = 30;

  static void sparkle(const GameServices& s, Ref<Node> parent, Vec2 point);
  static void dust(const GameServices& s, Ref<Node> parent, Vec2 point);
  static void splash(const GameServices& s, Ref<Node> parent, Vec2 point);
  static void hearts(const GameServices& s, Ref<Node> parent, Vec2 point);
  static void float_text(const GameServices& s, Ref<Node> parent, Vec2 point, const std::string& text);
  static void kiss(const GameServices& s, Ref<Node> parent, Vec2 point);

 private:
  static void one_shot(const GameServices& s, Ref<Node> parent, Vec2 point, const char* picture);
};

}  // namespace tw
