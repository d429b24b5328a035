/*
 * Hands the HUD one factory per key, so no panel object is made here; a factory makes a new one
 * each time it is called.
 */
#include "ui/panels/life_panels.hpp"

#include <memory>

#include "ui/hud/game_ui.hpp"
#include "ui/panels/cooking_panel.hpp"
#include "ui/panels/couple_panel.hpp"
#include "ui/panels/eat_panel.hpp"
#include "ui/panels/emote_panel.hpp"
#include "ui/panels/notes_panel.hpp"
#include "ui/panels/partner_panel.hpp"

namespace tw {

// Keys and class names differ in places: "us" makes a CouplePanel and "emotes" an EmotePanel.
void register_life_panels() {
  GameUI::register_panel("cooking", [] { return std::make_unique<CookingPanel>(); });
  GameUI::register_panel("eat", [] { return std::make_unique<EatPanel>(); });
  GameUI::register_panel("us", [] { return std::make_unique<CouplePanel>(); });
  GameUI::register_panel("partner", [] { return std::make_unique<PartnerPanel>(); });
  GameUI::register_panel("emotes", [] { return std::make_unique<EmotePanel>(); });
  GameUI::register_panel("notes", [] { return std::make_unique<NotesPanel>(); });
}

}  // namespace tw
