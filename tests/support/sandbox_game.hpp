#pragma once
// The real server behind the gateway, as the program's sandbox runs it: a sandbox host over a
// temporary folder with the developer tool and a frozen clock, signed in as its local user,
// feeding the fixture's mirror with every answer; and the wait for an action's answer.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/config.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"
#include "support/temp_dir.hpp"
#include "support/world_fixture.hpp"

namespace tw::testing {

class SandboxGame {
 public:
  static constexpr double SERVER_TIME = 1767261600.0;  // 2026-01-01 10:00 UTC

  explicit SandboxGame(test::WorldFixture& f) : _f(f) {
    ConfigInput in;
    in.getenv = [](const std::string&) { return std::optional<std::string>(); };
    config = std::make_unique<Config>(in);
    LocalBackendOptions o;
    o.data_dir = folder.path.string();
    o.latency_ms = 0;
    o.server.clock = [] { return SERVER_TIME; };
    o.server.dev_build = true;
    auto owned = std::make_unique<LocalBackend>(f.data, o);
    backend = owned.get();
    user = jstr(backend->local_session(), "user_id");
    backend->signed_in_user = [this] { return user; };
    f.world.set_my_user_id(user);
    net = std::make_unique<Net>(f.sched, *config, std::move(owned), &f.data);
    net->attach(&f.world, &f.clock);
    f.services.net = net.get();
  }

  // Runs the frames until the call answered.
  Json await(Task<Json> call) {
    Json out;
    bool done = false;
    _f.sched.spawn(finish(std::move(call), &out, &done));
    for (int i = 0; i < 600 && !done; ++i) _f.h.step();
    EXPECT_TRUE(done);
    return out;
  }
  // A game action that must succeed.
  Json act(const std::string& action, Json payload) {
    Json a = await(net->action(action, std::move(payload)));
    EXPECT_TRUE(jbool(a, "ok")) << action << ": " << a.dump();
    return a;
  }
  Json debug(Json payload) { return act("debug", std::move(payload)); }

  TempDir folder;
  std::unique_ptr<Config> config;
  LocalBackend* backend = nullptr;
  std::unique_ptr<Net> net;
  std::string user;

 private:
  static Task<void> finish(Task<Json> call, Json* out, bool* done) {
    *out = co_await call;
    *done = true;
  }

  test::WorldFixture& _f;
};

}  // namespace tw::testing
