#include "ui/widgets/gui_context.hpp"

#include <map>
#include <memory>
#include <vector>

#include "engine/engine.hpp"

namespace tw::ui {

namespace {

// The overlay layer: ticks the context once a frame.
class GuiOverlay : public CanvasLayer {
 public:
  GuiOverlay() : CanvasLayer(GuiContext::kOverlayLayer, "GuiOverlay") { set_process_mode(ProcessMode::Always); }
  GuiContext* ctx = nullptr;

 protected:
  void process(double) override {
    if (ctx) ctx->tick();
  }
};

// Behind everything: sees each pointer event that no control stopped, before the world does.
class GuiBackstop : public Control {
 public:
  explicit GuiBackstop(GuiContext* ctx) : Control("GuiBackstop"), _ctx(ctx) {
    set_mouse_filter(MouseFilter::Pass);
    set_anchors_preset(LayoutPreset::FullRect);
  }

 protected:
  void on_gui_input(const InputEvent& ev, Vec2) override { _ctx->unhandled(ev); }

 private:
  GuiContext* _ctx;
};

struct Entry {
  Ref<Node> root;
  std::unique_ptr<GuiContext> ctx;
};

std::map<SceneTree*, Entry>& contexts() {
  static std::map<SceneTree*, Entry> m;
  return m;
}

}  // namespace

GuiContext* GuiContext::of(SceneTree* tree) {
  if (!tree) return nullptr;
  auto& m = contexts();
  auto it = m.find(tree);
  if (it != m.end() && it->second.root.get() == tree->root() && it->second.root) return it->second.ctx.get();
  // A tree at an address that once held another tree starts afresh.
  Entry e;
  e.root = Ref<Node>(tree->root());
  e.ctx.reset(new GuiContext(tree));
  GuiContext* out = e.ctx.get();
  m[tree] = std::move(e);
  // Stale entries of trees that are gone.
  for (auto i = m.begin(); i != m.end();) {
    if (!i->second.root)
      i = m.erase(i);
    else
      ++i;
  }
  return out;
}

Node* GuiContext::overlay() {
  if (_overlay) return _overlay.get();
  auto layer = std::make_unique<GuiOverlay>();
  layer->ctx = this;
  Node* n = _tree->root()->add_child(std::move(layer));
  _overlay = Ref<Node>(n);
  return n;
}

void GuiContext::ensure_layers() {
  overlay();
  if (_backstop) return;
  auto layer = std::make_unique<CanvasLayer>(kBackstopLayer, "GuiBackstopLayer");
  layer->set_process_mode(ProcessMode::Always);
  layer->make_child<GuiBackstop>(this);
  _backstop = Ref<Node>(_tree->root()->add_child(std::move(layer)));
}

bool GuiContext::has_capture(int finger) const { return _captors.count(finger) > 0; }

Vec2 GuiContext::viewport_size() const {
  Engine* e = _tree ? _tree->engine() : nullptr;
  return e ? e->viewport_size() : kFallbackViewport;
}

double GuiContext::now() const { return _tree ? _tree->run_time() : 0.0; }

void GuiContext::set_focus(Control* c) {
  Control* old = _focus.get();
  if (old == c) return;
  _focus = Ref<Control>(c);
  if (old) {
    old->on_focus_changed(false);
    old->focus_exited.emit();
  }
  if (c) {
    c->on_focus_changed(true);
    c->focus_entered.emit();
    // Scrollers that follow the focus bring the field into view.
    for (Control* p = c->parent_control(); p; p = p->parent_control()) p->descendant_focused(c);
  }
}

void GuiContext::set_hovered(Control* c) {
  Control* old = _hover.get();
  if (old == c) return;
  _hover = Ref<Control>(c);
  _hover_since = now();
  if (_tip_shown) hide_tooltip();
  if (old) {
    old->on_hover_changed(false);
    old->mouse_exited.emit();
  }
  if (c) {
    c->on_hover_changed(true);
    c->mouse_entered.emit();
  }
}

Control* GuiContext::captor(int finger) const {
  auto it = _captors.find(finger);
  return it == _captors.end() ? nullptr : it->second.get();
}

void GuiContext::set_captor(int finger, Control* c) { _captors[finger] = Ref<Control>(c); }

void GuiContext::release_captor(int finger, Control* c) {
  auto it = _captors.find(finger);
  if (it != _captors.end() && it->second.get() == c) _captors.erase(it);
}

void GuiContext::steal_capture(int finger, Control* to) {
  Control* old = captor(finger);
  _captors[finger] = Ref<Control>(to);
  if (old && old != to) old->on_capture_lost();
}

void GuiContext::note_press(Control* hit) {
  if (_tip_shown) hide_tooltip();
  if (!hit) return;
  if (hit->focus_mode() != FocusMode::None) hit->grab_focus();
}

void GuiContext::unhandled(const InputEvent& ev) {
  using T = InputEvent::Type;
  if (ev.type == T::TouchDown || ev.type == T::MouseDown) {
    // A press on nothing of the interface lets go of the focus (and the on-screen keyboard).
    if (_tip_shown) hide_tooltip();
    set_focus(nullptr);
  }
  if (ev.type == T::MouseMove) set_hovered(nullptr);
}

void GuiContext::tick() {
  // A captor that was hidden gives the pointer up; its release still stays out of the world.
  std::vector<Ref<Control>> lost;
  for (auto& [finger, ref] : _captors) {
    Control* c = ref.get();
    if (c && !c->is_visible_in_tree()) {
      lost.push_back(ref);
      ref.reset();
    }
  }
  // Told afterwards: what they do may change the captures.
  for (auto& r : lost)
    if (Control* c = r.get()) c->on_capture_lost();
  if (Control* f = _focus.get())
    if (!f->is_visible_in_tree()) set_focus(nullptr);
  Engine* e = _tree->engine();
  Vec2 pointer = e ? e->input().pointer_position() : Vec2{};
  if (Control* h = _hover.get()) {
    if (!h->is_visible_in_tree() || !h->hit(pointer)) set_hovered(nullptr);
  }
  Control* h = _hover.get();
  std::string tip = h ? h->effective_tooltip() : std::string();
  if (h && !tip.empty()) {
    if (!_tip_shown && now() - _hover_since >= kTooltipDelay) show_tooltip(tip, pointer);
  } else if (_tip_shown) {
    hide_tooltip();
  }
}

void GuiContext::show_tooltip(const std::string& text, Vec2 at) {
  const Control::TooltipFactory& make = Control::tooltip_factory();
  std::unique_ptr<Control> made = make ? make(text) : nullptr;
  if (!made) return;
  Control* panel = overlay()->add(std::move(made));
  _tip_panel = Ref<Control>(panel);
  Vec2 vp = viewport_size();
  panel->layout_now();
  Vec2 s = panel->size();
  Vec2 p = at + Vec2{12, 16};
  if (p.x + s.x > vp.x) p.x = std::max(0.0f, vp.x - s.x);
  if (p.y + s.y > vp.y) p.y = std::max(0.0f, at.y - s.y - 4);
  panel->set_position(p);
  _tip_text = text;
  _tip_shown = true;
}

void GuiContext::hide_tooltip() {
  // Made afresh for each showing: one kept from a longer tip would keep its larger size.
  if (auto* p = _tip_panel.get()) {
    p->hide();
    p->queue_free();
  }
  _tip_panel.reset();
  _tip_shown = false;
  _tip_text.clear();
  _hover_since = now();
}

}  // namespace tw::ui
