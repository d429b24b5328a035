/*
 * Keeps a table of scene factories by name and sets up a scene from its area key once it is ready.
 */
#include "world/area_scene.hpp"

#include <map>
#include <vector>

namespace tw {

namespace {
std::map<std::string, AreaScene::Factory>& scenes() {
  // Created on first use, so registering works even during static initialisation.
  static std::map<std::string, AreaScene::Factory> table;
  return table;
}
}  // namespace

void AreaScene::register_scene(const std::string& name, Factory factory) { scenes()[name] = std::move(factory); }

std::unique_ptr<AreaScene> AreaScene::make(const std::string& name, GameServices& services) {
  auto it = scenes().find(name);
  if (it == scenes().end() || !it->second) return nullptr;
  return it->second(services);
}

void AreaScene::on_ready() {
  if (is_set_up() || area_key.empty()) return;
  std::vector<Ref<Node>> own;
  // Noted before setup() adds layers, then moved behind them in the same order.
  for (const auto& c : children()) own.emplace_back(c.get());
  setup(area_key);
  for (auto& r : own)
    if (Node* n = r.get(); n && n->parent() == this) move_child(n, -1);
}

}  // namespace tw
