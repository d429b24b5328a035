#pragma once
// A speech bubble above a figure with the chat text, showing dots while the speaker is still
// typing; it hides by itself a while after the last text.
#include <limits>
#include <memory>
#include <string>

#include "engine/scene/node2d.hpp"

namespace tw {

class BitmapFont;
class Tween;
struct GameServices;

class ThoughtBubble : public Node2D {
 public:
  static constexpr float MAX_WIDTH = 112.0f;
  static constexpr Vec2 PAD{5.0f, 3.0f};
  static constexpr int FONT_SIZE = 8;
  static constexpr int DEPTH = 40;
  static constexpr double FADE_SECONDS = 0.3;
  static constexpr double NEVER = std::numeric_limits<double>::infinity();

  explicit ThoughtBubble(GameServices& services, std::string name = "ThoughtBubble");

  // A new text replaces the old one at once; a final text that is empty or blank fades the
  // bubble out.
  void show_text(const std::string& text, bool final);
  // The text exactly as drawn, dots included.
  const std::string& shown_text() const { return _drawn; }

  bool typing() const { return _typing; }
  // Run-clock seconds at which the bubble fades out (NEVER when none is due).
  double hide_time() const { return _hide_at; }
  // The box, its bottom edge on the bubble's origin.
  Rect2 box() const { return _box; }
  float text_width() const { return _text_w; }

  void draw(Canvas& canvas) override;

 protected:
  void process(double dt) override;

 private:
  double now() const;
  void render();
  void fade_out();

  GameServices& _services;
  std::shared_ptr<const BitmapFont> _font;
  std::string _raw;
  std::string _drawn;
  bool _typing = false;
  int _dots = -1;
  double _t = 0.0;
  double _hide_at = NEVER;
  Rect2 _box;
  float _text_w = 0.0f;
  float _text_h = 0.0f;
  std::shared_ptr<Tween> _fade;
};

}  // namespace tw
