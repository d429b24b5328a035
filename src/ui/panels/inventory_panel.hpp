#pragma once
// The shared bag: its limits, a grid of the items by category, and the tapped item's detail,
// from which furniture is placed and floors and wallpapers are applied.
#include <string>
#include <vector>

#include "ui/panels/game_panel.hpp"

namespace tw {

class World;
class GameData;

class InventoryPanel : public GamePanel {
 public:
  static constexpr int COLUMNS = 9;
  static constexpr float SLOT = 44.0f;

  InventoryPanel() : GamePanel("InventoryPanel") {}

  // The bag's item ids with a quantity above 0, by the category order, then by id.
  static std::vector<std::string> sorted_items(const World& world, const GameData& data);
  // The place of an item's category in the order; -1 before all of them.
  static int category_rank(const GameData& data, const std::string& item);

  const std::string& selected() const { return _selected; }
  void select(const std::string& item);

 protected:
  void setup() override;
  void build() override;

 private:
  void fill_detail();
  void place(const std::string& item);
  void use_here(const std::string& item, const std::string& category);

  std::string _selected;
  ui::VBoxContainer* _detail = nullptr;
};

}  // namespace tw
