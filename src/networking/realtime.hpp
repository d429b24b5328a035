#pragma once
// Realtime: the live link between the two players of a world for everything outside the
// world state (positions, emotes, chat, co-op requests, presence) and the server's "patch"
// and "resync" notices. Online it speaks the Phoenix channel protocol over a websocket; in
// the offline sandbox it is a relay of JSON datagrams on loopback UDP between up to four
// local instances. Both modes offer the same operations and signals.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/signal.hpp"
#include "core/task.hpp"

namespace tw {

class Scheduler;

// A websocket as Realtime needs it: polled each frame, text frames only.
class WsSocket {
 public:
  enum class State { Connecting, Open, Closed };
  virtual ~WsSocket() = default;
  virtual State state() const = 0;
  // Moves the connection along; received frames queue up for next_message.
  virtual void poll() = 0;
  virtual std::optional<std::string> next_message() = 0;
  // False when the socket is not open; the frame is dropped.
  virtual bool send_text(const std::string& text) = 0;
  virtual void close() = 0;
};
// Opens a socket to `url` with the given inbound and outbound buffer sizes; null when the
// address cannot be used at all.
using WsFactory =
    std::function<std::unique_ptr<WsSocket>(const std::string& url, size_t inbound, size_t outbound)>;

// The sandbox relay's socket: loopback UDP, datagrams signed and checked underneath, so a
// datagram that did not come from an instance of this sandbox never comes out of receive.
class RelaySocket {
 public:
  virtual ~RelaySocket() = default;
  // Binds 127.0.0.1:port; false when the port is taken (the socket still sends).
  virtual bool open(int port) = 0;
  virtual void send_to(int port, const std::string& text) = 0;
  virtual std::vector<std::string> receive() = 0;
};
using RelayFactory = std::function<std::unique_ptr<RelaySocket>()>;

struct RealtimeHooks {
  std::function<std::string()> user_id;                  // the signed-in user's id
  std::function<Task<std::string>()> valid_access_token;  // refreshed first when it runs out soon
  std::function<std::string()> realtime_url;             // the backend's websocket address
  // Whether a relay sender may speak in the world: a member, or anyone while it waits.
  std::function<bool(const std::string& user_id)> relay_accepts;
  std::function<double()> run_clock;  // monotonic seconds since start
};

class Realtime {
 public:
  static constexpr double BACKOFF[] = {1.0, 2.0, 4.0, 8.0, 15.0};
  static constexpr int UDP_BASE_PORT = 47100;
  static constexpr const char* UDP_PROFILES[] = {"A", "B", "C", "D"};
  static constexpr size_t INBOUND_BYTES = 1 << 20;
  static constexpr size_t OUTBOUND_BYTES = 1 << 18;
  // The largest relay datagram text that still fits one UDP datagram with its tag.
  static constexpr size_t RELAY_MAX_TEXT = 60000;

  // relay_mode: the configuration is local and no websocket protocol is forced.
  Realtime(std::string profile, bool relay_mode, RealtimeHooks hooks, WsFactory ws, RelayFactory relay,
           Scheduler* scheduler = nullptr);
  ~Realtime();
  Realtime(const Realtime&) = delete;
  Realtime& operator=(const Realtime&) = delete;

  const std::string& status() const { return _status; }
  const std::string& world_id() const { return _world_id; }
  const Json& presences() const { return _presences; }
  const std::map<std::string, int64_t>& sent() const { return _sent; }
  bool is_joined() const { return _status == "joined"; }

  void connect_world(const std::string& world_id);
  void disconnect_world();
  void send(const std::string& event, const Json& payload);
  void track(const Json& meta);
  void local_server_broadcast(const std::string& event, const Json& payload);
  void pause();
  void resume();
  void simulate_drop(double seconds);
  // The per-frame step: `dt` seconds since the last frame.
  void update(double dt);

  // Tuning without a setter in the game.
  std::string url_override;
  std::string user_id_override;
  bool force_protocol = false;
  double heartbeat_sec = 25.0;
  // The relay's first port; tests move it away from the players' ports.
  int udp_base_port = UDP_BASE_PORT;

  Signal<const std::string&, const Json&> broadcast;
  Signal<const Json&> presence_changed;
  Signal<const std::string&> status_changed;

 private:
  std::string my_id() const;
  double now() const;
  bool relay() const { return _relay_mode && !force_protocol; }
  bool dropping() const { return now() < _drop_until; }
  void set_status(const std::string& s);
  void clear_presences(bool emit_always);

  // websocket
  void open_socket();
  void schedule_retry();
  void send_frame(const std::string& topic, const std::string& event, const Json& payload);
  void handle_frame(const std::string& text);
  void socket_closed();
  std::string topic() const { return "realtime:world:" + _world_id; }
  Task<void> start_join(std::shared_ptr<bool> alive);
  Task<void> token_check(std::shared_ptr<bool> alive);
  void update_socket(double dt);

  // relay
  int port_of(const std::string& profile) const;
  void relay_send(Json datagram);
  void relay_presence();
  void update_relay(double dt);

  std::string _profile;
  bool _relay_mode;
  RealtimeHooks _hooks;
  WsFactory _ws_factory;
  RelayFactory _relay_factory;
  Scheduler* _scheduler;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

  std::string _status = "idle";
  std::string _world_id;
  Json _presences = Json::object();
  std::map<std::string, int64_t> _sent;
  Json _meta;  // null until track

  std::unique_ptr<WsSocket> _socket;
  int64_t _ref = 0;
  std::string _join_ref;     // "" when no join is under way
  std::string _channel_ref;  // the join_ref carried by later frames on the topic
  bool _joining = false;
  double _heartbeat = 0.0;
  int _retries = 0;
  double _retry_at = 0.0;
  bool _paused = false;
  double _drop_until = 0.0;
  std::string _last_token;
  bool _refused = false;

  std::unique_ptr<RelaySocket> _udp;
  double _presence_timer = 0.0;
  std::map<std::string, double> _peer_ms;
};

}  // namespace tw
