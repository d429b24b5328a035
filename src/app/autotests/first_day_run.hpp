#pragma once
// A brand-new player's first day on a fresh sandbox, with a player's input only: the entry
// screens, the ten tutorial steps to its closing line, the settings changed and found again
// after a restart, and every developer tool; screenshots at each milestone.
#include <string>

#include "app/autotests/entry_flow.hpp"
#include "core/defs/common.hpp"
#include "engine/scene/node.hpp"

namespace tw {

class Interactable;
namespace ui {
class Button;
class Control;
}
class WorldRoot;

class FirstDayRun : public EntryFlow {
 public:
  using EntryFlow::EntryFlow;

 protected:
  Task<void> script() override;

 private:
  Task<bool> enter_as_new_player();
  Task<void> tutorial_steps();
  Task<void> settings_kept();
  Task<void> developer_tools();
  // Opens the settings with the HUD's button.
  Task<bool> open_settings();
  // The switch or slider of a setting's row in the open panel.
  ui::Control* setting_control(const std::string& key) const;
  // Opens the developer tools with F3 unless they are open.
  Task<bool> open_tools();

  // Waits until the tutorial shows that step's text; checked.
  Task<bool> tutorial_shows(int step, double timeout = 8.0);
  // Clicks its way onto the cell, one on-screen stretch at a time; false when it never got
  // there. Stepping onto an exit ends the walk as the area changes.
  Task<bool> walk_to(Cell target, const std::string& what, bool checked = true);
  // A world point on screen a click reaches (not under the interface).
  bool clickable(Vec2 screen) const;
  // Stands beside the farm tile, turned to it, until the garden cursor shows it.
  Task<bool> face_cell(Cell tile);
  // Through the exit toward that area, on foot.
  Task<bool> go_to(const std::string& area);
  // Clicks the object, which walks the player up to it and uses it.
  Task<bool> click_object(Interactable* object, const std::string& what);
  // The first object of the area whose node name starts with `prefix` (nearest the cell when
  // given).
  Interactable* find_object(const std::string& prefix, Cell near = {-1, -1}) const;
  // A button of the open panel (by name or text; inside the named row when given), dragged
  // into view and clicked.
  Task<bool> click_in_panel(const std::string& label, const std::string& row = "");
  Task<bool> click_button(ui::Button* button);
  // Drags the open panel's list until the control shows inside it.
  Task<bool> scroll_to(ui::Control* control);

  Ref<WorldRoot> _root;
  int _last_side = 0;
};

}  // namespace tw
