/*
 * Shows its first control child through a clipped window and moves it vertically by wheel, touch
 * drag or grabber. set_scroll() stores the offset and queues a layout; arrange() then places the
 * content. Clipping spans several draws: draw() pushes the scissor, the content draws, and a
 * marker child kept last calls draw_after() to pop it and draw the bar. Touch tracking starts in
 * note_press(), and claims_drag() lets a drag held by another control turn into scrolling.
 */
#include "ui/widgets/scroll_container.hpp"

#include <algorithm>
#include <cmath>

namespace tw::ui {

namespace {
// Ends the scroller's clipping after its content has drawn, and draws the grabber on top.
class ScrollClipEnd : public CanvasItem {
 public:
  explicit ScrollClipEnd(ScrollContainer* owner) : CanvasItem("ScrollClipEnd"), _owner(owner) {}
  void draw(Canvas& canvas) override {
    if (!is_queued_for_deletion()) _owner->draw_after(canvas);
  }

 private:
  ScrollContainer* _owner;
};

// Rounds outwards so that partly covered pixels stay visible: 10.4 to 50.2 becomes 10 to 51.
// Ordering the corners allows for a mirrored transform.
gfx::IRect screen_rect(const Canvas& canvas, Vec2 size) {
  Vec2 a = xform(canvas.transform(), {0, 0}), b = xform(canvas.transform(), size);
  int x0 = int(std::floor(std::min(a.x, b.x))), y0 = int(std::floor(std::min(a.y, b.y)));
  int x1 = int(std::ceil(std::max(a.x, b.x))), y1 = int(std::ceil(std::max(a.y, b.y)));
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {
  set_mouse_filter(MouseFilter::Stop);
  set_clip_contents(true);
  ensure_marker();
}

void ScrollContainer::ensure_marker() {
  // Someone may have cleared every child; the clipping end comes back with the next layout.
  if (!_end_marker || _end_marker->is_queued_for_deletion())
    _end_marker = Ref<Node>(add_child(std::make_unique<ScrollClipEnd>(this)));
  Node* m = _end_marker.get();
  // Clipping ends where the marker draws, so a child added later must not come after it.
  if (m->index() != int(child_count()) - 1) move_child(m, -1);
}

// The marker is a CanvasItem and no Control, so it is not taken for the content.
Control* ScrollContainer::content() const {
  for (Control* c : control_children(true)) return c;
  return nullptr;
}

float ScrollContainer::max_scroll() const {
  Control* c = content();
  if (!c) return 0;
  return std::max(0.0f, c->size().y - size().y);
}

void ScrollContainer::set_scroll(float y) {
  float ny = std::clamp(y, 0.0f, max_scroll());
  // std::clamp passes NaN on, so it is caught here.
  if (!std::isfinite(ny)) ny = 0;
  if (ny == _scroll) return;
  _scroll = ny;
  queue_layout();
}

Vec2 ScrollContainer::get_minimum_size() const {
  // Only the width is needed: the height scrolls.
  Control* c = content();
  return c ? Vec2{c->combined_minimum_size().x, 0} : Vec2{};
}

void ScrollContainer::arrange() {
  ensure_marker();
  Control* c = content();
  if (!c) return;
  Vec2 m = c->combined_minimum_size();
  float h = std::max(m.y, size().y);
  float w = size().x;
  // The grabber takes its own strip while there is something to scroll.
  if (m.y > size().y + 0.5f) w = std::max(m.x, size().x - kBarWidth);
  float maxs = std::max(0.0f, h - size().y);
  // Content that shrank or a window that grew pulls the offset back here.
  _scroll = std::clamp(_scroll, 0.0f, maxs);
  // The content moves by whole units while _scroll keeps its fraction for the next step.
  fit_child_in_rect(c, {0, -std::round(_scroll), w, h});
  for (Control* other : control_children(true))
    if (other != c) fit_child_in_rect(other, {0, 0, size().x, size().y});
}

Rect2 ScrollContainer::grabber_rect() const {
  Control* c = content();
  if (!c || c->size().y <= size().y) return {};
  float view = size().y, total = c->size().y;
  // A window of 100 over content of 400 gives a grabber of 25 that travels 75; the minimum of 16
  // keeps it large enough to grab in long content.
  float gh = std::max(16.0f, view * view / total);
  float gy = (view - gh) * (_scroll / std::max(1.0f, total - view));
  return {size().x - kBarWidth, gy, kBarWidth, gh};
}

void ScrollContainer::draw(Canvas& canvas) {
  if (auto box = theme_stylebox("panel")) box->draw(canvas, {{0, 0}, size()});
  // Only with the end marker there to take the clipping off again.
  auto* m = dynamic_cast<CanvasItem*>(_end_marker.get());
  _clipping = m && m->visible() && !m->is_queued_for_deletion();
  if (_clipping) canvas.list().push_scissor(screen_rect(canvas, size()));
}

void ScrollContainer::draw_after(Canvas& canvas) {
  // Pops only what draw() pushed, so the scissor stack stays balanced.
  if (_clipping) canvas.list().pop_scissor();
  _clipping = false;
  if (!bar_visible()) return;
  Rect2 g = grabber_rect();
  if (auto track = theme_stylebox("scroll")) track->draw(canvas, {size().x - kBarWidth, 0, kBarWidth, size().y});
  auto box = theme_stylebox(_bar_drag ? "grabber_pressed" : "grabber");
  if (!box) return;
  // The grabber's side margins narrow it inside its strip.
  Rect2 r = g;
  float l = box->content_margin(SideLeft), rr = box->content_margin(SideRight);
  if (r.size.x - l - rr >= 2) r = {r.pos.x + (l > 0 ? 1 : 0), r.pos.y, r.size.x - (l > 0 ? 1 : 0) - (rr > 0 ? 1 : 0), r.size.y};
  box->draw(canvas, r);
}

void ScrollContainer::ensure_control_visible(Control* c) {
  Control* content_c = content();
  if (!c || !content_c || !content_c->is_ancestor_of(c)) return;
  layout_now();
  // The descendant's box in our coordinates.
  Transform2D xf;
  for (Node* n = c; n && n != this; n = n->parent())
    if (auto* ctl = dynamic_cast<Control*>(n)) xf = ctl->local_transform() * xf;
  float top = xform(xf, {0, 0}).y, bottom = xform(xf, c->size()).y;
  // Both edges are relative to the window, so the change adds to _scroll. A control taller than
  // the window shows its top: one from 90 to 250 in a window of 100 moves by 90, not 150.
  if (top < 0)
    set_scroll(_scroll + top);
  else if (bottom > size().y)
    set_scroll(_scroll + std::min(top, bottom - size().y));
}

void ScrollContainer::note_press(const InputEvent& ev) {
  if (ev.type != InputEvent::Type::TouchDown) return;
  _tracking = true;
  _dragging = false;
  _finger = ev.finger;
  _press_local = screen_to_local(ev.pos);
  _press_scroll = _scroll;
}

bool ScrollContainer::claims_drag(const InputEvent& ev) {
  if (!_tracking || ev.finger != _finger || max_scroll() <= 0) return false;
  Vec2 local = screen_to_local(ev.pos);
  Vec2 d = local - _press_local;
  // Mostly sideways moves stay with the captor (a slider being dragged).
  if (std::fabs(d.y) < kDragThreshold || std::fabs(d.y) < std::fabs(d.x)) return false;
  // _press_scroll is left alone, so the content catches up with the whole distance since the
  // press.
  _dragging = true;
  return true;
}

bool ScrollContainer::scroll_wheel(const InputEvent& ev) {
  if (max_scroll() <= 0 || ev.wheel.y == 0) return false;
  set_scroll(_scroll - ev.wheel.y * kWheelStep);
  // Counts as handled even at either end, where the offset does not change.
  return true;
}

void ScrollContainer::on_gui_input(const InputEvent& ev, Vec2 local) {
  using T = InputEvent::Type;
  switch (ev.type) {
    case T::MouseWheel:
      if (scroll_wheel(ev)) ev.handled = true;
      break;
    case T::TouchDown: {
      note_press(ev);
      Rect2 g = grabber_rect();
      if (bar_visible() && local.x >= size().x - kBarWidth - 4) {
        _bar_drag = true;
        if (!g.has_point(local)) {
          // A press on the strip beside the grabber jumps there.
          float total = content() ? content()->size().y : 0;
          // Centres the window on the pressed spot: a press at 50 of 100 with content of 400
          // scrolls to 150.
          set_scroll((local.y / std::max(1.0f, size().y)) * total - size().y * 0.5f);
        }
        // A drag after the jump continues from the new offset.
        _press_scroll = _scroll;
      }
      capture_pointer(ev.finger);
      ev.handled = true;
      break;
    }
    case T::TouchMove:
      if (!_tracking || ev.finger != _finger) break;
      if (_bar_drag) {
        float total = content() ? content()->size().y : 0;
        // With content of 400 in a window of 100, moving the grabber by 10 scrolls 40, in the
        // opposite direction to a drag on the content.
        float ratio = total / std::max(1.0f, size().y);
        set_scroll(_press_scroll + (local.y - _press_local.y) * ratio);
      } else {
        // Once past the threshold the drag stays on until release, even if the finger comes back.
        if (!_dragging && std::fabs(local.y - _press_local.y) >= kDragThreshold) _dragging = true;
        if (_dragging) set_scroll(_press_scroll - (local.y - _press_local.y));
      }
      ev.handled = true;
      break;
    case T::TouchUp:
      if (ev.finger == _finger) {
        _tracking = _dragging = _bar_drag = false;
        release_pointer(ev.finger);
      }
      break;
    default:
      break;
  }
}

}  // namespace tw::ui
