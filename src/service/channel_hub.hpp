#pragma once
// The realtime channel's server side, apart from the socket: Phoenix frames in and out, joins
// checked against the access token and the world's membership, presence keyed by the token's
// user, client broadcasts to the topic's other sockets, the service's own notices to all.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace tw::service {

struct TokenClaims {
  std::string user_id;
  std::string session_id;
  std::string email;
  double expires_at = 0.0;
};

class ChannelHub {
 public:
  using ConnId = uint64_t;
  struct Hooks {
    std::function<std::optional<TokenClaims>(const std::string& token)> verify;
    std::function<bool(const std::string& user, const std::string& world_id)> is_member;
    std::function<double()> now;
  };
  static constexpr const char* kTopicPrefix = "realtime:world:";
  // One account's joined sockets at once: a device or two, and a reconnect overlapping.
  static constexpr size_t kMaxSocketsPerUser = 4;
  // Client broadcasts per socket (movement at a few a second, typing, emotes): a sustained
  // rate and a burst, in frames and in bytes. Beyond them broadcasts are dropped.
  static constexpr double kBroadcastsPerSecond = 20.0, kBroadcastBurst = 40.0;
  static constexpr double kBroadcastBytesPerSecond = 64.0 * 1024, kBroadcastByteBurst = 256.0 * 1024;

  explicit ChannelHub(Hooks hooks) : _hooks(std::move(hooks)) {}

  // A socket opened; `send` writes one text frame to it.
  ConnId open(std::function<void(const std::string&)> send);
  void receive(ConnId id, const std::string& text);
  // The socket is gone: its presences leave.
  void closed(ConnId id);

  // The service's own notice ("patch", "resync") to every socket joined to the world.
  void notify(const std::string& world_id, const std::string& event, const Json& payload);
  // The user no longer belongs to the world: their channels on it close and their presence goes.
  void evict(const std::string& user, const std::string& world_id);
  // Closes channels whose access token ran out without a fresh "access_token" frame.
  void tick();

  size_t connection_count() const { return _conns.size(); }
  size_t joined_count(const std::string& world_id) const;

 private:
  struct Channel {
    std::string topic, join_ref, user;
    double expires_at = 0.0;
    bool tracked = false;
    Json meta;
  };
  struct Conn {
    std::function<void(const std::string&)> send;
    std::map<std::string, Channel> channels;  // by topic
    double frames = kBroadcastBurst, bytes = kBroadcastByteBurst;  // broadcast allowance left
    double refilled_at = -1.0;
    double dropping_logged_at = -1e18;
  };
  // Takes one broadcast of `size` bytes from the socket's allowance; false when over it.
  bool broadcast_allowed(ConnId id, Conn& c, size_t size);

  void send(Conn& c, const std::string& topic, const std::string& event, const Json& payload,
            const Json& ref, const Json& join_ref);
  void reply(Conn& c, const Json& frame, const std::string& status, const Json& response);
  void presence_state(Conn& c, const Channel& ch);
  void presence_diff(const std::string& topic, const Json& joins, const Json& leaves);
  // Removes the channel; when it had a presence, the rest of the topic sees it leave.
  void drop_channel(Conn& c, const std::string& topic, bool send_close);
  Json metas_of(const std::string& topic, const std::string& user) const;

  Hooks _hooks;
  std::map<ConnId, Conn> _conns;
  ConnId _next = 1;
  uint64_t _presence_ref = 0;
};

}  // namespace tw::service
