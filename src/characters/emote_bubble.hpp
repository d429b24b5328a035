#pragma once
// A short pop-up above a figure: a bubble with an emote icon that pops in, holds and fades.
#include <memory>
#include <string>

#include "engine/scene/node2d.hpp"

namespace tw {

class Sprite;
class Tween;
struct GameServices;

class EmoteBubble : public Node2D {
 public:
  static constexpr int DEPTH = 30;
  static constexpr double POP_SECONDS = 0.15;
  static constexpr double HOLD_SECONDS = 2.0;
  static constexpr double FADE_SECONDS = 0.3;

  explicit EmoteBubble(GameServices& services, std::string name = "EmoteBubble");

  // Shows the interface icon of that name; a new emote replaces a showing one at once.
  void show_emote(const std::string& name);

  const std::string& emote() const { return _emote; }
  Sprite* bubble() const { return _bubble; }
  Sprite* icon() const { return _icon; }

 private:
  GameServices& _services;
  Sprite* _bubble = nullptr;
  Sprite* _icon = nullptr;
  std::string _emote;
  std::shared_ptr<Tween> _tween;
};

}  // namespace tw
