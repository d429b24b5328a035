#pragma once
// The placed pieces of one area's room record: one furniture node per record (rebuilt when
// it moves or turns), the cells that object-layer pieces block for walking and placement
// checks, and the glows of the lamps.
#include <map>
#include <string>

#include "core/signal.hpp"
#include "engine/scene/node.hpp"
#include "world/cell_set.hpp"

namespace tw {

class AreaView;
class FurnitureNode;
struct GameServices;

class RoomObjects : public Node {
 public:
  static constexpr float LIGHT_STRENGTH = 0.9f;

  explicit RoomObjects(GameServices& services);
  ~RoomObjects() override;

  void setup(AreaView* area);
  void sync();
  bool blocks(Cell cell) const;
  FurnitureNode* node_for(const std::string& id) const;

  // Record id -> node.
  std::map<std::string, Ref<FurnitureNode>> nodes;

 private:
  GameServices& _s;
  Ref<AreaView> _area;
  ConnectionScope _links;
};

}  // namespace tw
