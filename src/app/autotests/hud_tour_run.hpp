#pragma once
// A new player's world with the HUD on it: every pill and button, the keys that open panels,
// the Interact button on what the player faces, and the stick dragged, at two interface sizes.
#include "app/autotest.hpp"

namespace tw {

class GameUI;
class WorldRoot;

class HudTourRun : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;

 private:
  Task<void> press_control(ui::Control* c);
  Task<void> tour_buttons(GameUI* hud);
  Task<void> tour_keys(GameUI* hud);
  Task<void> tour_stick(GameUI* hud, WorldRoot* root);
  Task<void> tour_interact(GameUI* hud, WorldRoot* root);
};

}  // namespace tw
