#pragma once
// A new couple's first progress on a fresh sandbox, by keys and clicks only: the goals and
// their tabs, the Life Book's story, a memory saved with its screenshot, the unlocks behind
// "Stars", the map's travel to the farm and, where the farm has its project board, a
// contribution to a project; a screenshot at each milestone.
#include <string>

#include "app/autotest.hpp"

namespace tw {

class GamePanel;
class WorldRoot;
namespace ui {
class Control;
}

class ProgressDayRun : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;

 private:
  // The open panel, when it is the one of that class.
  GamePanel* panel_named(const std::string& name) const;
  Task<bool> panel_opens(const std::string& name);
  Task<bool> click_control(ui::Control* c);
  // Drags the panel's list until the control shows inside it.
  Task<void> scroll_into_view(ui::Control* c);
  Task<void> close_panel();
  Task<void> projects(Ref<WorldRoot> root);
};

}  // namespace tw
