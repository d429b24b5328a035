#pragma once
// World selection: start a new world, or join the partner's with an invite code.
#include "ui/screens/screen_base.hpp"

namespace tw {

class WorldSelectScreen : public ScreenBase {
 public:
  static constexpr int MIN_CODE = 6;

  explicit WorldSelectScreen(Router& router);

  ui::LineEdit* name_field() const { return _name; }
  ui::LineEdit* code_field() const { return _code; }
  ui::Label* status() const { return _status; }

 protected:
  void build() override;

 private:
  Task<void> create();
  Task<void> join();
  void join_profile_a();

  ui::LineEdit* _name = nullptr;
  ui::LineEdit* _code = nullptr;
  ui::Label* _status = nullptr;
};

}  // namespace tw
