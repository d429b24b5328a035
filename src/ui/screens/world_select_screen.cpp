/*
 * Lets a signed-in player start a world or join the partner's, and hands the resulting state to
 * the router. build() sets two cards side by side, and create() and join() share one pattern: show
 * progress in the status line, await the server, then either show the friendly reason or call
 * world_ready(). In development builds, create() leaves its invite code with the router, and
 * join_profile_a() picks one up from there.
 */
#include "ui/screens/world_select_screen.hpp"


#include "core/analytics.hpp"
#include "core/config.hpp"
#include "core/strings.hpp"
#include "networking/net.hpp"
#include "ui/router.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"

namespace tw {

using namespace ui;

WorldSelectScreen::WorldSelectScreen(Router& router) : ScreenBase(router, "WorldSelectScreen") {}

void WorldSelectScreen::build() {
  content->add(UIKit::label("Your little world", "TitleLabel", HAlign::Center));
  auto* intro = content->add(UIKit::wrap_label(
      "Each world belongs to exactly two people. Start one and invite your partner, or join theirs.", "", 360));
  intro->set_h_size_flags(SizeShrinkCenter);

  // The two cards side by side, so the whole screen fits a small window.
  auto* both = content->add(UIKit::hbox(10));
  both->set_alignment(BoxAlign::Center);
  VBoxContainer* start = card(both);
  start->add(UIKit::label("Start a new world"));
  _name = start->add(std::make_unique<LineEdit>("WorldName"));
  _name->set_max_length(32);
  _name->set_text("Our Tansywick");
  _name->set_custom_minimum_size({0, UITheme::TOUCH_MIN});
  start->add(UIKit::button("Create our world", [this] { run(create()); }, "PrimaryButton", "home"));

  VBoxContainer* joining = card(both);
  joining->add(UIKit::label("Join your partner"));
  _code = joining->add(std::make_unique<LineEdit>("InviteCode"));
  _code->set_placeholder("Invite code, e.g. PINE-7K2");
  _code->set_max_length(10);
  _code->set_custom_minimum_size({0, UITheme::TOUCH_MIN});
  LineEdit* code = _code;
  // Capitals while typing, the caret where it was.
  _code->text_changed.connect([code](const std::string& text) {
    const std::string upper = ascii_upper(text);
    // Text already in capitals needs no change. This also ends the matter if setting the text
    // below reports a change again.
    if (upper == text) return;
    // Read before the text is replaced. Changing ASCII case keeps the length, so the old position
    // still fits: with the caret after "pi" in "pine", it stays after "PI" in "PINE".
    const size_t caret = code->caret();
    code->set_text(upper);
    code->set_caret(caret);
  });
  joining->add(UIKit::button("Join", [this] { run(join()); }, "", "heart"));

  _status = content->add(UIKit::wrap_label("", "SmallLabel", 320));
  _status->set_name("Status");
  _status->set_h_align(HAlign::Center);

  const Config* config = services().config;
  // Offered to the other local profiles, not to A, whose world they join.
  if (config && config->is_dev_build() && config->is_local() && config->profile() != "A")
    content->add(UIKit::button("Test Multiplayer: join profile A's world", [this] { join_profile_a(); }));
}

Task<void> WorldSelectScreen::create() {
  auto alive = this->alive();
  const GameServices& s = services();
  _status->set_text("Building your home...");
  Json answer = co_await s.net->create_world(ascii_trim(_name->text()));
  // Nothing of the screen, the status label included, may be touched after the wait until this
  // says it still exists.
  if (!*alive) co_return;
  if (!jbool(answer, "ok")) {
    _status->set_text(s.net->friendly(answer));
    co_return;
  }
  if (s.analytics) s.analytics->track("world_created");
  if (s.config && s.config->is_dev_build()) {
    const std::string code = jstr(jobj(answer, "invite"), "code");
    // Stored before world_ready(), which may lead away from this screen, so a second profile can
    // find it.
    if (!code.empty()) router().write_dev_invite_code(code);
  }
  router().world_ready(jget(answer, "state"));
}

Task<void> WorldSelectScreen::join() {
  auto alive = this->alive();
  const GameServices& s = services();
  const std::string typed = _code->text();
  // Spaces around the code don't count towards the minimum of 6: "PINE-7K2" has 8 and passes, "
  // PINE- " has 5 and is refused without asking the server.
  if (ascii_trim(typed).size() < size_t(MIN_CODE)) {
    _status->set_text("Codes look like PINE-7K2.");
    co_return;
  }
  _status->set_text("Knocking on the door...");
  Json answer = co_await s.net->join_world(typed);
  if (!*alive) co_return;
  if (!jbool(answer, "ok")) {
    _status->set_text(s.net->friendly(answer));
    co_return;
  }
  if (s.analytics) s.analytics->track("partner_joined");
  router().world_ready(jget(answer, "state"));
}

void WorldSelectScreen::join_profile_a() {
  const std::string code = router().dev_invite_code();
  if (code.empty()) {
    _status->set_text("Start profile A first and create a world.");
    return;
  }
  // join() reads the code from the field, so the field has to be filled first.
  _code->set_text(code);
  run(join());
}

}  // namespace tw
