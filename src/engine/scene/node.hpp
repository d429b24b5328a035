#pragma once
// The scene tree's node: a name, an owning list of children, groups, and the callbacks the
// main loop drives. A parent owns its children; everyone else holds a Ref, which notices
// when the node is freed.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/signal.hpp"
#include "engine/input/input_event.hpp"

namespace tw {

class Node;
class SceneTree;
class Tween;
class NodeInputAccess;

namespace detail {
struct NodeLife {
  Node* node = nullptr;
};
}  // namespace detail

// A weak handle to a node: answers nullptr once the node is freed.
template <class T = Node>
class Ref {
 public:
  Ref() = default;
  Ref(T* n);  // NOLINT: implicit on purpose
  Ref(std::nullptr_t) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& o) : _life(o._life) {}  // NOLINT

  T* get() const { return (_life && _life->node) ? static_cast<T*>(_life->node) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool alive() const { return get() != nullptr; }
  void reset() { _life.reset(); }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<detail::NodeLife> _life;
};

// Whether a node runs its per-frame and fixed-rate callbacks while the tree is paused.
enum class ProcessMode : uint8_t {
  Inherit,     // as the parent (the root counts as Pausable)
  Pausable,    // stops while paused
  WhenPaused,  // runs only while paused
  Always,      // runs whether paused or not (toasts, fades)
  Disabled,    // never runs
};

class Node {
 public:
  Node();
  explicit Node(std::string name);
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // --- identity ---
  const std::string& name() const { return _name; }
  void set_name(std::string n) { _name = std::move(n); }
  // The text a harness may search for (labels, buttons); "" for plain nodes.
  virtual std::string text() const { return {}; }

  // --- hierarchy ---
  Node* parent() const { return _parent; }
  size_t child_count() const { return _children.size(); }
  Node* child(size_t i) const { return i < _children.size() ? _children[i].get() : nullptr; }
  const std::vector<std::unique_ptr<Node>>& children() const { return _children; }
  int index() const;  // position among the parent's children, -1 without a parent

  // Takes ownership; enters the tree (and readies the node the first time) when this node is
  // inside one. A node that already has a parent is refused (nullptr).
  Node* add_child(std::unique_ptr<Node> child);
  template <class T>
  T* add(std::unique_ptr<T> child) {
    return static_cast<T*>(add_child(std::unique_ptr<Node>(std::move(child))));
  }
  template <class T, class... Args>
  T* make_child(Args&&... args) {
    return add(std::make_unique<T>(std::forward<Args>(args)...));
  }
  // Detaches a child (leaving the tree) and hands it back; nullptr when it is not our child.
  std::unique_ptr<Node> remove_child(Node* child);
  // Moves this node under another parent, keeping its place on screen when keep_global.
  bool reparent(Node* new_parent, bool keep_global = true);
  // Moves a child to index (clamped; negative counts from the end: -1 is last).
  void move_child(Node* child, int to_index);
  bool is_ancestor_of(const Node* other) const;

  // "A/B/C" relative to this node, ".." for the parent, a leading "/" from the tree's root
  // ("/root/A"). nullptr when any step is missing.
  Node* get_node(std::string_view path) const;
  template <class T>
  T* get_node_as(std::string_view path) const {
    return dynamic_cast<T*>(get_node(path));
  }
  Node* find_child(std::string_view name, bool recursive = true) const;
  // "/root/World/Player".
  std::string path() const;

  // --- groups ---
  void add_to_group(const std::string& group);
  void remove_from_group(const std::string& group);
  bool is_in_group(const std::string& group) const;
  const std::vector<std::string>& groups() const { return _groups; }

  // --- tree and lifetime ---
  SceneTree* tree() const { return _tree; }
  bool is_inside_tree() const { return _tree != nullptr; }
  bool is_ready() const { return _ready_done; }
  // Frees the node (and its children) at the end of the frame. Outside a tree it is freed
  // at the end of the first frame it spends in one, or with its owner.
  void queue_free();
  bool is_queued_for_deletion() const { return _queued_free; }
  // Runs fn after this frame's callbacks, unless the node is freed first.
  void call_deferred(std::function<void()> fn);
  // A tween bound to this node: it stops when the node is freed and pauses with it.
  std::shared_ptr<Tween> create_tween();

  ProcessMode process_mode() const { return _process_mode; }
  void set_process_mode(ProcessMode m) { _process_mode = m; }
  // Whether the callbacks run now, given the pause state and the chain of Inherit.
  bool can_process() const;
  void set_process(bool on) { _process_on = on; }
  void set_physics_process(bool on) { _physics_on = on; }
  void set_process_input(bool on) { _input_on = on; }
  bool is_processing() const { return _process_on; }
  bool is_physics_processing() const { return _physics_on; }
  bool is_processing_input() const { return _input_on; }

  std::shared_ptr<detail::NodeLife> life() const { return _life; }

  Signal<> tree_entered;
  Signal<> tree_exiting;

 protected:
  // Callbacks, all optional.
  virtual void on_enter_tree() {}
  virtual void on_ready() {}  // once, after the children are ready
  virtual void on_exit_tree() {}
  virtual void process(double /*dt*/) {}
  virtual void physics_process(double /*dt*/) {}
  // Interface controls take pointer and key events first (front to back).
  virtual void gui_input(const InputEvent& /*ev*/) {}
  // What the interface did not take (the world: taps to walk, actions).
  virtual void unhandled_input(const InputEvent& /*ev*/) {}

 private:
  friend class SceneTree;
  friend class NodeInputAccess;
  void propagate_enter(SceneTree* tree);
  void propagate_ready();
  void propagate_exit();

  std::string _name;
  Node* _parent = nullptr;
  std::vector<std::unique_ptr<Node>> _children;
  std::vector<std::string> _groups;
  SceneTree* _tree = nullptr;
  std::shared_ptr<detail::NodeLife> _life;
  std::vector<std::function<void()>> _pending_deferred;
  ProcessMode _process_mode = ProcessMode::Inherit;
  bool _ready_done = false;
  bool _queued_free = false;
  bool _process_on = true;
  bool _physics_on = true;
  bool _input_on = true;
};

template <class T>
Ref<T>::Ref(T* n) : _life(n ? n->life() : nullptr) {}

}  // namespace tw
