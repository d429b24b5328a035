#pragma once
// The in-game "Buildings" panel: what upkeep is, the storm-damaged buildings with their
// repair, and every built building with a fee, its state and one payment button per allowed
// period. Opened for one building, that building comes first and is tinted. Its table of
// building display names is the one every part of the interface names buildings with.
#include <cstdint>
#include <string>

#include "ui/panels/game_panel.hpp"

namespace tw {

class UpkeepPanel : public GamePanel {
 public:
  static constexpr Color UPKEEP_TINT{1.0f, 1.0f, 0.85f, 1.0f};
  static constexpr Color DAMAGE_TINT{1.0f, 0.93f, 0.85f, 1.0f};

  UpkeepPanel();

  // "Feed Mill", "Workshop", "Barn", "Greenhouse"; any other id in words, each capitalised.
  static std::string building_name(const std::string& building_id);
  // What the building does ("works" for one outside the table).
  static std::string building_does(const std::string& building_id);
  // "6h" below a day, else "1 day" or "%d days".
  static std::string span_text(double seconds);

 protected:
  void setup() override;
  void build() override;

 private:
  void repair_row(const std::string& building, bool highlighted);
  void _pay(const std::string& building, int64_t days);
  void _repair(const std::string& building);
};

}  // namespace tw
