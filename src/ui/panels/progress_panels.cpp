/*
 * Registers a factory for eight panel classes, so a panel is constructed when its factory is
 * called and not at registration.
 */
#include "ui/panels/progress_panels.hpp"

#include "ui/panels/away_panel.hpp"
#include "ui/panels/guide_panel.hpp"
#include "ui/panels/life_book_panel.hpp"
#include "ui/panels/map_panel.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/panels/projects_panel.hpp"
#include "ui/panels/quest_panel.hpp"
#include "ui/panels/unlocks_panel.hpp"
#include "ui/panels/upkeep_panel.hpp"

namespace tw {

using panel_tools::register_as;

void register_progress_panels() {
  register_as<QuestPanel>("quests");
  register_as<LifeBookPanel>("lifebook");
  register_as<ProjectsPanel>("projects");
  register_as<UnlocksPanel>("unlocks");
  // ProjectsPanel's Upkeep button opens its target by this key, so the two texts must stay equal.
  register_as<UpkeepPanel>("upkeep");
  register_as<GuidePanel>("guide");
  register_as<MapPanel>("map");
  register_as<AwayPanel>("away");
}

}  // namespace tw
