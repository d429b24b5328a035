#pragma once
// The first screen of every run and the one after signing out: resumes a stored session (or
// a browser sign-in that just came back), offers the sign-in methods the configuration
// enables, runs password recovery, guards against a second browser tab and, in development
// builds, offers the development sign-in and a second local player. A successful sign-in
// hands over to the router.
#include <string>

#include "ui/screens/screen_base.hpp"

namespace tw {

class ProfileForm;

class TitleScreen : public ScreenBase {
 public:
  static constexpr const char* TAGLINE = "A little world, just for the two of you.";

  explicit TitleScreen(Router& router);

  // The status line below the buttons.
  ui::Label* status() const { return _status; }
  ui::VBoxContainer* buttons() const { return _buttons; }

  // The views (each rebuilds the buttons column).
  void show_busy(const std::string& text);
  void show_sign_in(const std::string& status_text = "");
  void show_recovery(const std::string& email = "", const std::string& world_name = "",
                     const std::string& birth_date = "", const std::string& status_text = "");
  void show_other_tab();

 protected:
  void build() override;

 private:
  Task<void> resume();
  Task<void> sign_in_sandbox();
  Task<void> sign_in_google();
  Task<void> sign_in_dev();
  Task<void> sign_in_email(bool create);
  Task<void> reset_password();
  Task<void> take_over_tab();
  Task<void> after_sign_in(Json answer, std::string email_back = "");
  void add_email_form();
  void add_dev_multiplayer_button();
  void open_second_player();
  std::string failure_text(const Json& answer) const;

  ui::VBoxContainer* _buttons = nullptr;
  ui::Label* _status = nullptr;
  ui::LineEdit* _email = nullptr;
  ui::LineEdit* _password = nullptr;
  ui::LineEdit* _world_name = nullptr;
  ui::LineEdit* _new_password = nullptr;
  ProfileForm* _date = nullptr;
};

}  // namespace tw
