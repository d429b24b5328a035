#pragma once
// The koi pond's or the water trough's animals, each with its most pressing state and the way
// to its care panel; the trough also waters every thirsty animal at once.
#include <string>
#include <vector>

#include "core/json.hpp"
#include "ui/panels/game_panel.hpp"

namespace tw {

class AnimalListPanel : public GamePanel {
 public:
  AnimalListPanel() : GamePanel("AnimalListPanel") {}

  bool pond_mode() const { return jstr(args, "mode", "pond") == "pond"; }
  // The animals this board looks after, in the world's order.
  std::vector<Json> listed() const;
  // Those of them the trough can water now.
  std::vector<std::string> thirsty() const;
  // The row's state word for an animal.
  std::string state_text(const Json& animal) const;

  void _water_all(const std::vector<std::string>& ids);

 protected:
  void setup() override;
  void build() override;
};

}  // namespace tw
