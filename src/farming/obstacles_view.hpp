#pragma once
// The garden's obstacles: one node per obstacle record of the farm, and the area's obstacle
// cells for the path grid, refilled at every sync (a cleared obstacle's cells free up while
// its removal still plays).
#include <map>
#include <string>

#include "core/signal.hpp"
#include "engine/scene/node.hpp"

namespace tw {

class AreaView;
class ObstacleNode;
struct GameServices;

class ObstaclesView : public Node {
 public:
  explicit ObstaclesView(GameServices& services);
  ~ObstaclesView() override;

  void setup(AreaView* area);
  void sync();
  ObstacleNode* node(const std::string& id) const;
  size_t count() const { return _nodes.size(); }

 private:
  GameServices& _s;
  Ref<AreaView> _area;
  std::map<std::string, Ref<ObstacleNode>> _nodes;
  ConnectionScope _links;
};

}  // namespace tw
