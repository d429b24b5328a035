#pragma once
// Selling bag items for their fixed price in chosen quantities; only a closed notice at
// night. The chosen quantity of each item lasts as long as the panel.
#include <cstdint>
#include <map>
#include <string>

#include "ui/panels/game_panel.hpp"

namespace tw {

class MarketPanel : public GamePanel {
 public:
  MarketPanel() : GamePanel("MarketPanel") {}

  const std::map<std::string, int64_t>& chosen() const { return _qty; }

 protected:
  void setup() override;
  void build() override;

 private:
  void sell(const std::string& item, int64_t qty);
  std::map<std::string, int64_t> _qty;
};

}  // namespace tw
