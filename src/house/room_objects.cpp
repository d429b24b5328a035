#include "house/room_objects.hpp"

#include <set>

#include "core/game_data.hpp"
#include "core/world.hpp"
#include "house/furniture_node.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"

namespace tw {

RoomObjects::RoomObjects(GameServices& services) : RoomView(services, "RoomObjects") {}

RoomObjects::~RoomObjects() = default;

bool RoomObjects::blocks(Cell cell) const {
  const AreaView* a = _area.get();
  return a && a->furniture_solid.contains(cell);
}

FurnitureNode* RoomObjects::node_for(const std::string& id) const {
  auto it = nodes.find(id);
  return it == nodes.end() ? nullptr : it->second.get();
}

void RoomObjects::sync() {
  AreaView* a = _area.get();
  if (!a || !_s.world) return;
  const Json& records = _s.world->room_objects(a->key);

  std::set<std::string> seen;
  for (const Json& rec : records) {
    const std::string id = jstr(rec, "id");
    if (!rec.is_object() || id.empty() || !seen.insert(id).second) continue;
    auto it = nodes.find(id);
    if (FurnitureNode* old = it == nodes.end() ? nullptr : it->second.get()) {
      const Json& d = old->data;
      if (jint(d, "x") == jint(rec, "x") && jint(d, "y") == jint(rec, "y") && jint(d, "rot") == jint(rec, "rot"))
        continue;
      old->retire();
    }
    const FurnitureDefinition* def = _s.data ? _s.data->furniture.find(jstr(rec, "type")) : nullptr;
    Node2D* layer = def && def->layer == "floor" ? a->floor_items : a->entities;
    auto* n = layer->make_child<FurnitureNode>(_s);
    n->setup(rec, a);
    nodes[id] = n;
  }
  drop_unlisted(nodes, seen, [](FurnitureNode& n) { n.retire(); });

  a->furniture_solid.reset(a->width(), a->height());
  a->clear_dynamic_glows();
  for (const auto& [id, ref] : nodes) {
    const FurnitureNode* n = ref.get();
    if (!n || !n->fdef) continue;
    const Rect2i r = n->cells();
    if (n->fdef->layer == "object")
      for (int64_t y = r.y; y < r.y + r.h; ++y)
        for (int64_t x = r.x; x < r.x + r.w; ++x)
          if (a->in_grid({x, y})) a->furniture_solid.insert({x, y});
    if (n->fdef->light)
      a->add_dynamic_glow({(float(r.x) + float(r.w) * 0.5f) * float(AreaView::TILE), float(r.y) * AreaView::TILE - 4.0f},
                          LIGHT_STRENGTH);
  }
  a->invalidate_nav();
}

}  // namespace tw
