#pragma once
// The partner panel: every action toward the partner (talk, kiss, hands, emotes) and, when the
// partner is hurt, paying to get them back on their feet.
#include <cstdint>

#include "ui/panels/game_panel.hpp"

namespace tw {

class PartnerPanel : public GamePanel {
 public:
  static constexpr Vec2 BUTTON_SIZE{128, 48};

  PartnerPanel();

 protected:
  void setup() override;
  void build() override;
};

}  // namespace tw
