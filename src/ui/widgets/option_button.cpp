/*
 * Shows the selected item's text and opens a list of all items in the overlay layer. show_popup()
 * builds a full screen PopupRoot holding a panel, a scroller and one PopupItem per item; pressing
 * a row calls choose(), which closes the list, stores the index and signals a change. The popup
 * lives outside the button's own subtree, so the two reach each other through Ref handles that are
 * checked before use, and the button removes the popup when it is destroyed.
 */
#include "ui/widgets/option_button.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/widgets/gui_context.hpp"
#include "ui/widgets/panel_container.hpp"
#include "ui/widgets/scroll_container.hpp"
#include "ui/widgets/vbox_container.hpp"
#include "ui/widgets/widget_draw.hpp"

namespace tw::ui {

namespace {

class PopupItem : public Button {
 public:
  PopupItem(std::string text, int index, Ref<Control> owner) : Button(std::move(text), "Item"), _index(index), _owner(owner) {
    set_focus_mode(FocusMode::None);
    set_alignment(HAlign::Left);
    set_theme_type_variation("PopupMenu");
  }
  const char* theme_type() const override { return "PopupMenu"; }
  Vec2 get_minimum_size() const override {
    const BitmapFont& f = measure_font();
    int fs = theme_font_size();
    return f.measure(text(), fs) + Vec2{16, 12};
  }
  void draw(Canvas& canvas) override {
    if (!disabled() && (is_down() || is_hovered()))
      if (auto box = theme_stylebox("hover")) box->draw(canvas, {{0, 0}, size()});
    if (const BitmapFont* f = draw_font(canvas, *this))
      canvas.text_box(*f, {8, 0, size().x - 16, size().y}, text(), theme_font_size(),
                      disabled() ? theme_color("font_disabled_color") : theme_color("font_color"), HAlign::Left,
                      VAlign::Center, false);
  }
  int index() const { return _index; }

 private:
  int _index;
  Ref<Control> _owner;
};

// Covers the screen: a press beside the list closes it.
class PopupRoot : public Control {
 public:
  explicit PopupRoot(Ref<OptionButton> owner) : Control("OptionPopup"), _owner(owner) {
    set_anchors_preset(LayoutPreset::FullRect);
  }

 protected:
  void on_gui_input(const InputEvent& ev, Vec2) override {
    if (ev.type == InputEvent::Type::TouchDown || ev.type == InputEvent::Type::MouseDown) {
      ev.handled = true;
      if (auto* o = _owner.get())
        o->hide_popup();
      else
        queue_free();
    }
  }

 private:
  Ref<OptionButton> _owner;
};

}  // namespace

OptionButton::OptionButton(std::string name) : Button("", std::move(name)) {
  set_alignment(HAlign::Left);
  pressed.connect([this] { show_popup(); });
}

OptionButton::~OptionButton() {
  // The popup hangs under the overlay and would otherwise outlive the button.
  if (auto* p = _popup.get()) p->queue_free();
}

std::string OptionButton::text() const { return item_text(_selected); }

void OptionButton::add_item(const std::string& text, int id) {
  // A negative id means the item's index: the third item added without one gets id 2. Ids are not
  // checked for duplicates.
  _items.push_back({text, id < 0 ? int(_items.size()) : id, false});
  if (_selected < 0) _selected = 0;
  update_minimum_size();
}

void OptionButton::clear() {
  _items.clear();
  _selected = -1;
  update_minimum_size();
}

const OptionButton::Item& OptionButton::item(int i) const {
  static const Item kNone;
  return i >= 0 && i < item_count() ? _items[size_t(i)] : kNone;
}

void OptionButton::set_item_disabled(int i, bool disabled) {
  if (i >= 0 && i < item_count()) _items[size_t(i)].disabled = disabled;
}

void OptionButton::select(int i) {
  // Disabled items can be selected here; choose() refuses them.
  if (i >= -1 && i < item_count()) _selected = i;
}

int OptionButton::selected_id() const { return _selected >= 0 ? _items[size_t(_selected)].id : -1; }

void OptionButton::choose(int i) {
  // The range check also covers a row of an open list whose item has since been cleared.
  if (i < 0 || i >= item_count() || _items[size_t(i)].disabled) return;
  // Closing comes before the signal, so a listener finds the list closed and the new selection in
  // place. Picking the current item just closes the list.
  hide_popup();
  bool changed = i != _selected;
  _selected = i;
  if (changed) item_selected.emit(i);
}

void OptionButton::show_popup() {
  GuiContext* g = gui();
  if (!g || _items.empty() || popup_open()) return;
  Transform2D xf = screen_transform(this);
  // Length of the transformed x axis, which is the button's scale on screen; the list gets the
  // same scale.
  float k = std::sqrt(xf.a * xf.a + xf.b * xf.b);
  if (k <= 0) k = 1;
  Vec2 origin = xform(xf, {0, 0});
  Vec2 vp = g->viewport_size();
  auto root = std::make_unique<PopupRoot>(Ref<OptionButton>(this));
  auto* panel = root->make_child<PanelContainer>("List");
  panel->set_theme_type_variation("PopupMenu");
  panel->set_scale({k, k});
  auto* scroller = panel->make_child<ScrollContainer>();
  auto* list = scroller->make_child<VBoxContainer>();
  list->set_separation(0);
  for (int i = 0; i < item_count(); ++i) {
    auto* it = list->add(std::make_unique<PopupItem>(_items[size_t(i)].text, i, Ref<Control>(this)));
    it->set_disabled(_items[size_t(i)].disabled);
    // The lambda holds a handle and not this, since the button may go while the list is still
    // open.
    Ref<OptionButton> self(this);
    it->pressed.connect([self, i] {
      if (auto* o = self.get()) o->choose(i);
    });
  }
  list->layout_now();
  Vec2 want = list->combined_minimum_size();
  float pad = 8;
  float width = std::max(size().x, want.x + ScrollContainer::kBarWidth + pad * 2);
  // Room is counted in the button's own units and positions in screen units, hence the divisions
  // by k. With a 360 high viewport, k = 1 and a 20 high button at y = 300, below is 36 and above
  // is 296, so a list 108 high opens upwards at y = 192.
  float below = (vp.y - (origin.y + size().y * k)) / k - 4;
  float above = origin.y / k - 4;
  float h = want.y + pad;
  float room = std::max(below, above);
  // A list too long for either side is shortened and scrolls, but is not cut below 60.
  if (h > room) h = std::max(60.0f, room);
  scroller->set_custom_minimum_size({width - pad, std::min(want.y, h - pad)});
  Vec2 pos = origin + Vec2{0, size().y * k};
  if (h > below && above > below) pos.y = origin.y - h * k;
  pos.x = std::clamp(pos.x, 0.0f, std::max(0.0f, vp.x - width * k));
  pos.y = std::clamp(pos.y, 0.0f, std::max(0.0f, vp.y - h * k));
  panel->set_position(pos.floor());
  Node* layer = g->overlay();
  _popup = Ref<Control>(layer->add(std::move(root)));
  // There is one row per item in the same order, so _selected also indexes the rows.
  if (_selected >= 0) {
    auto kids = list->control_children();
    if (size_t(_selected) < kids.size()) scroller->ensure_control_visible(kids[size_t(_selected)]);
  }
}

void OptionButton::hide_popup() {
  // Queued and not deleted at once, since choose() can run inside a press on a row of this very
  // popup.
  if (auto* p = _popup.get()) p->queue_free();
  _popup.reset();
}

Vec2 OptionButton::get_minimum_size() const {
  const BitmapFont& f = measure_font();
  int fs = theme_font_size();
  float w = 0;
  // Measures the widest item and not the selected one, so select() needs no new layout. The 18
  // added below is the arrow's share, which draw() leaves out of the text area.
  for (const auto& it : _items) w = std::max(w, f.line_width(it.text, fs));
  auto box = theme_stylebox("normal");
  Vec2 m = box ? box->minimum_size() : Vec2{};
  return m + Vec2{w + 18, float(f.line_height(fs))};
}

void OptionButton::draw(Canvas& canvas) {
  Rect2 all{{0, 0}, size()};
  auto box = theme_stylebox(popup_open() ? "pressed" : state_box());
  if (box) box->draw(canvas, all);
  auto normal = theme_stylebox("normal");
  Rect2 inner = normal ? normal->content_rect(all) : all;
  Color c = state_font_color();
  if (const BitmapFont* f = draw_font(canvas, *this)) {
    int fs = theme_font_size();
    Rect2 tr{inner.pos, {std::max(0.0f, inner.size.x - 18), inner.size.y}};
    canvas.text_box(*f, tr, text(), fs, c, HAlign::Left, VAlign::Center, false);
  }
  // A small down arrow at the right end.
  float ax = inner.end().x - 10, ay = std::floor(size().y * 0.5f) - 2;
  for (int i = 0; i < 4; ++i) canvas.rect({ax + float(i), ay + float(i), float(9 - 2 * i), 1}, c);
}

}  // namespace tw::ui
