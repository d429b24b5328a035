#pragma once
// The in-game "Buildings" panel (upkeep and storm repairs). For now it holds only the one
// table of building display names that every part of the interface names buildings with.
#include <string>

namespace tw {

class UpkeepPanel {
 public:
  // "Feed Mill", "Workshop", "Barn", "Greenhouse"; any other id in words, each capitalised.
  static std::string building_name(const std::string& building_id);
};

}  // namespace tw
