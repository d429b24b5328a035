#pragma once
// One game instance of a couple on a sandbox, as the program wires it up for a profile: its
// own sandbox host on the shared file, gateway, world mirror, relay and partner sync. Two of
// them on one folder play together through the real relay on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/paths.hpp"
#include "core/scheduler.hpp"
#include "core/world.hpp"
#include "multiplayer/partner.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"
#include "networking/relay_socket.hpp"
#include "support/packaged_docs.hpp"

namespace tw::test {

// Every packaged data file, with the rate limit lifted so a test may act as fast as it likes.
// (Named apart from the dressing fixture's smaller set: both live in test::.)
inline std::map<std::string, Json> sandbox_docs() {
  auto docs = testing::packaged_docs();
  docs["data/balance.json"]["rate_limit"] = {{"actions_per_10s", 1000000}};
  return docs;
}

inline Task<void> finish(Task<Json> call, Json* out, bool* done) {
  *out = co_await call;
  *done = true;
}

// One game instance: what the program wires up for a profile in the sandbox.
struct Player {
  std::string profile, name, user;
  Scheduler& sched;
  double& run;
  Clock clock;
  World world;
  LocalBackend* backend = nullptr;
  std::unique_ptr<Net> net;
  std::unique_ptr<Realtime> rt;
  std::unique_ptr<Partner> partner;
  bool wants_full_state = false;
  int patches_heard = 0, full_states = 0;
  std::set<std::string> lagging;  // sections another player's full fetch changed silently
  std::vector<std::string> toasts;

  Player(const GameData& data, const Config& config, Scheduler& s, double& run_clock, const std::string& dir,
         const std::string& prof, const std::string& who, int relay_base, const ServerOptions& server)
      : profile(prof), name(who), sched(s), run(run_clock), clock(data), world(data, clock) {
    LocalBackendOptions o;
    o.data_dir = dir;
    o.profile = profile;
    o.latency_ms = 0;
    o.server = server;
    auto owned = std::make_unique<LocalBackend>(data, o);
    backend = owned.get();
    user = jstr(backend->local_session(), "user_id");
    backend->signed_in_user = [this] { return user; };
    world.set_my_user_id(user);
    clock.set_world(&world);
    net = std::make_unique<Net>(sched, config, std::move(owned), &data);
    net->attach(&world, &clock);

    RealtimeHooks rh;
    rh.user_id = [this] { return user; };
    rh.run_clock = [this] { return run; };
    rh.relay_accepts = [this](const std::string& from) {
      for (const Json& m : world.members())
        if (jstr(m, "user_id") == from) return true;
      return jstr(world.world(), "status") == "waiting";
    };
    rt = std::make_unique<Realtime>(profile, true, rh, nullptr,
                                    make_relay_factory(relay_key_path(dir, "world")));
    rt->udp_base_port = relay_base;
    backend->broadcast = [this](const std::string& e, const Json& p) { rt->local_server_broadcast(e, p); };

    PartnerHooks ph;
    ph.run_clock = [this] { return run; };
    ph.user_id = [this] { return user; };
    ph.is_signed_in = [] { return true; };
    ph.resync = [this] { wants_full_state = true; };
    ph.info = [this](const std::string& text, const std::string&) {
      toasts.push_back(text);
      std::cout << "[" << profile << "] toast: " << text << "\n";
    };
    ph.hint = [this](const std::string& key, const std::string&, const std::string&, double, bool) {
      std::cout << "[" << profile << "] hint: " << key << "\n";
      return true;
    };
    partner = std::make_unique<Partner>(data, world, clock, *rt, ph, "linux");
    world.needs_resync.connect([this] { wants_full_state = true; });
    rt->broadcast.connect([this](const std::string& e, const Json& p) {
      if (e == "patch" && jstr(p, "by") != user) ++patches_heard;
    });
  }

  Json await(Task<Json> call) {
    Json out;
    bool done = false;
    sched.spawn(finish(std::move(call), &out, &done));
    for (int i = 0; i < 600 && !done; ++i) {
      run += 0.05;
      sched.tick(run);
    }
    EXPECT_TRUE(done);
    return out;
  }

  Json act(const std::string& action, const Json& payload) { return await(net->action(action, payload, true)); }

  // What Router does for a resync: the full state, straight into the mirror.
  void answer_resync() {
    wants_full_state = false;
    Json s = await(net->get_world_state());
    if (jbool(s, "ok")) {
      world.apply_full(jget(s, "state"));
      ++full_states;
    }
  }
};

// One frame of both main loops: each relay read, then the scheduler.
inline void both_frame(Player& a, Player& b, Scheduler& sched, double& run) {
  run += 1.0 / 60;
  a.rt->update(1.0 / 60);
  b.rt->update(1.0 / 60);
  sched.tick(run);
}

}  // namespace tw::test
