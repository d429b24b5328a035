#pragma once
// A garden day on a fresh sandbox: till, plant tomato seeds, fill the can, water, harvest once
// ripe (time moved on with the developer tool), sell at the market, buy seeds in town, and
// clear a bush and a stump; screenshots at each milestone.
#include "app/autotest.hpp"
#include "core/defs/common.hpp"

namespace tw {

class WorldRoot;

class GardenDayRun : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;

 private:
  // Walks next to the tile by a click, turns to it by a short key press and presses E.
  Task<bool> use_tile(WorldRoot* root, Cell tile, const std::string& what);
  Task<Json> debug(Json payload);
};

}  // namespace tw
