/*
 * Collects the birth date and gender for a player's profile and stores them through Net. build()
 * fills the form from what the router's profile already holds, and the Continue button runs save()
 * as a task. save() checks the form, sends it and gives the result to the router, which goes on
 * from there.
 */
#include "ui/screens/about_you_screen.hpp"

#include "networking/net.hpp"
#include "ui/profile_form.hpp"
#include "ui/router.hpp"
#include "ui/ui_kit.hpp"

namespace tw {

using namespace ui;

AboutYouScreen::AboutYouScreen(Router& router) : ScreenBase(router, "AboutYouScreen") {}

void AboutYouScreen::build() {
  content->add(UIKit::label("A little about you", "TitleLabel", HAlign::Center));
  auto* intro = content->add(UIKit::wrap_label(
      "We use this to make your character, and to help you back in if you ever forget your password. Nobody else "
      "sees it.",
      "", 360));
  intro->set_h_size_flags(SizeShrinkCenter);
  const Json& profile = router().profile;
  VBoxContainer* box = card();
  _form = box->add(std::make_unique<ProfileForm>(false, jstr(profile, "gender")));
  const std::string born = jstr(profile, "birth_date");
  if (!born.empty()) _form->set_birth_date(born);
  auto* go_on = content->add(UIKit::button("Continue", [this] { run(save()); }, "PrimaryButton", "check"));
  go_on->set_h_size_flags(SizeShrinkCenter);
  _status = content->add(UIKit::wrap_label("", "SmallLabel", 320));
  _status->set_name("Status");
  _status->set_h_align(HAlign::Center);
}

Task<void> AboutYouScreen::save() {
  auto alive = this->alive();
  const std::string missing = _form->missing();
  if (!missing.empty()) {
    _status->set_text(missing);
    co_return;
  }
  _status->set_text("Saving...");
  Net* net = services().net;
  Json answer = co_await net->save_profile_details(_form->birth_date(), _form->gender());
  // The screen may be gone once the answer arrives, so the flag is tested before any member is
  // touched again.
  if (!*alive) co_return;
  if (!jbool(answer, "ok")) {
    _status->set_text(net->friendly(answer));
    co_return;
  }
  // The new profile is in place before after_profile() goes on; an answer without a profile object
  // leaves an empty one.
  router().profile = jget(answer, "profile").is_object() ? jget(answer, "profile") : Json::object();
  router().after_profile();
}

}  // namespace tw
