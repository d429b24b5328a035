#pragma once
// A growing plant's state, with the offer to uproot it.
#include "ui/panels/game_panel.hpp"

namespace tw {

class PlotPanel : public GamePanel {
 public:
  PlotPanel() : GamePanel("PlotPanel") {}

 protected:
  void setup() override;
  void build() override;

 private:
  void uproot();
};

}  // namespace tw
