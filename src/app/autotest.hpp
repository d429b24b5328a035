#pragma once
// A scripted run of the real program (development tooling): a scenario plays the game only
// with the input a player gives (keys, clicks, taps and drags pushed into the engine's
// input), checks what the player would see, saves a screenshot at each milestone under
// build-art/autotest/<name>/, prints "<name>: N passed, M failed" as its last line and ends
// the program with status 0 only when every check held.
#include <functional>
#include <string>
#include <vector>

#include "core/defs/common.hpp"
#include "core/task.hpp"
#include "engine/input/input_event.hpp"
#include "engine/scene/node.hpp"

namespace tw {

class App;
class WorldRoot;
namespace ui {
class Control;
}

class Autotest : public Node {
 public:
  // A scenario that has not ended by then fails as a whole.
  static constexpr double TIME_LIMIT = 900.0;

  Autotest(App& app, std::string scenario);
  ~Autotest() override;

  int passed() const { return _passed; }
  int failed() const { return _failed; }
  const std::string& scenario() const { return _scenario; }

 protected:
  // The scenario's steps.
  virtual Task<void> script() = 0;

  // --- time (the run clock; one frame is one step of the program) ---
  Task<void> frames(int n = 1);
  Task<void> seconds(double s);
  // Waits until cond holds, checked once a frame, or until timeout seconds have passed;
  // answers whether it held.
  Task<bool> until(std::function<bool()> cond, double timeout = 10.0);

  // --- a player's input ---
  Task<void> press(Key k);
  Task<void> hold(const std::vector<Key>& keys, double seconds);
  Task<void> click_at(Vec2 screen);
  Task<void> tap_at(Vec2 screen, int finger = 0);
  // Finger down at `from`, moved in steps to `to` over `seconds`, then up.
  Task<void> drag(Vec2 from, Vec2 to, double seconds, int finger = 0);
  // One notch of the mouse wheel over a point (positive: up).
  Task<void> wheel_at(Vec2 screen, float notches);
  // Waits for a visible control showing `text` and clicks its centre; false when none shows.
  Task<bool> click_text(const std::string& text, double timeout = 5.0, bool partial = false);
  Task<void> type(const std::string& text);
  // Drags the list that holds the control up until the control's centre shows in it.
  Task<void> scroll_into_view(ui::Control* c);

  // --- what the player sees ---
  // The first visible control (in scene order) whose text equals, or contains, `text`.
  ui::Control* visible_text(const std::string& text, bool partial = false) const;
  bool shows(const std::string& text, bool partial = false) const { return visible_text(text, partial) != nullptr; }
  // Every visible control text, for a failure's log line.
  std::vector<std::string> visible_texts() const;
  // The same under any tree's root (a second program's screen).
  static ui::Control* visible_text_in(Node* root, const std::string& text, bool partial = false);
  static std::vector<std::string> visible_texts_in(Node* root);

  // Walks by the arrow keys toward a cell of the loaded area (across then along, or the other
  // way round), until the player stands on it or the area changes.
  Task<void> walk_by_keys(WorldRoot* root, Cell cell, double timeout = 20.0, bool vertical_first = false);
  // Whether a control of the HUD or the tutorial banner that takes the pointer lies at (or
  // just around) the screen point: a click there presses it and walks nowhere.
  bool under_interface(Vec2 screen) const;

  // --- results ---
  // Counts and logs one check; answers ok.
  bool check(bool ok, const std::string& what);
  // A new player's way in without the screens: signed in to the sandbox, a character "Wren"
  // saved and a world "Our Place" founded into the mirror. False (and checked) when a step fails.
  Task<bool> found_new_world();
  // build-art/autotest/<scenario>/<NN>_<label>.png.
  void shot(const std::string& label);

  App& app;

 private:
  Task<void> run();
  void report();

  std::string _scenario;
  int _passed = 0, _failed = 0, _shots = 0;
  bool _ended = false;
};

}  // namespace tw
