#pragma once
// The goals panel: one period's quest rows (today, this week, big goals, together), their
// claims, and on today's tab the daily bonus.
#include <string>

#include "core/json.hpp"
#include "ui/panels/game_panel.hpp"

namespace tw {

class QuestPanel : public GamePanel {
 public:
  QuestPanel();

  // "today", "week", "long" or "couple"; starts at "today" on every opening.
  std::string tab = "today";
  void set_tab(const std::string& key);

  // The quest kind a tab lists.
  static std::string kind_of(const std::string& tab);
  // "%d coins" and "%d star(s)" of a reward, joined by ", ".
  static std::string rewards_text(const Json& reward);

 protected:
  void setup() override;
  void build() override;
  void extra_header(ui::HBoxContainer* row) override;

 private:
  void _claim(const std::string& quest, const std::string& period);
  void _bonus();
  void fill_header();

  ui::HBoxContainer* _tabs = nullptr;
};

}  // namespace tw
