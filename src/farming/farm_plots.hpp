#pragma once
// The farm's plots in one area: one node per tilled cell, planted cell or greenhouse bed,
// kept in step with the farm record, re-evaluated on every farm change, weather change and
// on a short timer (so countdowns and thirst move on with no change at all); on the garden
// also the cursor on the tile the player faces.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/signal.hpp"
#include "core/task.hpp"
#include "engine/scene/node.hpp"

namespace tw {

class AreaView;
class GardenCursor;
class PlotNode;
class Timer;
struct GameServices;

class FarmPlots : public Node {
 public:
  static constexpr int64_t GREENHOUSE_BASE = 10000;
  static constexpr double REFRESH_SECONDS = 2.0;

  explicit FarmPlots(GameServices& services);
  ~FarmPlots() override;

  // Greenhouse form when the area lists "greenhouse_plots", else garden form (with a cursor).
  void setup(AreaView* area);
  void sync();
  void refresh();
  PlotNode* plot(int64_t id) const;
  std::vector<PlotNode*> plots() const;
  // Sends "plant" and plays the planting feedback on success; answers the answer.
  Task<Json> plant_at(int64_t plot_id, std::string crop_id);

  AreaView* area() const;
  GardenCursor* cursor() const;
  bool greenhouse = false;
  GameServices& services() const { return _s; }

 protected:
  void process(double dt) override;

 private:
  GameServices& _s;
  Ref<AreaView> _area;
  Ref<GardenCursor> _cursor;
  std::map<int64_t, Ref<PlotNode>> _nodes;
  Timer* _timer = nullptr;
  ConnectionScope _links;
};

}  // namespace tw
