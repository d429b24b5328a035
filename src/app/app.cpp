#include "app/app.hpp"

#include <filesystem>
#include <iostream>
#include <optional>

#include <unistd.h>

#include "auth/auth.hpp"
#include "core/analytics.hpp"
#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "core/user_dir.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine.hpp"
#include "engine/engine_textures.hpp"
#include "multiplayer/partner.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"
#include "networking/relay_socket.hpp"
#include "networking/supabase_backend.hpp"
#include "networking/ws_client.hpp"
#include "ui/interface_link.hpp"
#include "ui/notify.hpp"
#include "ui/router.hpp"
#include "ui/panels/animal_panels.hpp"
#include "ui/panels/house_panels.hpp"
#include "ui/panels/life_panels.hpp"
#include "ui/panels/progress_panels.hpp"
#include "ui/panels/settings_panels.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "world/tile_factory.hpp"
#include "world/world_root.hpp"

namespace tw {

namespace {

std::map<std::string, App::AutotestFactory>& autotest_table() {
  static std::map<std::string, App::AutotestFactory> table;
  return table;
}

// A fresh folder for a scripted run, so it never plays on a player's own files.
std::string fresh_temp_folder(const std::string& name) {
  std::error_code ec;
  const auto base = std::filesystem::temp_directory_path(ec);
  for (int i = 0; i < 1000; ++i) {
    const auto dir = base / ("tansywick-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(i));
    if (std::filesystem::create_directories(dir, ec)) return dir.string();
  }
  return (base / ("tansywick-" + name)).string();
}

// How long a closing program waits for its last pings and channel leaves.
constexpr double CLOSE_GRACE_SECONDS = 1.5;

}  // namespace

// Before the notifications exist (and after they are gone) the player's toasts go to the log.
class App::LogNotifier : public NetNotifier {
 public:
  explicit LogNotifier(App& app) : _app(app) {}
  void toast(const std::string& text, const std::string& kind, const std::string& icon) override {
    (void)icon;
    log::info("toast (" + kind + "): " + text);
  }
  void play_sound(const std::string& name) override { _app.audio().sfx(name); }

 private:
  App& _app;
};

// This App's hooks for the length of a scope; the App that ran before gets its own back.
class App::Turn {
 public:
  explicit Turn(App& app) : _outer(s_active), _app(app) {
    if (_outer != &_app) _app.activate();
  }
  ~Turn() {
    if (_outer && _outer != &_app) _outer->activate();
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

 private:
  App* _outer;
  App& _app;
};

void App::register_autotest(const std::string& name, AutotestFactory factory) {
  autotest_table()[name] = std::move(factory);
}

const std::map<std::string, App::AutotestFactory>& App::autotests() { return autotest_table(); }

App::App(Engine& engine, audio::AudioDevice& audio_device, AppOptions opts)
    : _engine(engine), _audio_device(audio_device), _opts(std::move(opts)) {
  // The configuration first: everything else may read it while starting.
  _config = std::make_unique<Config>(_opts.config);

  _user_dir = _opts.user_data_dir;
  if (_user_dir.empty() && !_config->autotest().empty()) _user_dir = fresh_temp_folder(_config->autotest());
  if (!_user_dir.empty()) set_user_data_dir(_user_dir);
  _user_dir = user_data_dir();
  ensure_user_data_dir();

  _settings = std::make_unique<Settings>(_user_dir, _config->profile(), build_is_mobile());
  _settings->load();

  _textures = std::make_unique<EngineTextureSource>(_engine.textures());
  _data = std::make_unique<GameData>();
  _data->set_texture_source(_textures.get());
  _data->load_all();

  _clock = std::make_unique<Clock>(*_data);
  _world = std::make_unique<World>(*_data, *_clock);
  _audio = std::make_unique<Audio>(_audio_device, _settings.get(), [this] { return _run * 1000.0; });
  _analytics = std::make_unique<Analytics>(_config->is_dev_build(), std::getenv("TANSYWICK_ANALYTICS_LOG") != nullptr);
  _net = std::make_unique<Net>(_sched, *_config, make_backend_impl(*_config, *_data, _sched), _data.get());
  _auth = std::make_unique<Auth>(_sched, *_config, *_net);

  RealtimeHooks rh;
  rh.user_id = [this] { return _auth->user_id(); };
  rh.valid_access_token = [this] { return _auth->valid_access_token(); };
  rh.realtime_url = [this] { return _net->impl().realtime_url(); };
  // A relay sender speaks in the world when it is one of its members, or while it waits
  // for its second member (the joining partner is not in the mirror yet).
  rh.relay_accepts = [this](const std::string& from) {
    for (const Json& m : _world->members())
      if (jstr(m, "user_id") == from) return true;
    return jstr(_world->world(), "status") == "waiting";
  };
  rh.run_clock = [this] { return _run; };
  _realtime = std::make_unique<Realtime>(_config->profile(), _config->is_local(), rh, make_ws_factory(),
                                         make_relay_factory(relay_key_path(_user_dir, _config->sandbox())), &_sched);
  if (_opts.relay_base_port > 0) _realtime->udp_base_port = _opts.relay_base_port;

  PartnerHooks ph;
  ph.run_clock = [this] { return _run; };
  ph.user_id = [this] { return _auth->user_id(); };
  ph.is_signed_in = [this] { return _auth->is_signed_in(); };
  ph.info = [this](const std::string& text, const std::string& icon) { _ui_link->info(text, icon); };
  ph.hint = [this](const std::string& key, const std::string& text, const std::string& icon, double every_hours,
                   bool as_warning) { return _ui_link->hint(key, text, icon, every_hours, as_warning); };
  ph.resync = [this] {
    if (_router) _router->resync();
  };
  ph.session_ping = [this](const std::string&) {
    if (_router) _router->ping(false);
  };
  _partner = std::make_unique<Partner>(*_data, *_world, *_clock, *_realtime, ph);
  _tiles = std::make_unique<TileFactory>(*_data);

  _log_notifier = std::make_unique<LogNotifier>(*this);
  _ui_link = std::make_unique<InterfaceLink>();
  App* outer = s_active;
  s_active = this;
  connect_services();
  if (outer) outer->activate();
}

App::~App() {
  App* outer = s_active == this ? nullptr : s_active;
  if (outer) activate();
  _links.clear();
  _net->set_notifier(_log_notifier.get());
  _ui_link->notify = nullptr;
  _ui_link->router = nullptr;
  if (auto* local = dynamic_cast<LocalBackend*>(&_net->impl())) local->broadcast = nullptr;
  // Nodes hold services by pointer: they go before the services do.
  Node* root = _engine.root();
  while (!root->children().empty()) root->remove_child(root->children().back().get());
  _notify = nullptr;
  _router = nullptr;
  if (outer) {
    outer->activate();
    return;
  }
  // The kit and theme hold pointers into this program's services.
  UIKit::set_services({});
  UITheme::set_texture_cache(nullptr);
  s_active = nullptr;
}

void App::activate() {
  s_active = this;
  UIKit::connect(&_engine.textures(), _data.get(), _audio.get(), _settings.get());
  GameUI::instance = _ui_link->hud;
  Tutorial::instance = _ui_link->tutorial;
}

void App::connect_services() {
  _net->attach(_world.get(), _clock.get());
  _clock->set_world(_world.get());
  set_notifier(nullptr);

  // The sandbox host tells the partner's instance of every change through the relay.
  if (auto* local = dynamic_cast<LocalBackend*>(&_net->impl()))
    local->broadcast = [this](const std::string& e, const Json& p) { _realtime->local_server_broadcast(e, p); };
  // The mirror knows whose it is as soon as the player is signed in.
  _auth->state_changed.connect(_links, [this](const std::string&) { _world->set_my_user_id(_auth->user_id()); });
  _world->set_my_user_id(_auth->user_id());
  // Every part that must say goodbye listens to the engine's quit request; the program
  // ends once their work is done.
  _engine.quit_requested.connect(_links, [this] { begin_closing(); });

  UITheme::set_texture_cache(&_engine.textures());
  UIKit::connect(&_engine.textures(), _data.get(), _audio.get(), _settings.get());
  register_progress_panels();
  register_animal_panels();
  register_settings_panels();
  register_life_panels();
  register_house_panels();
  _ui_link->toast = [this](const std::string& text, const std::string& kind, const std::string& icon) {
    _log_notifier->toast(text, kind, icon);
  };

  _services.engine = &_engine;
  _services.scheduler = &_sched;
  _services.config = _config.get();
  _services.settings = _settings.get();
  _services.data = _data.get();
  _services.textures = _textures.get();
  _services.clock = _clock.get();
  _services.world = _world.get();
  _services.audio = _audio.get();
  _services.analytics = _analytics.get();
  _services.net = _net.get();
  _services.auth = _auth.get();
  _services.realtime = _realtime.get();
  _services.partner = _partner.get();
  _services.tiles = _tiles.get();
  _services.ui_link = _ui_link.get();
  _ui_link->services = &_services;

  // The interface's two services, in this order; both live under the root for the run.
  _notify = _engine.root()->add(std::make_unique<Notify>(_services));
  _router = _engine.root()->add(std::make_unique<Router>(_services, _user_dir));
  _ui_link->notify = _notify;
  _ui_link->router = _router;
  set_notifier(_notify);
}

void App::set_notifier(NetNotifier* notifier) {
  NetNotifier* fallback = _notify ? static_cast<NetNotifier*>(_notify) : _log_notifier.get();
  _net->set_notifier(notifier ? notifier : fallback);
}

bool App::start() {
  Turn turn(*this);
  // Playing on empty data would make worlds nobody can play; say where the data was looked for.
  if (!_data->missing_files.empty()) {
    log::error("No game data: " + _data->root() + " has no " + _data->missing_files.front());
    finish(1);
    return false;
  }
  _audio->start();
  log::info("Tansywick " + _config->app_version() + " | " + _config->describe());
  return open_first_scene();
}

bool App::open_first_scene() {
  const std::string& name = _config->autotest();
  if (!name.empty()) {
    auto it = autotest_table().find(name);
    if (it == autotest_table().end()) {
      log::error("Unknown autotest: " + name);
      finish(2);
      return false;
    }
    std::unique_ptr<Node> run = it->second(*this);
    run->set_name("Autotest");
    _engine.root()->add_child(std::move(run));
  }
  _router->start();
  return true;
}

std::unique_ptr<WorldRoot> App::make_world_scene() {
  auto scene = std::make_unique<WorldRoot>(_services);
  scene->set_name("Game");
  return scene;
}

WorldRoot* App::open_world_scene() {
  Node* root = _engine.root();
  // One screen at a time; a scripted run stays.
  for (const char* screen : {"Start", "Game"})
    if (Node* old = root->get_node(screen)) {
      old->set_name(std::string(screen) + "_closing");
      old->queue_free();
    }
  return root->add(make_world_scene());
}

void App::frame(double dt) {
  if (!(dt >= 0.0)) dt = 0.0;
  Turn turn(*this);
  _run += dt;
  _sched.tick(_run);
  _clock->tick(_run);
  _realtime->update(dt);
  _audio->process(dt);
  _engine.step(dt);
  _engine.render();
  if (_closing && (_sched.spawned() == 0 || _run >= _close_deadline)) finish(_exit_code);
}

void App::close() {
  if (!_closing && !_finished) _engine.quit_requested.emit();
}

void App::begin_closing() {
  if (_closing || _finished) return;
  _closing = true;
  _close_deadline = _run + CLOSE_GRACE_SECONDS;
}

void App::finish(int code) {
  _exit_code = code;
  _finished = true;
}

}  // namespace tw
