#pragma once
// The garden's seed chooser: what to plant on a tilled plot or a greenhouse bed, or which
// fruit tree to set on free grass.
#include "ui/panels/game_panel.hpp"

namespace tw {

class SeedPanel : public GamePanel {
 public:
  SeedPanel() : GamePanel("SeedPanel") {}

 protected:
  void setup() override;
  void build() override;

 private:
  void plant(const std::string& crop_id);
  void till_instead();
  void untill();
};

}  // namespace tw
