#include "engine/scene/timer.hpp"

namespace tw {

void Timer::start(double seconds) {
  if (seconds > 0) _wait = seconds;
  _left = _wait;
  _running = true;
}

void Timer::process(double dt) {
  if (!_running || _paused) return;
  _left -= dt;
  if (_left > 1e-9) return;
  if (_one_shot) {
    _running = false;
    _left = 0;
  } else {
    // Keeps the rhythm: the overshoot counts toward the next period (at most one per frame).
    _left += _wait;
    if (_left <= 0) _left = _wait;
  }
  timeout.emit();
}

}  // namespace tw
