#pragma once
// How to play: eleven topics of short lines, some quoting the current balance values.
#include <string>
#include <vector>

#include "ui/panels/game_panel.hpp"

namespace tw {

class GameData;

class GuidePanel : public GamePanel {
 public:
  struct Topic {
    std::string icon, heading;
    std::vector<std::string> lines;
  };
  // The topics in their order, with the values of that data filled in.
  static std::vector<Topic> topics(const GameData& gd);

  GuidePanel();

 protected:
  void setup() override;
  void build() override;

 private:
  void _topic(const Topic& t);
};

}  // namespace tw
