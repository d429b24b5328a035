#include "farming/obstacles_view.hpp"

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/world.hpp"
#include "farming/obstacle_node.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"

namespace tw {

ObstaclesView::ObstaclesView(GameServices& services) : Node("ObstaclesView"), _s(services) {}

ObstaclesView::~ObstaclesView() = default;

void ObstaclesView::setup(AreaView* area) {
  _area = area;
  if (World* w = _s.world) w->farm_changed.connect(_links, [this] { sync(); });
  call_deferred([this] { sync(); });
}

ObstacleNode* ObstaclesView::node(const std::string& id) const {
  auto it = _nodes.find(id);
  return it == _nodes.end() ? nullptr : it->second.get();
}

void ObstaclesView::sync() {
  AreaView* a = _area.get();
  if (!a || !_s.world) return;
  std::map<std::string, const Json*> wanted;
  for (const Json& o : jarr(_s.world->farm(), "obstacles"))
    if (o.is_object() && !jstr(o, "id").empty()) wanted[jstr(o, "id")] = &o;

  for (auto it = _nodes.begin(); it != _nodes.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    if (ObstacleNode* n = it->second.get()) n->vanish();
    it = _nodes.erase(it);
  }
  for (const auto& [id, rec] : wanted) {
    if (_nodes.count(id) && _nodes[id].get()) continue;
    _nodes[id] = a->entities->make_child<ObstacleNode>(_s, *rec, a);
  }

  a->obstacle_solid.reset(a->width(), a->height());
  for (const auto& [id, ref] : _nodes) {
    const ObstacleNode* n = ref.get();
    if (!n) continue;
    for (int64_t y = n->rect.y; y < n->rect.y + n->rect.h; ++y)
      for (int64_t x = n->rect.x; x < n->rect.x + n->rect.w; ++x)
        if (a->in_grid({x, y})) a->obstacle_solid.insert({x, y});
  }
  a->invalidate_nav();
}

}  // namespace tw
