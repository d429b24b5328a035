/*
 * Puts up the code that lets the partner join and leaves for the game once the world counts two
 * members. build() lays out the column, then shows the world's known code or asks the server for
 * one. Member changes, presence updates and a world_full answer all lead to partner_check(), while
 * process() keeps asking the router to resync. The first check that finds two members sets
 * _moving_in, so the farewell and the move to the game run once.
 */
#include "ui/screens/invite_screen.hpp"

#include "core/config.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine.hpp"
#include "multiplayer/partner.hpp"
#include "networking/net.hpp"
#include "ui/router.hpp"
#include "ui/ui_kit.hpp"

namespace tw {

using namespace ui;

InviteScreen::InviteScreen(Router& router) : ScreenBase(router, "InviteScreen") {}

void InviteScreen::build() {
  const GameServices& s = services();
  content->add(UIKit::label("Invite your partner", "TitleLabel", HAlign::Center));
  auto* intro = content->add(UIKit::wrap_label(
      "Send them this code. They sign in, create their character, and choose \"Join your partner\".", "", 360));
  intro->set_h_size_flags(SizeShrinkCenter);
  VBoxContainer* box = card();
  _code_label = box->add(UIKit::label("...", "TitleLabel", HAlign::Center));
  _code_label->set_name("Code");
  _code_label->add_theme_font_size_override("font_size", CODE_FONT_SIZE);
  auto* row = box->add(UIKit::hbox(8));
  row->set_alignment(BoxAlign::Center);
  row->add(UIKit::button("Copy code", [this] { copy_code(); }, "", "note"));
  row->add(UIKit::button("New code", [this] { run(new_code()); }, "", "rotate"));
  _status = content->add(UIKit::wrap_label("Waiting for your partner...", "SmallLabel", 320));
  _status->set_name("Status");
  _status->set_h_align(HAlign::Center);
  auto* home = content->add(UIKit::button("Go home (they can join any time)", [this] { router().go("game"); },
                                          "PrimaryButton", "home"));
  home->set_h_size_flags(SizeShrinkCenter);

  // A code the world already holds is reused; opening the screen asks for a fresh one just when
  // there is none.
  const std::string known = s.world ? jstr(s.world->invite(), "code") : std::string();
  if (!known.empty())
    show_code(known);
  else
    run(new_code());
  if (s.world) s.world->members_changed.connect(_links, [this] { partner_check(); });
  if (s.partner) s.partner->presence_updated.connect(_links, [this](bool, const std::string&) { partner_check(); });
}

void InviteScreen::process(double dt) {
  _timer += dt;
  if (_timer < RESYNC_SECONDS) return;
  // Starts again from zero instead of subtracting the interval, so one very long frame causes a
  // single resync and not a burst.
  _timer = 0.0;
  // A partner who joined is seen even without a realtime notice.
  router().resync();
}

void InviteScreen::show_code(const std::string& code) {
  _code = code;
  _code_label->set_text(code.empty() ? "..." : code);
}

void InviteScreen::copy_code() {
  const GameServices& s = services();
  if (_code.empty()) return;
  if (s.engine) s.engine->device().clipboard_set(_code);
  s.ui().success("Copied! Send it to your partner.", "check");
}

Task<void> InviteScreen::new_code() {
  auto alive = this->alive();
  const GameServices& s = services();
  Json answer = co_await s.net->create_invite();
  // The screen may be gone after the wait. The local shared flag is still readable then, but no
  // member is, so this test comes first.
  if (!*alive) co_return;
  if (!jbool(answer, "ok")) {
    // A full world means the partner is already in. Other failures leave the code on show
    // untouched.
    if (jstr(answer, "error") == "world_full") partner_check();
    co_return;
  }
  const std::string code = jstr(jobj(answer, "invite"), "code");
  if (code.empty()) co_return;
  show_code(code);
  if (s.config && s.config->is_dev_build()) router().write_dev_invite_code(code);
}

void InviteScreen::partner_check() {
  const GameServices& s = services();
  // Several signals can report the same arrival; later ones stop at _moving_in.
  if (_moving_in || !s.world || s.world->members().size() < 2) return;
  _moving_in = true;
  _status->set_text(fill("%s moved in!", {s.world->partner_name()}));
  if (s.audio) s.audio->sfx("level_up");
  run(move_on());
}

Task<void> InviteScreen::move_on() {
  auto alive = this->alive();
  // The pause of 1.2 seconds leaves the news readable before the screen changes.
  co_await services().scheduler->wait(MOVE_ON_SECONDS);
  if (*alive) router().go("game");
}

}  // namespace tw
