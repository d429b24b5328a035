/*
 * Reconciles the area's spot nodes with the world's room record: each new spot id gets one node,
 * and the ids seen decide which nodes are told to vanish.
 */
#include "house/spots_view.hpp"

#include <set>

#include "core/world.hpp"
#include "house/spot_node.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"

namespace tw {

SpotsView::SpotsView(GameServices& services) : RoomView(services, "Spots") {}

SpotsView::~SpotsView() = default;

void SpotsView::sync() {
  AreaView* a = _area.get();
  if (!a || !_s.world) return;
  std::set<std::string> seen;
  for (const Json& rec : jarr(jobj(_s.world->rooms(), a->key), "spots")) {
    const std::string id = jstr(rec, "id");
    if (!rec.is_object() || id.empty() || !seen.insert(id).second) continue;
    auto it = nodes.find(id);
    // A node that has since gone leaves an empty Ref, so its id gets a new one.
    if (it != nodes.end() && it->second.get()) continue;
    auto* n = a->entities->make_child<SpotNode>(_s);
    n->setup(rec, a);
    nodes[id] = n;
  }
  drop_unlisted(nodes, seen, [](SpotNode& n) { n.vanish(); });
}

}  // namespace tw
