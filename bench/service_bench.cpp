// The hosted service on loopback with its embedded store and a warm world cache, every world
// at its event cap: a game action through HTTP with 1 and 20 clients in flight (median, 99th
// percentile, actions per second), and the time from an action leaving until the partner's
// socket holds its patch, for 1 and 20 couples.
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
  // -1 means that no process was started, which the destructor relies on.
  pid_t pid = -1;
  int port = 0;
  std::string dir;
  Service() {
    dir = (std::filesystem::temp_directory_path() / ("tansy_service_bench_" + std::to_string(getpid()))).string();
    // A directory left by an earlier process with the same id would otherwise mix its store into
    // this run.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/res");
    std::filesystem::copy(std::string(TANSY_SOURCE_DIR) + "/data", dir + "/res/data",
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(dir + "/res/assets");
    std::filesystem::copy(std::string(TANSY_SOURCE_DIR) + "/assets/furniture", dir + "/res/assets/furniture",
                          std::filesystem::copy_options::recursive);
    // Only the copy is changed. The reading stream is closed by the inner block before the same
    // path is written, and the writing stream is a temporary, closed at the end of its statement
    // and so before the service starts.
    Json balance;
    {
      std::ifstream in(dir + "/res/data/balance.json");
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      tw::parse_json(text, balance);
    }
    balance["rate_limit"]["actions_per_10s"] = 100000000;
    std::ofstream(dir + "/res/data/balance.json") << balance.dump();
    // The service reports its port through this pipe. If no pipe can be made, port stays 0 and the
    // connections made later fail.
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      // From here to execl the code runs in the child alone: its standard output becomes the pipe,
      // and the variables are set without touching the benchmark's own environment.
      dup2(fds[1], 1);
      // Port 0 lets the system pick a free one, so a run cannot clash with a service already
      // listening.
      setenv("TANSYWICK_SERVICE_PORT", "0", 1);
      setenv("TANSYWICK_SERVICE_DATA_DIR", (dir + "/data").c_str(), 1);
      setenv("TANSYWICK_SERVICE_RESOURCE_ROOT", (dir + "/res").c_str(), 1);
      setenv("TANSYWICK_SERVICE_PASSWORD_ITERATIONS", "1000", 1);
      execl(TANSY_SERVICE_BIN, TANSY_SERVICE_BIN, static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit skips the exit handlers and destructors copied from the
      // parent, so the child neither runs the benchmarks nor removes the directory.
      _exit(127);
    }
    // The parent must drop its copy of the writing end, or read would never see the end of the
    // stream if the child died early.
    close(fds[1]);
    std::string line;
    // Waits up to 100 times 200 ms, about 20 seconds, for a first full line. The line may come in
    // pieces, so they are joined until a line break shows up.
    for (int i = 0; i < 100 && line.find('\n') == std::string::npos; ++i) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[256];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    // The port is what follows the last colon: a line ending in ":40213" gives 40213, and atoi
    // stops at the line break.
    size_t colon = line.rfind(':');
    if (colon != std::string::npos) port = std::atoi(line.c_str() + colon + 1);
  }
  ~Service() {
    // The check matters: kill with -1 would signal every process this user may signal.
    if (pid > 0) {
      kill(pid, SIGTERM);
      // Waiting for the exit means that the service has stopped writing before its directory is
      // removed.
      waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(dir);
  }
};

// A keep-alive HTTP/1.1 connection with blocking sockets. Each player connects from an
// address of its own on the loopback network (127.0.1.x), as players on their own machines
// would, so that the per-address sign-up and sign-in limits count each one apart.
struct Conn {
  // The socket belongs to this object and is closed with it, so a Conn is held by pointer and not
  // copied. After a failed connect it is -1: send then gives up and receive returns an empty
  // value, so callers see the failure as a missing answer.
  int fd = -1;
  std::string buf;
  explicit Conn(int port) {
    static uint32_t next_source = 0;
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    // Without this, small writes could be held back until earlier data is acknowledged, and the
    // wait would show up in the times.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in src{};
    src.sin_family = AF_INET;
    src.sin_addr.s_addr = htonl((127u << 24) | (1u << 8) | (1u + next_source++ % 65000u));
    ::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src);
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
  // Writes one request and returns without waiting, so that several connections can have an action
  // in flight at once. Each send must be matched by one receive on the same connection. An empty
  // token leaves the Authorization line out, as sign-up needs.
  void send(const std::string& path, const Json& body, const std::string& token) {
    std::string b = body.dump();
    std::string req = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: tansywick-public-key\r\n" +
                      (token.empty() ? "" : "Authorization: Bearer " + token + "\r\n") +
                      "Content-Type: application/json\r\nContent-Length: " + std::to_string(b.size()) + "\r\n\r\n" + b;
    size_t sent = 0;
    while (sent < req.size()) {
      // MSG_NOSIGNAL turns a closed connection into an error return; by default the signal would
      // end the whole benchmark. A call may take only part of the data, hence the loop.
      ssize_t n = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }
  // Returns the next whole answer. Bytes are collected in buf until the header and the announced
  // body are there, and whatever follows stays in buf for the next call.
  Json receive() {
    for (;;) {
      size_t head = buf.find("\r\n\r\n");
      if (head != std::string::npos) {
        size_t cl = buf.find("Content-Length: ");
        if (cl == std::string::npos || cl > head) cl = buf.find("content-length: ");
        // Both spellings of the header name are 16 characters long with the colon and the space. A
        // match beyond the header, or none, counts as an empty body.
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

// Movable but not copyable, because of the owned connection, so players can be kept in a growing
// vector and handed on to a Couple.
struct Player {
  std::unique_ptr<Conn> conn;
  std::string token, user;
  int next = 0;
  // Each call yields a new action: the first has the text "note 0" and a request id ending in
  // "-1". The user id in front keeps the request ids of different players apart.
  Json action_args() {
    return Json{{"p_action", "note"},
                {"p_payload", Json{{"text", "note " + std::to_string(next)}}},
                {"p_request_id", user + "-" + std::to_string(++next)}};
  }
};

// Creates the account and a character, on the connection that the player keeps for all later
// calls. Both answers are read before it returns, so no reply is left waiting on that connection.
Player sign_up(int port, const std::string& email) {
  Player p;
  p.conn = std::make_unique<Conn>(port);
  Json s = p.conn->post("/auth/v1/signup", Json{{"email", email}, {"password", "password1"}});
  p.token = tw::jstr(s, "access_token");
  p.user = tw::jstr(tw::jobj(s, "user"), "id");
  p.conn->post("/rest/v1/rpc/save_character", Json{{"p_name", "Bench"}, {"p_appearance", Json::object()}}, p.token);
  return p;
}

// The service starts with the first benchmark that asks for it and is shared until the program
// ends, so accounts and worlds from earlier benchmarks remain in its store.
Service& service() {
  static Service s;
  return s;
}

// Takes a copy, so the caller's samples keep their order. The index is q times the size, rounded
// down: 300 samples and q 0.5 give v[150]. The upper bound covers q = 1, and no samples give 0.
double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// The activity feed keeps its newest 200 events; every note adds one, so these worlds are
// at their cap and each further action trims the oldest.
constexpr int kFillActions = 205;

// Founders of worlds of their own, each world at its event cap.
std::vector<Player> capped_worlds(int count, const std::string& tag) {
  Service& svc = service();
  // Static, because the service outlives a single call and an address can sign up only once.
  static int n = 0;
  std::vector<Player> players;
  for (int i = 0; i < count; ++i) {
    players.push_back(sign_up(svc.port, tag + std::to_string(++n) + "@example.com"));
    players.back().conn->post("/rest/v1/rpc/create_world", Json{{"p_name", "Bench"}}, players.back().token);
  }
  // Sends for everyone before reading anything, so the founders' worlds fill side by side. Each
  // connection still has just one request open at a time.
  for (int k = 0; k < kFillActions; ++k) {
    for (auto& p : players) p.conn->send("/rest/v1/rpc/game_action", p.action_args(), p.token);
    for (auto& p : players) p.conn->receive();
  }
  return players;
}

// Every client keeps one action in flight; each action's time from its send to its answer.
void BM_ServiceAction(benchmark::State& state) {
  std::vector<Player> players = capped_worlds(static_cast<int>(state.range(0)), "act");
  std::vector<double> ms;
  int64_t actions = 0;
  for (auto _ : state) {
    std::vector<Clock::time_point> sent;
    for (auto& p : players) {
      sent.push_back(Clock::now());
      p.conn->send("/rest/v1/rpc/game_action", p.action_args(), p.token);
    }
    // The answers are read in the order the requests left. With 20 clients this loop waits on the
    // first while the others are still being served.
    for (size_t i = 0; i < players.size(); ++i) {
      if (!tw::jbool(players[i].conn->receive(), "ok")) state.SkipWithError("action failed");
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent[i]).count());
    }
    actions += static_cast<int64_t>(players.size());
  }
  state.counters["p50_ms"] = percentile(ms, 0.5);
  state.counters["p99_ms"] = percentile(ms, 0.99);
  // The library divides this count by the elapsed time. UseRealTime makes that wall-clock time,
  // which is needed because the work happens in another process while this one mostly waits.
  state.counters["actions_per_s"] = benchmark::Counter(static_cast<double>(actions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServiceAction)->ArgName("clients")->Arg(1)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServiceAction)->ArgName("clients")->Arg(20)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

// The founder acts through an HTTP connection of their own while the partner only listens on the
// socket, so the two paths do not hold each other up.
struct Couple {
  Player a, b;
  std::unique_ptr<tw::WsSocket> ws;  // B's realtime socket, joined to the world
};

// Looks at the event name of the frame and also at the one inside its payload, since a patch can
// arrive wrapped in an outer event. Text that is not JSON is no match.
bool is_event(const std::string& text, const std::string& event) {
  Json f;
  return tw::parse_json(text, f) &&
         (tw::jstr(f, "event") == event || tw::jstr(tw::jobj(f, "payload"), "event") == event);
}

// From A's action leaving until B's socket holds its patch, with every couple's founder
// sending at once.
void BM_ServicePatchToPartner(benchmark::State& state) {
  Service& svc = service();
  const int count = static_cast<int>(state.range(0));
  std::vector<Player> founders = capped_worlds(count, "pa");
  std::vector<Couple> couples;
  static int n = 0;
  for (auto& f : founders) {
    Couple c;
    // Moves the founder out, connection included, so the entries of founders must not be used
    // after this loop.
    c.a = std::move(f);
    c.b = sign_up(svc.port, "pb" + std::to_string(++n) + "@example.com");
    Json inv = c.a.conn->post("/rest/v1/rpc/create_invite", Json::object(), c.a.token);
    Json j = c.b.conn->post("/rest/v1/rpc/join_world", Json{{"p_code", tw::jstr(tw::jobj(inv, "invite"), "code")}},
                            c.b.token);
    // The answer to a successful join carries the world's state. Its id names the topic for the
    // socket, so without one there is nothing to listen to.
    std::string wid = tw::jstr(tw::jobj(tw::jobj(j, "state"), "world"), "id");
    if (wid.empty()) {
      state.SkipWithError(("no world to join: " + j.dump()).c_str());
      return;
    }
    c.ws = tw::make_ws_factory()("ws://127.0.0.1:" + std::to_string(svc.port) +
                                     "/realtime/v1/websocket?apikey=tansywick-public-key&vsn=1.0.0",
                                 1 << 20, 1 << 18);
    // The socket advances only when polled, so this loop drives the handshake. If it is not open
    // in 5 seconds, the wait for the join below runs out and reports the failure.
    auto until = Clock::now() + std::chrono::seconds(5);
    while (c.ws->state() == tw::WsSocket::State::Connecting && Clock::now() < until) c.ws->poll();
    Json join = {{"topic", "realtime:world:" + wid}, {"event", "phx_join"}, {"ref", "1"}, {"join_ref", "1"},
                 {"payload", Json{{"access_token", c.b.token}}}};
    c.ws->send_text(join.dump());
    bool joined = false;
    until = Clock::now() + std::chrono::seconds(5);
    // The reply must be in before any action is sent: a patch sent out before the partner had
    // joined would not reach this socket, and the first iteration would wait in vain.
    while (!joined && Clock::now() < until) {
      c.ws->poll();
      while (auto m = c.ws->next_message()) joined = joined || is_event(*m, "phx_reply");
    }
    if (!joined) {
      state.SkipWithError("no join");
      return;
    }
    couples.push_back(std::move(c));
  }
  std::vector<double> ms;
  for (auto _ : state) {
    std::vector<Clock::time_point> sent;
    // One mark per couple, so that each adds exactly one sample per iteration.
    std::vector<bool> got(couples.size(), false);
    for (auto& c : couples) {
      sent.push_back(Clock::now());
      c.a.conn->send("/rest/v1/rpc/game_action", c.a.action_args(), c.a.token);
    }
    size_t left = couples.size();
    auto until = Clock::now() + std::chrono::seconds(5);
    while (left > 0 && Clock::now() < until) {
      // Goes round all sockets without blocking on one, so a slow couple does not delay noticing
      // the patch of another.
      for (size_t i = 0; i < couples.size(); ++i) {
        if (got[i]) continue;
        couples[i].ws->poll();
        while (auto m = couples[i].ws->next_message()) {
          // The mark is tested again here because one poll can bring several frames; a second
          // patch would otherwise lower left twice for the same couple.
          if (!got[i] && is_event(*m, "patch")) {
            got[i] = true;
            --left;
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent[i]).count());
          }
        }
      }
    }
    if (left > 0) state.SkipWithError("no patch");
    // The answers are read after the timing, and they must be read: one left over would be taken
    // for the answer of the next iteration.
    for (auto& c : couples) c.a.conn->receive();
  }
  state.counters["p50_ms"] = percentile(ms, 0.5);
  state.counters["p99_ms"] = percentile(ms, 0.99);
}
// With one couple each iteration gives one sample, 300 in all; the 20 couples below give 20 per
// iteration, so 30 iterations make 600.
BENCHMARK(BM_ServicePatchToPartner)->ArgName("couples")->Arg(1)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServicePatchToPartner)->ArgName("couples")->Arg(20)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
