#pragma once
// The "eat" panel a seated player opens: what the bag holds to eat, best first, the player's
// energy and hunger, an invitation for the partner, and standing up again.
#include <string>

#include "ui/panels/game_panel.hpp"

namespace tw {

class EatPanel : public GamePanel {
 public:
  static constexpr double EAT_TASK_SECONDS = 1.8;

  EatPanel();

  void _eat(const std::string& item_id);
  void _invite();

 protected:
  void setup() override;
  void build() override;
};

}  // namespace tw
