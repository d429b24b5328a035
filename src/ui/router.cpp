/*
 * Carries the player from sign-in to the right screen and looks after the session while the
 * program runs. Screen changes go through go and run_changes, which darken a curtain that process
 * animates, swap the screen and brighten again. After sign-in the answer flows through the profile
 * check into continue_session, which enters a world or leads to creating a character or choosing a
 * world. Coroutines keep a copy of the shared alive flag and test it after waiting, because the
 * router may be destroyed meanwhile. A blocker can pause everything else.
 */
#include "ui/router.hpp"

#include <algorithm>
#include <filesystem>

#include "auth/auth.hpp"
#include "core/analytics.hpp"
#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/scheduler.hpp"
#include "core/settings.hpp"
#include "core/strings.hpp"
#include "core/web_platform.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "multiplayer/partner.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"
#include "ui/screens/about_you_screen.hpp"
#include "ui/screens/character_creator.hpp"
#include "ui/screens/invite_screen.hpp"
#include "ui/screens/title_screen.hpp"
#include "ui/screens/world_select_screen.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "world/world_root.hpp"

namespace tw {

using namespace ui;

namespace {

// Scripted runs that answer the about-you questions themselves; every other scripted run
// skips them so it is not held up there.
bool answers_profile(const std::string& autotest) {
  // An empty name is an ordinary run by a player, who is asked as well.
  return autotest.empty() || autotest == "profile_flow" || autotest == "entry_flow" || autotest == "first_day";
}

// Only a web address may leave the program for the system's browser.
bool is_web_address(const std::string& url) {
  const std::string low = ascii_lower(url);
  return low.rfind("http://", 0) == 0 || low.rfind("https://", 0) == 0;
}

}  // namespace

// The constructor registers a factory for each key, and make_screen needs a branch for it; a key
// without one yields a null screen.
const std::vector<std::string>& Router::SCREENS() {
  static const std::vector<std::string> keys = {"title", "character", "world_select", "invite", "about_you", "game"};
  return keys;
}

Router::Router(const GameServices& services, std::string user_data_dir)
    : Node("Router"), _services(services), _user_dir(std::move(user_data_dir)) {
  // block pauses the tree, and fades, pings and the tab check in process have to go on regardless.
  set_process_mode(ProcessMode::Always);
  // This layer holds both the curtain and the blocker.
  _layer = make_child<CanvasLayer>(FADE_LAYER, "Fade");
  auto fade = std::make_unique<ColorRect>(Color{FADE_COLOR.r, FADE_COLOR.g, FADE_COLOR.b, 0.0f}, "Curtain");
  fade->set_anchors_preset(LayoutPreset::FullRect);
  fade->set_mouse_filter(MouseFilter::Ignore);
  fade->hide();
  _fade = _layer->add(std::move(fade));
  if (_services.engine)
    for (const std::string& key : SCREENS())
      _services.engine->tree().register_screen(key, [this, key] { return make_screen(key); });
  listen();
}

// The connections are all held in _links, so the destructor can cut them together. Each service is
// tested, since the router also works with some of them absent.
void Router::listen() {
  if (World* world = _services.world) world->needs_resync.connect(_links, [this] { resync(); });
  if (Net* net = _services.net)
    net->connection_changed.connect(_links, [this](bool online) {
      // Changes may have been missed while offline, so the world is fetched again, but only when
      // there is one.
      if (online && _services.world && _services.world->has_world()) resync();
    });
  if (!_services.engine) return;
  _services.engine->app_paused.connect(_links, [this] {
    // The ping is started before the realtime link pauses. It does not mark the session as ended,
    // as the program may come back.
    ping(false);
    if (_services.realtime) _services.realtime->pause();
  });
  _services.engine->app_resumed.connect(_links, [this] {
    if (_services.realtime) _services.realtime->resume();
    resync();
  });
  _services.engine->quit_requested.connect(_links, [this] { ping(true); });
}

Router::~Router() {
  *_alive = false;
  // The flag goes down first, so waiting coroutines and page callbacks stop at their next test;
  // then the signals are cut, before the members they use are destroyed.
  _links.clear();
}

void Router::start() {
  if (!_services.engine) return;
  // The theme is set before the first screen is opened, so that screen is already built with the
  // chosen contrast.
  apply_theme(_services.settings && _services.settings->get_bool("high_contrast"));

  if (WebPlatform::is_web()) {
    WebPlatform::claim_tab();
    // The page callbacks may outlive the router. They hold only a weak handle to the flag and do
    // nothing once it is gone or false.
    std::weak_ptr<bool> alive = _alive;
    WebPlatform::on_visibility(
        [this, alive](bool closing) {
          if (auto a = alive.lock(); a && *a) page_hidden(closing);
        },
        [this, alive] {
          if (auto a = alive.lock(); a && *a) page_visible();
        });
  }

  if (_services.analytics && _services.config) {
    Json props = Json::object();
    props["platform"] = _services.config->platform_id();
    props["backend"] = _services.config->backend_mode();
    props["version"] = _services.config->app_version();
    _services.analytics->track("game_started", props);
  }

  // The start screen hands over one frame after it showed; a scripted run opens what it
  // plays itself.
  const bool scripted = _services.config && !_services.config->autotest().empty();
  if (_services.scheduler && !scripted) {
    // The router and the flag are passed as parameters, which a coroutine copies into its own
    // frame. Captures would live in the lambda object, which is gone once start returns.
    auto open_title = [](Router* self, std::shared_ptr<bool> alive) -> Task<void> {
      co_await self->_services.scheduler->next_frame();
      if (*alive) self->go("title");
    };
    _services.scheduler->spawn(open_title(this, _alive));
  }
}

std::unique_ptr<Node> Router::make_screen(const std::string& key) {
  if (key == "title") return std::make_unique<TitleScreen>(*this);
  if (key == "character") return std::make_unique<CharacterCreator>(*this);
  if (key == "world_select") return std::make_unique<WorldSelectScreen>(*this);
  if (key == "invite") return std::make_unique<InviteScreen>(*this);
  if (key == "about_you") return std::make_unique<AboutYouScreen>(*this);
  if (key == "game") return make_game_scene();
  return nullptr;
}

std::unique_ptr<Node> Router::make_game_scene() {
  auto scene = std::make_unique<WorldRoot>(_services);
  scene->set_name("Game");
  return scene;
}

void Router::apply_theme(bool high_contrast) { UITheme::apply(high_contrast, _services.engine); }

// ------------------------------------------------------------------ screen changes

double Router::fade_seconds() const {
  return UIKit::reduced_motion() ? FADE_SECONDS_REDUCED : FADE_SECONDS;
}

float Router::fade_alpha() const { return _fade ? _fade->color().a : 0.0f; }

bool Router::go(const std::string& key) {
  Engine* engine = _services.engine;
  if (!engine) return false;
  if (!engine->tree().has_screen(key)) return engine->tree().change_screen(key);  // logs the unknown name
  // Only the latest wish is stored. While a change is running, a further call replaces the wish
  // and the running loop picks it up.
  _wanted = key;
  if (!_busy && _services.scheduler) {
    // Set before the loop is spawned, so two calls in a row cannot start two loops that fight over
    // the curtain.
    _busy = true;
    _services.scheduler->spawn(run_changes());
  }
  return true;
}

Task<void> Router::run_changes() {
  std::shared_ptr<bool> alive = _alive;
  Scheduler& sched = *_services.scheduler;
  // Asking for "title" and then "game" during the same fade-out shows only "game". A request made
  // while the curtain brightens is found by this condition, and the curtain darkens again.
  while (!_wanted.empty()) {
    co_await fade_to(1.0f);
    if (!*alive) co_return;
    // Read only now: a request that came during the fade-out is the one that counts.
    const std::string target = std::exchange(_wanted, std::string());
    if (target.empty()) break;
    // The swap happens behind the full curtain, and one frame passes before listeners hear of the
    // new screen.
    _services.engine->tree().change_screen(target);
    co_await sched.next_frame();
    if (!*alive) co_return;
    screen_changed.emit(target);
    // Another change was asked for meanwhile: it goes on from the dark.
    if (!_wanted.empty()) continue;
    co_await fade_to(0.0f);
    if (!*alive) co_return;
  }
  _busy = false;
}

Task<void> Router::fade_to(float alpha) {
  std::shared_ptr<bool> alive = _alive;
  // Only sets the goal; process moves the curtain, and this coroutine waits until it has arrived.
  // The speed is alpha per second: a fade of 0.25 seconds gives 4. The floor of 0.001 seconds
  // prevents a division by zero.
  _fade_target = alpha;
  _fade_speed = float(1.0 / std::max(1e-3, fade_seconds()));
  if (_fade) _fade->show();
  while (*alive && _fade && std::abs(_fade->color().a - alpha) > 1e-4f) co_await _services.scheduler->next_frame();
}

// ------------------------------------------------------------------ the session

bool Router::needs_profile() const {
  // One missing answer is enough to ask for both. A null or absent value is no string and counts
  // as missing.
  return !jget(profile, "gender").is_string() || !jget(profile, "birth_date").is_string();
}

// Gives true once the session has started, even if the about-you questions come first, and false
// when it could not start. A refused start shows the update blocker or an error message.
Task<bool> Router::enter_after_sign_in() {
  std::shared_ptr<bool> alive = _alive;
  Net* net = _services.net;
  if (!net) co_return false;
  Json answer = co_await net->session_start();
  if (!*alive) co_return false;
  if (!jbool(answer, "ok")) {
    if (jstr(answer, "error") == "update_required")
      block_for_update(answer);
    else
      _services.ui().error(net->friendly(answer));
    co_return false;
  }
  session_id = jstr(answer, "session_id");
  tester = jbool(answer, "tester");
  // Anything but an object becomes an empty object, so needs_profile and the test for an existing
  // character can read these without further checks.
  profile = jget(answer, "profile").is_object() ? jget(answer, "profile") : Json::object();
  character = jget(answer, "character").is_object() ? jget(answer, "character") : Json::object();
  // The user id is set before continue_session applies the world state, the same order world_ready
  // keeps.
  if (_services.world && _services.auth) _services.world->set_my_user_id(_services.auth->user_id());

  const std::string autotest = _services.config ? _services.config->autotest() : std::string();
  if (needs_profile() && answers_profile(autotest)) {
    // The whole answer is kept, so after_profile can go on from here without starting the session
    // a second time.
    _kept = std::move(answer);
    go("about_you");
    co_return true;
  }
  co_await continue_session(std::move(answer));
  co_return true;
}

void Router::after_profile() {
  if (!_services.scheduler) return;
  // Taking the answer out also empties the store. With nothing kept, an empty object goes on,
  // which holds no world state and so leads to the routes for a player without a world.
  Json kept = std::exchange(_kept, Json());
  _services.scheduler->spawn(continue_session(kept.is_object() ? std::move(kept) : Json::object()));
}

// The answer is taken by value because it has to live as long as the coroutine, and state refers
// into it. A world state is used at once; failing that, a development build may join by itself,
// and otherwise the player makes a character or chooses a world.
Task<void> Router::continue_session(Json answer) {
  World* world = _services.world;
  const Json& state = jget(answer, "state");
  if (state.is_object() && world) {
    world->apply_full(state);
    away_items = jget(answer, "away").is_array() ? jget(answer, "away") : Json::array();
    enter_world();
    co_return;
  }
  if (_services.config && _services.config->is_dev_build() && _services.config->autojoin()) {
    co_await dev_join();
    co_return;
  }
  go(character.empty() ? "character" : "world_select");
}

// The entry for a state that came from joining a world and not from the session start. The list of
// things that happened while away is emptied, so an older one is not shown.
void Router::world_ready(const Json& state) {
  World* world = _services.world;
  if (!world) return;
  if (_services.auth) world->set_my_user_id(_services.auth->user_id());
  world->apply_full(state);
  away_items = Json::array();
  enter_world();
}

// Needs a world whose state has been applied: the invite code, the realtime id and the member
// count are read from it.
void Router::enter_world() {
  World& world = *_services.world;
  const Config* config = _services.config;
  if (config && config->is_dev_build()) {
    // The code goes into the file that dev_join reads, which lets another development run with the
    // same data folder join this world.
    const std::string code = jstr(world.invite(), "code");
    if (!code.empty()) write_dev_invite_code(code);
  }
  if (_services.realtime) _services.realtime->connect_world(jstr(world.world(), "id"));
  // Starting the timer at zero puts the first periodic ping one full interval after entering.
  _pinging = true;
  _ping_timer = 0.0;
  if (_services.analytics) {
    Json props = Json::object();
    props["platform"] = config ? config->platform_id() : os_platform_id();
    _services.analytics->track("session_started", props);
  }
  const Settings* settings = _services.settings;
  // Without settings the tutorial counts as fresh. A player alone in a waiting world gets the
  // invite screen at tutorial step 0, but goes straight into the game from step 1 on.
  const bool tutorial_fresh =
      !settings || (!settings->get_bool("tutorial_done") && settings->get_int("tutorial_step") == 0);
  const bool waiting = jstr(world.world(), "status") == "waiting" && world.members().size() < 2;
  go(waiting && tutorial_fresh ? "invite" : "game");
}

bool Router::in_world() const {
  return _services.auth && _services.auth->is_signed_in() && _services.world && _services.world->has_world();
}

// Requests are merged: three calls during one fetch lead to a single further fetch after it.
void Router::resync() {
  if (!_services.scheduler || !in_world()) return;
  if (_resyncing) {
    // The fetch under way may have been answered before this change: one more follows it.
    _resync_again = true;
    return;
  }
  _services.scheduler->spawn(resync_now());
}

Task<void> Router::resync_now() {
  std::shared_ptr<bool> alive = _alive;
  if (!in_world() || !_services.net) co_return;
  _resyncing = true;
  do {
    _resync_again = false;
    Json answer = co_await _services.net->get_world_state();
    if (!*alive) co_return;
    // In a do-while loop, continue jumps to the condition. A failed fetch is therefore repeated
    // only if another resync was asked for meanwhile, and the old state stays in place.
    if (!jbool(answer, "ok") || !_services.world->has_world()) continue;
    const Json& state = jget(answer, "state");
    if (state.is_object()) {
      _services.world->apply_full(state);
    } else if (state.is_null()) {
      // A successful answer with a null state means the player belongs to no world any more. The
      // world, its realtime link and the pings all end before the screen changes.
      _services.world->clear();
      if (_services.realtime) _services.realtime->disconnect_world();
      _pinging = false;
      _services.ui().info(NO_LONGER_MEMBER_TEXT);
      go("world_select");
      break;
    }
  } while (_resync_again && in_world());
  _resyncing = false;
  _resync_again = false;
}

Task<void> Router::sign_out() {
  std::shared_ptr<bool> alive = _alive;
  // The last ping goes out first, while the session id, the sign-in and the world are still there;
  // it is awaited so that the sign-out cannot overtake it.
  if (in_world() && _services.net) {
    const std::string room = _services.partner ? _services.partner->my_room : std::string();
    (void)co_await _services.net->session_ping(session_id, room, true);
    if (!*alive) co_return;
  }
  _pinging = false;
  if (_services.realtime) _services.realtime->disconnect_world();
  if (_services.world) _services.world->clear();
  if (_services.auth) co_await _services.auth->sign_out();
  if (!*alive) co_return;
  // What belongs to the account is emptied before the title shows, so the next sign-in does not
  // start with the previous player's character or profile.
  session_id.clear();
  profile = Json::object();
  character = Json::object();
  tester = false;
  away_items = Json::array();
  go("title");
}

// Sends without waiting for the answer. Outside a world nothing is sent.
void Router::ping(bool ended) {
  if (!in_world() || !_services.net || !_services.scheduler) return;
  const std::string room = _services.partner ? _services.partner->my_room : std::string();
  // The values are parameters for the same reason as in start: this coroutine outlives the lambda
  // and the call. It uses the network object and not the router, so it needs no alive flag.
  auto send = [](Net* net, std::string id, std::string r, bool end) -> Task<void> {
    (void)co_await net->session_ping(std::move(id), std::move(r), end);
  };
  _services.scheduler->spawn(send(_services.net, session_id, room, ended));
}

// ------------------------------------------------------------------ development join

std::string Router::dev_invite_code() const {
  std::string text;
  if (!read_text_file((std::filesystem::path(_user_dir) / DEV_INVITE_FILE).string(), text)) return "";
  // A line break at the end of the file would otherwise become part of the code.
  return ascii_trim(text);
}

void Router::write_dev_invite_code(const std::string& code) {
  if (!write_text_file_atomic((std::filesystem::path(_user_dir) / DEV_INVITE_FILE).string(), code))
    log::warn(std::string("Could not write ") + DEV_INVITE_FILE);
}

// Joins the world whose invite code lies in the data folder, first making a character when the
// account has none.
Task<void> Router::dev_join() {
  std::shared_ptr<bool> alive = _alive;
  Net& net = *_services.net;
  if (character.empty()) {
    Json look = Json::object();
    look["hair"] = "hair_06";
    look["hair_color"] = "pink";
    look["shirt_color"] = "sky";
    const std::string profile_letter = _services.config ? _services.config->profile() : std::string("A");
    Json saved = co_await net.save_character("Player " + profile_letter, look);
    if (!*alive) co_return;
    if (jbool(saved, "ok") && jget(saved, "character").is_object()) character = jget(saved, "character");
  }
  // The file is read anew on each try, because the run that opens the world may write it later. A
  // missing code and a refused join both wait one second; after the last try the player chooses by
  // hand.
  for (int i = 0; i < DEV_JOIN_TRIES; ++i) {
    const std::string code = dev_invite_code();
    if (!code.empty()) {
      Json joined = co_await net.join_world(code);
      if (!*alive) co_return;
      if (jbool(joined, "ok")) {
        world_ready(jget(joined, "state"));
        co_return;
      }
    }
    co_await _services.scheduler->wait(1.0);
    if (!*alive) co_return;
  }
  go("world_select");
}

// ------------------------------------------------------------------ blocker

void Router::block(const std::string& message, const std::string& button_text, std::function<void()> action) {
  // Only one blocker stands at a time: a new message replaces the old one.
  if (Control* old = _blocker.get()) old->queue_free();
  auto shade = std::make_unique<ColorRect>(Color{0.169f, 0.114f, 0.18f, 0.92f}, "Blocker");
  shade->set_anchors_preset(LayoutPreset::FullRect);
  // Takes the taps meant for whatever lies underneath.
  shade->set_mouse_filter(MouseFilter::Stop);
  auto* centre = shade->make_child<CenterContainer>();
  centre->set_anchors_preset(LayoutPreset::FullRect);
  auto* col = centre->add(UIKit::vbox(10));
  // The plain label colour would be ink on plum: the light text stays readable.
  auto* text = col->add(UIKit::wrap_label(message, "HudLabel", 320));
  text->set_h_align(HAlign::Center);
  if (!button_text.empty())
    col->add(UIKit::button(button_text, std::move(action), "PrimaryButton", "home"))->set_h_size_flags(SizeShrinkCenter);
  _blocker = _layer->add(std::move(shade));
  // Pausing stops the game behind the message; the router itself keeps processing because of its
  // process mode.
  if (_services.engine) _services.engine->tree().set_paused(true);
}

// A node marked for deletion is still alive for a while, so it must not count as a blocker any
// more.
bool Router::blocked() const { return _blocker.alive() && !_blocker->is_queued_for_deletion(); }

void Router::block_for_update(const Json& answer) {
  std::string message = jstr(answer, "message");
  // The answer's own message comes first; the general text for the error fills in when it is
  // empty.
  if (message.empty() && _services.net) message = _services.net->friendly(answer);
  if (WebPlatform::is_web()) {
    block(message, "Reload", [] { WebPlatform::reload(); });
    return;
  }
  // An address that is empty or not a web address gives a message without a button.
  const std::string url = jstr(answer, "update_url");
  if (!url.empty() && is_web_address(url)) {
    Engine* engine = _services.engine;
    block(message, "Update", [engine, url] {
      if (engine) engine->device().open_url(url);
    });
    return;
  }
  block(message);
}

// ------------------------------------------------------------------ per frame

void Router::process(double dt) {
  if (_fade) {
    // The last step is cut to the goal: from 0.9 with a step of 0.2 towards 1 the curtain lands on
    // 1.0 and not 1.1. Landing exactly is what lets fade_to finish.
    float a = _fade->color().a;
    const float step = float(dt) * _fade_speed;
    if (a < _fade_target)
      a = std::min(_fade_target, a + step);
    else if (a > _fade_target)
      a = std::max(_fade_target, a - step);
    Color c = _fade->color();
    c.a = a;
    _fade->set_color(c);
    _fade->set_visible(a > 0.0f);
    // An opaque curtain takes the taps meant for the screen going away.
    _fade->set_mouse_filter(a > 0.0f ? MouseFilter::Stop : MouseFilter::Ignore);
  }
  if (_pinging && in_world()) {
    _ping_timer += dt;
    const double every = _services.data ? _services.data->cfg("session.ping_interval_seconds", 300.0) : 300.0;
    // An interval of zero or less turns the periodic pings off.
    if (every > 0 && _ping_timer >= every) {
      _ping_timer = 0.0;
      ping(false);
    }
  }
  if (WebPlatform::is_web()) {
    _tab_timer += dt;
    if (_tab_timer >= TAB_CHECK_SECONDS) {
      _tab_timer = 0.0;
      check_tab();
    }
  }
  lift_for_keyboard();
}

void Router::check_tab() {
  // An existing blocker ends the check, otherwise each interval would build the message anew.
  if (blocked() || WebPlatform::tab_state() != "replaced") return;
  if (_services.realtime) _services.realtime->disconnect_world();
  block(OTHER_TAB_TEXT, "Play here", [] { WebPlatform::reload(); });
}

void Router::page_hidden(bool closing) {
  // A page can be hidden first and closed later. The first hiding sends a ping, further hidings
  // send none, and closing sends one marked as the end even if the page was hidden already.
  if (in_world() && (!_page_hidden || closing) && _services.net) {
    const std::string room = _services.partner ? _services.partner->my_room : std::string();
    _services.net->session_ping_keepalive(session_id, room, closing);
  }
  if (_page_hidden) return;
  _page_hidden = true;
  if (_services.realtime) _services.realtime->pause();
}

void Router::page_visible() {
  // Without a hiding before it, this does nothing, so resume stays paired with the pause in
  // page_hidden.
  if (!_page_hidden) return;
  _page_hidden = false;
  if (_services.realtime) _services.realtime->resume();
  resync();
}

// ------------------------------------------------------------------ back button

void Router::unhandled_input(const InputEvent& ev) {
  // Repeats are ignored, so holding the button down counts as one press and cannot run into the
  // quit on the second press.
  if (ev.type == InputEvent::Type::KeyDown && ev.key == Key::AndroidBack && !ev.repeat) {
    ev.handled = true;
    back();
  }
}

void Router::back() {
  UiLink& ui = _services.ui();
  // Without a live HUD there is nothing to close, and the first press quits.
  if (!ui.hud_live()) {
    quit();
    return;
  }
  // The HUD closes what is open first: the chat bar, a panel, the decorating mode.
  if (ui.hud_back()) return;
  const double now = _services.engine ? _services.engine->run_time() : 0.0;
  // Only a press that closed nothing starts the waiting time; a second such press within it quits,
  // a later one shows the hint again.
  if (now - _last_back < BACK_AGAIN_SECONDS) {
    quit();
    return;
  }
  _last_back = now;
  ui.info(BACK_AGAIN_TEXT, "home");
}

void Router::quit() {
  // Quitting goes through the signal, so the handler from listen sends the ending ping here too.
  if (_services.engine) _services.engine->quit_requested.emit();
}

// ------------------------------------------------------------------ on-screen keyboard

void Router::drop_lift() {
  // A control gets back just the amount it was lifted, which keeps other changes to its position;
  // a layer's offset returns to zero. A target that has been destroyed is only forgotten.
  if (Node* n = _lifted.get()) {
    if (auto* layer = dynamic_cast<CanvasLayer*>(n))
      layer->set_offset({0, 0});
    else if (auto* c = dynamic_cast<Control*>(n))
      c->set_position({c->position().x, c->position().y + _lift});
  }
  _lifted.reset();
  _lift = 0.0f;
}

// Runs each frame and moves the focused text field above the on-screen keyboard. With no keyboard,
// no focused field or a hidden one, the earlier lift is taken back.
void Router::lift_for_keyboard() {
  Engine* engine = _services.engine;
  if (!engine) return;
  const int keyboard = engine->device().virtual_keyboard_height();
  GuiContext* gui = GuiContext::of(&engine->tree());
  auto* field = gui ? dynamic_cast<TextField*>(gui->focus()) : nullptr;
  if (keyboard <= 0 || !field || !field->is_visible_in_tree()) {
    drop_lift();
    return;
  }
  // The field's canvas layer, or else the top control it sits in.
  Node* target = nullptr;
  for (Node* n = field->parent(); n && !target; n = n->parent())
    if (dynamic_cast<CanvasLayer*>(n)) target = n;
  if (!target) target = field->top_control();
  // When the focus has moved to a field in another layer, the old one is put back first, and the
  // calculation below starts from a lift of zero.
  if (_lifted.get() != target) drop_lift();
  auto* layer = dynamic_cast<CanvasLayer*>(target);
  // The keyboard's top in view units; the platform reports its height in window pixels.
  const float view_h = engine->viewport_size().y;
  const int window_h = engine->device().window_height();
  const float window = window_h > 0 ? float(window_h) : view_h;
  // A keyboard of 800 pixels in a window of 2000 leaves 60 percent, so in a view 1000 units high
  // its top is at 600.
  const float top = (window - float(keyboard)) / window * view_h;
  // A lifted layer's offset is not part of the field's rectangle; a moved control's is.
  const float bottom = field->global_rect().end().y + (layer ? layer->offset().y : 0.0f);
  // The 4 units are space between field and keyboard. With the field ending at 700 and the
  // keyboard at 600, the gap is 104 and becomes the lift; on the next frame the gap is 0 and
  // nothing moves.
  const float gap = bottom + 4.0f - top;
  if (std::abs(gap) <= 1.0f) return;
  // A negative gap lowers the target again, but not below its original place.
  const float lift = std::max(0.0f, _lift + gap);
  if (layer) {
    layer->set_offset({0, -lift});
  } else if (auto* c = dynamic_cast<Control*>(target)) {
    // The position already contains the old lift, so that is added back before the new one is
    // taken off: from -54 with a lift of 104 to a lift of 60 gives -10, which is 60 above the
    // original 50.
    c->set_position({c->position().x, c->position().y + _lift - lift});
  }
  _lifted = target;
  _lift = lift;
}

}  // namespace tw
