/*
 * Runs the service binary as a child process and gives tests three ways to use it: a command run
 * to its end, raw HTTP exchanges, and two complete game clients. Settings become environment
 * variables in the child after the fork, so they do not leak into the test process or the next
 * test. A started service reports its port in its first line on stdout, and everything that talks
 * to it needs that port, so starting it comes first. Both clients share one scheduler and one
 * simulated clock, which move only while a test pumps them.
 */
#pragma once
// The real service program on 127.0.0.1 with an ephemeral port and a temporary store, and
// game clients of profiles A and B built from the real client code (hosted backend, Auth,
// Net, World, Realtime, Partner) with data folders of their own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The program run to its end: exit code (-1 when it did not end in time) and what it wrote.
struct ProgramRun {
  // Also -1 when a signal ended the program.
  int exit_code = -1;
  std::string out, err;
};

// A file that cannot be opened gives an empty string, not an error.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The service's settings as its environment: TANSYWICK_SERVICE_<key> for each entry, with a
// data folder, the packaged data and quick password hashes unless the entries say otherwise.
inline void set_service_env(const std::string& data_dir, const std::map<std::string, std::string>& settings) {
  // The defaults go in first, so the entries below can replace them. Port 0 asks the system for a
  // free port, which lets several services run side by side.
  setenv("TANSYWICK_SERVICE_PORT", "0", 1);
  setenv("TANSYWICK_SERVICE_DATA_DIR", data_dir.c_str(), 1);
  setenv("TANSYWICK_SERVICE_RESOURCE_ROOT", TANSY_SOURCE_DIR, 1);
  setenv("TANSYWICK_SERVICE_PASSWORD_ITERATIONS", "1000", 1);
  for (auto& [k, v] : settings) {
    // LISTEN_ADDRESS becomes TANSYWICK_SERVICE_LISTEN_ADDRESS, while a key that already begins
    // with TANSYWICK_ is used as it is.
    std::string name = k.rfind("TANSYWICK_", 0) == 0 ? k : "TANSYWICK_SERVICE_" + k;
    // The value "<unset>" removes the variable, even one of the defaults above. An empty value is
    // different: it sets the variable to an empty string.
    if (v == "<unset>") unsetenv(name.c_str());
    else setenv(name.c_str(), v.c_str(), 1);
  }
}

// Runs the program with `args` in the folder `cwd` (its data folder `cwd`/data) and waits
// for it to end.
inline ProgramRun run_program(const std::vector<std::string>& args, const std::string& cwd,
                              const std::map<std::string, std::string>& settings = {},
                              const std::string& input = "") {
  ProgramRun r;
  // Output goes to files and not to pipes because the parent reads nothing until the program has
  // ended, and a full pipe would block the program before that.
  std::string out_path = cwd + "/.run_out", err_path = cwd + "/.run_err", in_path = cwd + "/.run_in";
  { std::ofstream(in_path) << input; }
  pid_t pid = fork();
  if (pid == 0) {
    // Changes the folder of the child only. Failures in the child leave through _exit, which skips
    // the exit handlers and the buffered output copied from the test process; 126 and 127 then
    // show up as the program's exit code.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    set_service_env(cwd + "/data", settings);
    if (!freopen(in_path.c_str(), "r", stdin) || !freopen(out_path.c_str(), "w", stdout) ||
        !freopen(err_path.c_str(), "w", stderr))
      _exit(126);
    // execv wants a list of non-const pointers closed by a null pointer. It does not write to the
    // strings, hence the casts.
    std::vector<char*> argv = {const_cast<char*>(TANSY_SERVICE_BIN)};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TANSY_SERVICE_BIN, argv.data());
    _exit(127);
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  // With WNOHANG, waitpid answers 0 as long as the child runs, and its pid once it has ended and
  // status is filled in.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      // After 20 seconds the child is killed and reaped, and the answer keeps exit code -1 with
      // empty output.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  // Removed so that a test listing the folder sees only what the program itself left.
  for (auto* p : {&out_path, &err_path, &in_path}) std::filesystem::remove(*p);
  return r;
}

// One HTTP/1.1 exchange on a connection of its own: the status (0 when no answer came within
// `wait_seconds`), the header block and the body.
struct RawAnswer {
  int status = 0;
  std::string head, body;
  // A body that does not parse gives a default Json, so a caller sees missing fields and not an
  // exception.
  Json json() const {
    Json j;
    return parse_json(body, j) ? j : Json();
  }
};

// Reads until the service closes the connection or the time is up, without looking at
// Content-Length. That is why it asks for Connection: close. A caller who sends a Connection
// header of their own, as for an upgrade, may have to wait the whole time.
inline RawAnswer raw_http(int port, const std::string& method, const std::string& target, const std::string& body = "",
                          const std::vector<std::string>& headers = {}, double wait_seconds = 10.0) {
  RawAnswer a;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return a;
  }
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  bool connection = false;
  for (auto& h : headers) {
    req += h + "\r\n";
    connection = connection || h.rfind("Connection:", 0) == 0;
  }
  if (!connection) req += "Connection: close\r\n";
  // A POST without a body still states a length of 0, so the service need not wait for more.
  if (!body.empty() || method == "POST")
    req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  req += "\r\n" + body;
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  std::string in;
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_seconds);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    // Waits in slices of 20 ms so that the deadline is checked even when nothing arrives.
    if (::poll(&p, 1, 20) <= 0) continue;
    char buf[8192];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    in.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  size_t end = in.find("\r\n\r\n");
  // An answer cut off before the blank line counts as none, even if its status line came through.
  if (in.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return a;
  // Position 9 is just past "HTTP/1.1 ", and atoi stops at the next space: "HTTP/1.1 200 OK" gives
  // 200.
  a.status = std::atoi(in.c_str() + 9);
  a.head = in.substr(0, end);
  a.body = in.substr(end + 4);
  return a;
}

// Owns one child process. log_path and max_files take effect only when set before start().
struct ServiceProcess {
  pid_t pid = -1;
  int port = 0;
  testing::TempDir temp;
  std::string dir;
  std::string log_path;  // when set, the program's log goes to this file
  int max_files = 0;     // when set, the program's limit of open descriptors

  // Starts the program over the data folder `data_dir` (a fresh one when empty).
  bool start(const std::map<std::string, std::string>& settings, const std::string& data_dir = "") {
    // The folder is chosen once: a second start() on the same object uses the same store again and
    // ignores its data_dir.
    if (dir.empty()) dir = data_dir.empty() ? temp.path.string() : data_dir;
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      // Appending keeps the lines of an earlier run when the same log is used again. Without a
      // log_path the program writes to the test's own stderr.
      if (!log_path.empty() && !freopen(log_path.c_str(), "a", stderr)) _exit(126);
      if (max_files > 0) {
        // Lowers both the soft and the hard limit, so an unprivileged program cannot raise it
        // again. The limit survives the exec and does not touch the test process.
        rlimit lim{static_cast<rlim_t>(max_files), static_cast<rlim_t>(max_files)};
        setrlimit(RLIMIT_NOFILE, &lim);
      }
      set_service_env(dir, settings);
      execl(TANSY_SERVICE_BIN, TANSY_SERVICE_BIN, static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent must give up its copy of the write end. Otherwise a child that dies early would
    // not end the stream, and the loop below would wait its full 20 seconds.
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
    // The port follows the last colon: a line ending in ":40123" gives 40123. On any other first
    // line start() answers false, and the destructor ends whatever child is left.
    size_t colon = line.rfind(':');
    if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) return false;
    port = std::atoi(line.c_str() + colon + 1);
    return port > 0;
  }
  bool alive() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
  // Ends the program with `sig` and answers its exit code (-1 when a signal ended it).
  int stop(int sig = SIGTERM) {
    // After a stop pid is -1, so the destructor's call following an explicit stop does nothing.
    if (pid <= 0) return -1;
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs before the members are destroyed, so the program has ended by the time temp goes.
  ~ServiceProcess() {
    stop();
  }
};

inline Config hosted_config(const std::string& url, const std::string& profile) {
  ConfigInput in;
  // Answers nothing for every variable, so the environment of whoever runs the tests cannot change
  // a client's settings.
  in.getenv = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  in.args = {"--backend=supabase", "--supabase-url=" + url, "--supabase-anon-key=tansywick-public-key",
             "--api-base-url=" + url, "--profile=" + profile};
  return Config(in);
}

// One game instance in hosted mode, as the program wires it.
struct Client {
  std::string profile;
  testing::TempDir temp;
  // Must stay below temp, because members are initialised in the order of their declaration.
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

  // Builds from the bottom up: net, then auth on it, then rt with hooks into both, then partner on
  // rt. The hooks capture this and ask at each call, so rt sees a sign-in that happens long after
  // it was built. The object must therefore stay at one address, which the fixture's unique_ptr
  // ensures.
  Client(const GameData& data, Scheduler& s, double& run_clock, const std::string& url, const std::string& prof)
      : profile(prof), sched(s), run(run_clock), config(hosted_config(url, prof)),
        clock(data), world(data, clock) {
    // The world is constructed with the clock, so the clock can learn of the world only
    // afterwards.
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
  // heard is declared after partner and rt and would be destroyed before them, while the broadcast
  // handler still appends to it. Resetting both here avoids that, and partner goes first because
  // it was built on rt.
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
  // The clients need the service's port for their address, so the service starts first. A failed
  // ASSERT leaves only this function, with a and b still null.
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
    // The condition is tested before the first frame, so one that already holds costs nothing. The
    // budget is real time, but each frame moves the simulated clock by 1/60 s and sleeps 0.3 ms: a
    // simulated second takes 60 frames, or about 18 ms of sleep plus the work done.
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
    // The budget is generous: 3 simulated seconds may take 3 * 20 + 2 = 62 real ones.
    pump_until([&] { return run >= end; }, run_seconds * 20 + 2);
  }
  template <class T>
  T await(Task<T> task) {
    std::optional<T> out;
    // The lambda captures nothing and takes all it needs as parameters. Parameters live in the
    // coroutine's frame, while captures would vanish with the temporary lambda at the end of this
    // statement.
    sched.spawn([](Task<T> t, std::optional<T>* o) -> Task<void> { *o = co_await std::move(t); }(std::move(task), &out));
    EXPECT_TRUE(pump_until([&] { return out.has_value(); }, 20.0)) << "the call never finished";
    // After a timeout the failure is already recorded and the test goes on with a default T.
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
    // A is connected and joined before B enters the world, so A's socket is already listening when
    // that happens. B only gets the state applied here; its realtime connection is left to the
    // test.
    a->rt->connect_world(wid);
    EXPECT_TRUE(pump_until([&] { return a->rt->is_joined(); })) << a->rt->status();
    Json j = await(b->net->join_world(jstr(jobj(w, "invite"), "code")));
    EXPECT_TRUE(jbool(j, "ok")) << j.dump();
    b->world.apply_full(jget(j, "state"));
    return wid;
  }

  // Members are destroyed from the bottom up, so the clients go before the clock and scheduler
  // they refer to, and the service ends last.
  ServiceProcess service;
  Scheduler sched;
  double run = 0.0;
  std::unique_ptr<Client> a, b;
};

}  // namespace tw::service::test
