#pragma once
// The real service program on 127.0.0.1 with an ephemeral port and a temporary store, and
// game clients of profiles A and B built from the real client code (hosted backend, Auth,
// Net, World, Realtime, Partner) with data folders of their own.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "auth/auth.hpp"
#include "core/clock.hpp"
#include "core/config.hpp"
#include "core/scheduler.hpp"
#include "core/world.hpp"
#include "multiplayer/partner.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"
#include "networking/supabase_backend.hpp"
#include "networking/ws_client.hpp"
#include "service_fixture.hpp"

namespace tw::service::test {

struct ServiceProcess {
  pid_t pid = -1;
  int port = 0;
  testing::TempDir temp;
  const std::string dir = temp.path;

  bool start(const std::map<std::string, std::string>& settings) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      setenv("TANSYWICK_SERVICE_PORT", "0", 1);
      setenv("TANSYWICK_SERVICE_DATA_DIR", dir.c_str(), 1);
      setenv("TANSYWICK_SERVICE_RESOURCE_ROOT", TANSY_SOURCE_DIR, 1);
      setenv("TANSYWICK_SERVICE_PASSWORD_ITERATIONS", "1000", 1);
      for (auto& [k, v] : settings) setenv(("TANSYWICK_SERVICE_" + k).c_str(), v.c_str(), 1);
      execl(TANSY_SERVICE_BIN, TANSY_SERVICE_BIN, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string line;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[256];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    size_t colon = line.rfind(':');
    if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) return false;
    port = std::atoi(line.c_str() + colon + 1);
    return port > 0;
  }
  bool alive() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
  ~ServiceProcess() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
};

inline Config hosted_config(const std::string& url, const std::string& profile) {
  ConfigInput in;
  in.getenv = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  in.args = {"--backend=supabase", "--supabase-url=" + url, "--supabase-anon-key=tansywick-public-key",
             "--api-base-url=" + url, "--profile=" + profile};
  return Config(in);
}

// One game instance in hosted mode, as the program wires it.
struct Client {
  std::string profile;
  testing::TempDir temp;
  const std::string dir = temp.path;
  Scheduler& sched;
  double& run;
  Config config;
  Clock clock;
  World world;
  std::unique_ptr<Net> net;
  std::unique_ptr<Auth> auth;
  std::unique_ptr<Realtime> rt;
  std::unique_ptr<Partner> partner;
  std::vector<std::pair<std::string, Json>> heard;  // broadcasts received
  int resyncs = 0;

  Client(const GameData& data, Scheduler& s, double& run_clock, const std::string& url, const std::string& prof)
      : profile(prof), sched(s), run(run_clock), config(hosted_config(url, prof)),
        clock(data), world(data, clock) {
    clock.set_world(&world);
    SupabaseOptions o = SupabaseOptions::from_config(config);
    net = std::make_unique<Net>(sched, config, std::make_unique<SupabaseBackend>(sched, o), &data);
    net->attach(&world, &clock);
    AuthOptions ao;
    ao.data_dir = dir;
    ao.device_id = "device-" + prof;
    auth = std::make_unique<Auth>(sched, config, *net, ao);
    RealtimeHooks rh;
    rh.user_id = [this] { return auth->user_id(); };
    rh.valid_access_token = [this] { return auth->valid_access_token(); };
    rh.realtime_url = [this] { return net->impl().realtime_url(); };
    rh.run_clock = [this] { return run; };
    rt = std::make_unique<Realtime>(prof, false, rh, make_ws_factory(), nullptr, &sched);
    PartnerHooks ph;
    ph.run_clock = [this] { return run; };
    ph.user_id = [this] { return auth->user_id(); };
    ph.is_signed_in = [this] { return auth->is_signed_in(); };
    ph.resync = [this] { ++resyncs; };
    ph.info = [](const std::string&, const std::string&) {};
    ph.hint = [](const std::string&, const std::string&, const std::string&, double, bool) { return false; };
    partner = std::make_unique<Partner>(data, world, clock, *rt, ph, "linux");
    rt->broadcast.connect([this](const std::string& e, const Json& p) { heard.emplace_back(e, p); });
  }
  ~Client() {
    partner.reset();
    rt.reset();
  }
  int heard_count(const std::string& event) const {
    int n = 0;
    for (auto& [e, p] : heard) n += e == event;
    return n;
  }
};

class EndToEnd : public ::testing::Test {
 protected:
  void start(const std::map<std::string, std::string>& settings = {}) {
    ASSERT_TRUE(service.start(settings)) << "the service program did not start";
    a = std::make_unique<Client>(game_data(), sched, run, service.url(), "A");
    b = std::make_unique<Client>(game_data(), sched, run, service.url(), "B");
  }
  void TearDown() override {
    a.reset();
    b.reset();
  }
  // Frames of both main loops until `done` or the wall-clock budget is spent.
  template <class F>
  bool pump_until(F done, double wall_seconds = 10.0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wall_seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      run += 1.0 / 60.0;
      for (Client* c : {a.get(), b.get()})
        if (c) c->rt->update(1.0 / 60.0);
      sched.tick(run);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }
  void pump(double run_seconds) {
    double end = run + run_seconds;
    pump_until([&] { return run >= end; }, run_seconds * 20 + 2);
  }
  template <class T>
  T await(Task<T> task) {
    std::optional<T> out;
    sched.spawn([](Task<T> t, std::optional<T>* o) -> Task<void> { *o = co_await std::move(t); }(std::move(task), &out));
    EXPECT_TRUE(pump_until([&] { return out.has_value(); }, 20.0)) << "the call never finished";
    return out ? *out : T();
  }
  // Sign-up, character, and for A a world that B joins. Answers the world id.
  std::string couple_up() {
    for (Client* c : {a.get(), b.get()}) {
      Json s = await(c->auth->sign_in_email((c->profile == "A" ? "ann" : "ben") + std::string("@example.com"),
                                            "password1", true));
      EXPECT_TRUE(jbool(s, "ok")) << s.dump();
      c->world.set_my_user_id(c->auth->user_id());
      Json ch = await(c->net->save_character(c->profile == "A" ? "Ann" : "Ben", Json::object()));
      EXPECT_TRUE(jbool(ch, "ok")) << ch.dump();
    }
    Json w = await(a->net->create_world("Fern Hollow"));
    EXPECT_TRUE(jbool(w, "ok")) << w.dump();
    a->world.apply_full(jget(w, "state"));
    std::string wid = jstr(jobj(jobj(w, "state"), "world"), "id");
    a->rt->connect_world(wid);
    EXPECT_TRUE(pump_until([&] { return a->rt->is_joined(); })) << a->rt->status();
    Json j = await(b->net->join_world(jstr(jobj(w, "invite"), "code")));
    EXPECT_TRUE(jbool(j, "ok")) << j.dump();
    b->world.apply_full(jget(j, "state"));
    return wid;
  }

  ServiceProcess service;
  Scheduler sched;
  double run = 0.0;
  std::unique_ptr<Client> a, b;
};

}  // namespace tw::service::test
