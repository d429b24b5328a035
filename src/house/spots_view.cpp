#include "house/spots_view.hpp"

#include <set>

#include "core/world.hpp"
#include "house/spot_node.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"

namespace tw {

SpotsView::SpotsView(GameServices& services) : Node("Spots"), _s(services) {}

SpotsView::~SpotsView() = default;

void SpotsView::setup(AreaView* area) {
  _area = area;
  if (World* w = _s.world)
    w->room_changed.connect(_links, [this](const std::string& room) {
      if (const AreaView* a = _area.get(); a && room == a->key) sync();
    });
  call_deferred([this] { sync(); });
}

void SpotsView::sync() {
  AreaView* a = _area.get();
  if (!a || !_s.world) return;
  std::set<std::string> seen;
  for (const Json& rec : jarr(jobj(_s.world->rooms(), a->key), "spots")) {
    const std::string id = jstr(rec, "id");
    if (!rec.is_object() || id.empty() || !seen.insert(id).second) continue;
    auto it = nodes.find(id);
    if (it != nodes.end() && it->second.get()) continue;
    auto* n = a->entities->make_child<SpotNode>(_s);
    n->setup(rec, a);
    nodes[id] = n;
  }
  for (auto it = nodes.begin(); it != nodes.end();) {
    if (seen.count(it->first)) {
      ++it;
      continue;
    }
    if (SpotNode* n = it->second.get()) n->vanish();
    it = nodes.erase(it);
  }
}

}  // namespace tw
