#pragma once
// The main loop's tree: the root node, pause, the run clock, timers, tweens, deferred calls,
// end-of-frame frees, groups and screens changed by name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/signal.hpp"
#include "engine/scene/node.hpp"

namespace tw {

class PhysicsWorld;
class Engine;
class Input;

// A one-shot timer made by SceneTree::create_timer; nobody needs to keep it alive.
class SceneTimer {
 public:
  double time_left() const { return _left; }
  bool done() const { return _done; }
  void cancel() { _done = true; }
  Signal<> timeout;

 private:
  friend class SceneTree;
  double _left = 0.0;
  bool _process_always = true;
  bool _done = false;
};

class SceneTree {
 public:
  using ScreenFactory = std::function<std::unique_ptr<Node>()>;

  SceneTree();
  ~SceneTree();
  SceneTree(const SceneTree&) = delete;
  SceneTree& operator=(const SceneTree&) = delete;

  Node* root() const { return _root.get(); }

  // --- pause and clocks ---
  bool paused() const { return _paused; }
  void set_paused(bool p) { _paused = p; }
  // Monotonic seconds since the tree started (the run clock), advanced by the main loop.
  double run_time() const { return _run_time; }
  uint64_t frame() const { return _frame; }
  uint64_t physics_frame() const { return _physics_frame; }
  double physics_step() const { return _physics_step; }
  void set_physics_rate(int hz) { _physics_step = hz > 0 ? 1.0 / hz : 1.0 / 60.0; }
  // Upper bound of fixed steps in one frame, so a long stall does not snowball.
  void set_max_physics_steps(int n) { _max_physics_steps = n > 0 ? n : 1; }
  // Fraction of the fixed step carried into the next frame (for interpolation, tests).
  double physics_remainder() const { return _physics_acc; }

  // --- the frame, step by step (Engine::step runs these in order) ---
  void advance_clock(double dt);
  void run_timers(double dt);
  void run_tweens(double dt);
  void run_process(double dt);
  // Runs as many fixed steps as the accumulated time allows; returns how many ran.
  int run_physics(double dt, const std::function<void(double)>& physics_world_step = {});
  void flush_deferred();
  void flush_frees();
  // All of the above in order, without drawing or input.
  void step(double dt);

  // --- timers, tweens, deferred calls ---
  std::shared_ptr<SceneTimer> create_timer(double seconds, bool process_always = true);
  std::shared_ptr<Tween> create_tween();
  void call_deferred(std::function<void()> fn);
  size_t tween_count() const { return _tweens.size(); }
  size_t pending_deferred() const { return _deferred.size(); }

  // --- groups ---
  // Members inside the tree, in scene order (depth first, parents before children).
  std::vector<Node*> nodes_in_group(const std::string& group) const;
  Node* first_node_in_group(const std::string& group) const;
  // Calls fn on every node in scene order; fn answers false to stop.
  void walk(const std::function<bool(Node*)>& fn) const;

  // --- screens ---
  void register_screen(const std::string& name, ScreenFactory factory);
  bool has_screen(const std::string& name) const;
  // Replaces the current screen at the end of the frame; false (and an error in the log)
  // for an unknown name.
  bool change_screen(const std::string& name);
  Node* current_screen() const { return _screen.get(); }
  const std::string& current_screen_name() const { return _screen_name; }
  Signal<const std::string&> screen_changed;

  // The collision world of this tree (may be null in pure-logic tests).
  PhysicsWorld* physics() const { return _physics; }
  void set_physics(PhysicsWorld* w) { _physics = w; }

  // The main loop object running this tree (null in bare tree tests) and its input state.
  Engine* engine() const { return _engine; }
  void set_engine(Engine* e) { _engine = e; }
  Input* input() const { return _input; }
  void set_input(Input* in) { _input = in; }

  // Nodes entering or leaving, for services that index them (physics).
  Signal<Node*> node_added;
  Signal<Node*> node_removing;

 private:
  friend class Node;
  void queue_free_node(Node* n);
  void swap_screen(const std::string& name);

  std::unique_ptr<Node> _root;
  bool _paused = false;
  double _run_time = 0.0;
  uint64_t _frame = 0;
  uint64_t _physics_frame = 0;
  double _physics_step = 1.0 / 60.0;
  double _physics_acc = 0.0;
  int _max_physics_steps = 8;

  std::vector<std::shared_ptr<SceneTimer>> _timers;
  std::vector<std::shared_ptr<Tween>> _tweens;
  std::vector<std::function<void()>> _deferred;
  std::vector<std::shared_ptr<detail::NodeLife>> _free_queue;

  std::map<std::string, ScreenFactory> _screens;
  Ref<Node> _screen;
  std::string _screen_name;
  std::string _pending_screen;
  bool _screen_pending = false;

  PhysicsWorld* _physics = nullptr;
  Engine* _engine = nullptr;
  Input* _input = nullptr;
};

}  // namespace tw
