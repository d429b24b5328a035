/*
 * Gives a widget its box, minimum size, input handling and theme values. Most setters only mark
 * the top control of the chain dirty; asking for a global rectangle or a local point then runs
 * ensure_layout() there, which sizes controls from the top down. Minimum sizes travel the other
 * way, from children to parents, through a cache that changes clear up the chain. Focus, hover and
 * captures are kept in the GuiContext reached through the tree. Theme values come from the
 * control's overrides first, then from themes found on the way up.
 */
#include "ui/widgets/control.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/engine.hpp"
#include "ui/widgets/gui_context.hpp"

namespace tw::ui {

namespace {

const BitmapFont& builtin_metrics() {
  static const BitmapFont f = BitmapFont::builtin(nullptr);
  return f;
}

Control::TooltipFactory& tooltip_maker() {
  static Control::TooltipFactory make;
  return make;
}

}  // namespace

// --- construction ---

Control::Control(std::string name) : CanvasItem(std::move(name)) {}
Control::~Control() = default;

// The cast is repeated only when the parent pointer changes. on_enter_tree() clears the remembered
// pointer, because comparing addresses can't tell a new parent from an old one at the same
// address.
Control* Control::parent_control() const {
  if (parent() != _cached_parent) {
    _cached_parent = parent();
    _parent_control = dynamic_cast<Control*>(_cached_parent);
  }
  return _parent_control;
}

// Stops at the first parent that is not a Control. The control found holds the dirty flag and runs
// the layout for the controls below it.
Control* Control::top_control() {
  Control* c = this;
  while (Control* p = c->parent_control()) c = p;
  return c;
}

std::vector<Control*> Control::control_children(bool visible_only) const {
  std::vector<Control*> out;
  for (const auto& ch : children())
    if (auto* c = dynamic_cast<Control*>(ch.get()))
      // A child on its way out (cleared this frame) no longer takes room.
      if (!visible_only || (c->visible() && !c->is_queued_for_deletion())) out.push_back(c);
  return out;
}

// --- geometry ---

void Control::set_position(Vec2 p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  _pos = p;
  // The offsets have to match the new position, or the next apply_anchors() would put the control
  // back.
  recompute_offsets();
}

void Control::set_size(Vec2 s) {
  if (!std::isfinite(s.x) || !std::isfinite(s.y)) return;
  Vec2 m = combined_minimum_size();
  s = {std::max(s.x, m.x), std::max(s.y, m.y)};
  set_size_internal(s);
  recompute_offsets();
  queue_layout();
}

void Control::set_size_internal(Vec2 s) {
  if (s == _size) return;
  _size = s;
  on_resized();
  resized.emit();
}

// The inverse of apply_anchors(): finds the offsets that give the present box for the last parent
// size. With a right anchor of 1, a parent 800 wide and a right edge at 780, the offset is -20.
void Control::recompute_offsets() {
  _offset[SideLeft] = _pos.x - _anchor[SideLeft] * _parent_size.x;
  _offset[SideTop] = _pos.y - _anchor[SideTop] * _parent_size.y;
  _offset[SideRight] = _pos.x + _size.x - _anchor[SideRight] * _parent_size.x;
  _offset[SideBottom] = _pos.y + _size.y - _anchor[SideBottom] * _parent_size.y;
}

Transform2D Control::local_transform() const {
  // Only a top control lays out here, as its layout also covers its descendants. The guard in
  // ensure_layout() stops the recursion when this is called during a layout.
  if (!parent_control()) const_cast<Control*>(this)->ensure_layout();
  // Rotation and scale turn around the pivot: the local point _pivot maps to _pos + _pivot
  // whatever their values.
  return make_transform(_pos + _pivot, _rotation, _scale) * Transform2D::translation(-_pivot.x, -_pivot.y);
}

Rect2 Control::global_rect() const {
  const_cast<Control*>(this)->top_control()->ensure_layout();
  Transform2D xf = global_transform();
  Vec2 a = xform(xf, {0, 0}), b = xform(xf, _size), c = xform(xf, {_size.x, 0}), d = xform(xf, {0, _size.y});
  Vec2 lo{std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y})};
  Vec2 hi{std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y})};
  return {lo, hi - lo};
}

// --- anchors ---

void Control::set_anchor(Side s, float v) {
  _anchor[s] = v;
  queue_layout();
}

void Control::set_offset(Side s, float v) {
  _offset[s] = v;
  queue_layout();
}

namespace {
struct PresetAnchors {
  float l, t, r, b;
};
// Equal anchors on an axis pin both edges to one point of the parent, while 0 and 1 stretch the
// control across it.
PresetAnchors preset_anchors(LayoutPreset p) {
  switch (p) {
    case LayoutPreset::TopLeft: return {0, 0, 0, 0};
    case LayoutPreset::TopRight: return {1, 0, 1, 0};
    case LayoutPreset::BottomLeft: return {0, 1, 0, 1};
    case LayoutPreset::BottomRight: return {1, 1, 1, 1};
    case LayoutPreset::CenterLeft: return {0, 0.5f, 0, 0.5f};
    case LayoutPreset::CenterTop: return {0.5f, 0, 0.5f, 0};
    case LayoutPreset::CenterRight: return {1, 0.5f, 1, 0.5f};
    case LayoutPreset::CenterBottom: return {0.5f, 1, 0.5f, 1};
    case LayoutPreset::Center: return {0.5f, 0.5f, 0.5f, 0.5f};
    case LayoutPreset::LeftWide: return {0, 0, 0, 1};
    case LayoutPreset::TopWide: return {0, 0, 1, 0};
    case LayoutPreset::RightWide: return {1, 0, 1, 1};
    case LayoutPreset::BottomWide: return {0, 1, 1, 1};
    case LayoutPreset::VCenterWide: return {0, 0.5f, 1, 0.5f};
    case LayoutPreset::HCenterWide: return {0.5f, 0, 0.5f, 1};
    case LayoutPreset::FullRect: return {0, 0, 1, 1};
  }
  return {0, 0, 0, 0};
}
}  // namespace

void Control::set_anchors_preset(LayoutPreset p) {
  auto a = preset_anchors(p);
  _anchor[SideLeft] = a.l;
  _anchor[SideTop] = a.t;
  _anchor[SideRight] = a.r;
  _anchor[SideBottom] = a.b;
  queue_layout();
}

// Unlike set_anchors_preset(), this also replaces the offsets and grow directions. BottomRight
// with margin 10 and a width of 100 gives offsets -110 and -10, so the control spans 690 to 790 in
// a parent 800 wide. A centred axis ignores the margin.
void Control::set_anchors_and_offsets_preset(LayoutPreset p, float margin) {
  set_anchors_preset(p);
  Vec2 s = {std::max(_size.x, combined_minimum_size().x), std::max(_size.y, combined_minimum_size().y)};
  auto axis = [&](float a0, float a1, float len, float& o0, float& o1, GrowDirection& grow) {
    if (a0 != a1) {  // stretched: fill less the margin
      o0 = margin;
      o1 = -margin;
      grow = GrowDirection::End;
    } else if (a0 == 0.0f) {
      o0 = margin;
      o1 = margin + len;
      grow = GrowDirection::End;
    } else if (a0 == 1.0f) {
      o0 = -margin - len;
      o1 = -margin;
      grow = GrowDirection::Begin;
    } else {
      o0 = -std::floor(len * 0.5f);
      o1 = o0 + len;
      grow = GrowDirection::Both;
    }
  };
  axis(_anchor[SideLeft], _anchor[SideRight], s.x, _offset[SideLeft], _offset[SideRight], _grow_h);
  axis(_anchor[SideTop], _anchor[SideBottom], s.y, _offset[SideTop], _offset[SideBottom], _grow_v);
  queue_layout();
}

// Works out the box from anchors and offsets, then widens it to the minimum size. The offsets are
// left alone, so the control returns to its wanted size when the minimum shrinks again.
void Control::apply_anchors(Vec2 parent) {
  parent = anchor_space(parent);
  _parent_size = parent;
  float l = _anchor[SideLeft] * parent.x + _offset[SideLeft];
  float r = _anchor[SideRight] * parent.x + _offset[SideRight];
  float t = _anchor[SideTop] * parent.y + _offset[SideTop];
  float b = _anchor[SideBottom] * parent.y + _offset[SideBottom];
  Vec2 m = combined_minimum_size();
  // End keeps the low edge, Begin the high edge, and Both spreads around the middle. A span of 10
  // to 30 with a minimum of 50 becomes 10 to 60, -20 to 30 or -5 to 45.
  auto grow = [](float& lo, float& hi, float min, GrowDirection g) {
    if (hi - lo >= min) return;
    if (g == GrowDirection::End) {
      hi = lo + min;
    } else if (g == GrowDirection::Begin) {
      lo = hi - min;
    } else {
      float c = (lo + hi) * 0.5f;
      lo = std::floor(c - min * 0.5f);
      hi = lo + min;
    }
  };
  grow(l, r, m.x, _grow_h);
  grow(t, b, m.y, _grow_v);
  _pos = {l, t};
  set_size_internal({r - l, b - t});
}

// --- minimum size ---

void Control::set_custom_minimum_size(Vec2 s) {
  s = {std::isfinite(s.x) ? std::max(0.0f, s.x) : 0.0f, std::isfinite(s.y) ? std::max(0.0f, s.y) : 0.0f};
  if (s == _custom_min) return;
  _custom_min = s;
  update_minimum_size();
}

// The result is cached until invalidate_min() runs or the theme revision changes. Containers call
// this on their children from get_minimum_size(), so without the cache every query would measure
// the whole subtree again.
Vec2 Control::combined_minimum_size() const {
  if (!_min_valid || _min_revision != Theme::revision()) {
    _min_revision = Theme::revision();
    Vec2 own = get_minimum_size();
    _min_cache = {std::max(own.x, _custom_min.x), std::max(own.y, _custom_min.y)};
    _min_valid = true;
  }
  return _min_cache;
}

void Control::invalidate_min() {
  for (Control* c = this; c; c = c->parent_control()) c->_min_valid = false;
}

void Control::update_minimum_size() {
  invalidate_min();
  queue_layout();
  minimum_size_changed.emit();
}

void Control::set_h_size_flags(uint8_t f) {
  _flags_h = f;
  update_minimum_size();
}
void Control::set_v_size_flags(uint8_t f) {
  _flags_v = f;
  update_minimum_size();
}
void Control::set_stretch_ratio(float r) {
  // Zero, negative and NaN ratios become 1, so the sum that a box divides by stays above zero.
  _stretch = r > 0 ? r : 1.0f;
  queue_layout();
}

void Control::set_visible(bool v) {
  if (v == visible()) return;
  CanvasItem::set_visible(v);
  // Keeps scan_visibility() from reporting the same change a second time.
  _last_visible = v;
  if (Control* p = parent_control()) p->update_minimum_size();
  queue_layout();
  if (!v) {
    if (GuiContext* g = gui()) {
      // A hidden control must not go on receiving keys, and neither must a focused descendant of
      // it.
      if (g->focus() && (g->focus() == this || is_ancestor_of(g->focus()))) g->set_focus(nullptr);
    }
  }
}

// --- layout ---

void Control::queue_layout() { top_control()->_dirty = true; }

void Control::layout_now() {
  Control* top = top_control();
  top->_dirty = true;
  // Resets the frame mark so that the visibility scan runs again even if it already ran in this
  // frame.
  top->_scan_frame = ~uint64_t(0);
  top->ensure_layout();
}

// Finds visibility changes that did not go through Control::set_visible(), by comparing with the
// value last seen. Controls below a hidden one are checked as well.
bool Control::scan_visibility() {
  bool changed = false;
  std::vector<Control*> stack{this};
  while (!stack.empty()) {
    Control* c = stack.back();
    stack.pop_back();
    if (c->visible() != c->_last_visible) {
      c->_last_visible = c->visible();
      c->invalidate_min();
      changed = true;
    }
    for (const auto& ch : c->children())
      if (auto* cc = dynamic_cast<Control*>(ch.get())) stack.push_back(cc);
  }
  return changed;
}

void Control::ensure_layout() {
  // Handlers that run during a layout may ask for positions and arrive here again.
  if (_laying_out) return;
  Vec2 ps;
  Node* p = parent();
  if (!p || !dynamic_cast<CanvasItem*>(p)) {
    GuiContext* g = gui();
    ps = g ? g->viewport_size() : GuiContext::kFallbackViewport;
  }
  if (ps != _top_parent_size) _dirty = true;
  if (_layout_revision != Theme::revision()) {
    _layout_revision = Theme::revision();
    _dirty = true;
  }
  // Inside a tree the scan runs once per frame. Without a tree there is no frame count to compare,
  // so it runs on each call that gets this far.
  uint64_t frame = tree() ? tree()->frame() : ~uint64_t(0);
  if (frame != _scan_frame || !tree()) {
    _scan_frame = frame;
    if (scan_visibility()) _dirty = true;
  }
  if (!_dirty) return;
  _laying_out = true;
  // A layout can queue another one, as a flow container does when its new width changes its
  // height. Four passes at most keep a layout that never settles from looping forever; the dirty
  // flag then stays set for the next call.
  for (int pass = 0; pass < 4 && _dirty; ++pass) {
    _dirty = false;
    _top_parent_size = ps;
    apply_anchors(ps);
    layout_subtree();
  }
  _laying_out = false;
}

void Control::arrange() {
  for (Control* c : control_children()) c->apply_anchors(_size);
}

// The parent goes first, because children arrange their own children within the size they have
// just been given. after_layout() runs once the subtree is done.
void Control::layout_subtree() {
  arrange();
  for (Control* c : control_children()) c->layout_subtree();
  after_layout();
}

// Places a child in its slot by its size flags. In a slot 100 wide with a minimum of 40, fill
// gives 100, shrink centre puts 40 at 30, shrink end puts it at 60, and no flag leaves it at the
// start. The child never gets less than its minimum, even if it then sticks out of the slot.
void Control::fit_child_in_rect(Control* child, const Rect2& r) {
  if (!child) return;
  Vec2 m = child->combined_minimum_size();
  Vec2 pos = r.pos, size = r.size;
  auto axis = [](uint8_t flags, float& p, float& s, float min) {
    if (flags & SizeFill) {
      s = std::max(s, min);
      return;
    }
    float free = s - min;
    if (flags & SizeShrinkCenter)
      p += std::floor(free * 0.5f);
    else if (flags & SizeShrinkEnd)
      p += free;
    s = min;
  };
  axis(child->_flags_h, pos.x, size.x, m.x);
  axis(child->_flags_v, pos.y, size.y, m.y);
  child->_pos = pos;
  child->_parent_size = r.size;
  child->set_size_internal(size);
  child->recompute_offsets();
}

// --- tree ---

void Control::on_enter_tree() {
  _cached_parent = nullptr;
  if (Control* p = parent_control()) p->update_minimum_size();
  queue_layout();
  if (_focus_pending) {
    _focus_pending = false;
    grab_focus();
  }
}

void Control::on_exit_tree() {
  // Done while the tree can still be reached, so that the context stops pointing to a control that
  // has left.
  if (GuiContext* g = gui()) {
    if (g->focus() == this) g->set_focus(nullptr);
    if (g->hovered() == this) g->set_hovered(nullptr);
  }
  if (Control* p = parent_control()) p->update_minimum_size();
}

GuiContext* Control::gui() const { return tree() ? GuiContext::of(tree()) : nullptr; }
Engine* Control::engine() const { return tree() ? tree()->engine() : nullptr; }
DeviceServices* Control::device() const {
  Engine* e = engine();
  return e ? &e->device() : nullptr;
}

// --- pointer and focus ---

std::string Control::effective_tooltip() const {
  for (const Control* c = this; c; c = c->parent_control())
    if (!c->_tooltip.empty()) return c->_tooltip;
  return {};
}

void Control::set_tooltip_factory(TooltipFactory make) { tooltip_maker() = std::move(make); }
const Control::TooltipFactory& Control::tooltip_factory() { return tooltip_maker(); }

void Control::set_focus_mode(FocusMode m) {
  _focus_mode = m;
  if (m == FocusMode::None && has_focus()) release_focus();
}

void Control::grab_focus() {
  if (_focus_mode == FocusMode::None) return;
  if (GuiContext* g = gui())
    g->set_focus(this);
  else
    _focus_pending = true;  // taken when the control enters a tree
}

void Control::release_focus() {
  _focus_pending = false;
  if (GuiContext* g = gui())
    if (g->focus() == this) g->set_focus(nullptr);
}

bool Control::has_focus() const {
  GuiContext* g = gui();
  return g && g->focus() == this;
}

bool Control::is_hovered() const {
  GuiContext* g = gui();
  return g && g->hovered() == this;
}

Vec2 Control::screen_to_local(Vec2 screen) const {
  const_cast<Control*>(this)->top_control()->ensure_layout();
  Engine* e = engine();
  Vec2 layer = e ? e->screen_to_layer(this, screen) : screen;
  return xform(global_transform().inverse(), layer);
}

bool Control::hit(Vec2 screen) const {
  if (!has_point(screen_to_local(screen))) return false;
  // A child scrolled out of a clipping ancestor can't be seen there, so it must not take the
  // pointer there either.
  for (Control* c = parent_control(); c; c = c->parent_control())
    if (c->_clip && !c->has_point(c->screen_to_local(screen))) return false;
  return true;
}

void Control::capture_pointer(int finger) {
  if (GuiContext* g = gui()) g->set_captor(finger, this);
}

void Control::release_pointer(int finger) {
  if (GuiContext* g = gui()) g->release_captor(finger, this);
}

// Pointer moves and releases that belong to a press go only to the captor, while presses, wheel
// turns and free mouse moves are tested against the control's box. Keys and text reach the focused
// control alone.
void Control::gui_input(const InputEvent& ev) {
  using T = InputEvent::Type;
  GuiContext* g = gui();
  if (!g) return;
  if (ev.is_pointer()) {
    g->ensure_layers();
    const int finger = ev.is_touch() ? ev.finger : -1;
    const bool press = ev.type == T::TouchDown || ev.type == T::MouseDown;
    const bool follows = ev.type == T::TouchMove || ev.type == T::TouchUp || ev.type == T::MouseUp;
    const bool release = ev.type == T::TouchUp || ev.type == T::MouseUp;
    if (follows) {
      // Moves and releases go to whoever took the press; without one they belong to the world.
      if (!g->has_capture(finger)) return;
      Control* cap = g->captor(finger);
      if (!cap) {
        // The control that took the press is gone: its release still stays out of the world.
        ev.handled = true;
        if (release) g->release_captor(finger, nullptr);
        return;
      }
      if (cap != this) return;
      // The handler may delete this control. The reference is then empty, and the code after the
      // call uses no members.
      Ref<Control> self(this);
      Vec2 local = screen_to_local(ev.pos);
      if (ev.type == T::TouchMove) {
        // A scroller around the captor may take the drag over.
        for (Control* p = parent_control(); p; p = p->parent_control()) {
          if (p->claims_drag(ev)) {
            g->steal_capture(finger, p);
            ev.handled = true;
            return;
          }
        }
      }
      on_gui_input(ev, local);
      if (self) gui_event.emit(ev, local);
      ev.handled = true;
      if (release) g->release_captor(finger, self.get());
      return;
    }
    if (_filter == MouseFilter::Ignore || !is_visible_in_tree()) return;
    if (!hit(ev.pos)) return;
    Vec2 local = screen_to_local(ev.pos);
    if (press) {
      g->note_press(this);
      // Ancestors hear of the press before it is handled, so a scroller knows where a drag began
      // when claims_drag() is asked.
      for (Control* p = parent_control(); p; p = p->parent_control()) p->note_press(ev);
    }
    if (ev.type == T::MouseMove && _filter == MouseFilter::Stop) g->set_hovered(this);
    Ref<Control> self(this);
    on_gui_input(ev, local);
    if (!self) return;
    gui_event.emit(ev, local);
    if (!self) return;
    if (ev.type == T::MouseWheel && !ev.handled) {
      // Wheel turns go up to the nearest control that scrolls.
      for (Control* p = parent_control(); p && !ev.handled; p = p->parent_control())
        if (p->scroll_wheel(ev)) ev.handled = true;
    }
    // on_gui_input() may have captured the finger already, and such a capture is kept.
    if (_filter == MouseFilter::Stop) {
      // The control that stops a press also gets its moves and its release.
      if (press && !g->has_capture(finger)) g->set_captor(finger, this);
      ev.handled = true;
    }
    return;
  }
  if (ev.is_key() || ev.type == T::Text) {
    if (g->focus() != this) return;
    Ref<Control> self(this);
    on_gui_input(ev, {});
    if (self) gui_event.emit(ev, {});
  }
}

// --- theme ---

void Control::set_theme(std::shared_ptr<Theme> t) {
  _theme = std::move(t);
  update_minimum_size();
}

void Control::set_theme_type_variation(std::string v) {
  _variation = std::move(v);
  update_minimum_size();
}

// Asks the themes in order: the control's own, those of its ancestors, the project default and the
// built-in one. Within a theme the variation chain comes before the type and its bases. The theme
// outranks the type, so a Button entry in a near theme beats a variation entry in the project
// default. get has to return an empty R for a miss.
template <class R, class F>
R Control::lookup(F&& get) const {
  // Small fixed lists: this runs for every colour, box and size a control draws with.
  constexpr int kMaxThemes = 12, kMaxTypes = 10;
  const Theme* themes[kMaxThemes];
  int nt = 0;
  // Two places stay free for the project default and the built-in theme; once the others are full,
  // themes further up are ignored.
  for (const Control* c = this; c && nt < kMaxThemes - 2; c = c->parent_control())
    if (c->_theme) themes[nt++] = c->_theme.get();
  std::shared_ptr<Theme> proj = Theme::project_default();
  themes[nt++] = proj.get();
  themes[nt++] = &Theme::builtin();
  std::string_view types[kMaxTypes];
  int ny = 0;
  auto known = [&](std::string_view t) {
    for (int i = 0; i < ny; ++i)
      if (types[i] == t) return true;
    return false;
  };
  std::string_view v = _variation;
  // known() ends a chain of variations that loops, and three places stay free for the control's
  // type and its bases.
  while (!v.empty() && ny < kMaxTypes - 3 && !known(v)) {
    types[ny++] = v;
    std::string_view base;
    for (int i = 0; i < nt && base.empty(); ++i) base = themes[i]->variation_base(v);
    v = base;
  }
  for (const char* t = theme_type(); t && ny < kMaxTypes; t = theme_base_type_of(t))
    if (!known(t)) types[ny++] = t;
  for (int i = 0; i < nt; ++i)
    for (int j = 0; j < ny; ++j)
      if (auto r = get(*themes[i], types[j])) return r;
  return R{};
}

// Goes one step up the chain of types and returns null at its end: HSlider gives Slider, and
// Slider gives null. type itself must not be null.
const char* theme_base_type_of(const char* type) {
  static const std::map<std::string, const char*, std::less<>> kBase = {
      {"OptionButton", "Button"}, {"CheckButton", "Button"}, {"HSlider", "Slider"},
      {"HBoxContainer", "BoxContainer"}, {"VBoxContainer", "BoxContainer"}, {"HFlowContainer", "FlowContainer"},
      // The scroller's grabber is styled as a vertical scroll bar.
      {"ScrollContainer", "VScrollBar"},
  };
  auto it = kBase.find(std::string_view(type));
  return it == kBase.end() ? nullptr : it->second;
}

Color Control::theme_color(std::string_view name) const {
  if (_over) {
    auto it = _over->colors.find(name);
    if (it != _over->colors.end()) return it->second;
  }
  auto v = lookup<std::optional<Color>>([&](const Theme& t, std::string_view type) { return t.color(type, name); });
  return v.value_or(Color::white());
}

int Control::theme_constant(std::string_view name) const {
  if (_over) {
    auto it = _over->constants.find(name);
    if (it != _over->constants.end()) return it->second;
  }
  auto v = lookup<std::optional<int>>([&](const Theme& t, std::string_view type) { return t.constant(type, name); });
  return v.value_or(0);
}

// An override is returned as it stands, but a theme entry counts only above 0. After that come the
// nearest ancestor's default size, the project's, the built-in one and finally 16.
int Control::theme_font_size(std::string_view name) const {
  if (_over) {
    auto it = _over->font_sizes.find(name);
    if (it != _over->font_sizes.end()) return it->second;
  }
  auto v = lookup<std::optional<int>>([&](const Theme& t, std::string_view type) { return t.font_size(type, name); });
  if (v && *v > 0) return *v;
  for (const Control* c = this; c; c = c->parent_control())
    if (c->_theme && c->_theme->default_font_size() > 0) return c->_theme->default_font_size();
  auto proj = Theme::project_default();
  if (proj->default_font_size() > 0) return proj->default_font_size();
  return Theme::builtin().default_font_size() > 0 ? Theme::builtin().default_font_size() : 16;
}

FontPtr Control::theme_font(std::string_view name) const {
  if (_over) {
    auto it = _over->fonts.find(name);
    // A null font override falls through to the themes, whereas theme_stylebox() returns a null
    // override as it is, which leaves the control without that box.
    if (it != _over->fonts.end() && it->second) return it->second;
  }
  auto v = lookup<FontPtr>([&](const Theme& t, std::string_view type) { return t.font(type, name); });
  if (v) return v;
  for (const Control* c = this; c; c = c->parent_control())
    if (c->_theme && c->_theme->default_font()) return c->_theme->default_font();
  return Theme::project_default()->default_font();
}

StyleBoxPtr Control::theme_stylebox(std::string_view name) const {
  if (_over) {
    auto it = _over->boxes.find(name);
    if (it != _over->boxes.end()) return it->second;
  }
  return lookup<StyleBoxPtr>([&](const Theme& t, std::string_view type) { return t.stylebox(type, name); });
}

// Tells a missing colour from a real white one, which theme_color() can't.
bool Control::has_theme_color(std::string_view name) const {
  if (_over && _over->colors.find(name) != _over->colors.end()) return true;
  return lookup<std::optional<Color>>([&](const Theme& t, std::string_view type) { return t.color(type, name); })
      .has_value();
}

bool Control::has_theme_stylebox(std::string_view name) const { return theme_stylebox(name) != nullptr; }

// A colour doesn't affect the minimum size, so unlike the other overrides this one queues no
// layout.
void Control::add_theme_color_override(const std::string& name, Color c) {
  if (!_over) _over = std::make_unique<Overrides>();
  _over->colors[name] = c;
}
void Control::add_theme_constant_override(const std::string& name, int v) {
  if (!_over) _over = std::make_unique<Overrides>();
  _over->constants[name] = v;
  update_minimum_size();
}
void Control::add_theme_font_size_override(const std::string& name, int v) {
  if (!_over) _over = std::make_unique<Overrides>();
  _over->font_sizes[name] = v;
  update_minimum_size();
}
void Control::add_theme_font_override(const std::string& name, FontPtr f) {
  if (!_over) _over = std::make_unique<Overrides>();
  _over->fonts[name] = std::move(f);
  update_minimum_size();
}
void Control::add_theme_stylebox_override(const std::string& name, StyleBoxPtr s) {
  if (!_over) _over = std::make_unique<Overrides>();
  _over->boxes[name] = std::move(s);
  update_minimum_size();
}
void Control::remove_theme_overrides() {
  _over.reset();
  update_minimum_size();
}

// The reference holds until the next call on the same thread, which may replace the font in keep.
// Without a valid theme font the built-in metrics are used.
const BitmapFont& Control::measure_font() const {
  static thread_local FontPtr keep;
  FontPtr f = theme_font();
  if (f && f->valid()) {
    keep = f;  // the theme holds it; this only guards a theme swapped mid-call
    return *keep;
  }
  return builtin_metrics();
}

// --- tween accessors ---

namespace control_props {
// Going through set_position() updates the offsets, so the value survives the next anchor layout;
// a container parent places the child anew. A node that is not a Control is left alone and reads
// as a default value.
Prop<Vec2> position() {
  return {[](Node* n) { auto* c = dynamic_cast<Control*>(n); return c ? c->position() : Vec2{}; },
          [](Node* n, const Vec2& v) { if (auto* c = dynamic_cast<Control*>(n)) c->set_position(v); }};
}
Prop<Vec2> scale() {
  return {[](Node* n) { auto* c = dynamic_cast<Control*>(n); return c ? c->scale() : Vec2{1, 1}; },
          [](Node* n, const Vec2& v) { if (auto* c = dynamic_cast<Control*>(n)) c->set_scale(v); }};
}
Prop<Vec2> size() {
  return {[](Node* n) { auto* c = dynamic_cast<Control*>(n); return c ? c->size() : Vec2{}; },
          [](Node* n, const Vec2& v) { if (auto* c = dynamic_cast<Control*>(n)) c->set_size(v); }};
}
}  // namespace control_props

}  // namespace tw::ui
