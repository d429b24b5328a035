#pragma once
// The couple projects: what each still needs, adding coins or bag items to it as a short
// piece of work of the player's character, and which buildings stopped for unpaid upkeep.
#include <cstdint>
#include <string>

#include "ui/panels/game_panel.hpp"

namespace tw {

class ProjectsPanel : public GamePanel {
 public:
  static constexpr double BUILD_SECONDS = 1.1;
  static constexpr double AFTER_ANSWER_SECONDS = 0.8;

  ProjectsPanel();

  // What the "Add" button of a requirement gives: the smaller of what the player holds and
  // what is still missing (0 or less: nothing to give).
  static int64_t give_amount(int64_t held, int64_t need, int64_t have);

 protected:
  void setup() override;
  void build() override;

 private:
  void _give(const std::string& project, const std::string& resource, int64_t qty);
};

}  // namespace tw
