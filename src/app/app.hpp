#pragma once
// The composition root: the one place that creates the program's single instances, connects
// them and steps them once a frame. It touches no window, GL context or sound card: the
// platform's main hands it an engine (with its renderer and device services) and an audio
// device, and tests hand it a headless engine and a silent device.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/config.hpp"
#include "core/scheduler.hpp"
#include "core/signal.hpp"
#include "world/game_services.hpp"

namespace tw {

class Analytics;
class Audio;
class Auth;
class Clock;
class Engine;
class EngineTextureSource;
class GameData;
class InterfaceLink;
class NetNotifier;
class Net;
class Node;
class Notify;
class Partner;
class Realtime;
class Router;
class Settings;
class TileFactory;
class World;
class WorldRoot;
namespace audio {
class AudioDevice;
}

struct AppOptions {
  ConfigInput config;
  // The per-user data folder; the platform's default when empty. A configured autotest runs
  // on a fresh temporary folder unless one is given here.
  std::string user_data_dir;
  // The sandbox relay's first port (tests pick a free range); the relay's default when 0.
  int relay_base_port = 0;
};

class App {
 public:
  // A scripted run by name (development tooling): made once the services exist.
  using AutotestFactory = std::function<std::unique_ptr<Node>(App&)>;
  static void register_autotest(const std::string& name, AutotestFactory factory);
  static const std::map<std::string, AutotestFactory>& autotests();

  App(Engine& engine, audio::AudioDevice& audio_device, AppOptions opts);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Opens the start screen (and the configured autotest beside it). False when the program
  // cannot run: exit_code() says how it ended.
  bool start();
  // One frame of dt seconds: the scheduler, the clock, the realtime channel, audio, the
  // engine's step and the drawing into its renderer.
  void frame(double dt);
  // The window asked to close: tells the program (pings and channels end cleanly), then
  // finishes once its pending work is done or after a short grace.
  void close();

  bool finished() const { return _finished; }
  int exit_code() const { return _exit_code; }
  void finish(int code);
  double run_time() const { return _run; }

  Engine& engine() { return _engine; }
  Scheduler& scheduler() { return _sched; }
  const Config& config() const { return *_config; }
  Settings& settings() { return *_settings; }
  GameData& data() { return *_data; }
  EngineTextureSource& textures() { return *_textures; }
  Clock& clock() { return *_clock; }
  World& world() { return *_world; }
  Audio& audio() { return *_audio; }
  Analytics& analytics() { return *_analytics; }
  Net& net() { return *_net; }
  Auth& auth() { return *_auth; }
  Realtime& realtime() { return *_realtime; }
  Partner& partner() { return *_partner; }
  InterfaceLink& ui_link() { return *_ui_link; }
  Notify& notify() { return *_notify; }
  Router& router() { return *_router; }
  GameServices& services() { return _services; }
  const std::string& user_data_dir() const { return _user_dir; }

  // The world scene over this program's services (the router's "game" screen).
  std::unique_ptr<WorldRoot> make_world_scene();
  // Puts the world scene in place of the current screen and answers it. The way in until the
  // screens route there themselves.
  WorldRoot* open_world_scene();

  // Who tells the player about failed actions (the toasts); not owned, null for the
  // program's own notifications.
  void set_notifier(NetNotifier* notifier);

  // A second App in the same process (the partner of a scripted couple run) shares the
  // first one's texture cache. The interface kit's hooks and the live HUD are process-wide:
  // each App points them (and the live tutorial) at its own services while it starts, steps or ends, and hands them
  // back to the App that was running before.
  void activate();

 private:
  class LogNotifier;
  class Turn;
  static inline App* s_active = nullptr;
  void connect_services();
  void begin_closing();
  bool open_first_scene();

  Engine& _engine;
  audio::AudioDevice& _audio_device;
  AppOptions _opts;
  Scheduler _sched;
  double _run = 0.0;
  std::string _user_dir;
  std::unique_ptr<Config> _config;
  std::unique_ptr<Settings> _settings;
  std::unique_ptr<EngineTextureSource> _textures;
  std::unique_ptr<GameData> _data;
  std::unique_ptr<Clock> _clock;
  std::unique_ptr<World> _world;
  std::unique_ptr<Audio> _audio;
  std::unique_ptr<Analytics> _analytics;
  std::unique_ptr<Net> _net;
  std::unique_ptr<Auth> _auth;
  std::unique_ptr<Realtime> _realtime;
  std::unique_ptr<Partner> _partner;
  std::unique_ptr<TileFactory> _tiles;
  std::unique_ptr<LogNotifier> _log_notifier;
  std::unique_ptr<InterfaceLink> _ui_link;
  GameServices _services;
  // Nodes under the engine's root (the tree owns them); they live for the whole run.
  Notify* _notify = nullptr;
  Router* _router = nullptr;
  ConnectionScope _links;
  bool _finished = false;
  bool _closing = false;
  double _close_deadline = 0.0;
  int _exit_code = 0;
};

}  // namespace tw
