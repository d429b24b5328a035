#include "ui/panels/progress_panels.hpp"

#include <memory>

#include "ui/hud/game_ui.hpp"
#include "ui/panels/away_panel.hpp"
#include "ui/panels/guide_panel.hpp"
#include "ui/panels/life_book_panel.hpp"
#include "ui/panels/map_panel.hpp"
#include "ui/panels/projects_panel.hpp"
#include "ui/panels/quest_panel.hpp"
#include "ui/panels/unlocks_panel.hpp"
#include "ui/panels/upkeep_panel.hpp"

namespace tw {

namespace {
template <class P>
void add(const char* key) {
  GameUI::register_panel(key, [] { return std::make_unique<P>(); });
}
}  // namespace

void register_progress_panels() {
  add<QuestPanel>("quests");
  add<LifeBookPanel>("lifebook");
  add<ProjectsPanel>("projects");
  add<UnlocksPanel>("unlocks");
  add<UpkeepPanel>("upkeep");
  add<GuidePanel>("guide");
  add<MapPanel>("map");
  add<AwayPanel>("away");
}

}  // namespace tw
