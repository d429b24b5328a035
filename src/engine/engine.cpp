/*
 * Runs one frame of the game: input, scene callbacks, physics, then a draw list that a renderer
 * may output. step() drives the frame and draw() rebuilds the list. Drawing and picking share
 * collect(), which walks the tree through visit() into batches, one for the world and one per
 * visible canvas layer, then sorts them into _sorted from back to front. Input reads that same
 * order backwards, so what is drawn on top is asked first. render() only submits the list already
 * built, so step() or draw() has to come before it.
 */
#include "engine/engine.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "core/scheduler.hpp"

namespace tw {

Engine::Engine(gfx::TextureCache* textures) {
  if (!textures) {
    _own_textures = std::make_unique<gfx::TextureCache>();
    textures = _own_textures.get();
  }
  _textures = textures;
  _tree = std::make_unique<SceneTree>();
  _tree->set_engine(this);
  _tree->set_input(&_input);
  _physics.attach(*_tree);
  _font = std::make_shared<BitmapFont>(BitmapFont::builtin(_textures));
}

Engine::~Engine() {
  // The tree goes first: its nodes leave the collision world while it still exists.
  _tree.reset();
}

void Engine::set_viewport_size(Vec2 size) {
  // Sizes under one pixel are dropped and the old viewport stays; an unchanged size emits no
  // signal.
  if (size.x < 1 || size.y < 1) return;
  if (size == _viewport) return;
  _viewport = size;
  viewport_resized.emit(size);
}

void Engine::set_default_font(std::shared_ptr<const BitmapFont> f) {
  if (f && f->valid()) _font = std::move(f);
}

void Engine::set_renderer(gfx::Renderer* r) {
  _renderer = r;
  if (r) r->set_textures(_textures);
}

// --- input ---

namespace {
// Children go last to first and the node after them, the exact reverse of scene order: a root with
// A and B, where B holds C, gives C, B, A, root.
void reverse_tree(Node* n, std::vector<Ref<Node>>& out) {
  const auto& kids = n->children();
  for (size_t i = kids.size(); i-- > 0;) reverse_tree(kids[i].get(), out);
  out.emplace_back(n);
}
}  // namespace

class NodeInputAccess {
 public:
  static void gui(Node* n, const InputEvent& ev) { n->gui_input(ev); }
  static void unhandled(Node* n, const InputEvent& ev) { n->unhandled_input(ev); }
};

void Engine::dispatch_input(InputEvent ev) {
  using T = InputEvent::Type;
  // The input state sees the event before any node does, and a false answer ends the dispatch
  // here.
  if (!_input.feed(ev, _tree->run_time(), _tree->frame())) return;
  switch (ev.type) {
    case T::WindowResize: set_viewport_size(ev.size); return;
    case T::Quit: quit_requested.emit(); return;
    case T::AppPause: app_paused.emit(); return;
    case T::AppResume: app_resumed.emit(); return;
    case T::FocusGained: focus_changed.emit(true); return;
    case T::FocusLost: focus_changed.emit(false); return;
    default: break;
  }
  // 1. Interface nodes, front to back.
  collect();
  // Handlers may change the tree or cause another collect(), which rebuilds _sorted, so the loop
  // walks its own list of handles and checks each node again just before its turn.
  std::vector<Ref<Node>> front_to_back;
  front_to_back.reserve(_sorted.size());
  for (size_t i = _sorted.size(); i-- > 0;) front_to_back.emplace_back(_sorted[i]->item);
  for (auto& r : front_to_back) {
    Node* n = r.get();
    if (!n || !n->is_inside_tree() || !n->is_processing_input() || !n->can_process()) continue;
    NodeInputAccess::gui(n, ev);
    if (ev.handled) return;
  }
  // 2. The world: last in scene order first.
  std::vector<Ref<Node>> order;
  reverse_tree(_tree->root(), order);
  for (auto& r : order) {
    Node* n = r.get();
    if (!n || !n->is_inside_tree() || !n->is_processing_input() || !n->can_process()) continue;
    NodeInputAccess::unhandled(n, ev);
    if (ev.handled) return;
  }
  // 3. Pick regions under the pointer.
  if (_picking && ev.is_pointer()) dispatch_pointer_pick(ev);
}

void Engine::dispatch_pointer_pick(const InputEvent& ev) {
  using T = InputEvent::Type;
  // Only presses and releases are picked; pointer motion stops here.
  if (ev.type != T::TouchDown && ev.type != T::TouchUp && ev.type != T::MouseDown && ev.type != T::MouseUp) return;
  collect();
  std::vector<std::pair<Ref<CollisionObject>, Vec2>> hits;
  const Transform2D camera = canvas_transform();
  for (size_t i = _sorted.size(); i-- > 0;) {
    auto* co = dynamic_cast<CollisionObject*>(_sorted[i]->item);
    if (!co || !co->input_pickable() || co->disabled()) continue;
    // Undoes the layer's view to bring the pointer into layer coordinates: under a plain 2x zoom,
    // screen (100, 40) becomes (50, 20).
    Vec2 p = xform(batch_view(_batches[size_t(_sorted[i]->batch)], camera).inverse(), ev.pos);
    if (co->contains_point(p)) hits.emplace_back(Ref<CollisionObject>(co), p);
  }
  // Callbacks start only after all hits are gathered, because they may disturb _sorted and
  // _batches.
  for (auto& [ref, p] : hits) {
    CollisionObject* co = ref.get();
    if (!co || !co->can_process()) continue;
    co->on_input_event(ev, p);
    if (ev.handled) return;
  }
}

// --- frame ---

void Engine::step(double dt) {
  if (dt < 0) dt = 0;
  _last_dt = dt;
  _tree->advance_clock(dt);
  _input.begin_frame(_tree->frame());
  if (_scheduler) _scheduler->tick(_tree->run_time());
  // Taking the queue first means an event pushed by a handler waits for the next step instead of
  // growing the vector being looped over.
  auto queue = std::move(_queue);
  _queue.clear();
  for (auto& ev : queue) dispatch_input(std::move(ev));
  _tree->run_timers(dt);
  _tree->run_tweens(dt);
  _tree->run_process(dt);
  // Follows the process callbacks, so the camera sees the movement they made this frame.
  if (Camera2D* cam = current_camera()) cam->update_view(dt);
  _tree->run_physics(dt, [this](double step) { _physics.step(step); });
  _tree->flush_deferred();
  _tree->flush_frees();
  draw();
}

// xf, mod and z carry what the ancestors add up to within the current layer. batch is an index
// rather than a reference because nested layers push to _batches, which can move its elements.
void Engine::visit(Node* n, int batch, const Transform2D& xf, Color mod, int z) {
  if (auto* layer = dynamic_cast<CanvasLayer*>(n)) {
    if (!layer->visible()) return;
    Batch b;
    b.layer = layer->layer();
    b.order = uint32_t(_batches.size());
    b.world = layer->layer() == 0 || layer->follow_camera();
    b.layer_xf = layer->layer_transform();
    _batches.push_back(std::move(b));
    int nb = int(_batches.size()) - 1;
    // A layer's children inherit nothing from above it: transform, colour and depth all start
    // afresh.
    for (const auto& c : n->children()) visit(c.get(), nb, Transform2D{}, Color::white(), 0);
    return;
  }
  if (auto* cm = dynamic_cast<CanvasModulate*>(n)) {
    if (cm->visible()) {
      // The tint is stored on the batch and applied in draw(), so it also reaches items visited
      // earlier. With several visible ones in a batch the last visited wins.
      _batches[size_t(batch)].tint = cm->color();
      _batches[size_t(batch)].tinted = true;
    }
    return;
  }
  auto* ci = dynamic_cast<CanvasItem*>(n);
  if (!ci) {
    // A plain node breaks the chain: its children start from the layer again.
    for (const auto& c : n->children()) visit(c.get(), batch, Transform2D{}, Color::white(), 0);
    return;
  }
  // Hiding an item drops its whole subtree from drawing, interface input and picking.
  if (!ci->visible()) return;
  if (auto* cam = dynamic_cast<Camera2D*>(ci)) _cameras.push_back(cam);
  Transform2D g = xf * ci->local_transform();
  Color m = mod * ci->modulate();
  // With a parent depth of 5, an own index of -2 gives 3 when relative and -2 when not.
  int ez = ci->z_as_relative() ? z + ci->z_index() : ci->z_index();
  ez = std::clamp(ez, -4096, 4096);
  // self_modulate colours this item alone; the children are handed m without it.
  _batches[size_t(batch)].entries.push_back({ci, g, m * ci->self_modulate(), ez, _seq++, batch});
  const auto& kids = n->children();
  if (ci->y_sort() && kids.size() > 1) {
    // Children by their y in the layer; equal y keeps scene order.
    std::vector<std::pair<float, Node*>> order;
    order.reserve(kids.size());
    for (const auto& c : kids) {
      auto* cc = dynamic_cast<CanvasItem*>(c.get());
      // A child that is no CanvasItem has no position and sorts at its parent's y.
      float y = cc ? (g * cc->local_transform()).ty : g.ty;
      order.emplace_back(y, c.get());
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [y, c] : order) visit(c, batch, g, m, ez);
  } else {
    for (const auto& c : kids) visit(c.get(), batch, g, m, ez);
  }
}

void Engine::collect() {
  _batches.clear();
  _sorted.clear();
  _cameras.clear();
  _seq = 0;
  Batch world;
  world.layer = 0;
  world.order = 0;
  world.world = true;
  // Batch 0 has to exist before the walk, as it takes everything that is not below a canvas layer.
  _batches.push_back(std::move(world));
  visit(_tree->root(), 0, Transform2D{}, Color::white(), 0);
  // Layers back to front (scene order among equals); inside a layer by depth, then scene order.
  std::vector<size_t> border(_batches.size());
  for (size_t i = 0; i < border.size(); ++i) border[i] = i;
  // Indices are sorted, not the batches, because Entry::batch refers to positions in _batches.
  std::stable_sort(border.begin(), border.end(),
                   [&](size_t a, size_t b) { return _batches[a].layer < _batches[b].layer; });
  for (size_t bi : border) {
    auto& es = _batches[bi].entries;
    std::stable_sort(es.begin(), es.end(), [](const Entry& a, const Entry& b) { return a.z < b.z; });
    // These pointers reach into the batches' entries, so they are taken after sorting and hold
    // only until the next collect().
    for (const auto& e : es) _sorted.push_back(&e);
  }
}

Transform2D Engine::batch_view(const Batch& b, const Transform2D& camera) const {
  if (!b.world) return b.layer_xf;
  return camera * b.layer_xf;
}

void Engine::draw() {
  collect();
  _list.clear();
  const Transform2D camera = canvas_transform();
  std::vector<Transform2D> views(_batches.size());
  for (size_t i = 0; i < _batches.size(); ++i) views[i] = batch_view(_batches[i], camera);
  for (const Entry* e : _sorted) {
    const Batch& b = _batches[size_t(e->batch)];
    // Colours multiply: ancestors' modulate, the item's own, then the layer's tint.
    Color m = b.tinted ? e->modulate * b.tint : e->modulate;
    Canvas canvas(_list, views[size_t(e->batch)] * e->xf, m, e->item->blend_mode());
    canvas.set_viewport(_viewport);
    canvas.set_default_font(_font.get());
    e->item->draw(canvas);
  }
}

std::vector<CanvasItem*> Engine::draw_order() {
  collect();
  std::vector<CanvasItem*> out;
  out.reserve(_sorted.size());
  for (const Entry* e : _sorted) out.push_back(e->item);
  return out;
}

// --- camera ---

Camera2D* Engine::current_camera() const {
  Camera2D* best = nullptr;
  _tree->walk([&](Node* n) {
    if (auto* c = dynamic_cast<Camera2D*>(n))
      if (c->current() && (!best || c->activation() > best->activation())) best = c;
    return true;
  });
  return best;
}

Transform2D Engine::canvas_transform() const {
  Camera2D* cam = current_camera();
  // Without a current camera the transform is the identity, so world units equal screen pixels.
  return cam ? cam->view_transform(_viewport) : Transform2D{};
}

Vec2 Engine::screen_to_world(Vec2 screen) const { return xform(canvas_transform().inverse(), screen); }
Vec2 Engine::world_to_screen(Vec2 world) const { return xform(canvas_transform(), world); }

Vec2 Engine::screen_to_layer(const CanvasItem* item, Vec2 screen) const {
  for (const Node* n = item; n; n = n->parent())
    if (auto* layer = dynamic_cast<const CanvasLayer*>(n)) {
      // The same choice as in visit() and batch_view(); all three must agree, or converted points
      // miss what is drawn.
      Transform2D v = (layer->layer() == 0 || layer->follow_camera()) ? canvas_transform() * layer->layer_transform()
                                                                       : layer->layer_transform();
      return xform(v.inverse(), screen);
    }
  return screen_to_world(screen);
}

// --- output ---

bool Engine::render() {
  if (!_renderer) return false;
  _renderer->begin_frame(int(_viewport.x), int(_viewport.y), _clear);
  _renderer->submit(_list);
  _renderer->end_frame();
  return true;
}

bool Engine::capture_png(const std::string& path) {
  // Renders the list as last built, so tree changes made since then do not show in the picture.
  if (!render()) return false;
  return gfx::capture_png(*_renderer, path);
}

}  // namespace tw
