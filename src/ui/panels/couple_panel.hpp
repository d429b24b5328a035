#pragma once
// The couple panel ("us"): the couple synergy and what it does, and the kiss, holding hands
// and talking, each with why it cannot happen right now.
#include <string>

#include "ui/panels/game_panel.hpp"

namespace tw {

class CouplePanel : public GamePanel {
 public:
  CouplePanel();

  // Why a kiss or holding hands is not possible now ("" when the partner is near).
  static std::string reason(const std::string& partner_name, bool online, bool near);

 protected:
  void setup() override;
  void build() override;
};

}  // namespace tw
