#pragma once
// The player's settings, the world membership and the account, with a confirmation before
// every choice that cannot be taken back.
#include <functional>
#include <string>

#include "core/json.hpp"
#include "core/task.hpp"
#include "ui/panels/game_panel.hpp"

namespace tw {

class Settings;

class SettingsPanel : public GamePanel {
 public:
  static constexpr Vec2 SWITCH_MIN{60, 44};
  static constexpr Vec2 SLIDER_MIN{160, 44};
  static constexpr double SLIDER_STEP = 0.05;
  static constexpr float QUESTION_MIN_WIDTH = 420.0f;
  static constexpr const char* DELETED_TEXT = "Your account has been deleted. Take care!";
  static constexpr const char* NOT_CONFIGURED_TEXT =
      "Account deletion isn't configured in this build. Use the web page: ";
  static constexpr const char* CLOSE_WORD = "CLOSE";

  SettingsPanel();

  // Replaces the body by the question; "Yes, I'm sure" runs the choice.
  void confirm(const std::string& question, std::function<void()> choice);

 protected:
  void setup() override;
  void build() override;

 private:
  // A setting's row with its control (added by the caller) at the size given.
  ui::HBoxContainer* _setting_row(const std::string& label, const std::string& key, ui::Control* control,
                                  Vec2 min_size);
  Settings* _settings() const;
  void _toggle(const std::string& label, const std::string& key);
  void _slider(const std::string& label, const std::string& key, double min, double max);
  void _movement();
  void _world_rows();
  void _account_rows();
  void _run(Task<void> task);
  // A danger button that asks the question before starting the choice's call.
  void _destructive(ui::HBoxContainer* row, const std::string& label, const std::string& question,
                    std::function<Task<void>()> start);
};

}  // namespace tw
