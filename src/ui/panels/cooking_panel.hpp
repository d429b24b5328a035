#pragma once
// The "cooking" panel of the three production stations (the kitchen stove, the feed mill and
// the workshop): the station's running jobs with their countdowns, joining a partner's dish,
// collecting, the station building's state, and the recipes it can start. It follows the
// clock with a refresh every second so countdowns and the join window stay true.
#include <string>

#include "core/json.hpp"
#include "ui/panels/game_panel.hpp"

namespace tw {

class CookingPanel : public GamePanel {
 public:
  struct Title {
    const char* station;
    const char* title;
    const char* icon;
  };
  static constexpr Title TITLES[] = {
      {"stove", "Cooking", "cook"},
      {"feed_mill", "Feed Mill", "mill"},
      {"workshop", "Workshop", "hammer"},
  };
  static constexpr double REFRESH_SECONDS = 1.0;
  static constexpr double COOK_TASK_SECONDS = 1.4;
  static constexpr double COLLECT_TASK_SECONDS = 0.9;
  static constexpr float BAR_WIDTH = 70.0f;

  CookingPanel();

  std::string station;

  void _start(const std::string& recipe_id);
  void _join(const Json& job);
  void _collect(const Json& job);

 protected:
  void setup() override;
  void build() override;

 private:
  void building_row();
};

}  // namespace tw
