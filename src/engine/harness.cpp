/*
 * Turns short test-style calls into engine input events and clock steps. Most input methods only
 * queue events, so a caller has to step before the scene reacts; press_key is the one that steps
 * by itself. The find methods read the scene tree as the last step left it.
 */
#include "engine/harness.hpp"

namespace tw {

Harness::Harness(Vec2 viewport, gfx::TextureCache* textures) : _engine(textures) {
  _engine.set_viewport_size(viewport);
}

void Harness::step(int frames, double dt) {
  for (int i = 0; i < frames; ++i) _engine.step(dt);
}

void Harness::advance(double seconds, double dt) {
  // The loop below ends only once the clock reaches the target, which needs a positive dt.
  if (dt <= 0) return;
  // The small slack absorbs rounding: a clock a hair below the target counts as there instead of
  // costing another step.
  double target = _engine.run_time() + seconds - 1e-9;
  while (_engine.run_time() < target) _engine.step(dt);
}

void Harness::key_down(Key k) { _engine.push_input(InputEvent::key_down(k)); }
void Harness::key_up(Key k) { _engine.push_input(InputEvent::key_up(k)); }
void Harness::press_key(Key k) {
  key_down(k);
  step();
  // Only queued: the release arrives with the next step, so the key still counts as held when this
  // returns.
  key_up(k);
}
void Harness::touch_down(Vec2 p, int finger) {
  _engine.push_input(InputEvent::touch(InputEvent::Type::TouchDown, finger, p));
}
void Harness::touch_up(Vec2 p, int finger) {
  _engine.push_input(InputEvent::touch(InputEvent::Type::TouchUp, finger, p));
}
void Harness::touch_move(Vec2 p, int finger) {
  _engine.push_input(InputEvent::touch(InputEvent::Type::TouchMove, finger, p));
}
void Harness::tap(Vec2 p, int finger) {
  touch_down(p, finger);
  touch_up(p, finger);
}
void Harness::click(Vec2 p) {
  _engine.push_input(InputEvent::mouse(InputEvent::Type::MouseDown, p, MouseButton::Left));
  _engine.push_input(InputEvent::mouse(InputEvent::Type::MouseUp, p, MouseButton::Left));
}
void Harness::type_text(const std::string& text) { _engine.push_input(InputEvent::text_input(text)); }

Node* Harness::find(const std::string& path) const {
  Engine& e = const_cast<Engine&>(_engine);
  return e.root()->get_node(path);
}

std::vector<Node*> Harness::find_by_text(const std::string& text, bool partial) const {
  std::vector<Node*> out;
  // Without this, an exact search for empty text would collect the nodes that have no text.
  if (text.empty()) return out;
  const_cast<Engine&>(_engine).tree().walk([&](Node* n) {
    std::string t = n->text();
    if (partial ? (!t.empty() && t.find(text) != std::string::npos) : t == text) out.push_back(n);
    return true;
  });
  return out;
}

Node* Harness::find_first_text(const std::string& text, bool partial) const {
  auto all = find_by_text(text, partial);
  return all.empty() ? nullptr : all.front();
}

}  // namespace tw
