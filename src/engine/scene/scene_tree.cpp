/*
 * Drives one frame of the node tree in fixed stages and holds the queues that let callbacks change
 * the tree while it runs. step goes through clock, timers, tweens, process, fixed physics steps,
 * deferred calls and frees. Timers, tweens and nodes are visited through copies, so callbacks may
 * add to the live lists. Screen changes and frees are only recorded when requested: flush_deferred
 * swaps the screen, and flush_frees has to follow it to delete the old one in the same frame.
 */
#include "engine/scene/scene_tree.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "engine/anim/tween.hpp"

namespace tw {

SceneTree::SceneTree() : _root(std::make_unique<Node>("root")) {
  // The constructor body runs after all members are initialised, so root enters a complete tree.
  _root->propagate_enter(this);
  _root->propagate_ready();
}

SceneTree::~SceneTree() {
  // Everything leaves the tree properly before it is destroyed, so indexes let go of it.
  _root->propagate_exit();
  _root.reset();
}

void SceneTree::advance_clock(double dt) {
  if (dt > 0) _run_time += dt;
  ++_frame;
}

void SceneTree::run_timers(double dt) {
  if (_timers.empty()) return;
  // Copy: a timeout may create timers.
  auto timers = _timers;
  // A timer created by a timeout is in _timers but not in this copy, so it starts counting on the
  // next call. _done is set before the emit, so handlers already see a finished timer.
  for (auto& t : timers) {
    if (t->_done) continue;
    if (_paused && !t->_process_always) continue;
    t->_left -= dt;
    if (t->_left <= 1e-9) {  // summed frame times round
      t->_left = 0.0;
      t->_done = true;
      t->timeout.emit();
    }
  }
  // Cancelled timers leave here too, since cancel only sets _done.
  _timers.erase(std::remove_if(_timers.begin(), _timers.end(), [](const auto& t) { return t->_done; }),
                _timers.end());
}

void SceneTree::run_tweens(double dt) {
  if (_tweens.empty()) return;
  auto tweens = _tweens;
  for (auto& t : tweens) {
    if (!t->is_valid()) continue;
    if (!t->can_run(_paused)) continue;
    t->step(dt);
  }
  _tweens.erase(std::remove_if(_tweens.begin(), _tweens.end(), [](const auto& t) { return !t->is_valid(); }),
                _tweens.end());
}

namespace {
// Scene-order snapshot of live nodes; callbacks may add, move or free nodes meanwhile.
void collect(Node* n, std::vector<Ref<Node>>& out) {
  out.emplace_back(n);
  for (const auto& c : n->children()) collect(c.get(), out);
}
}  // namespace

void SceneTree::run_process(double dt) {
  std::vector<Ref<Node>> nodes;
  nodes.reserve(256);
  collect(_root.get(), nodes);
  for (auto& r : nodes) {
    Node* n = r.get();
    // An earlier callback may have freed this node, taken it out of the tree or queued it, so its
    // state is checked right before the call. Nodes added meanwhile wait for the next frame.
    if (!n || n->_tree != this || !n->_process_on || n->_queued_free) continue;
    if (!n->can_process()) continue;
    n->process(dt);
  }
}

int SceneTree::run_physics(double dt, const std::function<void(double)>& world_step) {
  if (dt > 0) _physics_acc += dt;
  int steps = 0;
  // A tiny tolerance, so 60 frames of 1/60 s make exactly 60 fixed steps.
  while (_physics_acc + 1e-9 >= _physics_step && steps < _max_physics_steps) {
    _physics_acc -= _physics_step;
    // The tolerance can start a step slightly early, which would leave a tiny negative remainder.
    if (_physics_acc < 0) _physics_acc = 0;
    ++steps;
    ++_physics_frame;
    // Collected again for each fixed step, so a node added in one step takes part in the next.
    std::vector<Ref<Node>> nodes;
    nodes.reserve(256);
    collect(_root.get(), nodes);
    for (auto& r : nodes) {
      Node* n = r.get();
      if (!n || n->_tree != this || !n->_physics_on || n->_queued_free) continue;
      if (!n->can_process()) continue;
      n->physics_process(_physics_step);
    }
    if (world_step) world_step(_physics_step);
  }
  // With 1/60 s steps and a limit of 8, a 0.5 s frame is worth 30 steps: 8 run and the time of the
  // other 22 is discarded.
  if (steps == _max_physics_steps && _physics_acc > _physics_step) _physics_acc = 0;  // drop a stall
  return steps;
}

void SceneTree::flush_deferred() {
  // Calls queued by deferred calls run in the same flush, in order; a runaway chain is cut.
  size_t guard = 0;
  // The guard is tested between batches, so a batch that has begun runs through; calls still
  // queued at the cut wait for the next flush.
  while (!_deferred.empty() && guard < 100000) {
    auto batch = std::move(_deferred);
    _deferred.clear();
    for (auto& f : batch) {
      ++guard;
      f();
    }
  }
  // Comes after the deferred calls, so they can still request a screen; the last name requested
  // wins.
  if (_screen_pending) {
    _screen_pending = false;
    swap_screen(_pending_screen);
  }
}

void SceneTree::flush_frees() {
  while (!_free_queue.empty()) {
    // Frees queued while this batch is destroyed land in the emptied member, and the outer loop
    // picks them up.
    auto queue = std::move(_free_queue);
    _free_queue.clear();
    for (auto& life : queue) {
      Node* n = life->node;
      if (!n || n == _root.get()) continue;
      // A node freed together with an ancestor goes with it.
      bool ancestor_queued = false;
      for (Node* p = n->parent(); p; p = p->parent())
        if (p->_queued_free && p != _root.get()) {
          ancestor_queued = true;
          break;
        }
      if (ancestor_queued) continue;
      if (Node* p = n->parent()) {
        std::unique_ptr<Node> owned = p->remove_child(n);
        owned.reset();
      }
      // A parentless node in the queue is owned elsewhere; its owner frees it.
    }
  }
}

void SceneTree::step(double dt) {
  advance_clock(dt);
  run_timers(dt);
  run_tweens(dt);
  run_process(dt);
  run_physics(dt);
  flush_deferred();
  flush_frees();
}

std::shared_ptr<SceneTimer> SceneTree::create_timer(double seconds, bool process_always) {
  auto t = std::make_shared<SceneTimer>();
  // Zero or negative seconds fire on the next run_timers, even with a dt of 0.
  t->_left = seconds > 0 ? seconds : 0.0;
  t->_process_always = process_always;
  _timers.push_back(t);
  return t;
}

std::shared_ptr<Tween> SceneTree::create_tween() {
  auto t = std::make_shared<Tween>();
  _tweens.push_back(t);
  return t;
}

void SceneTree::call_deferred(std::function<void()> fn) {
  if (fn) _deferred.push_back(std::move(fn));
}

void SceneTree::walk(const std::function<bool(Node*)>& fn) const {
  std::vector<Node*> stack{_root.get()};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (!fn(n)) return;
    const auto& kids = n->children();
    // Pushed in reverse so the first child is popped first. The stack holds raw pointers, so fn
    // must not free nodes.
    for (size_t i = kids.size(); i-- > 0;) stack.push_back(kids[i].get());
  }
}

std::vector<Node*> SceneTree::nodes_in_group(const std::string& group) const {
  std::vector<Node*> out;
  walk([&](Node* n) {
    if (n->is_in_group(group)) out.push_back(n);
    return true;
  });
  return out;
}

Node* SceneTree::first_node_in_group(const std::string& group) const {
  Node* found = nullptr;
  walk([&](Node* n) {
    if (n->is_in_group(group)) {
      found = n;
      return false;
    }
    return true;
  });
  return found;
}

void SceneTree::register_screen(const std::string& name, ScreenFactory factory) {
  if (factory) _screens[name] = std::move(factory);
}

bool SceneTree::has_screen(const std::string& name) const { return _screens.count(name) > 0; }

bool SceneTree::change_screen(const std::string& name) {
  if (!has_screen(name)) {
    log::error("Unknown screen: " + name);
    return false;
  }
  _pending_screen = name;
  _screen_pending = true;
  return true;
}

void SceneTree::swap_screen(const std::string& name) {
  auto it = _screens.find(name);
  if (it == _screens.end()) return;
  std::unique_ptr<Node> next = it->second();
  if (!next) {
    log::error("Screen factory made nothing: " + name);
    return;
  }
  int at = -1;
  if (Node* old = _screen.get()) {
    // The new screen takes the old one's place among root's children; the old one stays in the
    // tree until flush_frees.
    at = old->index();
    old->queue_free();
  }
  Node* added = _root->add_child(std::move(next));
  if (added && at >= 0) _root->move_child(added, at);
  _screen = Ref<Node>(added);
  _screen_name = name;
  screen_changed.emit(name);
}

void SceneTree::queue_free_node(Node* n) {
  if (n) _free_queue.push_back(n->life());
}

}  // namespace tw
