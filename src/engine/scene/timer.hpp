#pragma once
// A timer node: counts down while it can process (so it pauses with its branch) and emits
// timeout; repeats unless one_shot.
#include "core/signal.hpp"
#include "engine/scene/node.hpp"

namespace tw {

class Timer : public Node {
 public:
  explicit Timer(std::string name = "Timer") : Node(std::move(name)) {}

  double wait_time() const { return _wait; }
  void set_wait_time(double s) { _wait = s > 0.0005 ? s : 0.0005; }
  bool one_shot() const { return _one_shot; }
  void set_one_shot(bool on) { _one_shot = on; }
  // Starts by itself when it enters the tree.
  void set_autostart(bool on) { _autostart = on; }

  // Starts (or restarts) with wait_time, or with `seconds` when given.
  void start(double seconds = -1.0);
  void stop() { _running = false; _left = 0; }
  bool is_stopped() const { return !_running; }
  double time_left() const { return _running ? _left : 0.0; }
  // Paused timers keep their time left.
  void set_paused(bool p) { _paused = p; }
  bool paused() const { return _paused; }

  Signal<> timeout;

 protected:
  void on_ready() override {
    if (_autostart && !_running) start();
  }
  void process(double dt) override;

 private:
  double _wait = 1.0;
  double _left = 0.0;
  bool _one_shot = false;
  bool _autostart = false;
  bool _running = false;
  bool _paused = false;
};

}  // namespace tw
