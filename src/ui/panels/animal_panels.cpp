/*
 * Registers one factory per panel under a string key, and a factory makes a new panel each time it
 * is called.
 */
#include "ui/panels/animal_panels.hpp"

#include <memory>

#include "ui/hud/game_ui.hpp"
#include "ui/panels/animal_list_panel.hpp"
#include "ui/panels/animal_panel.hpp"

namespace tw {

void register_animal_panels() {
  GameUI::register_panel("animals", [] { return std::make_unique<AnimalListPanel>(); });
  GameUI::register_panel("animal", [] { return std::make_unique<AnimalPanel>(); });
}

}  // namespace tw
