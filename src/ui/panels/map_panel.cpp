/*
 * Lists the areas as rows with a status line and a button that travels there. Each build reads the
 * current area, the partner's room and the unlocked rooms afresh, so the rows show the state at
 * that moment. A press closes the map first and then asks the world root to travel.
 */
#include "ui/panels/map_panel.hpp"

#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "multiplayer/partner.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"
#include "world/world_root.hpp"

namespace tw {

using namespace ui;

// Built on the first call and shared from then on, so the returned reference stays valid. Keys
// without a definition in the data are skipped by build().
const std::vector<std::string>& MapPanel::ORDER() {
  static const std::vector<std::string> order = {"bedroom", "attic",      "kitchen", "living_room", "farm",
                                                 "greenhouse", "town",    "forest",  "lake"};
  return order;
}

MapPanel::MapPanel() : GamePanel("MapPanel") {}

void MapPanel::setup() {
  title_text = "Map";
  title_icon = "map";
  max_size = {460, 280};
}

void MapPanel::build() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data) return;
  const World& w = *s->world;
  const std::string here = panel_tools::area_key(*this);
  // An empty text stands for an offline partner and suppresses the mention below.
  const std::string partner_room = s->partner && s->partner->online ? s->partner->room : "";

  for (const std::string& key : ORDER()) {
    const AreaDefinition* def = s->data->area(key);
    if (!def) continue;
    if (key == "greenhouse" && !w.has_feature("greenhouse")) continue;
    // Only areas that have an entry among the rooms can be locked; one without an entry is open.
    const bool locked = jhas(w.rooms(), key) && !w.is_room_unlocked(key);
    const bool soon = !def->available;
    std::string sub;
    if (key == here) sub = "You are here";
    if (!partner_room.empty() && key == partner_room)
      sub += (sub.empty() ? "" : "  •  ") + w.partner_name() + " is here";
    // Later states replace the text of earlier ones: a lock overwrites who is here, and "Coming
    // soon" overwrites the lock.
    if (locked) {
      const std::string feature = jstr(def->raw, "requires_feature");
      sub = feature.empty() ? std::string("Unlock with Cozy Stars")
                            : fill("Build the %s project", {s->data->feature_project_name(feature)});
    }
    if (soon) sub = "Coming soon";
    auto* r = row(UIKit::ui_icon(def->kind == "indoor" ? "home" : "leaf"), def->name, sub);
    r->set_name("Area_" + key);
    Ref<GamePanel> self(this);
    auto* go = r->add(UIKit::button(
        "Go",
        [self, key] {
          GamePanel* p = self.get();
          if (!p) return;
          // The world root is fetched through the panel before close(), since the panel may be
          // gone afterwards.
          WorldRoot* root = panel_tools::world_root(*p);
          p->close();
          if (root) root->travel(key, "default");
        },
        "PrimaryButton"));
    go->set_name("Go");
    go->set_disabled(locked || soon || key == here);
    go->set_v_size_flags(SizeShrinkCenter);
  }
}

}  // namespace tw
