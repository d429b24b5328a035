#pragma once
// Into the world on a fresh sandbox, then through each of the nine areas, walking in each by
// keys and by clicks, with a screenshot per area.
#include <string>

#include "app/autotest.hpp"

namespace tw {

class WorldRoot;

class WorldWalkRun : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;

 private:
  Task<void> walk_by_keys(WorldRoot* root, int first);
  Task<void> walk_by_click(WorldRoot* root);
};

}  // namespace tw
