#pragma once
// The placed pieces of one area's room record: one furniture node per record (rebuilt when
// it moves or turns), the cells that object-layer pieces block for walking and placement
// checks, and the glows of the lamps.
#include <map>
#include <string>

#include "house/room_view.hpp"
#include "world/cell_set.hpp"

namespace tw {

class FurnitureNode;
struct GameServices;

class RoomObjects : public RoomView {
 public:
  static constexpr float LIGHT_STRENGTH = 0.9f;

  explicit RoomObjects(GameServices& services);
  ~RoomObjects() override;

  void sync() override;
  bool blocks(Cell cell) const;
  FurnitureNode* node_for(const std::string& id) const;

  // Record id -> node.
  std::map<std::string, Ref<FurnitureNode>> nodes;
};

}  // namespace tw
