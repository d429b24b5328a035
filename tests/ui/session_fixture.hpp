#pragma once
// The client's services over a real sandbox host in a temporary folder, on a headless engine
// whose steps also tick the scheduler: what the router and the entry screens run on. The
// interface port is a stand-in that records toasts and can report a live HUD.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/auth.hpp"
#include "core/analytics.hpp"
#include "core/clock.hpp"
#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/scheduler.hpp"
#include "core/settings.hpp"
#include "core/web_platform.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/audio/audio_device.hpp"
#include "engine/engine_textures.hpp"
#include "engine/harness.hpp"
#include "multiplayer/partner.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"
#include "networking/relay_socket.hpp"
#include "networking/sandbox_fixture.hpp"
#include "networking/ws_client.hpp"
#include "support/relay_ports.hpp"
#include "support/temp_dir.hpp"
#include "ui/router.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "world/game_services.hpp"

namespace tw::uitest {

// Records what the router and screens tell the player; a HUD can be made to look alive.
class RecordingLink : public UiLink {
 public:
  std::vector<std::string> toasts;  // "kind: text"
  bool hud = false;
  int closable = 0;  // how many back presses the HUD still takes for itself

  void info(const std::string& t, const std::string& = "") override { toasts.push_back("info: " + t); }
  void success(const std::string& t, const std::string& = "") override { toasts.push_back("success: " + t); }
  void warn(const std::string& t, const std::string& = "") override { toasts.push_back("warning: " + t); }
  void error(const std::string& t, const std::string& = "") override { toasts.push_back("error: " + t); }
  bool hud_live() const override { return hud; }
  bool hud_back() override { return closable > 0 && closable-- > 0; }
  bool said(const std::string& line) const {
    for (const std::string& t : toasts)
      if (t == line) return true;
    return false;
  }
};

// Counts the backend functions the sandbox host answers; a canned answer stands in for one.
class CountingBackend : public LocalBackend {
 public:
  using LocalBackend::LocalBackend;
  std::map<std::string, int> calls;
  std::map<std::string, Json> canned;
  Task<Json> call_fn(std::string fn, Json args) override {
    ++calls[fn];
    if (auto it = canned.find(fn); it != canned.end()) co_return it->second;
    co_return co_await LocalBackend::call_fn(std::move(fn), std::move(args));
  }
  Task<Json> delete_account() override {
    ++calls["delete_account"];
    if (auto it = canned.find("delete_account"); it != canned.end()) co_return it->second;
    co_return co_await LocalBackend::delete_account();
  }
  std::vector<Json> keepalives;  // the arguments of each keep-alive session ping
  void call_fn_keepalive(const std::string& fn, const Json& args) override {
    ++calls["keepalive:" + fn];
    if (fn == "session_ping") keepalives.push_back(args);
  }
  Task<Json> recover_account(std::string email, std::string world_name, std::string birth_date,
                             std::string new_password) override {
    ++calls["recover_account"];
    if (auto it = canned.find("recover_account"); it != canned.end()) co_return it->second;
    co_return co_await LocalBackend::recover_account(std::move(email), std::move(world_name), std::move(birth_date),
                                                     std::move(new_password));
  }
};

// A device that records the addresses it was asked to open and can show a keyboard.
class RecordingDevice : public DeviceServices {
 public:
  std::vector<std::string> opened;
  int keyboard = 0;
  int window = 0;
  bool open_url(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  int virtual_keyboard_height() const override { return keyboard; }
  int window_height() const override { return window; }
};

// A browser page whose single-tab lock state the test sets; it keeps the visibility callbacks
// so the test can hide, leave and show the page. Installed for its own lifetime.
class StandInPage : public WebPage {
 public:
  std::string state = "owner";
  int claims = 0, takeovers = 0, reloads = 0;
  std::function<void(bool)> hidden;
  std::function<void()> visible;

  StandInPage() { WebPlatform::install(this); }
  ~StandInPage() override { WebPlatform::install(nullptr); }
  Json eval(const std::string&) override { return Json(); }
  std::string page_url(const std::vector<std::string>&) override { return ""; }
  std::map<std::string, std::string> query_params() override { return {}; }
  void strip_query_params(const std::vector<std::string>&) override {}
  void navigate(const std::string&) override {}
  void reload() override { ++reloads; }
  std::string store_get(const std::string&) override { return ""; }
  void store_set(const std::string&, const std::string&) override {}
  void store_remove(const std::string&) override {}
  void keepalive_post(const std::string&, const std::vector<std::string>&, const Json&) override {}
  void on_visibility(std::function<void(bool)> on_hidden, std::function<void()> on_visible) override {
    hidden = std::move(on_hidden);
    visible = std::move(on_visible);
  }
  void claim_tab() override { ++claims; }
  std::string tab_state() override { return state; }
  void take_over_tab() override {
    ++takeovers;
    state = "checking";
  }
};

struct Session {
  testing::TempDir dir;
  Harness h;
  Scheduler sched;
  std::unique_ptr<Config> config;
  std::unique_ptr<Settings> settings;
  EngineTextureSource textures{h.engine().textures()};
  GameData data;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<World> world;
  audio::SilentAudioDevice sound;
  std::unique_ptr<Audio> audio;
  std::unique_ptr<Analytics> analytics;
  CountingBackend* backend = nullptr;
  std::unique_ptr<Net> net;
  std::unique_ptr<Auth> auth;
  std::unique_ptr<Realtime> realtime;
  std::unique_ptr<Partner> partner;
  RecordingLink link;
  GameServices services;
  Router* router = nullptr;
  int quits = 0;
  log::Sink old_sink;
  std::vector<std::string> logged;

  // args: extra command-line options ("--autojoin=1"); docs: the game data (the small
  // sandbox set by default).
  // pictures: the engine's texture cache (a drawing test's), its own when null.
  explicit Session(std::vector<std::string> args = {}, std::map<std::string, Json> docs = sandbox_test::docs(),
                   std::string folder = "", gfx::TextureCache* pictures = nullptr)
      : h({640, 360}, pictures) {
    old_sink = log::set_sink([this](log::Level, const std::string& m) { logged.push_back(m); });
    const std::string at = folder.empty() ? dir.path.string() : folder;
    ConfigInput in;
    in.getenv = [](const std::string&) { return std::optional<std::string>(); };
    in.dev_build = true;
    in.args = std::move(args);
    config = std::make_unique<Config>(in);
    settings = std::make_unique<Settings>(at, config->profile());
    settings->load();
    data.set_texture_source(&textures);
    data.load_documents(docs);
    clock = std::make_unique<Clock>(data);
    world = std::make_unique<World>(data, *clock);
    clock->set_world(world.get());
    audio = std::make_unique<Audio>(sound, settings.get());
    analytics = std::make_unique<Analytics>(true, false);
    LocalBackendOptions lo;
    lo.data_dir = at;
    lo.profile = config->profile();
    lo.sandbox = config->sandbox();
    lo.latency_ms = 0;
    auto owned = std::make_unique<CountingBackend>(data, lo);
    backend = owned.get();
    net = std::make_unique<Net>(sched, *config, std::move(owned), &data);
    net->attach(world.get(), clock.get());
    AuthOptions ao;
    ao.data_dir = at;
    ao.device_id = "test-device";
    auth = std::make_unique<Auth>(sched, *config, *net, ao);
    RealtimeHooks rh;
    rh.user_id = [this] { return auth->user_id(); };
    rh.run_clock = [this] { return sched.now(); };
    rh.relay_accepts = [](const std::string&) { return true; };
    realtime = std::make_unique<Realtime>(config->profile(), true, rh, make_ws_factory(),
                                          make_relay_factory(relay_key_path(at, config->sandbox())), &sched);
    realtime->udp_base_port = testing::free_relay_base();
    backend->broadcast = [this](const std::string& e, const Json& p) { realtime->local_server_broadcast(e, p); };
    PartnerHooks ph;
    ph.run_clock = [this] { return sched.now(); };
    ph.user_id = [this] { return auth->user_id(); };
    ph.is_signed_in = [this] { return auth->is_signed_in(); };
    ph.resync = [this] { router->resync(); };
    partner = std::make_unique<Partner>(data, *world, *clock, *realtime, ph);

    h.engine().set_scheduler(&sched);
    h.engine().quit_requested.connect([this] { ++quits; });
    UITheme::set_texture_cache(nullptr);
    ui::Theme::set_project_default(UITheme::build(false));
    UIKit::set_services({});

    services.engine = &h.engine();
    services.scheduler = &sched;
    services.config = config.get();
    services.settings = settings.get();
    services.data = &data;
    services.textures = &textures;
    services.clock = clock.get();
    services.world = world.get();
    services.audio = audio.get();
    services.analytics = analytics.get();
    services.net = net.get();
    services.auth = auth.get();
    services.realtime = realtime.get();
    services.partner = partner.get();
    services.ui_link = &link;
    router = h.root()->add(std::make_unique<Router>(services, at));
  }
  ~Session() {
    Node* root = h.root();
    while (!root->children().empty()) root->remove_child(root->children().back().get());
    backend->broadcast = nullptr;
    ui::Theme::set_project_default(nullptr);
    UIKit::set_services({});
    log::set_sink(old_sink);
  }

  // Steps frames until cond holds (at most `seconds` of run time); answers whether it held.
  template <class F>
  bool until(F cond, double seconds = 10.0) {
    const double end = sched.now() + seconds;
    while (!cond()) {
      if (sched.now() >= end) return false;
      h.step();
    }
    return true;
  }
  // Runs a backend call to its end, stepping frames.
  Json await(Task<Json> call) {
    Json out;
    bool done = false;
    auto run = [](Task<Json> t, Json* o, bool* d) -> Task<void> {
      *o = co_await t;
      *d = true;
    };
    sched.spawn(run(std::move(call), &out, &done));
    until([&] { return done; });
    EXPECT_TRUE(done);
    return out;
  }
  std::string screen() { return h.engine().tree().current_screen_name(); }
  bool settled_on(const std::string& key, double seconds = 10.0) {
    return until([&] { return screen() == key && !router->changing(); }, seconds);
  }
  Node* find_text(const std::string& text) const { return h.find_first_text(text); }
  // Presses the first button showing the text; false when none does.
  bool press(const std::string& text) {
    auto* b = dynamic_cast<ui::Button*>(find_text(text));
    if (!b) return false;
    b->press();
    return true;
  }
  // Signs in on the sandbox and opens the title screen's next step.
  void sign_in() { ASSERT_TRUE(jbool(await(auth->sign_in_with_google()), "ok")); }
};

}  // namespace tw::uitest
