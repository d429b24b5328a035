#pragma once
// The about-you screen: the date of birth and gender a signed-in player's profile lacks.
#include "ui/screens/screen_base.hpp"

namespace tw {

class ProfileForm;

class AboutYouScreen : public ScreenBase {
 public:
  explicit AboutYouScreen(Router& router);

  ProfileForm* form() const { return _form; }
  ui::Label* status() const { return _status; }

 protected:
  void build() override;

 private:
  Task<void> save();

  ProfileForm* _form = nullptr;
  ui::Label* _status = nullptr;
};

}  // namespace tw
