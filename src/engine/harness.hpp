#pragma once
// Drives an Engine without a window: a manual clock, injected input, node lookup by path or
// text, and a PNG of the frame when a renderer is attached.
#include <string>
#include <vector>

#include "engine/engine.hpp"

namespace tw {

class Harness {
 public:
  explicit Harness(Vec2 viewport = {640, 360}, gfx::TextureCache* textures = nullptr);

  Engine& engine() { return _engine; }
  SceneTree& tree() { return _engine.tree(); }
  Node* root() { return _engine.root(); }

  // Steps n frames of dt seconds each (1/60 s by default).
  void step(int frames = 1, double dt = 1.0 / 60.0);
  // Steps whole frames until at least `seconds` have passed.
  void advance(double seconds, double dt = 1.0 / 60.0);

  // Input is dispatched at the start of the next step.
  void key_down(Key k);
  void key_up(Key k);
  void press_key(Key k);  // down, one frame, up
  void touch_down(Vec2 screen, int finger = 0);
  void touch_up(Vec2 screen, int finger = 0);
  void touch_move(Vec2 screen, int finger = 0);
  void tap(Vec2 screen, int finger = 0);  // down and up in one frame
  void click(Vec2 screen);                // left mouse button down and up
  void type_text(const std::string& text);
  void send(const InputEvent& ev) { _engine.push_input(ev); }

  Node* find(const std::string& path) const;
  // Nodes whose text() equals (or, when partial, contains) text, in scene order.
  std::vector<Node*> find_by_text(const std::string& text, bool partial = false) const;
  Node* find_first_text(const std::string& text, bool partial = false) const;

  // Through the renderer set on the engine; false when there is none.
  bool capture(const std::string& png_path) { return _engine.capture_png(png_path); }

 private:
  Engine _engine;
};

}  // namespace tw
