#pragma once
// The dirt and forage spots of one area's room record, one node per spot id.
#include <map>
#include <string>

#include "house/room_view.hpp"

namespace tw {

class SpotNode;
struct GameServices;

class SpotsView : public RoomView {
 public:
  explicit SpotsView(GameServices& services);
  ~SpotsView() override;

  void sync() override;

  // Spot id -> node.
  std::map<std::string, Ref<SpotNode>> nodes;
};

}  // namespace tw
