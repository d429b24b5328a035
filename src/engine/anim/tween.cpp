/*
 * Builds a tween as a list of steps and advances it frame by frame. append decides whether a new
 * tweener joins the last step or opens another; step then runs the tweeners of the current step
 * and carries unused time onward, through loops as well. Every ending emits `ended` once, which
 * tween_finished turns into an awaitable result. The props functions supply the getters and
 * setters that property tweeners use.
 */
#include "engine/anim/tween.hpp"

#include "engine/scene/node2d.hpp"

namespace tw {

void Tween::append(std::unique_ptr<Tweener> tw) {
  // chain() wins over both parallel settings, and the first tweener always opens a step because
  // there is none to join.
  bool join = !_steps.empty() && !_next_chain && (_next_parallel || _all_parallel);
  if (join)
    _steps.back().push_back(std::move(tw));
  else
    _steps.emplace_back().push_back(std::move(tw));
  // Both flags apply to one tweener only; set_parallel stays in force.
  _next_parallel = false;
  _next_chain = false;
}

IntervalTweener& Tween::tween_interval(double seconds) {
  auto tw = std::make_unique<IntervalTweener>(seconds);
  // The tweener lives on the heap, so this reference stays valid after ownership moves into
  // `_steps` and while the vectors grow.
  auto& ref = *tw;
  append(std::move(tw));
  return ref;
}

CallbackTweener& Tween::tween_callback(std::function<void()> fn) {
  auto tw = std::make_unique<CallbackTweener>(std::move(fn));
  auto& ref = *tw;
  append(std::move(tw));
  return ref;
}

Tween& Tween::bind_node(Node* n) {
  // Kept apart from the reference, so that a node freed later can be told from a tween that was
  // never bound.
  _bound = n != nullptr;
  _bound_node = Ref<Node>(n);
  return *this;
}

bool Tween::can_run(bool tree_paused) const {
  if (_bound) {
    Node* n = _bound_node.get();
    if (!n) return true;  // step() notices and ends the tween
    // The node decides only while no mode was set; after set_process_mode the mode decides, even
    // for a bound tween.
    if (!_mode_set) return n->can_process();
  }
  switch (_mode) {
    case ProcessMode::Always: return true;
    case ProcessMode::WhenPaused: return tree_paused;
    case ProcessMode::Disabled: return false;
    default: return !tree_paused;
  }
}

bool Tween::step(double dt) {
  if (_killed || _done) return false;
  // Checked before the pause, so a paused tween also ends when its node is gone.
  if (_bound && !_bound_node.get()) {
    kill();  // its node is gone: end without finished
    return false;
  }
  if (_paused) return true;
  if (_steps.empty()) {
    _done = true;
    finished.emit();
    ended.emit(true);
    return false;
  }
  // Keep this tween alive while its own callbacks run (one may drop the last reference).
  auto self = shared_from_this();
  // Scaled time is what the tweeners and elapsed() count: at speed 2, a frame of 0.1 s advances
  // both by 0.2 s.
  double left = dt * _speed;
  _total += left;
  int guard = 0;
  while (!_killed) {
    auto& stepv = _steps[_current];
    double min_left = -1.0;
    bool all_done = true;
    for (auto& tw : stepv) {
      if (tw->_finished) continue;
      if (!tw->_started) {
        // Started only when its step is reached, so a property tweener takes its start value from
        // where earlier steps left the node.
        tw->_started = true;
        tw->start();
      }
      double rest = tw->step(left);
      // The tweener may have run a callback that killed this tween.
      if (_killed) return false;
      if (rest >= 0.0) {
        tw->_finished = true;
        // The smallest rest belongs to the tweener that ended last: with 0.05 s and 0.02 s left
        // over, the next step gets 0.02 s.
        if (min_left < 0.0 || rest < min_left) min_left = rest;
      } else {
        all_done = false;
      }
    }
    if (!all_done) return true;
    // The step ended inside this frame: what its last tweener left over goes to the next step.
    double rest = min_left < 0.0 ? 0.0 : min_left;
    step_finished.emit(int(_current));
    ++_current;
    if (_current >= _steps.size()) {
      ++_loops_done;
      loop_finished.emit(_loops_done);
      // With `_loops` at 0 this never holds, so the tween repeats until it is killed.
      if (_loops > 0 && _loops_done >= _loops) {
        _done = true;
        finished.emit();
        ended.emit(true);
        return false;
      }
      // Another loop: every tweener starts afresh.
      _current = 0;
      for (auto& s : _steps)
        for (auto& tw : s) {
          tw->_started = false;
          tw->_finished = false;
          tw->_elapsed = 0.0;
        }
      if (++guard > 1000) return true;  // a zero-length loop must not spin forever
    }
    left = rest;
  }
  return false;
}

namespace props {

// All these accessors cast at run time: on a node of another type the getter gives a neutral value
// and the setter does nothing.
Prop<Vec2> position() {
  return {[](Node* n) { auto* p = dynamic_cast<Node2D*>(n); return p ? p->position() : Vec2{}; },
          [](Node* n, const Vec2& v) { if (auto* p = dynamic_cast<Node2D*>(n)) p->set_position(v); }};
}
Prop<Vec2> global_position() {
  return {[](Node* n) { auto* p = dynamic_cast<Node2D*>(n); return p ? p->global_position() : Vec2{}; },
          [](Node* n, const Vec2& v) { if (auto* p = dynamic_cast<Node2D*>(n)) p->set_global_position(v); }};
}
Prop<Vec2> scale() {
  return {[](Node* n) { auto* p = dynamic_cast<Node2D*>(n); return p ? p->scale() : Vec2{1, 1}; },
          [](Node* n, const Vec2& v) { if (auto* p = dynamic_cast<Node2D*>(n)) p->set_scale(v); }};
}
Prop<float> rotation() {
  return {[](Node* n) { auto* p = dynamic_cast<Node2D*>(n); return p ? p->rotation() : 0.0f; },
          [](Node* n, const float& v) { if (auto* p = dynamic_cast<Node2D*>(n)) p->set_rotation(v); }};
}
Prop<Color> modulate() {
  return {[](Node* n) { auto* p = dynamic_cast<CanvasItem*>(n); return p ? p->modulate() : Color::white(); },
          [](Node* n, const Color& v) { if (auto* p = dynamic_cast<CanvasItem*>(n)) p->set_modulate(v); }};
}
Prop<float> modulate_a() {
  return {[](Node* n) { auto* p = dynamic_cast<CanvasItem*>(n); return p ? p->modulate().a : 1.0f; },
          [](Node* n, const float& v) {
            // Reads the current colour and changes only its alpha, so the other channels keep
            // their values.
            if (auto* p = dynamic_cast<CanvasItem*>(n)) p->set_modulate(with_alpha(p->modulate(), v));
          }};
}
Prop<Color> self_modulate() {
  return {[](Node* n) { auto* p = dynamic_cast<CanvasItem*>(n); return p ? p->self_modulate() : Color::white(); },
          [](Node* n, const Color& v) { if (auto* p = dynamic_cast<CanvasItem*>(n)) p->set_self_modulate(v); }};
}
Prop<float> self_modulate_a() {
  return {[](Node* n) { auto* p = dynamic_cast<CanvasItem*>(n); return p ? p->self_modulate().a : 1.0f; },
          [](Node* n, const float& v) {
            if (auto* p = dynamic_cast<CanvasItem*>(n)) p->set_self_modulate(with_alpha(p->self_modulate(), v));
          }};
}

}  // namespace props
}  // namespace tw

#include "engine/anim/tween_await.hpp"

namespace tw {

Completion<bool> tween_finished(const std::shared_ptr<Tween>& tween, Scheduler* sched) {
  Completion<bool> done(sched);
  // An ended tween will not emit `ended` again, so the result is set at once: true if it ran to
  // its end, false if it was killed or is null.
  if (!tween || !tween->is_valid()) {
    done.set(tween && tween->completed());
    return done;
  }
  // The handler holds its own copy of the completion, which sets the result after this function
  // has returned.
  tween->ended.connect([done](bool completed) mutable { done.set(completed); });
  return done;
}

}  // namespace tw
