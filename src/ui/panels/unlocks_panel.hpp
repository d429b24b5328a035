#pragma once
// The Cozy Star unlocks (rooms, areas, plots, upgrades) and buying them with stars. Opened
// from a locked door it highlights that door's unlock.
#include <string>

#include "ui/panels/game_panel.hpp"

namespace tw {

class UnlocksPanel : public GamePanel {
 public:
  // The warm tint of the highlighted row.
  static constexpr Color HIGHLIGHT{1.0f, 0.95f, 0.8f, 1.0f};

  UnlocksPanel();

 protected:
  void setup() override;
  void build() override;

 private:
  void _unlock(const std::string& id);
};

}  // namespace tw
