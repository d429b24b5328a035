#pragma once
// Programs of the game in one test process over a shared temporary folder, each on a headless
// engine with a silent sound device, sharing one texture cache as two programs in one process
// must; stepped together a frame at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "auth/auth.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/settings.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/audio/audio_device.hpp"
#include "engine/harness.hpp"
#include "multiplayer/partner.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"
#include "support/relay_ports.hpp"
#include "support/temp_dir.hpp"
#include "ui/notify.hpp"
#include "ui/router.hpp"
#include "ui/widgets/button.hpp"

namespace tw::apptest {

namespace fs = std::filesystem;

class CountingDevice : public audio::SilentAudioDevice {
 public:
  int plays = 0;
  void play(int voice, audio::SoundHandle sound, const audio::PlayParams& params) override {
    ++plays;
    SilentAudioDevice::play(voice, sound, params);
  }
};

class RecordingNotifier : public NetNotifier {
 public:
  std::vector<std::string> toasts, sounds;
  void toast(const std::string& text, const std::string& kind, const std::string&) override {
    toasts.push_back(kind + ": " + text);
  }
  void play_sound(const std::string& name) override { sounds.push_back(name); }
};

// One instance of the program over the shared test folder, on a headless engine.
struct Instance {
  Harness harness;
  CountingDevice sound;
  std::unique_ptr<App> app;

  Instance(gfx::TextureCache& textures, const std::string& dir, const std::string& profile, int relay_base,
           const std::vector<std::string>& args = {})
      : harness({640, 360}, &textures) {
    AppOptions o;
    o.config.getenv = [](const std::string&) { return std::optional<std::string>(); };
    o.config.dev_build = true;
    o.config.args = {"--profile=" + profile};
    o.config.args.insert(o.config.args.end(), args.begin(), args.end());
    o.user_data_dir = dir;
    o.relay_base_port = relay_base;
    app = std::make_unique<App>(harness.engine(), sound, std::move(o));
    app->start();
  }
};

class AppTest : public ::testing::Test {
 protected:
  AppTest() {
    old_sink = log::set_sink([this](log::Level, const std::string& m) { logged.push_back(m); });
  }
  ~AppTest() override {
    instances.clear();
    log::set_sink(old_sink);
  }

  Instance& add(const std::string& profile, const std::vector<std::string>& args = {}) {
    instances.push_back(std::make_unique<Instance>(textures, dir.string(), profile, relay_base, args));
    return *instances.back();
  }

  // Steps every instance a frame at a time until the call has answered.
  Json await(Instance& who, Task<Json> call) {
    Json out;
    bool done = false;
    auto run = [](Task<Json> t, Json* o, bool* d) -> Task<void> {
      *o = co_await t;
      *d = true;
    };
    who.app->scheduler().spawn(run(std::move(call), &out, &done));
    for (int i = 0; i < 600 && !done; ++i) frames(1);
    EXPECT_TRUE(done);
    return out;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      for (auto& in : instances) in->app->frame(1.0 / 60.0);
  }
  // Steps every instance until cond holds, at most `seconds` of frames.
  template <class F>
  bool frames_until(F cond, double seconds) {
    for (int i = 0; i < int(seconds * 60) && !cond(); ++i) frames(1);
    return cond();
  }
  // Starts the session as the title screen does after a sign-in.
  void enter(Instance& who) {
    auto run = [](Router* r) -> Task<void> { (void)co_await r->enter_after_sign_in(); };
    who.app->scheduler().spawn(run(&who.app->router()));
  }
  static std::string screen(Instance& who) { return who.harness.engine().tree().current_screen_name(); }

  testing::TempDir temp;
  const fs::path dir = temp.path;
  log::Sink old_sink;
  std::vector<std::string> logged;
  gfx::TextureCache textures;  // shared, as two programs in one process must share pictures
  int relay_base = testing::free_relay_base();
  std::vector<std::unique_ptr<Instance>> instances;
};

}  // namespace tw::apptest
