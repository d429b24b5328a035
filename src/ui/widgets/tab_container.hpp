#pragma once
// A tab bar over pages: every child control but the bar is a page, titled by its name; only
// the current page shows.
#include <string>
#include <vector>

#include "ui/widgets/container.hpp"
#include "ui/widgets/tab_bar.hpp"

namespace tw::ui {

class TabContainer : public Container {
 public:
  explicit TabContainer(std::string name = "Tabs");
  const char* theme_type() const override { return "TabContainer"; }
  TabBar* tab_bar();
  std::vector<Control*> pages() const;
  int current_tab() { return tab_bar()->current_tab(); }
  void set_current_tab(int i) { tab_bar()->set_current_tab(i); }
  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

 protected:
  void arrange() override;

 private:
  void sync_tabs();
  Ref<TabBar> _bar;
};

}  // namespace tw::ui
