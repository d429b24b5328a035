/*
 * Builds the settings screen and carries out the choices that end a partnership, a world
 * membership or an account. Switches, sliders and movement buttons write straight to the shared
 * Settings store under their key. Destructive choices go through a question that replaces the
 * body, and a yes spawns one of the coroutines at the top. Those coroutines change local state
 * after the server has agreed, and then use the router to resync or change screens. Services are
 * looked up afresh in each builder and may be null.
 */
#include "ui/panels/settings_panel.hpp"

#include <memory>
#include <utility>

#include "auth/auth.hpp"
#include "core/config.hpp"
#include "core/scheduler.hpp"
#include "core/settings.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/panels/settings_panels.hpp"
#include "ui/router.hpp"
#include "ui/ui_kit.hpp"
#include "ui/widgets/slider.hpp"
#include "ui/widgets/switch.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {

const char* const BULLET = "  \xE2\x80\xA2  ";

// A setting's title sits level with its 44 px control.
void centre_title(HBoxContainer* row) {
  // The title is taken to be the row's first child, so this must run while that holds. An empty
  // row, or one whose first child is not a Control, is left alone.
  if (row && !row->children().empty())
    if (auto* title = dynamic_cast<Control*>(row->children().front().get())) title->set_v_size_flags(SizeShrinkCenter);
}

// Shared ending for leaving a world and deleting an account, called once the server has answered
// ok. The realtime channel is dropped before the world's data is cleared.
void leave_channel_and_world(GameServices& s) {
  if (s.realtime) s.realtime->disconnect_world();
  if (s.world) s.world->clear();
}

// The panel and router are resolved from their Refs after the await, because the player may have
// closed the panel while the call ran. A refusal refreshes the panel, which brings the rows back
// in place of the question.
Task<void> unlink(Ref<GamePanel> panel, GameServices* s, Ref<Router> router) {
  Json answer = co_await s->net->unlink_partner();
  GamePanel* p = panel.get();
  if (!jbool(answer, "ok")) {
    s->ui().warn(s->net->friendly(answer));
    if (p) p->refresh();
    co_return;
  }
  if (p) p->close();
  if (Router* r = router.get()) r->resync();
}

// Handles both leaving and closing: close_it picks the call, and everything after it is the same.
// The local world is cleared after an ok answer, so a refused call keeps the session as it was.
Task<void> leave(Ref<GamePanel> panel, GameServices* s, Ref<Router> router, bool close_it) {
  Json answer;
  // Apart: g++ 12 miscompiles co_await in both arms of a conditional.
  if (close_it)
    answer = co_await s->net->close_world(SettingsPanel::CLOSE_WORD);
  else
    answer = co_await s->net->leave_world();
  if (!jbool(answer, "ok")) {
    // The question stays, so the player can try again or cancel.
    s->ui().warn(s->net->friendly(answer));
    co_return;
  }
  if (GamePanel* p = panel.get()) p->close();
  leave_channel_and_world(*s);
  if (Router* r = router.get()) r->go("world_select");
}

// Deletes on the server first and touches nothing local until that succeeds. Panel, world and
// sign-in are then taken down in that order.
Task<void> delete_account(Ref<GamePanel> panel, GameServices* s, Ref<Router> router) {
  Json answer = co_await s->net->delete_account();
  if (!jbool(answer, "ok")) {
    // This error has its own text with the web page to use instead; other errors get the general
    // friendly wording.
    if (jstr(answer, "error") == "not_configured") {
      const std::string page = s->config ? s->config->account_deletion_url() : std::string();
      s->ui().warn(SettingsPanel::NOT_CONFIGURED_TEXT + page);
    } else {
      s->ui().warn(s->net->friendly(answer));
    }
    co_return;
  }
  if (GamePanel* p = panel.get()) p->close();
  leave_channel_and_world(*s);
  // The sign-out is awaited, so it has finished before the farewell message is shown and the title
  // screen opens.
  if (s->auth) co_await s->auth->sign_out();
  s->ui().info(SettingsPanel::DELETED_TEXT);
  if (Router* r = router.get()) r->go("title");
}

}  // namespace

SettingsPanel::SettingsPanel() : GamePanel("SettingsPanel") {}

void SettingsPanel::setup() {
  title_text = "Settings";
  title_icon = "settings";
}

// Hands the task over to the scheduler, which keeps it running apart from this panel. Without
// services or a scheduler nothing is spawned.
void SettingsPanel::_run(Task<void> task) {
  GameServices* s = panel_tools::services(*this);
  if (s && s->scheduler) s->scheduler->spawn(std::move(task));
}

// Also serves to undo a question: cancelling one refreshes the panel, which puts these rows back.
void SettingsPanel::build() {
  GameServices* s = panel_tools::services(*this);
  const Config* config = s ? s->config : nullptr;

  if (auto* r = row(UIKit::ui_icon("book"), "How to play",
                    "A short guide: farming, animals, food and energy, plots, the market, your partner")) {
    r->set_name("Row_guide");
    row_button(r, UIKit::button("Open guide", [] { GameUI::open("guide"); }, "PrimaryButton", "book"));
  }
  // Either condition is enough: a tester sees the row in a normal build, and a development build
  // shows it to everyone.
  const bool tester = s && s->ui().tester();
  if (tester || (config && config->is_dev_build())) {
    auto* r = row(UIKit::ui_icon("star"), "Tester tools",
                  "Coins, stars, items, time, weather, unlocks: everything you need to try things out");
    r->set_name("Row_tools");
    row_button(r, UIKit::button("Open", [] { GameUI::open("debug"); }, "", "settings"));
  }

  section("SOUND");
  _toggle("Music", "music_on");
  _slider("Music volume", "music_volume", 0.0, 1.0);
  _toggle("Sound effects", "sfx_on");
  _slider("Effects volume", "sfx_volume", 0.0, 1.0);

  section("COMFORT & ACCESSIBILITY");
  _slider("Interface size", "ui_scale", 0.85, 1.4);
  _toggle("High contrast", "high_contrast");
  _toggle("Reduced motion", "reduced_motion");
  _toggle("Vibration", "vibration");
  _toggle("Show which room my partner is in", "show_partner_room");
  _movement();

  _world_rows();
  _account_rows();

  const std::string version = config ? config->app_version() : std::string();
  const bool local = config && config->is_local();
  auto* v = body->add(UIKit::label(fill("Tansywick v%s" + std::string(BULLET) + "%s",
                                        {version, local ? "offline sandbox" : "online"}),
                                   "SmallLabel"));
  v->set_name("Version");
}

// Sizes the control but does not take it over: the caller still owns it and adds it to the
// returned row, so the title is the first child when it is centred. The control must not be null.
HBoxContainer* SettingsPanel::_setting_row(const std::string& label, const std::string& key, Control* control,
                                           Vec2 min_size) {
  auto* r = row({}, label);
  r->set_name("Setting_" + key);
  centre_title(r);
  control->set_custom_minimum_size(min_size);
  control->set_v_size_flags(SizeShrinkCenter);
  return r;
}

Settings* SettingsPanel::_settings() const {
  GameServices* s = panel_tools::services(*this);
  return s ? s->settings : nullptr;
}

void SettingsPanel::_toggle(const std::string& label, const std::string& key) {
  Settings* settings = _settings();
  auto made = std::make_unique<Switch>();
  // The raw pointer is taken before ownership moves into the row, as the switch is still set up
  // afterwards.
  auto* sw = made.get();
  _setting_row(label, key, sw, SWITCH_MIN)->add(std::move(made));
  // The stored value is shown without a signal and before the handler is connected, so that
  // building the panel does not write the setting back.
  if (settings) sw->set_pressed_no_signal(settings->get_bool(key));
  sw->toggled.connect([settings, key](bool on) {
    UIKit::tap_feedback();
    if (settings) settings->set_value(key, on);
  });
}

// Works like the toggle, with the range set before the value so that the value lands in its own
// scale. A step of 0.05 divides a volume from 0 to 1 into 20 steps and the interface size from
// 0.85 to 1.4 into 11. Without settings the slider rests at its minimum.
void SettingsPanel::_slider(const std::string& label, const std::string& key, double min, double max) {
  Settings* settings = _settings();
  auto made = std::make_unique<Slider>();
  auto* sl = made.get();
  _setting_row(label, key, sl, SLIDER_MIN)->add(std::move(made));
  sl->set_range(min, max, SLIDER_STEP);
  sl->set_value_no_signal(settings ? settings->get_real(key) : min);
  sl->value_changed.connect([settings, key](double v) {
    if (settings) settings->set_value(key, v);
  });
}

// Two plain buttons act as one choice, with the current mode marked by the primary style. Without
// settings the joystick is marked.
void SettingsPanel::_movement() {
  Settings* settings = _settings();
  const std::string mode = settings ? settings->get_text("control_mode") : std::string("joystick");
  auto* r = row({}, "Movement", "Joystick, or tap where you want to go");
  r->set_name("Setting_control_mode");
  for (const auto& [text, value] : {std::pair<const char*, const char*>{"Joystick", "joystick"},
                                    std::pair<const char*, const char*>{"Tap to move", "tap"}}) {
    // Copied into a string of its own for the handler to capture.
    const std::string v = value;
    row_button(r, UIKit::button(
        text,
        [this, settings, v] {
          if (settings) settings->set_value("control_mode", v);
          // The styles are chosen while building, so the mark moves to the new mode only after a
          // rebuild.
          queue_refresh();
        },
        mode == v ? "PrimaryButton" : ""));
  }
}

// Which rows appear depends on whether there is a partner: the invite and closing rows are for a
// player alone, the unlink row for a pair, and the character and leaving rows for both. Without a
// world the whole section is left out.
void SettingsPanel::_world_rows() {
  GameServices* s = panel_tools::services(*this);
  World* world = s ? s->world : nullptr;
  if (!world) return;
  section("OUR WORLD");
  const Json& partner = world->partner();
  const bool paired = !partner.empty();
  // The handlers keep Refs to the panel and router, because the calls they start can outlast
  // either one.
  Ref<GamePanel> self(this);
  Ref<Router> router(router_of(*this));

  if (!paired) {
    const std::string code = jstr(world->invite(), "code");
    auto* r = row(UIKit::ui_icon("heart"), "Invite code", code.empty() ? "Make a new code to invite your partner" : code);
    r->set_name("Row_invite");
    row_button(r, UIKit::button("Show code", [this, router] {
      close();
      if (Router* rt = router.get()) rt->go("invite");
    }));
  }

  auto* me = row(UIKit::ui_icon("happy"), "My character", "Change your look or name");
  me->set_name("Row_character");
  row_button(me, UIKit::button("Edit", [world, router] {
    Router* rt = router.get();
    if (!rt) return;
    // The character must be handed to the router before the change of screen, so that it is there
    // when the screen opens.
    rt->character = world->me();
    rt->go("character");
  }));

  if (paired) {
    const std::string name = jstr(partner, "name");
    // The fallback for a nameless partner is capitalised here because it opens the sentence, and
    // lower case in the question below, where it stands in the middle.
    auto* r = row(UIKit::ui_icon("offline"), "Unlink partner",
                  fill("%s leaves this world (their account is kept). You keep the world.",
                       {name.empty() ? "Your partner" : name}));
    r->set_name("Row_unlink");
    const std::string question = fill("Unlink %s from this world?", {name.empty() ? "your partner" : name});
    _destructive(r, "Unlink", question, [self, s, router] { return unlink(self, s, router); });
  }

  auto* lv = row(UIKit::ui_icon("arrow_left"), "Leave this world",
                 "Your partner keeps the world. Your account and character stay.");
  lv->set_name("Row_leave");
  _destructive(lv, "Leave", "Leave this world? Your partner keeps it.",
               [self, s, router] { return leave(self, s, router, false); });

  if (!paired) {
    auto* r = row(UIKit::ui_icon("close"), "Close this world", "Deletes the world. Only possible when you live here alone.");
    r->set_name("Row_close");
    // The same coroutine as for leaving, with the flag set so that it sends the closing call with
    // its confirmation word.
    _destructive(r, "Close world", "Close and delete this world forever?",
                 [self, s, router] { return leave(self, s, router, true); });
  }
}

void SettingsPanel::_account_rows() {
  GameServices* s = panel_tools::services(*this);
  const Config* config = s ? s->config : nullptr;
  Ref<GamePanel> self(this);
  Ref<Router> router(router_of(*this));
  section("ACCOUNT");

  auto* prof = row(UIKit::ui_icon("happy"), "My profile", "Your character, account and world");
  prof->set_name("Row_profile");
  row_button(prof, UIKit::button("Open", [] { GameUI::open("profile"); }));

  auto* out = row({}, "Sign out");
  out->set_name("Row_sign_out");
  row_button(out, UIKit::button("Sign out", [this, router] {
    // Signing out is the router's own task and starts at once, without the question the deletion
    // below asks.
    if (Router* rt = router.get()) _run(rt->sign_out());
  }));

  const std::string privacy = config ? config->privacy_policy_url() : std::string();
  // The row is left out when the config gives no address to open.
  if (!privacy.empty()) {
    auto* r = row({}, "Privacy policy");
    r->set_name("Row_privacy");
    Engine* engine = s ? s->engine : nullptr;
    row_button(r, UIKit::button("Open", [engine, privacy] {
      if (engine) engine->device().open_url(privacy);
    }));
  }

  auto* del = row(UIKit::ui_icon("close"), "Delete my account",
                  "Removes your profile and character and anonymises your history. Your partner keeps the world.");
  del->set_name("Row_delete");
  _destructive(del, "Delete", "Delete your account permanently? This can't be undone.",
               [self, s, router] { return delete_account(self, s, router); });
}

// Takes a function that makes the task rather than a task, so no call exists until the player says
// yes. Each yes makes a new one, which matters when leaving fails: the question stays up, and a
// second press starts a second call.
void SettingsPanel::_destructive(HBoxContainer* r, const std::string& label, const std::string& question,
                                 std::function<Task<void>()> start) {
  GameServices* s = panel_tools::services(*this);
  row_button(r, UIKit::button(
                    label,
                    [this, s, question, start] {
                      confirm(question, [this, s, start] {
                        // The coroutines use net without testing it, so it is tested here for all
                        // of them.
                        if (s && s->net) _run(start());
                      });
                    },
                    "DangerButton"));
}

// Clears the rows and shows the question with its two buttons. Cancel rebuilds the panel, but yes
// just runs the choice, so the choice has to close or refresh the panel itself if the question is
// to go away. Does nothing before the panel has a body.
void SettingsPanel::confirm(const std::string& question, std::function<void()> choice) {
  if (!body) return;
  UIKit::clear(body);
  auto* q = body->add(UIKit::wrap_label(question, "", QUESTION_MIN_WIDTH));
  q->set_name("Question");
  auto* r = body->add(UIKit::hbox(8));
  r->set_name("Confirm");
  row_button(r, UIKit::button("Cancel", [this] { refresh(); }));
  row_button(r, UIKit::button("Yes, I'm sure", std::move(choice), "DangerButton"));
}

}  // namespace tw
