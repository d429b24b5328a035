#pragma once
// Router: moves the player between screens and carries the play session. It fades between
// screens, turns a fresh sign-in into a started session and an entered world, keeps the
// session alive with pings, reloads the world when it may be stale, follows the app being
// paused, resumed, hidden or closed, blocks the game when a newer client is required or
// another browser tab took over, handles the back button and lifts a focused text field
// above the on-screen keyboard. It keeps running while the game is paused.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/signal.hpp"
#include "core/task.hpp"
#include "engine/scene/node2d.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace ui {
class ColorRect;
class Control;
}  // namespace ui

class Router : public Node {
 public:
  static constexpr int FADE_LAYER = 120;
  static constexpr Color FADE_COLOR = Color::rgba8(0x2b, 0x1d, 0x2e);
  static constexpr double FADE_SECONDS = 0.25;
  static constexpr double FADE_SECONDS_REDUCED = 0.05;
  static constexpr double BACK_AGAIN_SECONDS = 2.0;
  static constexpr int DEV_JOIN_TRIES = 120;
  static constexpr double TAB_CHECK_SECONDS = 1.0;
  static constexpr const char* DEV_INVITE_FILE = "dev_invite_code.txt";
  static constexpr const char* BACK_AGAIN_TEXT = "Press back again to leave Tansywick.";
  static constexpr const char* NO_LONGER_MEMBER_TEXT = "You're no longer in that world.";
  static constexpr const char* OTHER_TAB_TEXT = "Tansywick is open in another tab now, so this one is taking a nap.";

  // The screen keys, each opened by go().
  static const std::vector<std::string>& SCREENS();

  // Registers the screens with the engine's tree and listens to the mirror, the gateway and
  // the app's pause, resume and close. The per-user data folder holds the development
  // invite file.
  Router(const GameServices& services, std::string user_data_dir);
  ~Router() override;

  const GameServices& services() const { return _services; }
  GameServices& services() { return _services; }

  // --- the session fields (set from the session start's answer) ---
  std::string session_id;
  Json profile = Json::object();    // {"birth_date", "gender"}
  Json character = Json::object();  // {"name", "appearance"}
  bool tester = false;
  Json away_items = Json::array();

  // The start: the theme, the browser's tab lock, "game_started", and one frame later the
  // title screen (unless a scripted run is configured: it opens its own first screen).
  void start();

  // Fades to the screen (a key of SCREENS). A change asked for while one runs waits until
  // that one has ended, and the latest request wins. False (logged) for an unknown key.
  bool go(const std::string& key);
  bool changing() const { return _busy; }
  // The fade's opacity (0 at rest).
  float fade_alpha() const;

  // After every successful sign-in or restore: starts the session and goes on to the next
  // screen; false when the session did not start.
  Task<bool> enter_after_sign_in();
  bool needs_profile() const;
  // The about-you screen saved the profile: goes on with the kept session answer.
  void after_profile();
  // World selection created or joined a world.
  void world_ready(const Json& state);
  // Fetches the full world state again (nothing unless signed in with a world).
  void resync();
  Task<void> resync_now();
  Task<void> sign_out();
  // Builds the theme and makes it the program's default (with its font).
  void apply_theme(bool high_contrast);

  // A session ping (not awaited) with the own room; nothing without a world.
  void ping(bool ended = false);
  // The back button (Android's, or anything that stands for it).
  void back();

  // The development invite file in the per-user data folder ("" when there is none).
  std::string dev_invite_code() const;
  void write_dev_invite_code(const std::string& code);

  // The blocker over everything (it pauses the game); an empty button text shows none.
  void block(const std::string& message, const std::string& button_text = "", std::function<void()> action = {});
  bool blocked() const;
  // The update blocker for an "update_required" answer.
  void block_for_update(const Json& answer);

  // The "game" screen: the world scene.
  std::unique_ptr<Node> make_game_scene();

  Signal<const std::string&> screen_changed;

 protected:
  void process(double dt) override;
  void unhandled_input(const InputEvent& ev) override;

 private:
  void listen();
  std::unique_ptr<Node> make_screen(const std::string& key);
  Task<void> run_changes();
  Task<void> fade_to(float alpha);
  Task<void> continue_session(Json answer);
  Task<void> dev_join();
  void enter_world();
  void quit();
  void lift_for_keyboard();
  void drop_lift();
  void check_tab();
  void page_hidden(bool closing);
  void page_visible();
  bool in_world() const;
  double fade_seconds() const;

  GameServices _services;
  std::string _user_dir;
  CanvasLayer* _layer = nullptr;
  ui::ColorRect* _fade = nullptr;
  Ref<ui::Control> _blocker;
  float _fade_target = 0.0f;
  float _fade_speed = 4.0f;
  bool _busy = false;
  std::string _wanted;
  Json _kept;  // the session answer kept while the about-you screen is open
  bool _pinging = false;
  double _ping_timer = 0.0;
  bool _page_hidden = false;
  double _tab_timer = 0.0;
  double _last_back = -10.0;
  bool _resyncing = false;
  bool _resync_again = false;
  Ref<Node> _lifted;
  float _lift = 0.0f;
  ConnectionScope _links;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace tw
