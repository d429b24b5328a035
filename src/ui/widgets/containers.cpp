/*
 * Turns the minimum sizes and size flags of children into rectangles for several kinds of
 * container. The containers build get_minimum_size() from their visible children, and arrange()
 * later splits the size they were given and passes the slots to fit_child_in_rect(). Both have to
 * count separations and margins alike, or children overflow the size that was asked for. The
 * scroller also keeps state between calls: an offset applied in arrange(), a clip opened in draw()
 * and closed through a marker child, and a press remembered until the finger lifts.
 */
#include "ui/widgets/containers.hpp"

#include <algorithm>
#include <cmath>

namespace tw::ui {

// --- boxes ---

int BoxContainer::separation() const { return theme_constant("separation"); }

// The main axis adds up and the cross axis takes the largest: widths 30 and 50 with a separation
// of 10 make a horizontal box 90 wide.
Vec2 BoxContainer::get_minimum_size() const {
  float main = 0, cross = 0;
  int n = 0;
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    main += _vertical ? m.y : m.x;
    cross = std::max(cross, _vertical ? m.x : m.y);
    ++n;
  }
  if (n > 1) main += float(separation() * (n - 1));
  return _vertical ? Vec2{cross, main} : Vec2{main, cross};
}

void BoxContainer::arrange() {
  auto kids = control_children(true);
  if (kids.empty()) return;
  const float sep = float(separation());
  const float length = _vertical ? size().y : size().x;
  const float cross = _vertical ? size().x : size().y;
  const size_t n = kids.size();
  std::vector<float> mins(n), sizes(n);
  std::vector<bool> expand(n);
  float min_total = sep * float(n - 1);
  for (size_t i = 0; i < n; ++i) {
    Vec2 m = kids[i]->combined_minimum_size();
    mins[i] = _vertical ? m.y : m.x;
    sizes[i] = mins[i];
    expand[i] = ((_vertical ? kids[i]->v_size_flags() : kids[i]->h_size_flags()) & SizeExpand) != 0;
    min_total += mins[i];
  }
  bool any_expand = std::find(expand.begin(), expand.end(), true) != expand.end();
  float offset = 0;
  if (any_expand) {
    // The spare length goes to the expanding children by stretch ratio; one whose share would
    // be below its minimum keeps its minimum and drops out of the sharing.
    std::vector<bool> fixed(n, false);
    for (size_t i = 0; i < n; ++i) fixed[i] = !expand[i];
    // Each round fixes at least one more child or ends the loop, so n + 1 rounds are enough. With
    // length 100, separation 10, equal ratios and minimums 60 and 10, the first round offers 45
    // each and fixes the first child at 60; the second round gives the other one 30.
    for (int guard = 0; guard < int(n) + 1; ++guard) {
      float avail = length - sep * float(n - 1);
      float ratio = 0;
      for (size_t i = 0; i < n; ++i) {
        if (fixed[i])
          avail -= sizes[i];
        else
          ratio += kids[i]->stretch_ratio();
      }
      // No child is left to share with, and going on would divide by zero.
      if (ratio <= 0) break;
      bool refixed = false;
      for (size_t i = 0; i < n; ++i) {
        if (fixed[i]) continue;
        float share = avail * kids[i]->stretch_ratio() / ratio;
        if (share < mins[i]) {
          sizes[i] = mins[i];
          fixed[i] = true;
          refixed = true;
        }
      }
      if (refixed) continue;
      for (size_t i = 0; i < n; ++i)
        if (!fixed[i]) sizes[i] = avail * kids[i]->stretch_ratio() / ratio;
      break;
    }
  } else {
    // Without an expanding child the sizes stay at their minimums and the alignment moves the
    // whole row. When the children overflow, spare is 0 and the row starts at 0.
    float spare = std::max(0.0f, length - min_total);
    if (_align == BoxAlign::Center) offset = std::floor(spare * 0.5f);
    if (_align == BoxAlign::End) offset = spare;
  }
  float cursor = offset;
  for (size_t i = 0; i < n; ++i) {
    // Both edges are rounded, not the size, so errors don't pile up. Three sizes of 33.33 without
    // separation end at 33, 67 and 100, which makes them 33, 34 and 33 long.
    float a = std::round(cursor), b = std::round(cursor + sizes[i]);
    Rect2 r = _vertical ? Rect2{0, a, cross, b - a} : Rect2{a, 0, b - a, cross};
    fit_child_in_rect(kids[i], r);
    cursor += sizes[i] + sep;
  }
}

// --- grid ---

GridContainer::Measure GridContainer::measure() const {
  Measure m;
  auto kids = control_children(true);
  // Children fill the grid row by row. Five children with _columns at 3 need (5 + 2) / 3 = 2 rows,
  // while two children use only two columns. An empty grid keeps one column and has no rows.
  int cols = std::min<int>(_columns, std::max<int>(1, int(kids.size())));
  int rows = kids.empty() ? 0 : int((kids.size() + size_t(cols) - 1) / size_t(cols));
  m.colw.assign(size_t(cols), 0);
  m.colx.assign(size_t(cols), false);
  m.rowh.assign(size_t(rows), 0);
  m.rowx.assign(size_t(rows), false);
  for (size_t i = 0; i < kids.size(); ++i) {
    size_t c = i % size_t(cols), r = i / size_t(cols);
    Vec2 s = kids[i]->combined_minimum_size();
    m.colw[c] = std::max(m.colw[c], s.x);
    m.rowh[r] = std::max(m.rowh[r], s.y);
    if (kids[i]->h_size_flags() & SizeExpand) m.colx[c] = true;
    if (kids[i]->v_size_flags() & SizeExpand) m.rowx[r] = true;
  }
  return m;
}

Vec2 GridContainer::get_minimum_size() const {
  Measure m = measure();
  float w = 0, h = 0;
  for (float c : m.colw) w += c;
  for (float r : m.rowh) h += r;
  if (m.colw.size() > 1) w += float(theme_constant("h_separation")) * float(m.colw.size() - 1);
  if (m.rowh.size() > 1) h += float(theme_constant("v_separation")) * float(m.rowh.size() - 1);
  return {w, h};
}

void GridContainer::arrange() {
  auto kids = control_children(true);
  if (kids.empty()) return;
  Measure m = measure();
  const float hs = float(theme_constant("h_separation")), vs = float(theme_constant("v_separation"));
  // Shares the spare length equally among the expanding tracks, without regard to stretch ratios.
  // Columns of 50 and 30 in a total of 190, with only the second expanding, become 50 and 140.
  // Nothing shrinks when the minimums exceed the total.
  auto spread = [](std::vector<float>& sizes, const std::vector<bool>& ex, float total) {
    float used = 0;
    int nex = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
      used += sizes[i];
      if (ex[i]) ++nex;
    }
    float spare = total - used;
    if (spare <= 0 || nex == 0) return;
    for (size_t i = 0; i < sizes.size(); ++i)
      if (ex[i]) sizes[i] += spare / float(nex);
  };
  spread(m.colw, m.colx, size().x - hs * float(m.colw.size() - 1));
  spread(m.rowh, m.rowx, size().y - vs * float(m.rowh.size() - 1));
  const size_t cols = m.colw.size();
  std::vector<float> xs(cols), ys(m.rowh.size());
  float acc = 0;
  for (size_t c = 0; c < cols; ++c) {
    xs[c] = acc;
    acc += m.colw[c] + hs;
  }
  acc = 0;
  for (size_t r = 0; r < ys.size(); ++r) {
    ys[r] = acc;
    acc += m.rowh[r] + vs;
  }
  for (size_t i = 0; i < kids.size(); ++i) {
    size_t c = i % cols, r = i / cols;
    float x0 = std::round(xs[c]), y0 = std::round(ys[r]);
    fit_child_in_rect(kids[i], {x0, y0, std::round(xs[c] + m.colw[c]) - x0, std::round(ys[r] + m.rowh[r]) - y0});
  }
}

// --- flow ---

float FlowContainer::height_for_width(float width) const {
  // Lines must break here by the same rule as in arrange(), or the height asked for would not fit
  // the lines laid out. At width 100, with separations of 10 across and 5 down, three children of
  // 40 by 20 need two lines and a height of 20 + 5 + 20 = 45.
  const float hs = float(theme_constant("h_separation")), vs = float(theme_constant("v_separation"));
  float x = 0, y = 0, line_h = 0;
  bool first = true;
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    // x already includes the separation after the previous child. The first child never wraps,
    // even when it is wider than the line.
    if (!first && x + m.x > width) {
      y += line_h + vs;
      x = 0;
      line_h = 0;
    }
    x += m.x + hs;
    line_h = std::max(line_h, m.y);
    first = false;
  }
  return first ? 0 : y + line_h;
}

Vec2 FlowContainer::get_minimum_size() const {
  float w = 0;
  for (Control* c : control_children(true)) w = std::max(w, c->combined_minimum_size().x);
  // Before a width has been given, the huge limit puts the children on one line. Later the width
  // counts as at least that of the widest child, which is the minimum returned below.
  float at = size().x > 0 ? std::max(size().x, w) : 1e9f;
  // Remembers which width this height belongs to, for the comparison in after_layout().
  _laid_width = size().x;
  return {w, height_for_width(at)};
}

void FlowContainer::arrange() {
  const float hs = float(theme_constant("h_separation")), vs = float(theme_constant("v_separation"));
  struct Item {
    Control* c;
    Vec2 m;
  };
  std::vector<std::vector<Item>> lines(1);
  float x = 0;
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    if (!lines.back().empty() && x + m.x > size().x) {
      lines.emplace_back();
      x = 0;
    }
    lines.back().push_back({c, m});
    x += m.x + hs;
  }
  float y = 0;
  _lines = 0;
  for (auto& line : lines) {
    if (line.empty()) continue;
    ++_lines;
    float lh = 0;
    for (auto& it : line) lh = std::max(lh, it.m.y);
    float lx = 0;
    for (auto& it : line) {
      fit_child_in_rect(it.c, {lx, y, it.m.x, lh});
      lx += it.m.x + hs;
    }
    y += lh + vs;
  }
}

// A new minimum marks the layout dirty again, so ensure_layout() runs another pass within its
// limit.
void FlowContainer::after_layout() {
  // The height depends on the width just given; ask again when they disagree.
  if (std::fabs(_laid_width - size().x) > 0.5f) update_minimum_size();
}

// --- centre ---

Vec2 CenterContainer::get_minimum_size() const {
  Vec2 out;
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    out = {std::max(out.x, m.x), std::max(out.y, m.y)};
  }
  return out;
}

void CenterContainer::arrange() {
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    Vec2 p = ((size() - m) * 0.5f).floor();
    fit_child_in_rect(c, {p, m});
  }
}

// --- margins ---

void MarginContainer::set_margins(int l, int t, int r, int b) {
  add_theme_constant_override("margin_left", l);
  add_theme_constant_override("margin_top", t);
  add_theme_constant_override("margin_right", r);
  add_theme_constant_override("margin_bottom", b);
}

Vec2 MarginContainer::get_minimum_size() const {
  Vec2 out;
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    out = {std::max(out.x, m.x), std::max(out.y, m.y)};
  }
  return out + Vec2{float(theme_constant("margin_left") + theme_constant("margin_right")),
                    float(theme_constant("margin_top") + theme_constant("margin_bottom"))};
}

void MarginContainer::arrange() {
  float l = float(theme_constant("margin_left")), t = float(theme_constant("margin_top"));
  float r = float(theme_constant("margin_right")), b = float(theme_constant("margin_bottom"));
  Rect2 inner{l, t, std::max(0.0f, size().x - l - r), std::max(0.0f, size().y - t - b)};
  for (Control* c : control_children(true)) fit_child_in_rect(c, inner);
}

// --- panels ---

Rect2 PanelContainer::content_rect() const {
  Rect2 all{{0, 0}, size()};
  auto box = theme_stylebox("panel");
  return box ? box->content_rect(all) : all;
}

Vec2 PanelContainer::get_minimum_size() const {
  Vec2 out;
  for (Control* c : control_children(true)) {
    Vec2 m = c->combined_minimum_size();
    out = {std::max(out.x, m.x), std::max(out.y, m.y)};
  }
  // Mirrors content_rect(): the room the stylebox needs around the children is added here and
  // taken off there.
  auto box = theme_stylebox("panel");
  return box ? out + box->minimum_size() : out;
}

void PanelContainer::arrange() {
  Rect2 inner = content_rect();
  for (Control* c : control_children(true)) fit_child_in_rect(c, inner);
}

void PanelContainer::draw(Canvas& canvas) {
  if (auto box = theme_stylebox("panel")) box->draw(canvas, {{0, 0}, size()});
}

void Panel::draw(Canvas& canvas) {
  if (auto box = theme_stylebox("panel")) box->draw(canvas, {{0, 0}, size()});
}

// --- scroller ---

namespace {
// Ends the scroller's clipping after its content has drawn, and draws the grabber on top.
class ScrollClipEnd : public CanvasItem {
 public:
  // The marker is a CanvasItem but not a Control, so control_children() leaves it out and it takes
  // no part in content() or arrange().
  explicit ScrollClipEnd(ScrollContainer* owner) : CanvasItem("ScrollClipEnd"), _owner(owner) {}
  void draw(Canvas& canvas) override {
    if (!is_queued_for_deletion()) _owner->draw_after(canvas);
  }

 private:
  ScrollContainer* _owner;
};

// Covers the transformed box with whole pixels: the low corner is rounded down and the high one
// up, so partly covered pixels stay inside. Taking min and max first allows for a transform that
// flips an axis.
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
  // The marker has to stay the last child, or content added after it would draw once the clip had
  // ended.
  if (m->index() != int(child_count()) - 1) move_child(m, -1);
}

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
  // The limit comes from the content's last laid-out size. std::clamp lets a NaN through, which
  // the next line turns into 0.
  float ny = std::clamp(y, 0.0f, max_scroll());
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
  // The content or the view may have changed size since the offset was set, so it is limited
  // again.
  float maxs = std::max(0.0f, h - size().y);
  _scroll = std::clamp(_scroll, 0.0f, maxs);
  // Only the placement is rounded; _scroll keeps its fraction, so small steps still add up.
  fit_child_in_rect(c, {0, -std::round(_scroll), w, h});
  for (Control* other : control_children(true))
    if (other != c) fit_child_in_rect(other, {0, 0, size().x, size().y});
}

Rect2 ScrollContainer::grabber_rect() const {
  Control* c = content();
  if (!c || c->size().y <= size().y) return {};
  float view = size().y, total = c->size().y;
  // The grabber takes the same share of the strip as the view does of the content. A view of 200
  // over content of 800 gives a length of 50, and a scroll of 300 out of 600 puts it at 150 * 0.5
  // = 75.
  float gh = std::max(16.0f, view * view / total);
  float gy = (view - gh) * (_scroll / std::max(1.0f, total - view));
  return {size().x - kBarWidth, gy, kBarWidth, gh};
}

void ScrollContainer::draw(Canvas& canvas) {
  if (auto box = theme_stylebox("panel")) box->draw(canvas, {{0, 0}, size()});
  // Only with the end marker there to take the clipping off again.
  auto* m = dynamic_cast<CanvasItem*>(_end_marker.get());
  // Remembered so that draw_after() pops only what was pushed; without a marker that draws, the
  // clip would stay on.
  _clipping = m && m->visible() && !m->is_queued_for_deletion();
  if (_clipping) canvas.list().push_scissor(screen_rect(canvas, size()));
}

void ScrollContainer::draw_after(Canvas& canvas) {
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
  // The walk includes the content, whose position already holds the scroll, so the result is
  // relative to the visible area.
  for (Node* n = c; n && n != this; n = n->parent())
    if (auto* ctl = dynamic_cast<Control*>(n)) xf = ctl->local_transform() * xf;
  float top = xform(xf, {0, 0}).y, bottom = xform(xf, c->size()).y;
  // Scrolls no further than needed. A control taller than the view is aligned by its top: top 20
  // and bottom 180 in a view of 100 scroll by min(20, 80) = 20.
  if (top < 0)
    set_scroll(_scroll + top);
  else if (bottom > size().y)
    set_scroll(_scroll + std::min(top, bottom - size().y));
}

// Runs for a press on the scroller and, through gui_input(), for one on a descendant, so that a
// later drag can be measured from where it began.
void ScrollContainer::note_press(const InputEvent& ev) {
  if (ev.type != InputEvent::Type::TouchDown) return;
  _tracking = true;
  _dragging = false;
  _finger = ev.finger;
  _press_local = screen_to_local(ev.pos);
  _press_scroll = _scroll;
}

// Asked by the captor's gui_input() during touch moves. Returning true moves the capture to this
// scroller, and since _tracking and _dragging are set by then, on_gui_input() scrolls from the
// next move on.
bool ScrollContainer::claims_drag(const InputEvent& ev) {
  if (!_tracking || ev.finger != _finger || max_scroll() <= 0) return false;
  Vec2 local = screen_to_local(ev.pos);
  Vec2 d = local - _press_local;
  // Mostly sideways moves stay with the captor (a slider being dragged).
  if (std::fabs(d.y) < kDragThreshold || std::fabs(d.y) < std::fabs(d.x)) return false;
  _dragging = true;
  return true;
}

void ScrollContainer::on_gui_input(const InputEvent& ev, Vec2 local) {
  using T = InputEvent::Type;
  switch (ev.type) {
    case T::MouseWheel:
      if (max_scroll() > 0 && ev.wheel.y != 0) {
        set_scroll(_scroll - ev.wheel.y * kWheelStep);
        ev.handled = true;
      }
      break;
    case T::TouchDown: {
      note_press(ev);
      Rect2 g = grabber_rect();
      if (bar_visible() && local.x >= size().x - kBarWidth - 4) {
        _bar_drag = true;
        if (!g.has_point(local)) {
          // A press on the strip beside the grabber jumps there.
          float total = content() ? content()->size().y : 0;
          // Centres the view on the matching point of the content: a press at 100 in a view of 200
          // over 800 gives 0.5 * 800 - 100 = 300.
          set_scroll((local.y / std::max(1.0f, size().y)) * total - size().y * 0.5f);
        }
        // note_press() stored the scroll from before the jump; dragging has to continue from the
        // new one.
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
        // The grabber's strip stands for the whole content, so in a view of 200 over 800 a finger
        // move of 10 scrolls by 40.
        float ratio = total / std::max(1.0f, size().y);
        set_scroll(_press_scroll + (local.y - _press_local.y) * ratio);
      } else {
        if (!_dragging && std::fabs(local.y - _press_local.y) >= kDragThreshold) _dragging = true;
        // Content follows the finger, so the sign is opposite to the bar's. Measuring from the
        // press, not from the last move, keeps errors from building up.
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

// --- scaled root ---

double ScaledRoot::clamp_scale(double s) {
  // NaN has to be caught here, as std::clamp would let it through.
  if (!std::isfinite(s)) return 1.0;
  return std::clamp(s, kMinScale, kMaxScale);
}

ScaledRoot::ScaledRoot(std::string name) : Control(std::move(name)) {
  set_mouse_filter(MouseFilter::Ignore);
  set_anchors_preset(LayoutPreset::FullRect);
}

void ScaledRoot::set_ui_scale(double s) {
  _ui = clamp_scale(s);
  set_scale({float(_ui), float(_ui)});
  queue_layout();
}

// Lets the scaled control fill its parent: a width of 1920 at scale 2 is laid out as 960 units,
// which cover 1920 once scaled.
Vec2 ScaledRoot::anchor_space(Vec2 parent) const { return parent / float(_ui); }

}  // namespace tw::ui
