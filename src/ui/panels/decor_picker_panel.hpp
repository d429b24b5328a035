#pragma once
// What to put in the room being decorated: the bag's furniture that may stand there, or, on
// the styles tab, the floors and wallpapers for the room.
#include <string>

#include "ui/panels/game_panel.hpp"

namespace tw {

class DecorPickerPanel : public GamePanel {
 public:
  static constexpr int COLUMNS = 8;
  static constexpr float SLOT = 52.0f;
  static constexpr float STYLE_SLOT = 48.0f;
  static constexpr float NOT_OWNED_ALPHA = 0.35f;

  DecorPickerPanel() : GamePanel("DecorPickerPanel") {}

 protected:
  void setup() override;
  void build() override;

 private:
  void build_styles();
  void build_furniture();
  void pick_furniture(const std::string& item);
  void pick_style(const std::string& kind, const std::string& item, bool owned);
};

}  // namespace tw
