#pragma once
// One shop's offers of items and animals with their prices, bought one at a time; only a
// closed notice at night.
#include <string>

#include "ui/panels/game_panel.hpp"

namespace tw {

class ShopPanel : public GamePanel {
 public:
  static constexpr const char* CLOSED_TEXT =
      "Closed for the night. The shops and the market open again at 6:00 in the morning. Sleep well!";

  ShopPanel() : GamePanel("ShopPanel") {}
  // Whether the shops are open at the game time now.
  static bool open_now(const struct GameServices& s);

 protected:
  void setup() override;
  void build() override;

 private:
  void buy(const std::string& offer_id);
  std::string _shop;
};

}  // namespace tw
