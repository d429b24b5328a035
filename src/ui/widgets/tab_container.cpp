/*
 * Keeps a tab bar in step with the child pages and gives the pages the space below it. Each
 * arrange first runs sync_tabs, which matches tabs to pages and shows the current one, and then
 * places the bar and the pages. A tab switch runs the same sync at once and queues a layout.
 */
#include "ui/widgets/tab_container.hpp"

#include <algorithm>

namespace tw::ui {

TabContainer::TabContainer(std::string name) : Container(std::move(name)) {
  set_mouse_filter(MouseFilter::Stop);
  tab_bar();
}

TabBar* TabContainer::tab_bar() {
  // Made again when someone cleared every child.
  if (!_bar || _bar->is_queued_for_deletion()) {
    auto* bar = make_child<TabBar>();
    // First among the children, ahead of the pages.
    move_child(bar, 0);
    bar->tab_changed.connect([this](int) {
      sync_tabs();
      queue_layout();
    });
    _bar = Ref<TabBar>(bar);
  }
  return _bar.get();
}

// Skips every TabBar, not just the one in _bar, so a bar never becomes a page.
std::vector<Control*> TabContainer::pages() const {
  std::vector<Control*> out;
  for (Control* c : control_children())
    if (c != _bar.get() && !dynamic_cast<TabBar*>(c)) out.push_back(c);
  return out;
}

void TabContainer::sync_tabs() {
  TabBar* bar = tab_bar();
  auto ps = pages();
  // Only a differing count rebuilds the tabs; renamed or reordered pages are caught by the title
  // comparison below.
  if (int(ps.size()) != bar->tab_count()) {
    int cur = bar->current_tab();
    bar->clear_tabs();
    for (Control* p : ps) bar->add_tab(p->name());
    // Rebuilding made tab 0 current, so the old index is put back if it still exists. This can
    // emit tab_changed and enter sync_tabs again, but the counts match by then, so the inner call
    // does not rebuild.
    if (cur >= 0 && cur < bar->tab_count()) bar->set_current_tab(cur);
  }
  for (int i = 0; i < int(ps.size()); ++i) {
    if (bar->tab_title(i) != ps[size_t(i)]->name()) bar->set_tab_title(i, ps[size_t(i)]->name());
    ps[size_t(i)]->set_visible(i == bar->current_tab());
  }
}

// Takes the largest size over the pages, not the current page's: a 120 by 24 bar over pages of 100
// by 80 and 150 by 60, without a panel, needs 150 by 104.
Vec2 TabContainer::get_minimum_size() const {
  const TabBar* bar = _bar.get();
  Vec2 page;
  for (Control* p : pages()) {
    Vec2 m = p->combined_minimum_size();
    page = {std::max(page.x, m.x), std::max(page.y, m.y)};
  }
  auto box = theme_stylebox("panel");
  if (box) page = page + box->minimum_size();
  Vec2 bs = bar ? bar->combined_minimum_size() : Vec2{};
  return {std::max(bs.x, page.x), bs.y + page.y};
}

void TabContainer::arrange() {
  sync_tabs();
  TabBar* bar = tab_bar();
  Vec2 bs = bar->combined_minimum_size();
  fit_child_in_rect(bar, {0, 0, size().x, bs.y});
  Rect2 body{0, bs.y, size().x, std::max(0.0f, size().y - bs.y)};
  auto box = theme_stylebox("panel");
  Rect2 inner = box ? box->content_rect(body) : body;
  for (Control* p : pages()) fit_child_in_rect(p, inner);
}

void TabContainer::draw(Canvas& canvas) {
  float top = _bar ? _bar->size().y : 0.0f;
  if (auto box = theme_stylebox("panel")) box->draw(canvas, {0, top, size().x, std::max(0.0f, size().y - top)});
}

}  // namespace tw::ui
