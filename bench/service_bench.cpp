// The hosted service on loopback with its embedded store and a warm world cache: one game
// action through HTTP (median and 99th percentile), actions per second from 20 clients, and
// the time from a committed action to the partner's socket receiving its patch.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "networking/realtime.hpp"
#include "networking/ws_client.hpp"

namespace {

using tw::Json;
using Clock = std::chrono::steady_clock;

// The service program with a copy of the packaged data whose action rate limit is lifted.
struct Service {
  pid_t pid = -1;
  int port = 0;
  std::string dir;
  Service() {
    dir = (std::filesystem::temp_directory_path() / ("tansy_service_bench_" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/res");
    std::filesystem::copy(std::string(TANSY_SOURCE_DIR) + "/data", dir + "/res/data",
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(dir + "/res/assets");
    std::filesystem::copy(std::string(TANSY_SOURCE_DIR) + "/assets/furniture", dir + "/res/assets/furniture",
                          std::filesystem::copy_options::recursive);
    Json balance;
    {
      std::ifstream in(dir + "/res/data/balance.json");
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      tw::parse_json(text, balance);
    }
    balance["rate_limit"]["actions_per_10s"] = 100000000;
    std::ofstream(dir + "/res/data/balance.json") << balance.dump();
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      setenv("TANSYWICK_SERVICE_PORT", "0", 1);
      setenv("TANSYWICK_SERVICE_DATA_DIR", (dir + "/data").c_str(), 1);
      setenv("TANSYWICK_SERVICE_RESOURCE_ROOT", (dir + "/res").c_str(), 1);
      setenv("TANSYWICK_SERVICE_PASSWORD_ITERATIONS", "1000", 1);
      execl(TANSY_SERVICE_BIN, TANSY_SERVICE_BIN, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string line;
    for (int i = 0; i < 100 && line.find('\n') == std::string::npos; ++i) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[256];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    size_t colon = line.rfind(':');
    if (colon != std::string::npos) port = std::atoi(line.c_str() + colon + 1);
  }
  ~Service() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(dir);
  }
};

// A keep-alive HTTP/1.1 connection with blocking sockets.
struct Conn {
  int fd = -1;
  std::string buf;
  explicit Conn(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~Conn() {
    if (fd >= 0) ::close(fd);
  }
  void send(const std::string& path, const Json& body, const std::string& token) {
    std::string b = body.dump();
    std::string req = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: tansywick-public-key\r\n" +
                      (token.empty() ? "" : "Authorization: Bearer " + token + "\r\n") +
                      "Content-Type: application/json\r\nContent-Length: " + std::to_string(b.size()) + "\r\n\r\n" + b;
    size_t sent = 0;
    while (sent < req.size()) {
      ssize_t n = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }
  Json receive() {
    for (;;) {
      size_t head = buf.find("\r\n\r\n");
      if (head != std::string::npos) {
        size_t cl = buf.find("Content-Length: ");
        if (cl == std::string::npos || cl > head) cl = buf.find("content-length: ");
        size_t len = cl < head ? std::stoul(buf.substr(cl + 16)) : 0;
        if (buf.size() >= head + 4 + len) {
          Json out;
          tw::parse_json(buf.substr(head + 4, len), out);
          buf.erase(0, head + 4 + len);
          return out;
        }
      }
      char tmp[65536];
      ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
      if (n <= 0) return Json();
      buf.append(tmp, static_cast<size_t>(n));
    }
  }
  Json post(const std::string& path, const Json& body, const std::string& token = "") {
    send(path, body, token);
    return receive();
  }
};

struct Player {
  std::unique_ptr<Conn> conn;
  std::string token, user;
  int next = 0;
  Json action_args() {
    return Json{{"p_action", "note"},
                {"p_payload", Json{{"text", "note " + std::to_string(next)}}},
                {"p_request_id", user + "-" + std::to_string(++next)}};
  }
};

Player sign_up(int port, const std::string& email) {
  Player p;
  p.conn = std::make_unique<Conn>(port);
  Json s = p.conn->post("/auth/v1/signup", Json{{"email", email}, {"password", "password1"}});
  p.token = tw::jstr(s, "access_token");
  p.user = tw::jstr(tw::jobj(s, "user"), "id");
  p.conn->post("/rest/v1/rpc/save_character", Json{{"p_name", "Bench"}, {"p_appearance", Json::object()}}, p.token);
  return p;
}

Service& service() {
  static Service s;
  return s;
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

void BM_ServiceActionOverHttp(benchmark::State& state) {
  Service& svc = service();
  static int n = 0;
  Player p = sign_up(svc.port, "solo" + std::to_string(++n) + "@example.com");
  p.conn->post("/rest/v1/rpc/create_world", Json{{"p_name", "Bench"}}, p.token);
  for (int i = 0; i < 20; ++i) p.conn->post("/rest/v1/rpc/game_action", p.action_args(), p.token);  // warm cache
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = Clock::now();
    Json r = p.conn->post("/rest/v1/rpc/game_action", p.action_args(), p.token);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!tw::jbool(r, "ok")) state.SkipWithError("action failed");
  }
  state.counters["p50_ms"] = percentile(ms, 0.5);
  state.counters["p99_ms"] = percentile(ms, 0.99);
}
BENCHMARK(BM_ServiceActionOverHttp)->Unit(benchmark::kMillisecond)->Iterations(400)->UseRealTime();

// Twenty clients, each in a world of its own, keep one request in flight each.
void BM_ServiceActionsTwentyClients(benchmark::State& state) {
  Service& svc = service();
  static int n = 0;
  std::vector<Player> players;
  for (int i = 0; i < 20; ++i) {
    players.push_back(sign_up(svc.port, "many" + std::to_string(++n) + "@example.com"));
    players.back().conn->post("/rest/v1/rpc/create_world", Json{{"p_name", "Bench"}}, players.back().token);
  }
  int64_t actions = 0;
  for (auto _ : state) {
    for (auto& p : players) p.conn->send("/rest/v1/rpc/game_action", p.action_args(), p.token);
    for (auto& p : players)
      if (!tw::jbool(p.conn->receive(), "ok")) state.SkipWithError("action failed");
    actions += static_cast<int64_t>(players.size());
  }
  state.counters["actions_per_s"] = benchmark::Counter(static_cast<double>(actions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServiceActionsTwentyClients)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

// From sending A's action until B's socket holds the patch.
void BM_ServicePatchToPartner(benchmark::State& state) {
  Service& svc = service();
  Player a = sign_up(svc.port, "pa@example.com");
  Player b = sign_up(svc.port, "pb@example.com");
  Json w = a.conn->post("/rest/v1/rpc/create_world", Json{{"p_name", "Bench"}}, a.token);
  b.conn->post("/rest/v1/rpc/join_world", Json{{"p_code", tw::jstr(tw::jobj(w, "invite"), "code")}}, b.token);
  std::string wid = tw::jstr(tw::jobj(tw::jobj(w, "state"), "world"), "id");
  auto ws = tw::make_ws_factory()("ws://127.0.0.1:" + std::to_string(svc.port) +
                                      "/realtime/v1/websocket?apikey=tansywick-public-key&vsn=1.0.0",
                                  1 << 20, 1 << 18);
  auto until = Clock::now() + std::chrono::seconds(5);
  while (ws->state() == tw::WsSocket::State::Connecting && Clock::now() < until) ws->poll();
  Json join = {{"topic", "realtime:world:" + wid}, {"event", "phx_join"}, {"ref", "1"}, {"join_ref", "1"},
               {"payload", Json{{"access_token", b.token}}}};
  ws->send_text(join.dump());
  auto wait_for = [&](const std::string& event) {
    auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
      ws->poll();
      while (auto m = ws->next_message()) {
        Json f;
        if (tw::parse_json(*m, f) && (tw::jstr(f, "event") == event ||
                                      tw::jstr(tw::jobj(f, "payload"), "event") == event))
          return true;
      }
    }
    return false;
  };
  if (!wait_for("phx_reply")) state.SkipWithError("no join");
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = Clock::now();
    a.conn->send("/rest/v1/rpc/game_action", a.action_args(), a.token);
    if (!wait_for("patch")) state.SkipWithError("no patch");
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    a.conn->receive();
  }
  state.counters["p50_ms"] = percentile(ms, 0.5);
  state.counters["p99_ms"] = percentile(ms, 0.99);
}
BENCHMARK(BM_ServicePatchToPartner)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
