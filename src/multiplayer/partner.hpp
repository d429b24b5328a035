#pragma once
// Partner: keeps the two players of a world aware of each other between world-state changes.
// It publishes the own presence, sends the own room, position, emotes, chat and co-op requests
// as broadcasts, receives the partner's events and the server's "patch" and "resync" notices,
// and tracks whether the partner is online and in which room.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "core/json.hpp"
#include "core/signal.hpp"
#include "multiplayer/snapshot_buffer.hpp"

namespace tw {

class Clock;
class GameData;
class Realtime;
class World;

// What Partner needs from the services above it; each may be left empty.
struct PartnerHooks {
  std::function<double()> run_clock;        // monotonic seconds since start
  std::function<std::string()> user_id;     // the signed-in user's id
  std::function<bool()> is_signed_in;
  // Pings the session with the player's new room (Router's session id; not awaited).
  std::function<void(const std::string& room)> session_ping;
  // Asks the router for a full world state again.
  std::function<void()> resync;
  // An info toast.
  std::function<void(const std::string& text, const std::string& icon)> info;
  // A keyed hint shown at most once per interval; answers whether it was shown.
  std::function<bool(const std::string& key, const std::string& text, const std::string& icon, double every_hours,
                     bool as_warning)>
      hint;
};

class Partner {
 public:
  static constexpr const char* EMOTES[] = {"wave", "heart", "laugh", "happy", "sleepy"};
  static constexpr size_t SAY_MAX = 120;
  static constexpr double MOVE_THRESHOLD = 0.75;
  static constexpr double KEEPALIVE_SECONDS = 3.0;
  static constexpr double ROOM_PING_SECONDS = 30.0;

  // `platform`: the OS name in lower case, as the presence publishes it (this system's when empty).
  Partner(const GameData& data, World& world, Clock& clock, Realtime& realtime, PartnerHooks hooks,
          std::string platform = "");
  Partner(const Partner&) = delete;
  Partner& operator=(const Partner&) = delete;

  void reset();
  void set_my_room(const std::string& room);
  void report_position(Point2 pos, const std::string& facing, const std::string& anim);
  bool partner_here() const;
  void send_emote(const std::string& name);
  void send_say(const std::string& text, bool final);
  void send_coop(const std::string& kind, const Json& payload = Json::object());

  // Valid UTF-8 without control characters, cut to its first SAY_MAX code points.
  static std::string clean_say(const std::string& text);
  static bool is_emote(const std::string& name);
  // Invalid UTF-8 sequences dropped.
  static std::string valid_utf8(const std::string& text);

  // The presence this client publishes.
  Json presence_meta() const;

  SnapshotBuffer buffer;
  bool online = false;
  std::string room;
  std::string my_room;
  std::string rest_kind;
  std::string rest_object;
  int64_t pos_sent = 0;

  double send_interval() const { return _send_interval; }

  Signal<bool, const std::string&> presence_updated;
  Signal<const std::string&> emote_received;
  Signal<const std::string&, const Json&> coop_ping;
  Signal<const std::string&> carry_received;
  Signal<const std::string&> room_changed;
  Signal<const std::string&, bool> said;

 private:
  double run_now() const;
  std::string own_id() const;
  void force_report();
  void publish();
  void send_room();
  void on_broadcast(const std::string& event, const Json& payload);
  void on_presences(const Json& presences);
  void check_protocol(const Json& meta);

  const GameData& _data;
  World& _world;
  Clock& _clock;
  Realtime& _realtime;
  PartnerHooks _hooks;
  std::string _platform;

  Point2 _last_pos{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  double _last_sent = 0.0;
  std::string _last_anim;
  double _send_interval = 0.2;
  double _last_room_ping = 0.0;
  bool _was_online = false;
  bool _protocol_warned = false;

  ConnectionScope _connections;
};

}  // namespace tw
