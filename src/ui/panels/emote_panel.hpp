#pragma once
// The emote panel: one row of the five emotes; a press shows it over the player.
#include "ui/panels/game_panel.hpp"

namespace tw {

class EmotePanel : public GamePanel {
 public:
  static constexpr float BUTTON_PX = 52.0f;

  EmotePanel();

 protected:
  void setup() override;
  void build() override;
};

}  // namespace tw
