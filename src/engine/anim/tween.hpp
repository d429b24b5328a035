#pragma once
// Tweens: steps run one after another; the tweeners of one step run side by side. A step that
// ends part-way through a frame hands the rest of the frame's time to the next step, so a
// chain of 0.15 s + 2.0 s + a callback calls back at exactly 2.15 s.
//
//   auto tw = node->create_tween();
//   tw->tween_property(sprite, props::scale(), Vec2{1, 1}, 0.15).set_trans(Trans::Back).set_ease(Ease::InOut);
//   tw->tween_interval(2.0);
//   tw->tween_property(sprite, props::modulate_a(), 0.0f, 0.3);
//   tw->tween_callback([=] { ... });
#include <functional>
#include <memory>
#include <vector>

#include "core/signal.hpp"
#include "engine/anim/easing.hpp"
#include "engine/math.hpp"
#include "engine/scene/node.hpp"

namespace tw {

// A typed accessor of one animatable value of a node.
template <class T>
struct Prop {
  std::function<T(Node*)> get;
  std::function<void(Node*, const T&)> set;
};

// Frame times add up with rounding errors; a tweener this close to its end is finished.
constexpr double kTweenEpsilon = 1e-9;

// Values a tween can interpolate.
inline float tween_lerp(float a, float b, float t) { return a + (b - a) * t; }
inline double tween_lerp(double a, double b, float t) { return a + (b - a) * t; }
inline Vec2 tween_lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
inline Color tween_lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline float tween_add(float a, float b) { return a + b; }
inline double tween_add(double a, double b) { return a + b; }
inline Vec2 tween_add(Vec2 a, Vec2 b) { return a + b; }
inline Color tween_add(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

class Tweener {
 public:
  virtual ~Tweener() = default;
  // Advances by dt; answers the part of dt left over once finished (negative while running).
  virtual double step(double dt) = 0;
  virtual void start() {}

 protected:
  friend class Tween;
  double _elapsed = 0.0;
  bool _started = false;
  bool _finished = false;
};

template <class T>
class PropertyTweener : public Tweener {
 public:
  PropertyTweener(Ref<Node> target, Prop<T> prop, T to, double duration)
      : _target(std::move(target)), _prop(std::move(prop)), _to(to), _duration(duration) {}

  PropertyTweener& set_trans(Trans t) { _trans = t; return *this; }
  PropertyTweener& set_ease(Ease e) { _ease = e; return *this; }
  PropertyTweener& set_delay(double d) { _delay = d; return *this; }
  // Starts from this value instead of the value found when the tweener starts.
  PropertyTweener& from(T v) { _from = v; _has_from = true; return *this; }
  PropertyTweener& from_current() { _has_from = false; return *this; }
  // The target value is added to the start value.
  PropertyTweener& as_relative() { _relative = true; return *this; }

  void start() override {
    Node* n = _target.get();
    if (!n) return;
    if (!_has_from) _from = _prop.get(n);
    _final = _relative ? tween_add(_from, _to) : _to;
  }
  double step(double dt) override {
    _elapsed += dt;
    Node* n = _target.get();
    if (!n) return dt;  // the target is gone: nothing left to animate
    if (_elapsed + kTweenEpsilon < _delay) return -1.0;
    double t = _elapsed - _delay;
    if (t + kTweenEpsilon >= _duration) {
      _prop.set(n, _final);
      return t > _duration ? t - _duration : 0.0;
    }
    float k = _duration > 0 ? float(t / _duration) : 1.0f;
    _prop.set(n, tween_lerp(_from, _final, ease(k, _trans, _ease)));
    return -1.0;
  }

 private:
  Ref<Node> _target;
  Prop<T> _prop;
  T _from{};
  T _to{};
  T _final{};
  double _duration = 0.0;
  double _delay = 0.0;
  Trans _trans = Trans::Linear;
  Ease _ease = Ease::InOut;
  bool _has_from = false;
  bool _relative = false;

  friend class Tween;
};

// Calls a function with the interpolated value (for anything that is not a node property).
template <class T>
class MethodTweener : public Tweener {
 public:
  MethodTweener(std::function<void(const T&)> fn, T from, T to, double duration)
      : _fn(std::move(fn)), _from(from), _to(to), _duration(duration) {}
  MethodTweener& set_trans(Trans t) { _trans = t; return *this; }
  MethodTweener& set_ease(Ease e) { _ease = e; return *this; }
  MethodTweener& set_delay(double d) { _delay = d; return *this; }
  double step(double dt) override {
    _elapsed += dt;
    if (_elapsed < _delay) return -1.0;
    double t = _elapsed - _delay;
    if (t + kTweenEpsilon >= _duration) {
      if (_fn) _fn(_to);
      return t > _duration ? t - _duration : 0.0;
    }
    float k = _duration > 0 ? float(t / _duration) : 1.0f;
    if (_fn) _fn(tween_lerp(_from, _to, ease(k, _trans, _ease)));
    return -1.0;
  }

 private:
  std::function<void(const T&)> _fn;
  T _from, _to;
  double _duration;
  double _delay = 0.0;
  Trans _trans = Trans::Linear;
  Ease _ease = Ease::InOut;
  friend class Tween;
};

class IntervalTweener : public Tweener {
 public:
  explicit IntervalTweener(double d) : _duration(d) {}
  double step(double dt) override {
    _elapsed += dt;
    if (_elapsed + kTweenEpsilon < _duration) return -1.0;
    return _elapsed > _duration ? _elapsed - _duration : 0.0;
  }

 private:
  double _duration;
};

class CallbackTweener : public Tweener {
 public:
  explicit CallbackTweener(std::function<void()> fn) : _fn(std::move(fn)) {}
  CallbackTweener& set_delay(double d) { _delay = d; return *this; }
  double step(double dt) override {
    _elapsed += dt;
    if (_elapsed + kTweenEpsilon < _delay) return -1.0;
    if (_fn) _fn();
    return _elapsed > _delay ? _elapsed - _delay : 0.0;
  }

 private:
  std::function<void()> _fn;
  double _delay = 0.0;
};

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  Tween() = default;

  template <class T, class N>
  PropertyTweener<T>& tween_property(N* target, Prop<T> prop, const T& to, double duration) {
    auto tw = std::make_unique<PropertyTweener<T>>(Ref<Node>(static_cast<Node*>(target)), std::move(prop), to,
                                                   duration);
    tw->_trans = _trans;
    tw->_ease = _ease;
    auto& ref = *tw;
    append(std::move(tw));
    return ref;
  }
  template <class T>
  MethodTweener<T>& tween_method(std::function<void(const T&)> fn, const T& from, const T& to,
                                 double duration) {
    auto tw = std::make_unique<MethodTweener<T>>(std::move(fn), from, to, duration);
    tw->_trans = _trans;
    tw->_ease = _ease;
    auto& ref = *tw;
    append(std::move(tw));
    return ref;
  }
  IntervalTweener& tween_interval(double seconds);
  CallbackTweener& tween_callback(std::function<void()> fn);

  // The next tweener runs beside the previous one.
  Tween& parallel() { _next_parallel = true; return *this; }
  // Every tweener added after this runs beside the others (until chain()).
  Tween& set_parallel(bool on = true) { _all_parallel = on; return *this; }
  // The next tweener starts a new step even in parallel mode.
  Tween& chain() { _next_chain = true; return *this; }
  // Default curve of tweeners added afterwards.
  Tween& set_trans(Trans t) { _trans = t; return *this; }
  Tween& set_ease(Ease e) { _ease = e; return *this; }
  // 0 loops forever; default 1.
  Tween& set_loops(int loops = 0) { _loops = loops; return *this; }
  Tween& set_speed_scale(double s) { _speed = s; return *this; }
  // Bound tweens end with their node and pause as it does.
  Tween& bind_node(Node* n);
  Tween& set_process_mode(ProcessMode m) { _mode = m; _mode_set = true; return *this; }

  void pause() { _paused = true; }
  void play() { _paused = false; }
  // Stops for good; no finished signal (ended(false) instead).
  void kill() {
    if (_killed || _done) return;
    _killed = true;
    ended.emit(false);
  }
  bool is_running() const { return !_killed && !_done && !_paused; }
  bool is_valid() const { return !_killed && !_done; }
  // Ran to its end (not killed).
  bool completed() const { return _done; }
  double elapsed() const { return _total; }

  // Advances the tween; false once it is finished or killed (the tree then drops it).
  bool step(double dt);
  // Whether it should run now, given its bound node and the pause state.
  bool can_run(bool tree_paused) const;

  Signal<> finished;
  // Once, at the end: true when it ran to completion, false when killed or its node was freed.
  Signal<bool> ended;
  Signal<int> step_finished;
  Signal<int> loop_finished;

 private:
  void append(std::unique_ptr<Tweener> tw);

  std::vector<std::vector<std::unique_ptr<Tweener>>> _steps;
  size_t _current = 0;
  int _loops = 1;
  int _loops_done = 0;
  double _speed = 1.0;
  double _total = 0.0;
  Trans _trans = Trans::Linear;
  Ease _ease = Ease::InOut;
  bool _next_parallel = false;
  bool _next_chain = false;
  bool _all_parallel = false;
  bool _paused = false;
  bool _killed = false;
  bool _done = false;
  bool _bound = false;
  bool _mode_set = false;
  ProcessMode _mode = ProcessMode::Pausable;
  Ref<Node> _bound_node;
};

// Accessors of the common properties of 2D nodes (see engine/scene/node2d.hpp).
namespace props {
Prop<Vec2> position();
Prop<Vec2> global_position();
Prop<Vec2> scale();
Prop<float> rotation();
Prop<Color> modulate();
Prop<float> modulate_a();
Prop<Color> self_modulate();
Prop<float> self_modulate_a();
}  // namespace props

}  // namespace tw
