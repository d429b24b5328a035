// The service program's bounds on what clients can make it hold: connections per address,
// descriptors running out, realtime sockets that stop reading, and one couple's sockets.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "process_fixture.hpp"

namespace tw::service::test {
namespace {

namespace fs = std::filesystem;

const std::string kApiKey = "apikey: tansywick-public-key";

// A TCP connection to the service from a loopback address of its own choosing.
int connect_from(int port, const std::string& source = "127.0.0.1", int rcvbuf = 0) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  sockaddr_in src{};
  src.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &src.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the service ended the connection (end of stream or reset) within `seconds`,
// reading and dropping whatever arrives first.
bool closed_by_service(int fd, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char buf[65536];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return true;
  }
  return false;
}

// One request on an open connection; the status of the answer, 0 when none came.
int request_on(int fd, const std::string& target, std::vector<std::string> headers = {}) {
  std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (auto& h : headers) req += h + "\r\n";
  req += "\r\n";
  if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) return 0;
  std::string in;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (in.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    in.append(buf, static_cast<size_t>(n));
  }
  return in.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(in.c_str() + 9) : 0;
}

std::vector<std::string> upgrade_headers() {
  return {"Upgrade: websocket", "Connection: Upgrade", "Sec-WebSocket-Version: 13",
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="};
}

// A realtime client that writes frames and reads nothing unless asked.
struct RawSocket {
  int fd = -1;
  bool open(int port, const std::string& source = "127.0.0.1", int rcvbuf = 0) {
    fd = connect_from(port, source, rcvbuf);
    return fd >= 0 && request_on(fd, "/realtime/v1/websocket?apikey=tansywick-public-key&vsn=1.0.0",
                                 upgrade_headers()) == 101;
  }
  ~RawSocket() {
    if (fd >= 0) ::close(fd);
  }
  // A masked text frame, as clients send; false once the service stops taking them.
  bool send_text(const std::string& text) {
    std::string f(1, static_cast<char>(0x81));
    size_t n = text.size();
    if (n < 126) {
      f += static_cast<char>(0x80 | n);
    } else if (n < 65536) {
      f += static_cast<char>(0x80 | 126);
      f += static_cast<char>(n >> 8);
      f += static_cast<char>(n & 0xff);
    } else {
      f += static_cast<char>(0x80 | 127);
      for (int i = 7; i >= 0; --i) f += static_cast<char>((n >> (8 * i)) & 0xff);
    }
    const char mask[4] = {0x11, 0x22, 0x33, 0x44};
    f.append(mask, 4);
    for (size_t i = 0; i < n; ++i) f += static_cast<char>(text[i] ^ mask[i % 4]);
    size_t sent = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (sent < f.size()) {
      ssize_t k = ::send(fd, f.data() + sent, f.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (k > 0) {
        sent += static_cast<size_t>(k);
      } else if (errno == EAGAIN && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else {
        return false;
      }
    }
    return true;
  }
  // Reads (and drops) what arrives until `marker` has been seen.
  bool read_until(const std::string& marker, double seconds) {
    std::string tail;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[65536];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      tail.append(buf, static_cast<size_t>(n));
      if (tail.find(marker) != std::string::npos) return true;
      if (tail.size() > marker.size()) tail.erase(0, tail.size() - marker.size());
    }
    return false;
  }
  bool join(const std::string& world, const std::string& token) {
    return send_text(Json{{"topic", "realtime:world:" + world}, {"event", "phx_join"}, {"ref", "1"},
                          {"join_ref", "1"}, {"payload", Json{{"access_token", token}}}}
                         .dump());
  }
};

long rss_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

double cpu_seconds(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream in(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && in >> field; ++i)
    if (i == 14 || i == 15) ticks += std::atof(field.c_str());
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Couple {
  std::string token_a, token_b, world;
};

Couple couple_on(int port) {
  Couple c;
  auto post = [port](const std::string& path, const Json& body, const std::string& token = "") {
    std::vector<std::string> h = {kApiKey};
    if (!token.empty()) h.push_back("Authorization: Bearer " + token);
    return raw_http(port, "POST", path, body.dump(), h).json();
  };
  c.token_a = jstr(post("/auth/v1/signup", Json{{"email", "ann@example.com"}, {"password", "password1"}}), "access_token");
  c.token_b = jstr(post("/auth/v1/signup", Json{{"email", "ben@example.com"}, {"password", "password1"}}), "access_token");
  for (auto* t : {&c.token_a, &c.token_b})
    post("/rest/v1/rpc/save_character", Json{{"p_name", "Pat"}, {"p_appearance", Json::object()}}, *t);
  Json w = post("/rest/v1/rpc/create_world", Json{{"p_name", "Fern Hollow"}}, c.token_a);
  post("/rest/v1/rpc/join_world", Json{{"p_code", jstr(jobj(w, "invite"), "code")}}, c.token_b);
  c.world = jstr(jobj(jobj(w, "state"), "world"), "id");
  return c;
}

TEST(ServiceLimits, ConnectionsFromOneAddressAreLimited) {
  ServiceProcess svc;
  ASSERT_TRUE(svc.start({{"MAX_CONNECTIONS_PER_ADDRESS", "4"}}));
  std::vector<int> held;
  for (int i = 0; i < 4; ++i) held.push_back(connect_from(svc.port));
  EXPECT_EQ(request_on(held[0], "/health"), 200);
  int over = connect_from(svc.port);
  EXPECT_TRUE(closed_by_service(over, 5.0)) << "a fifth connection from the same address";
  ::close(over);
  int elsewhere = connect_from(svc.port, "127.0.0.2");
  EXPECT_EQ(request_on(elsewhere, "/health"), 200) << "another address has its own allowance";
  ::close(elsewhere);
  ::close(held.back());
  held.pop_back();
  int again = -1;
  for (int tries = 0; tries < 100; ++tries) {  // the service sees the close a moment later
    again = connect_from(svc.port);
    if (request_on(again, "/health") == 200) break;
    ::close(again);
    again = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(again, 0) << "a closed connection gives its place back";
  if (again >= 0) ::close(again);
  for (int fd : held) ::close(fd);
}

// A trusted proxy carries many players: its own connections are not limited, but the
// realtime sockets it forwards count for the addresses it names.
TEST(ServiceLimits, ThroughATrustedProxySocketsCountForTheForwardedAddress) {
  ServiceProcess svc;
  ASSERT_TRUE(svc.start({{"MAX_CONNECTIONS_PER_ADDRESS", "3"}, {"TRUSTED_PROXIES", "127.0.0.1"}}));
  std::vector<int> held;
  for (int i = 0; i < 6; ++i) {
    held.push_back(connect_from(svc.port));
    EXPECT_EQ(request_on(held.back(), "/health"), 200) << "proxy connection " << i;
  }
  auto upgrade = [&](const std::string& client) {
    int fd = connect_from(svc.port);
    std::vector<std::string> h = upgrade_headers();
    h.push_back("X-Forwarded-For: " + client);
    int status = request_on(fd, "/realtime/v1/websocket?apikey=tansywick-public-key&vsn=1.0.0", h);
    held.push_back(fd);
    return status;
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(upgrade("198.51.100.1"), 101) << i;
  EXPECT_EQ(upgrade("198.51.100.1"), 429);
  EXPECT_EQ(upgrade("198.51.100.2"), 101);
  for (int fd : held) ::close(fd);
}

TEST(ServiceLimits, RunningOutOfDescriptorsDoesNotSpinTheAcceptLoop) {
  testing::TempDir logdir_dir;
  const std::string logdir = logdir_dir.path.string();
  ServiceProcess svc;
  svc.log_path = logdir + "/log.txt";
  svc.max_files = 48;
  ASSERT_TRUE(svc.start({{"MAX_CONNECTIONS_PER_ADDRESS", "1000"}}));
  std::vector<int> held;
  for (int i = 0; i < 80; ++i) {
    int fd = connect_from(svc.port);
    if (fd >= 0) held.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  double before = cpu_seconds(svc.pid);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  double used = cpu_seconds(svc.pid) - before;
  // Spinning would use the whole second; waiting between tries uses next to nothing.
  EXPECT_LT(used, 0.3) << "the service kept the processor busy while out of descriptors";
  for (int fd : held) ::close(fd);
  RawAnswer health;
  for (int tries = 0; tries < 100 && health.status != 200; ++tries) {
    health = raw_http(svc.port, "GET", "/health", "", {}, 1.0);
    if (health.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(health.status, 200) << "the service serves again once descriptors are free";
  svc.stop();
  std::string log = read_file(svc.log_path);
  EXPECT_NE(log.find("Out of file descriptors"), std::string::npos) << log;
  EXPECT_NE(log.find("Accepting connections again"), std::string::npos) << log;
}

// A socket that writes but never reads is closed once what waits for it passes its bound,
// instead of the service holding it all.
TEST(ServiceLimits, ARealtimeSocketThatStopsReadingIsClosed) {
  ServiceProcess svc;
  ASSERT_TRUE(svc.start({}));
  RawSocket slow;
  ASSERT_TRUE(slow.open(svc.port, "127.0.0.1", 4096));
  long rss0 = rss_kb(svc.pid);
  // Each heartbeat is answered with its own 8 KB ref: 16 MB of answers nobody reads.
  std::string ref(8 * 1024, 'r');
  int sent = 0;
  for (; sent < 2000; ++sent) {
    Json hb = {{"topic", "phoenix"}, {"event", "heartbeat"}, {"ref", ref}, {"payload", Json::object()}};
    if (!slow.send_text(hb.dump())) break;
  }
  EXPECT_TRUE(closed_by_service(slow.fd, 10.0)) << "sent " << sent << " heartbeats";
  long grown = rss_kb(svc.pid) - rss0;
  EXPECT_LT(grown, 8 * 1024) << "the service grew by " << grown << " KB";
  EXPECT_EQ(raw_http(svc.port, "GET", "/health").status, 200);
}

// One member's eight sockets that never read and the partner sending 600 broadcasts of 60 KB
// leave the service within a fixed bound.
TEST(ServiceLimits, OneCouplesSocketsStayWithinAFixedMemoryBound) {
  ServiceProcess svc;
  ASSERT_TRUE(svc.start({}));
  Couple c = couple_on(svc.port);
  ASSERT_FALSE(c.world.empty());
  std::vector<std::unique_ptr<RawSocket>> readers;
  for (int i = 0; i < 8; ++i) {
    readers.push_back(std::make_unique<RawSocket>());
    ASSERT_TRUE(readers.back()->open(svc.port, "127.0.0.1", 4096)) << i;
    readers.back()->join(c.world, c.token_a);
  }
  RawSocket sender;
  ASSERT_TRUE(sender.open(svc.port));
  ASSERT_TRUE(sender.join(c.world, c.token_b));
  long rss0 = rss_kb(svc.pid);
  Json frame = {{"topic", "realtime:world:" + c.world}, {"event", "broadcast"}, {"ref", nullptr},
                {"payload", Json{{"type", "broadcast"}, {"event", "say"}, {"payload", Json{{"t", std::string(60 * 1024, 'x')}}}}}};
  std::string text = frame.dump();
  for (int i = 0; i < 600; ++i)
    if (!sender.send_text(text)) break;
  // A socket's frames are handled in order: the answer to a later heartbeat means all were.
  sender.send_text(Json{{"topic", "phoenix"}, {"event", "heartbeat"}, {"ref", "all-sent"}, {"payload", Json::object()}}
                       .dump());
  EXPECT_TRUE(sender.read_until("all-sent", 20.0));
  EXPECT_EQ(raw_http(svc.port, "GET", "/health").status, 200);
  long grown = rss_kb(svc.pid) - rss0;
  EXPECT_LT(grown, 16 * 1024) << "the service grew by " << grown << " KB";
}

}  // namespace
}  // namespace tw::service::test
