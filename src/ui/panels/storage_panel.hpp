#pragma once
// The attic's chest: items move between it and the bag, as much as the bag has room for.
#include <string>

#include "ui/panels/game_panel.hpp"

namespace tw {

class StoragePanel : public GamePanel {
 public:
  // The most one request moves.
  static constexpr int64_t MAX_MOVE = 999;

  StoragePanel() : GamePanel("StoragePanel") {}

 protected:
  void setup() override;
  void build() override;

 private:
  void move(const std::string& action, const std::string& item, int64_t qty);
};

}  // namespace tw
