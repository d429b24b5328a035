#pragma once
// The map: the areas in their fixed order with who is where, and travel to one of them.
#include <string>
#include <vector>

#include "ui/panels/game_panel.hpp"

namespace tw {

class MapPanel : public GamePanel {
 public:
  static const std::vector<std::string>& ORDER();

  MapPanel();

 protected:
  void setup() override;
  void build() override;
};

}  // namespace tw
