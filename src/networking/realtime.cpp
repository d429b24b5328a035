/*
 * Keeps a link to one world and turns what arrives on it into the broadcast, presence and status
 * signals. update() drives it each frame: in socket mode it polls, joins once the socket opens,
 * passes frames to handle_frame and keeps the heartbeat; in relay mode it announces presence,
 * expires silent peers and reads datagrams. Socket sends need the status "joined", which the join
 * reply sets. _meta outlives a connection, so a rejoin announces the same presence again. Token
 * fetches are coroutines that can finish after the object is gone, so they carry _alive.
 */
#include "networking/realtime.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "core/run_clock.hpp"
#include "core/scheduler.hpp"
#include "networking/local_backend.hpp"

namespace tw {
namespace {

Json parse_object(const std::string& text) {
  Json j;
  if (!parse_json(text, j) || !j.is_object()) return Json();
  return j;
}

}  // namespace

Realtime::Realtime(std::string profile, bool relay_mode, RealtimeHooks hooks, WsFactory ws, RelayFactory relay,
                   Scheduler* scheduler)
    : _profile(std::move(profile)),
      _relay_mode(relay_mode),
      _hooks(std::move(hooks)),
      _ws_factory(std::move(ws)),
      _relay_factory(std::move(relay)),
      _scheduler(scheduler) {}

// A token coroutine may still be suspended here. It holds its own reference to the flag and reads
// it after its co_await, before it touches a member.
Realtime::~Realtime() { *_alive = false; }

std::string Realtime::my_id() const {
  if (!user_id_override.empty()) return user_id_override;
  return _hooks.user_id ? _hooks.user_id() : std::string();
}

double Realtime::now() const { return _hooks.run_clock ? _hooks.run_clock() : steady_seconds(); }

void Realtime::set_status(const std::string& s) {
  if (_status == s) return;
  _status = s;
  status_changed.emit(_status);
}

void Realtime::clear_presences(bool emit_always) {
  bool had = !_presences.empty();
  _presences = Json::object();
  _peer_ms.clear();
  if (had || emit_always) presence_changed.emit(_presences);
}

// ---------------------------------------------------------------- operations

void Realtime::connect_world(const std::string& world_id) {
  if (world_id.empty()) return;
  disconnect_world();
  _world_id = world_id;
  _refused = false;
  _presences = Json::object();
  _peer_ms.clear();
  if (relay()) {
    if (_relay_factory) _udp = _relay_factory();
    if (_udp && !_udp->open(port_of(_profile)))
      log::warn("Sandbox realtime: UDP port busy (is another client using profile " + _profile + "?)");
    set_status("joined");
  } else {
    open_socket();
  }
}

void Realtime::disconnect_world() {
  if (_socket) {
    // The leave frame needs the topic built from _world_id and the join_ref in _channel_ref, so it
    // goes out before either is cleared below. An empty _channel_ref means no join was sent on
    // this socket.
    if (_socket->state() == WsSocket::State::Open && !_channel_ref.empty())
      send_frame(topic(), "phx_leave", Json::object());
    _socket->close();
    _socket.reset();
  }
  if (_udp) {
    Json leave = Json::object();
    leave["kind"] = "leave";
    relay_send(leave);
    _udp.reset();
  }
  _join_ref.clear();
  _channel_ref.clear();
  _joining = false;
  _retry_at = 0.0;
  _world_id.clear();
  _presences = Json::object();
  _peer_ms.clear();
  set_status("idle");
  presence_changed.emit(_presences);
}

// Nothing is queued: an event sent while dropping, outside a world or, on the socket, before the
// join is lost and not counted in _sent.
void Realtime::send(const std::string& event, const Json& payload) {
  if (dropping() || _world_id.empty()) return;
  if (relay()) {
    ++_sent[event];
    Json d = Json::object();
    d["kind"] = "broadcast";
    d["e"] = event;
    d["p"] = payload;
    relay_send(std::move(d));
    return;
  }
  if (!is_joined()) return;
  ++_sent[event];
  Json p = Json::object();
  p["type"] = "broadcast";
  p["event"] = event;
  p["payload"] = payload;
  send_frame(topic(), "broadcast", p);
}

// The meta is kept even when nothing can be sent yet: the join reply and the relay's timer
// announce it later. Anything but an object becomes an empty one, so that user_id can be set.
void Realtime::track(const Json& meta) {
  _meta = meta.is_object() ? meta : Json::object();
  _meta["user_id"] = my_id();
  if (relay()) {
    relay_presence();
  } else if (is_joined()) {
    Json p = Json::object();
    p["type"] = "presence";
    p["event"] = "track";
    p["payload"] = _meta;
    send_frame(topic(), "presence", p);
  }
}

void Realtime::local_server_broadcast(const std::string& event, const Json& payload) {
  if (!relay() || _world_id.empty()) return;
  Json d = Json::object();
  d["kind"] = "broadcast";
  d["e"] = event;
  d["p"] = payload;
  // A patch too big for one datagram would be lost on the way; the partner is told to fetch
  // the whole state instead.
  if (event == "patch" && d.dump(-1, ' ', false, Json::error_handler_t::replace).size() > RELAY_MAX_TEXT) {
    Json notice = Json::object();
    notice["by"] = jget(payload, "by");
    notice["action"] = jget(payload, "action");
    d["e"] = "resync";
    d["p"] = std::move(notice);
  }
  relay_send(std::move(d));
}

void Realtime::pause() { _paused = true; }

void Realtime::resume() {
  _paused = false;
  if (relay() || _world_id.empty()) return;
  if (_socket && _socket->state() == WsSocket::State::Open) return;
  // A socket that dropped or stalled while paused is replaced at once, not waited out.
  if (_socket) {
    _socket->close();
    _socket.reset();
  }
  // With the count at 0 the status reads "connecting" and the next failure waits 1 s again.
  // Clearing _refused gives a refused join another attempt.
  _retries = 0;
  _refused = false;
  open_socket();
}

void Realtime::simulate_drop(double seconds) {
  // The leave has to go before _drop_until is set, because relay_send discards everything while
  // dropping.
  if (relay() && _udp) {
    Json leave = Json::object();
    leave["kind"] = "leave";
    relay_send(leave);
  }
  _drop_until = now() + seconds;
  if (_socket) {
    _socket->close();
    // This schedules a retry as for a real loss, but update_socket opens nothing while dropping.
    // With a 5 s drop and no earlier retries, the 1 s delay runs out first and the socket reopens
    // after 5 s.
    socket_closed();
  }
  if (relay()) set_status("reconnecting");
}

void Realtime::update(double dt) {
  if (relay()) {
    if (_udp) update_relay(dt);
    return;
  }
  update_socket(dt);
}

// ---------------------------------------------------------------- websocket

void Realtime::open_socket() {
  std::string url = !url_override.empty() ? url_override : (_hooks.realtime_url ? _hooks.realtime_url() : "");
  if (url.empty()) return;
  _retry_at = 0.0;
  _join_ref.clear();
  _channel_ref.clear();
  _joining = false;
  _heartbeat = 0.0;
  set_status(_retries == 0 ? "connecting" : "reconnecting");
  _socket = _ws_factory ? _ws_factory(url, INBOUND_BYTES, OUTBOUND_BYTES) : nullptr;
  if (!_socket || _socket->state() == WsSocket::State::Closed) {
    _socket.reset();
    schedule_retry();
  }
}

void Realtime::schedule_retry() {
  // Delays run 1, 2, 4, 8, 15 s and then stay at 15: with _retries at 6, min gives index 4. Only a
  // successful join or resume() sets the count back to 0.
  _retry_at = now() + BACKOFF[std::min(_retries, 4)];
  ++_retries;
  set_status("reconnecting");
}

void Realtime::send_frame(const std::string& frame_topic, const std::string& event, const Json& payload) {
  if (!_socket || _socket->state() != WsSocket::State::Open) return;
  Json f = Json::object();
  f["topic"] = frame_topic;
  f["event"] = event;
  f["payload"] = payload.is_object() ? payload : Json::object();
  f["ref"] = std::to_string(++_ref);
  // The join frame's own ref becomes the join_ref of itself and of later frames on the topic. If
  // the join is ref "7", a track sent next has ref "8" and join_ref "7". Heartbeats go to the
  // "phoenix" topic and carry none.
  if (frame_topic != "phoenix") {
    if (event == "phx_join") _channel_ref = f["ref"].get<std::string>();
    if (!_channel_ref.empty()) f["join_ref"] = _channel_ref;
  }
  _socket->send_text(f.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Task<void> Realtime::start_join(std::shared_ptr<bool> alive) {
  std::string token;
  if (_hooks.valid_access_token) token = co_await _hooks.valid_access_token();
  if (!*alive) co_return;
  _last_token = token;
  if (!_socket || _socket->state() != WsSocket::State::Open) co_return;
  Json config = Json::object();
  config["broadcast"] = Json::object();
  config["broadcast"]["self"] = false;
  config["broadcast"]["ack"] = false;
  config["presence"] = Json::object();
  config["presence"]["key"] = my_id();
  config["presence"]["enabled"] = true;
  config["private"] = true;
  Json p = Json::object();
  p["config"] = std::move(config);
  p["access_token"] = token;
  send_frame(topic(), "phx_join", p);
  // handle_frame takes only the reply with this ref as the answer to the join; replies to
  // heartbeats and tracks have other refs.
  _join_ref = _channel_ref;
}

Task<void> Realtime::token_check(std::shared_ptr<bool> alive) {
  if (!_hooks.valid_access_token) co_return;
  std::string token = co_await _hooks.valid_access_token();
  // The channel is told only of a token that differs from the last one sent. The joined test comes
  // after the wait because the status can change during it.
  if (!*alive || !is_joined() || token == _last_token) co_return;
  _last_token = token;
  Json p = Json::object();
  p["access_token"] = token;
  send_frame(topic(), "access_token", p);
}

void Realtime::handle_frame(const std::string& text) {
  Json f = parse_object(text);
  if (f.is_null()) return;
  const std::string event = jstr(f, "event");
  const Json& payload = jobj(f, "payload");
  if (event == "phx_reply") {
    if (_join_ref.empty() || jstr(f, "ref") != _join_ref) return;
    if (jstr(payload, "status") == "ok") {
      set_status("joined");
      _retries = 0;
      // _meta is null until track() has been called; after that each join announces it again,
      // since a new join starts without a tracked presence.
      if (_meta.is_object()) {
        Json p = Json::object();
        p["type"] = "presence";
        p["event"] = "track";
        p["payload"] = _meta;
        send_frame(topic(), "presence", p);
      }
    } else {
      log::warn("Realtime join refused: " + jget(payload, "response").dump());
      // A refusal holds until connect_world() or resume() clears the flag: update_socket starts no
      // retry while it is set.
      _refused = true;
      set_status("closed");
      if (_socket) _socket->close();
      _socket.reset();
      _joining = false;
      _join_ref.clear();
    }
  } else if (event == "broadcast") {
    const Json& inner = jget(payload, "payload");
    if (inner.is_object() && !dropping()) broadcast.emit(jstr(payload, "event"), inner);
  } else if (event == "presence_state") {
    Json next = Json::object();
    const std::string me = my_id();
    for (const auto& [key, v] : payload.items()) {
      const Json& metas = jarr(v, "metas");
      if (key == me || metas.empty()) continue;
      next[key] = metas.back();
    }
    _presences = std::move(next);
    presence_changed.emit(_presences);
  } else if (event == "presence_diff") {
    const std::string me = my_id();
    // Leaves go first because a changed meta arrives as a leave and a join of the same key. The
    // other order would erase the peer just updated.
    for (const auto& [key, v] : jobj(payload, "leaves").items()) {
      (void)v;
      _presences.erase(key);
    }
    for (const auto& [key, v] : jobj(payload, "joins").items()) {
      const Json& metas = jarr(v, "metas");
      if (key == me || metas.empty()) continue;
      _presences[key] = metas.back();
    }
    presence_changed.emit(_presences);
  } else if (event == "phx_error" || event == "phx_close") {
    if (_socket) _socket->close();
    socket_closed();
  } else if (event == "system" && jstr(payload, "status") == "error") {
    log::warn("Realtime: " + jstr(payload, "message"));
  }
}

void Realtime::socket_closed() {
  _socket.reset();
  _joining = false;
  _join_ref.clear();
  _channel_ref.clear();
  if (_refused) {
    set_status("closed");
    return;
  }
  clear_presences(false);
  schedule_retry();
}

void Realtime::update_socket(double dt) {
  if (_world_id.empty() || _paused) return;
  if (!_socket) {
    if (!_refused && _retry_at > 0.0 && now() >= _retry_at && !dropping()) open_socket();
    return;
  }
  _socket->poll();
  if (_socket->state() == WsSocket::State::Closed) {
    socket_closed();
    return;
  }
  if (_socket->state() != WsSocket::State::Open) return;
  // _joining stays set until the socket is closed or refused, so one socket gets one join even
  // though the token fetch may span many frames.
  if (!_joining && !is_joined()) {
    _joining = true;
    Task<void> join = start_join(_alive);
    if (_scheduler)
      _scheduler->spawn(std::move(join));
    else
      spawn(std::move(join));
  }
  // Handling a frame, or a listener it calls, can reset _socket, so the pointer is tested before
  // each read and again after the loop.
  while (_socket) {
    std::optional<std::string> msg = _socket->next_message();
    if (!msg) break;
    handle_frame(*msg);
  }
  if (!_socket) return;
  _heartbeat += dt;
  if (_heartbeat >= heartbeat_sec) {
    _heartbeat = 0.0;
    send_frame("phoenix", "heartbeat", Json::object());
    Task<void> check = token_check(_alive);
    if (_scheduler)
      _scheduler->spawn(std::move(check));
    else
      spawn(std::move(check));
  }
}

// ---------------------------------------------------------------- sandbox relay

int Realtime::port_of(const std::string& profile) const {
  // Profile "C" gets base + 2, so 47102 by default. A name outside the list shares the first port
  // with "A".
  for (int i = 0; i < 4; ++i)
    if (profile == UDP_PROFILES[i]) return udp_base_port + i;
  return udp_base_port;
}

void Realtime::relay_send(Json datagram) {
  if (!_udp || dropping()) return;
  datagram["t"] = _world_id;
  datagram["from"] = my_id();
  const std::string text = datagram.dump(-1, ' ', false, Json::error_handler_t::replace);
  const int own = port_of(_profile);
  bool listed = false;
  for (const char* p : UDP_PROFILES) listed = listed || _profile == p;
  for (const char* p : UDP_PROFILES) {
    int port = port_of(p);
    // An unlisted profile does not skip its own port, because "A" may be the one bound to it;
    // update_relay drops an echo by its sender id.
    if (listed && port == own) continue;
    _udp->send_to(port, text);
  }
}

void Realtime::relay_presence() {
  if (!_meta.is_object()) return;
  Json d = Json::object();
  d["kind"] = "presence";
  d["p"] = _meta;
  relay_send(std::move(d));
}

void Realtime::update_relay(double dt) {
  // Datagrams are still read while dropping, and thrown away, so that none of them are delivered
  // once the drop ends.
  if (dropping()) {
    (void)_udp->receive();
    return;
  }
  if (_status == "reconnecting") {
    set_status("joined");
    relay_presence();
  }
  const double now_ms = now() * 1000.0;
  _presence_timer += dt;
  if (_presence_timer >= 2.0) {
    _presence_timer = 0.0;
    relay_presence();
    bool dropped = false;
    for (auto it = _peer_ms.begin(); it != _peer_ms.end();) {
      // Peers announce every 2 s, so one goes after roughly three missed announcements. One last
      // heard at 10000 ms survives a check at 17000 and is removed at the first later one. Only
      // presence datagrams refresh the time, not broadcasts.
      if (now_ms - it->second > 7000.0) {
        _presences.erase(it->first);
        it = _peer_ms.erase(it);
        dropped = true;
      } else {
        ++it;
      }
    }
    if (dropped) presence_changed.emit(_presences);
  }
  const std::string me = my_id();
  for (const std::string& text : _udp->receive()) {
    Json d = parse_object(text);
    if (d.is_null()) continue;
    if (jstr(d, "t") != _world_id) continue;
    const std::string from = jstr(d, "from");
    if (from.empty() || from == me) continue;
    if (_hooks.relay_accepts && !_hooks.relay_accepts(from)) continue;
    const std::string kind = jstr(d, "kind");
    if (kind == "broadcast") {
      Json p = jget(d, "p");
      if (!p.is_object()) continue;
      LocalBackend::fix_ints(p);
      broadcast.emit(jstr(d, "e"), p);
    } else if (kind == "presence") {
      const Json& p = jget(d, "p");
      if (!p.is_object()) continue;
      bool was_present = _presences.contains(from);
      _peer_ms[from] = now_ms;
      _presences[from] = p;
      presence_changed.emit(_presences);
      // A newcomer is answered at once rather than on the next 2 s tick. The exchange ends by
      // itself: if A hears B first, A answers, B answers that, and A then already knows B.
      if (!was_present) relay_presence();
    } else if (kind == "leave") {
      _peer_ms.erase(from);
      _presences.erase(from);
      presence_changed.emit(_presences);
    }
    if (!_udp) break;  // a listener left the world
  }
}

}  // namespace tw
