#include "ui/panels/settings_panels.hpp"

#include <memory>

#include "ui/hud/game_ui.hpp"
#include "ui/panels/debug_menu.hpp"

namespace tw {

void register_settings_panels() {
  GameUI::register_panel("debug", [] { return std::make_unique<DebugMenu>(); });
}

}  // namespace tw
