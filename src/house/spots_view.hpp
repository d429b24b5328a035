#pragma once
// The dirt and forage spots of one area's room record, one node per spot id.
#include <map>
#include <string>

#include "core/signal.hpp"
#include "engine/scene/node.hpp"

namespace tw {

class AreaView;
class SpotNode;
struct GameServices;

class SpotsView : public Node {
 public:
  explicit SpotsView(GameServices& services);
  ~SpotsView() override;

  void setup(AreaView* area);
  void sync();

  // Spot id -> node.
  std::map<std::string, Ref<SpotNode>> nodes;

 private:
  GameServices& _s;
  Ref<AreaView> _area;
  ConnectionScope _links;
};

}  // namespace tw
