#pragma once
// A new player's first walk: from the bedroom through the kitchen to the farm and into town
// by the exits, a locked door and an unbuilt stair answering through their boards, the pen's
// gate opened and closed, and the farm at night in rain.
#include <string>
#include <vector>

#include "app/autotest.hpp"
#include "core/defs/common.hpp"

namespace tw {

class AreaView;
class WorldRoot;

class AreaTour : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;

 private:
  // The sandbox account, its character and its world, as the entry screens leave them.
  Task<bool> enter_world();
  Task<Json> debug(Json payload);
  // A tap on a cell of the loaded area, as a finger on the screen.
  Task<void> tap_cell(Cell cell);
  Task<bool> arrive(const std::string& area, double timeout = 20.0);
  // Walks by the arrow keys toward a cell (across then along, or the other way round),
  // until the player stands on it or the area changes.
  Task<void> steer_to(Cell cell, double timeout = 20.0, bool vertical_first = false);
  AreaView* area() const;
  std::string focused_prompt() const;
  bool toasted(const std::string& text) const;

  WorldRoot* _root = nullptr;
  std::vector<std::string> _toasts;
};

}  // namespace tw
