#pragma once
// Chores in a new home: the cobweb swept and the messy bed made in the cleaning game, a nap
// in the made bed, and a seat at the kitchen table; screenshots at each milestone.
#include <string>

#include "app/autotest.hpp"
#include "core/defs/common.hpp"

namespace tw {

class AreaView;
class CleanMinigame;
class WorldRoot;

class HouseChoresRun : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;

 private:
  Task<void> tap_cell(Cell cell);
  Task<bool> arrive(const std::string& area, double timeout = 20.0);
  // Taps a spot's cell and plays the game it opens with `play`; true once the spot is gone.
  Task<bool> clean(Cell cell, const std::string& type, const std::string& title);
  AreaView* area() const;
  CleanMinigame* game() const;
  bool room_has_spot(const std::string& type) const;
  std::string resting() const;

  WorldRoot* _root = nullptr;
};

}  // namespace tw
