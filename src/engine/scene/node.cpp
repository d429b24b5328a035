/*
 * Keeps the owning tree of nodes and walks a branch when it joins or leaves a scene tree.
 * add_child stores the node, then runs the enter pass, parents first, and the ready pass, children
 * first; remove_child runs the exit pass before it cuts the parent link. What is asked of a node
 * outside a tree, through queue_free or call_deferred, is kept on the node until propagate_enter
 * hands it over. The enter and ready walks hold Ref handles, because callbacks may free or move
 * nodes.
 */
#include "engine/scene/node.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "engine/anim/tween.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace tw {

Node::Node() : Node("Node") {}

Node::Node(std::string name) : _name(std::move(name)), _life(std::make_shared<detail::NodeLife>()) {
  _life->node = this;
}

Node::~Node() {
  // Refs share this record, so from here on they answer nullptr, even while the children are being
  // destroyed.
  _life->node = nullptr;
  // Children go first, youngest last, while this node is still whole.
  while (!_children.empty()) {
    std::unique_ptr<Node> c = std::move(_children.back());
    _children.pop_back();
    c->_parent = nullptr;
    c.reset();
  }
}

int Node::index() const {
  if (!_parent) return -1;
  const auto& sib = _parent->_children;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return int(i);
  return -1;
}

Node* Node::add_child(std::unique_ptr<Node> child) {
  if (!child) return nullptr;
  if (child.get() == this || child->is_ancestor_of(this)) {
    // Freeing it would free this node too: keep it alive (a leak beats a crash).
    log::error("add_child refused: node '" + child->name() + "' would become its own descendant");
    (void)child.release();
    return nullptr;
  }
  if (child->_parent) {
    log::error("add_child refused: node '" + child->name() + "' already has a parent");
    (void)child.release();  // its parent still owns it
    return nullptr;
  }
  Node* c = child.get();
  c->_parent = this;
  _children.push_back(std::move(child));
  // The whole branch enters before the ready pass starts, so on_ready can look up nodes elsewhere
  // in the branch.
  if (_tree) {
    c->propagate_enter(_tree);
    c->propagate_ready();
  }
  return c;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
  if (!child || child->_parent != this) return nullptr;
  // The parent link is still in place here, so exit callbacks can climb to the parent. The list is
  // searched only afterwards, as those callbacks may have changed it.
  if (child->_tree) child->propagate_exit();
  for (auto it = _children.begin(); it != _children.end(); ++it) {
    if (it->get() == child) {
      std::unique_ptr<Node> out = std::move(*it);
      _children.erase(it);
      out->_parent = nullptr;
      return out;
    }
  }
  return nullptr;
}

bool Node::reparent(Node* new_parent, bool keep_global) {
  // Checked before detaching: once remove_child has run, a refusal by add_child would leave the
  // node without an owner.
  if (!new_parent || new_parent == _parent || new_parent == this || is_ancestor_of(new_parent)) return false;
  auto* n2 = dynamic_cast<Node2D*>(this);
  Transform2D g;
  // Read under the old parent; it is turned back into local values only once the new parent is
  // set.
  if (n2 && keep_global) g = n2->global_transform();
  std::unique_ptr<Node> self;
  if (_parent) {
    self = _parent->remove_child(this);
  } else {
    return false;  // a parentless node is owned by someone else; we cannot take it
  }
  new_parent->add_child(std::move(self));
  if (n2 && keep_global) n2->set_global_transform(g);
  return true;
}

void Node::move_child(Node* child, int to_index) {
  if (!child || child->_parent != this) return;
  int n = int(_children.size());
  if (to_index < 0) to_index = n + to_index;
  to_index = std::clamp(to_index, 0, n - 1);
  int from = child->index();
  if (from == to_index) return;
  std::unique_ptr<Node> tmp = std::move(_children[from]);
  // to_index is the final position. Moving A from 0 to 2 in A B C leaves B C, and the insert at 2
  // gives B C A.
  _children.erase(_children.begin() + from);
  _children.insert(_children.begin() + to_index, std::move(tmp));
}

// A node is not its own ancestor, as the climb starts at other's parent; null gives false.
bool Node::is_ancestor_of(const Node* other) const {
  for (const Node* p = other ? other->_parent : nullptr; p; p = p->_parent)
    if (p == this) return true;
  return false;
}

Node* Node::get_node(std::string_view path) const {
  const Node* cur = this;
  // The top is found through the parent links, so absolute paths also work in a branch outside a
  // tree.
  if (!path.empty() && path[0] == '/') {
    while (cur->_parent) cur = cur->_parent;
    path.remove_prefix(1);
    // "/root/..." names the top node itself first.
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    if (first.empty()) return const_cast<Node*>(cur);
    if (first != cur->_name) return nullptr;
    if (slash == std::string_view::npos) return const_cast<Node*>(cur);
    path.remove_prefix(slash + 1);
  }
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty parts are skipped, so "A//B" and "A/B/" both reach B.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      cur = cur->_parent;
      if (!cur) return nullptr;
      continue;
    }
    const Node* next = nullptr;
    // Among siblings with the same name, the first one wins.
    for (const auto& c : cur->_children)
      if (c->_name == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Node*>(cur);
}

Node* Node::find_child(std::string_view name, bool recursive) const {
  for (const auto& c : _children)
    if (c->_name == name) return c.get();
  // Direct children were tried first, so one of them wins over a deeper node of the same name
  // under an earlier sibling.
  if (recursive)
    for (const auto& c : _children)
      if (Node* f = c->find_child(name, true)) return f;
  return nullptr;
}

std::string Node::path() const {
  std::string out;
  for (const Node* n = this; n; n = n->_parent) out = "/" + n->_name + out;
  return out;
}

void Node::add_to_group(const std::string& group) {
  if (!is_in_group(group)) _groups.push_back(group);
}
void Node::remove_from_group(const std::string& group) {
  _groups.erase(std::remove(_groups.begin(), _groups.end(), group), _groups.end());
}
bool Node::is_in_group(const std::string& group) const {
  return std::find(_groups.begin(), _groups.end(), group) != _groups.end();
}

void Node::queue_free() {
  if (_queued_free) return;
  // The flag stays set outside a tree, and propagate_enter reads it to queue the node later.
  _queued_free = true;
  if (_tree) _tree->queue_free_node(this);
}

void Node::call_deferred(std::function<void()> fn) {
  if (!fn) return;
  if (!_tree) {
    _pending_deferred.push_back(std::move(fn));
    return;
  }
  // The record can outlive the node when a Ref holds it, so the lambda tests both the lock and the
  // node pointer.
  std::weak_ptr<detail::NodeLife> life = _life;
  _tree->call_deferred([life, f = std::move(fn)] {
    auto l = life.lock();
    if (l && l->node) f();
  });
}

std::shared_ptr<Tween> Node::create_tween() {
  if (!_tree) {
    log::warn("create_tween on a node outside the tree: '" + _name + "'");
    auto t = std::make_shared<Tween>();
    // Callers get a tween object rather than null, but one that is already killed.
    t->kill();
    return t;
  }
  auto t = _tree->create_tween();
  t->bind_node(this);
  return t;
}

bool Node::can_process() const {
  if (!_tree) return false;
  const Node* n = this;
  // The nearest node up the chain, starting with this one, whose mode is not Inherit decides.
  ProcessMode m = ProcessMode::Inherit;
  while (n && (m = n->_process_mode) == ProcessMode::Inherit) n = n->_parent;
  if (m == ProcessMode::Inherit) m = ProcessMode::Pausable;
  switch (m) {
    case ProcessMode::Pausable: return !_tree->paused();
    case ProcessMode::WhenPaused: return _tree->paused();
    case ProcessMode::Always: return true;
    default: return false;
  }
}

void Node::propagate_enter(SceneTree* tree) {
  _tree = tree;
  tree->node_added.emit(this);
  on_enter_tree();
  tree_entered.emit();
  // Copies: a callback may add or remove children while we walk.
  std::vector<Ref<Node>> kids;
  kids.reserve(_children.size());
  for (auto& c : _children) kids.emplace_back(c.get());
  // Children that a callback freed or moved away are skipped, and so are those added in
  // on_enter_tree, which add_child has already entered.
  for (auto& k : kids)
    if (Node* c = k.get(); c && c->_parent == this && c->_tree != tree) c->propagate_enter(tree);
  if (_queued_free) tree->queue_free_node(this);
  if (!_pending_deferred.empty()) {
    // Moved out first: if a callback took the node out of the tree again, call_deferred appends to
    // _pending_deferred during this loop.
    auto pending = std::move(_pending_deferred);
    _pending_deferred.clear();
    for (auto& f : pending) call_deferred(std::move(f));
  }
}

void Node::propagate_ready() {
  std::vector<Ref<Node>> kids;
  kids.reserve(_children.size());
  for (auto& c : _children) kids.emplace_back(c.get());
  for (auto& k : kids)
    if (Node* c = k.get(); c && c->_parent == this && c->_tree) c->propagate_ready();
  // Entering a tree again does not repeat on_ready. The flag is set before the call, so a ready
  // pass started from inside it cannot run it twice, and _tree is tested because a child's
  // on_ready may have removed this node.
  if (!_ready_done && _tree) {
    _ready_done = true;
    on_ready();
  }
}

void Node::propagate_exit() {
  SceneTree* tree = _tree;
  if (!tree) return;
  tree_exiting.emit();
  // Children leave first, last child first.
  for (size_t i = _children.size(); i-- > 0;)
    if (i < _children.size() && _children[i]->_tree) _children[i]->propagate_exit();
  // _tree is cleared last, so on_exit_tree and the node_removing listeners can still reach the
  // tree from the node.
  on_exit_tree();
  tree->node_removing.emit(this);
  _tree = nullptr;
}

}  // namespace tw
