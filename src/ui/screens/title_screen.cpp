/*
 * Takes the player from start-up to a signed-in session and then hands over to the router. build()
 * makes a fixed frame with an empty buttons column and starts resume(), which tries a returning
 * browser sign-in, then a stored session, then the sign-in view. The views share that column and
 * its field pointers: show_busy() empties both, and the other views call it first and fill them
 * again. The sign-in steps read their input, show a busy text, await the answer and pass it to
 * after_sign_in(), which enters the game or returns to the form with the reason.
 */
#include "ui/screens/title_screen.hpp"

#include "auth/auth.hpp"
#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/scheduler.hpp"
#include "core/settings.hpp"
#include "core/strings.hpp"
#include "core/web_platform.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine.hpp"
#include "engine/engine_textures.hpp"
#include "networking/net.hpp"
#include "ui/profile_form.hpp"
#include "ui/router.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"

namespace tw {

using namespace ui;

namespace {

std::unique_ptr<LineEdit> field(const std::string& placeholder, int max_length, KeyboardType kind = KeyboardType::Default) {
  auto f = std::make_unique<LineEdit>(placeholder);
  f->set_placeholder(placeholder);
  f->set_max_length(max_length);
  f->set_keyboard_type(kind);
  f->set_custom_minimum_size({280, UITheme::TOUCH_MIN});
  // The password keyboard and the hidden text go together, so callers choose both with one
  // argument.
  if (kind == KeyboardType::Password) f->set_secret(true);
  return f;
}

// A null field counts as empty, because show_busy() resets the pointers whenever the view changes.
std::string trimmed(const LineEdit* f) { return f ? ascii_trim(f->text()) : std::string(); }

// Characters, as the server counts a password's length.
size_t code_points(const std::string& s) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts once
  // by its lead byte. "né" is the three bytes 6E C3 A9: the first two count, A9 & 0xC0 gives 0x80
  // and doesn't, so the result is 2.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

TitleScreen::TitleScreen(Router& router) : ScreenBase(router, "TitleScreen") {}

void TitleScreen::build() {
  const GameServices& s = services();
  if (s.audio) s.audio->music("theme_day");
  auto logo = std::make_unique<TextureRect>(
      s.data ? EngineTextureSource::handle(s.data->tex("assets/ui/logo.png")) : gfx::Texture{}, "Logo");
  logo->set_expand_mode(ExpandMode::IgnoreSize);
  logo->set_stretch_mode(StretchMode::KeepAspectCentered);
  logo->set_custom_minimum_size({300, 96});
  content->add(std::move(logo));
  content->add(UIKit::label(TAGLINE, "", HAlign::Center));
  // On a card, so the small texts stay readable over the backdrop's pictures.
  VBoxContainer* box = card();
  _buttons = box->add(UIKit::vbox(8));
  _buttons->set_name("Buttons");
  _status = box->add(UIKit::wrap_label("", "SmallLabel", 300));
  _status->set_name("Status");
  _status->set_h_align(HAlign::Center);

  auto* footer = content->add(UIKit::hbox(8));
  footer->set_alignment(BoxAlign::Center);
  const Config* config = s.config;
  if (config && !config->privacy_policy_url().empty()) {
    // The handler keeps its own copy of the address and the engine pointer, so it needs neither
    // this screen nor the config when pressed.
    const std::string url = config->privacy_policy_url();
    Engine* engine = s.engine;
    footer->add(UIKit::button("Privacy", [engine, url] {
      if (engine) engine->device().open_url(url);
    }));
  }
  std::string version = "v" + (config ? config->app_version() : std::string());
  if (config && config->is_local()) version += "  \xE2\x80\xA2  offline sandbox";
  auto* v = footer->add(UIKit::label(version, "SmallLabel"));
  v->set_v_size_flags(SizeShrinkCenter);
  // Comes last because resume() writes to the buttons column and the status label straight away.
  run(resume());
}

std::string TitleScreen::failure_text(const Json& answer) const {
  // The answer's own message wins, then the net layer's wording for it, then the generic text when
  // there is no net service.
  const std::string message = jstr(answer, "message");
  if (!message.empty()) return message;
  return services().net ? services().net->friendly(answer) : Net::GENERIC_TEXT;
}

// ------------------------------------------------------------------ views

void TitleScreen::show_busy(const std::string& text) {
  // The children are queued for freeing, not freed on the spot. That matters because a button in
  // this column can call a view directly, as Back does, and its handler is still running here.
  UIKit::clear(_buttons);
  // The fields go with the column. Null pointers let later code test for a field instead of
  // reading one that is gone.
  _email = _password = _world_name = _new_password = nullptr;
  _date = nullptr;
  _status->set_text(text);
}

void TitleScreen::show_sign_in(const std::string& status_text) {
  show_busy(status_text);
  const GameServices& s = services();
  const Config* config = s.config;
  const std::string profile = config ? config->profile() : "A";
  // A missing config is treated like a local one. This branch returns, so the code below it can
  // use config without a null test.
  if (!config || config->is_local()) {
    _buttons->add(UIKit::button(fill("Play (offline sandbox, profile %s)", {profile}),
                                [this] { run(sign_in_sandbox()); }, "PrimaryButton", "home"));
    add_dev_multiplayer_button();
    auto* note = _buttons->add(UIKit::wrap_label(
        "No backend configured, so everything is saved on this device. Set SUPABASE_URL to play online with your "
        "partner.",
        "SmallLabel", 300));
    note->set_h_size_flags(SizeShrinkCenter);
    return;
  }
  add_dev_multiplayer_button();
  const bool email = config->auth_enabled("email");
  if (email) add_email_form();
  // One button stands out as the primary one: "Sign in" when the email form is there, otherwise
  // this one.
  if (config->auth_enabled("google"))
    _buttons->add(UIKit::button("Sign in with Google", [this] { run(sign_in_google()); },
                                email ? "" : "PrimaryButton", "heart"));
  // In a development build this shows on desktop by default, while mobile and web need dev_auth
  // set to "email". A web development build without that setting doesn't get the button.
  if (config->is_dev_build() && (config->dev_auth() == "email" || (!build_is_mobile() && !config->is_web())))
    _buttons->add(UIKit::button(fill("Development sign-in (profile %s)", {profile}), [this] { run(sign_in_dev()); }));
}

void TitleScreen::add_email_form() {
  const Settings* settings = services().settings;
  _email = _buttons->add(field("Email", 254, KeyboardType::Email));
  _email->set_text(settings ? settings->get_text("last_email") : "");
  _password = _buttons->add(field("Password (8+ characters)", 72, KeyboardType::Password));
  LineEdit* password = _password;
  // Submitting the email moves on to the password, and submitting the password signs in. Creating
  // an account takes its own button, so the enter key can't start it. The handler holds the
  // password field itself, not the member, which a later view resets.
  _email->text_submitted.connect([password](const std::string&) { password->grab_focus(); });
  _password->text_submitted.connect([this](const std::string&) { run(sign_in_email(false)); });
  auto* row = _buttons->add(UIKit::hbox(8));
  row->set_alignment(BoxAlign::Center);
  row->add(UIKit::button("Sign in", [this] { run(sign_in_email(false)); }, "PrimaryButton", "heart"));
  row->add(UIKit::button("Create account", [this] { run(sign_in_email(true)); }, "", "home"));
  auto* forgot = _buttons->add(UIKit::button("Forgot password?", [this] { show_recovery(trimmed(_email)); }));
  forgot->set_flat(true);
}

void TitleScreen::add_dev_multiplayer_button() {
  const GameServices& s = services();
  const Config* config = s.config;
  // Meant for a desktop development run under profile A. The copy is started as profile B, so it
  // doesn't offer to open a further one.
  if (!config || !config->is_dev_build() || config->is_web() || build_is_mobile() || config->profile() != "A") return;
  if (s.engine && s.engine->device().is_handheld()) return;
  _buttons->add(UIKit::button("Test Multiplayer (open profile B)", [this] { open_second_player(); }, "", "heart"));
}

void TitleScreen::open_second_player() {
  const GameServices& s = services();
  const Config* config = s.config;
  std::vector<std::string> args = {"--profile=B", "--autojoin=1"};
  // In local mode the copy is given this run's sandbox; with a backend it is told to use the email
  // development sign-in instead.
  if (config && config->is_local())
    args.push_back("--sandbox=" + config->sandbox());
  else
    args.push_back("--dev-auth=email");
  const bool started = s.engine && s.engine->device().start_copy(args);
  if (started)
    s.ui().info("Opening a second window as profile B. It will join your world once you've created one.");
  else
    s.ui().error("The second window could not be opened on this device.");
}

void TitleScreen::show_recovery(const std::string& email, const std::string& world_name,
                                const std::string& birth_date, const std::string& status_text) {
  const Settings* settings = services().settings;
  // Must come before the fields are made, since it clears the column and resets their pointers.
  show_busy(status_text);
  auto* intro = _buttons->add(UIKit::wrap_label(
      "Forgot your password? Tell us your email, the name of your world and your date of birth, then choose a new "
      "password.",
      "SmallLabel", 300));
  intro->set_h_size_flags(SizeShrinkCenter);
  _email = _buttons->add(field("Email", 254, KeyboardType::Email));
  // An address handed in, such as one just typed on the sign-in form, wins over the one remembered
  // in the settings.
  _email->set_text(!email.empty() ? email : (settings ? settings->get_text("last_email") : ""));
  _world_name = _buttons->add(field("World name (e.g. Our Tansywick)", 32));
  _world_name->set_text(world_name);
  _date = _buttons->add(std::make_unique<ProfileForm>(true));
  if (!birth_date.empty()) _date->set_birth_date(birth_date);
  // Stays empty on each rebuild: after a failed attempt the other answers are filled in again, but
  // the password has to be retyped.
  _new_password = _buttons->add(field("New password (8+ characters)", 72, KeyboardType::Password));
  auto* row = _buttons->add(UIKit::hbox(8));
  row->set_alignment(BoxAlign::Center);
  row->add(UIKit::button("Back", [this] { show_sign_in(); }, "", "arrow_left"));
  row->add(UIKit::button("Reset password", [this] { run(reset_password()); }, "PrimaryButton", "check"));
}

void TitleScreen::show_other_tab() {
  show_busy("Tansywick is already open in another tab.");
  _buttons->add(UIKit::button("Play here instead", [this] { run(take_over_tab()); }, "PrimaryButton", "home"));
}

// ------------------------------------------------------------------ steps

Task<void> TitleScreen::resume() {
  // The order matters. On the web the tab must own the game before any session is touched, and a
  // browser sign-in that just came back goes before a stored session. The sign-in view is what
  // remains when neither lets the player in.
  auto alive = this->alive();
  const GameServices& s = services();
  show_busy("Waking up...");
  if (WebPlatform::is_web()) {
    const std::string state = co_await WebPlatform::wait_tab_settled(*s.scheduler, 3.0);
    if (!*alive) co_return;
    if (state != "owner") {
      show_other_tab();
      co_return;
    }
  }
  if (!s.auth) co_return;
  Json returned = co_await s.auth->complete_web_sign_in();
  if (!*alive) co_return;
  // A filled object is the result of a browser sign-in, good or bad, and after_sign_in() handles
  // both. Anything else means none came back, so the stored session is tried.
  if (returned.is_object() && !returned.empty()) {
    co_await after_sign_in(std::move(returned));
    co_return;
  }
  const bool restored = co_await s.auth->restore();
  if (!*alive) co_return;
  if (restored) {
    show_busy("Welcome back!");
    const bool entered = co_await router().enter_after_sign_in();
    // When the router has entered, it has taken over. A restored session that couldn't enter falls
    // through to the sign-in view.
    if (!*alive || entered) co_return;
  }
  show_sign_in();
}

// Both arguments are taken by value, because this coroutine outlives the call that made it and
// references could dangle across the wait.
Task<void> TitleScreen::after_sign_in(Json answer, std::string email_back) {
  auto alive = this->alive();
  if (jbool(answer, "ok")) {
    const bool entered = co_await router().enter_after_sign_in();
    if (!*alive) co_return;
    if (!entered) show_sign_in();
    co_return;
  }
  show_sign_in(failure_text(answer));
  // show_sign_in() has just built new fields, or none if email sign-in is off or the run is local,
  // hence the tests. The address returns and the caret goes to the empty password, ready for
  // another try.
  if (!email_back.empty() && _email && _password) {
    _email->set_text(email_back);
    _password->grab_focus();
  }
}

Task<void> TitleScreen::sign_in_sandbox() {
  auto alive = this->alive();
  show_busy("Opening the sandbox...");
  // The sandbox uses the same auth call as the Google button, so both results take the same path
  // from here on.
  Json answer = co_await services().auth->sign_in_with_google();
  if (!*alive) co_return;
  co_await after_sign_in(std::move(answer));
}

Task<void> TitleScreen::sign_in_google() {
  auto alive = this->alive();
  show_busy("Signing in...");
  Json answer = co_await services().auth->sign_in_with_google();
  if (!*alive) co_return;
  // Here the sign-in goes on elsewhere in the browser, so the message stays up and the answer
  // isn't judged as a success or failure. resume() collects the result when the page comes back.
  if (jstr(answer, "error") == "redirecting") {
    show_busy(jstr(answer, "message"));
    co_return;
  }
  co_await after_sign_in(std::move(answer));
}

Task<void> TitleScreen::sign_in_dev() {
  auto alive = this->alive();
  show_busy("Signing in (development)...");
  Json answer = co_await services().auth->sign_in_dev();
  if (!*alive) co_return;
  co_await after_sign_in(std::move(answer));
}

Task<void> TitleScreen::sign_in_email(bool create) {
  auto alive = this->alive();
  // Read before show_busy(), which resets both pointers; after it, email and password would come
  // out empty.
  const std::string email = trimmed(_email);
  const std::string password = _password ? _password->text() : std::string();
  show_busy(create ? "Creating your account..." : "Signing in...");
  Json answer = co_await services().auth->sign_in_email(email, password, create);
  if (!*alive) co_return;
  // Remembered in lower case after a success, so a mistyped address isn't offered next time.
  if (jbool(answer, "ok") && services().settings) services().settings->set_value("last_email", ascii_lower(email));
  co_await after_sign_in(std::move(answer), email);
}

Task<void> TitleScreen::reset_password() {
  auto alive = this->alive();
  const std::string email = trimmed(_email);
  const std::string world_name = trimmed(_world_name);
  const std::string date = _date ? _date->birth_date() : std::string();
  const std::string password = _new_password ? _new_password->text() : std::string();
  // The checks run before show_busy(), so a refusal changes the status line and leaves the typed
  // answers in place.
  if (email.empty() || world_name.empty()) {
    _status->set_text("Please fill in your email and your world's name.");
    co_return;
  }
  if (_date && !_date->missing().empty()) {
    _status->set_text(_date->missing());
    co_return;
  }
  // Counted in characters, not bytes. By bytes, four two-byte letters would make 8 and pass; here
  // they count as 4.
  if (code_points(password) < size_t(Auth::MIN_PASSWORD)) {
    _status->set_text("Choose a new password with at least 8 characters.");
    co_return;
  }
  show_busy("Checking your details...");
  const GameServices& s = services();
  Json answer = co_await s.net->recover_account(email, world_name, date, password);
  if (!*alive) co_return;
  if (!jbool(answer, "ok")) {
    // Rebuilds the form from the local copies, since the fields they were read from are gone by
    // now.
    show_recovery(email, world_name, date, failure_text(answer));
    co_return;
  }
  s.ui().success("Password changed. Welcome back!", "heart");
  show_busy("Signing in...");
  // The recovery answer is used just for its outcome; the session comes from an ordinary sign-in
  // with the new password.
  Json signed_in = co_await s.auth->sign_in_email(email, password, false);
  if (!*alive) co_return;
  if (jbool(signed_in, "ok") && s.settings) s.settings->set_value("last_email", ascii_lower(email));
  co_await after_sign_in(std::move(signed_in), email);
}

Task<void> TitleScreen::take_over_tab() {
  auto alive = this->alive();
  show_busy("Moving your game to this tab...");
  WebPlatform::take_over_tab();
  const std::string state = co_await WebPlatform::wait_tab_settled(*services().scheduler, 10.0);
  if (!*alive) co_return;
  // Once this tab is the owner, start-up runs again from the top, including the sign-in that the
  // tab check had held back. Otherwise the same offer is shown again.
  if (state == "owner")
    co_await resume();
  else
    show_other_tab();
}

}  // namespace tw
