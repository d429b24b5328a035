#pragma once
// The invite screen: shows the founder the code for the partner while the world waits for
// its second member, and moves on to the game once the partner has moved in.
#include <string>

#include "ui/screens/screen_base.hpp"

namespace tw {

class InviteScreen : public ScreenBase {
 public:
  static constexpr double RESYNC_SECONDS = 5.0;
  static constexpr double MOVE_ON_SECONDS = 1.2;
  static constexpr int CODE_FONT_SIZE = 40;

  explicit InviteScreen(Router& router);

  const std::string& code() const { return _code; }
  ui::Label* code_label() const { return _code_label; }
  ui::Label* status() const { return _status; }

 protected:
  void build() override;
  void process(double dt) override;

 private:
  void show_code(const std::string& code);
  Task<void> new_code();
  Task<void> move_on();
  void copy_code();
  void partner_check();

  std::string _code;
  ui::Label* _code_label = nullptr;
  ui::Label* _status = nullptr;
  double _timer = 0.0;
  bool _moving_in = false;
};

}  // namespace tw
