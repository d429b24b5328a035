/*
 * Registers factories for three panels and gives panels two helpers, one to find the router and
 * one to add a button to a row. Registration has to run before a panel is opened by its key.
 */
#include "ui/panels/settings_panels.hpp"

#include <memory>

#include "engine/scene/scene_tree.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/debug_menu.hpp"
#include "ui/panels/profile_panel.hpp"
#include "ui/panels/settings_panel.hpp"
#include "ui/router.hpp"
#include "ui/widgets/containers.hpp"
#include "ui/widgets/widgets.hpp"

namespace tw {

void register_settings_panels() {
  GameUI::register_panel("settings", [] { return std::make_unique<SettingsPanel>(); });
  GameUI::register_panel("profile", [] { return std::make_unique<ProfilePanel>(); });
  GameUI::register_panel("debug", [] { return std::make_unique<DebugMenu>(); });
}

// Looks just at the root's direct children and returns the first router among them, so one nested
// deeper is not found.
Router* router_of(const GamePanel& panel) {
  SceneTree* tree = panel.tree();
  Node* root = tree ? tree->root() : nullptr;
  if (!root) return nullptr;
  // The program keeps its one router at the top of the tree.
  for (const auto& child : root->children())
    if (auto* r = dynamic_cast<Router*>(child.get())) return r;
  return nullptr;
}

// Ownership passes to the row, and the returned pointer is for further setup. A null row or button
// gives null.
ui::Button* row_button(ui::HBoxContainer* row, std::unique_ptr<ui::Button> button) {
  if (!row || !button) return nullptr;
  button->set_v_size_flags(ui::SizeShrinkCenter);
  return row->add(std::move(button));
}

}  // namespace tw
