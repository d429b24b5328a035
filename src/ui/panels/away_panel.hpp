#pragma once
// "While you were away...": what happened since the last visit, one row per item.
#include "ui/panels/game_panel.hpp"

namespace tw {

class AwayPanel : public GamePanel {
 public:
  AwayPanel();

 protected:
  void setup() override;
  void build() override;
};

}  // namespace tw
