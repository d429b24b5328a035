#include "ui/panels/life_panels.hpp"

#include <memory>

#include "ui/hud/game_ui.hpp"
#include "ui/panels/cooking_panel.hpp"
#include "ui/panels/eat_panel.hpp"

namespace tw {

void register_life_panels() {
  GameUI::register_panel("cooking", [] { return std::make_unique<CookingPanel>(); });
  GameUI::register_panel("eat", [] { return std::make_unique<EatPanel>(); });
}

}  // namespace tw
