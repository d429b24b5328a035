/*
 * Turns the player's own state into presence and broadcasts, and the partner's incoming events
 * into buffered positions, signals and world patches. The constructor connects to the realtime
 * signals, which drive on_broadcast and on_presences; a "joined" status publishes the presence.
 * Both directions meet in `room` and `my_room`: positions go out only while the partner is online
 * and the two are equal, and when they become equal the send state is cleared so that a fresh
 * position follows. Each hook is tested before it is called, so the class also runs with none set.
 */
#include "multiplayer/partner.hpp"

#include <cmath>

#include "core/clock.hpp"
#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/run_clock.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "networking/realtime.hpp"

namespace tw {
namespace {

// Ten times the coordinate rounded half away from zero, over ten.
double round_tenth(double v) { return std::round(v * 10.0) / 10.0; }

bool finite_number(const Json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// Every text in a received payload made valid UTF-8, so nothing downstream shows a broken one.
void clean_texts(Json& v) {
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    std::string clean = Partner::valid_utf8(s);
    // valid_utf8 only removes bytes, so an equal size means the text was already valid. The
    // assignment ends the life of `s`, which must not be read after it.
    if (clean.size() != s.size()) v = std::move(clean);
  } else if (v.is_object() || v.is_array()) {
    for (Json& child : v) clean_texts(child);
  }
}

}  // namespace

Partner::Partner(const GameData& data, World& world, Clock& clock, Realtime& realtime, PartnerHooks hooks,
                 std::string platform)
    : _data(data),
      _world(world),
      _clock(clock),
      _realtime(realtime),
      _hooks(std::move(hooks)),
      _platform(platform.empty() ? os_platform_id() : std::move(platform)) {
  // Incoming snapshots are timed by the same clock that stamps outgoing positions. The lambda
  // holds `this`, which stays good because Partner can be neither copied nor moved.
  buffer = SnapshotBuffer([this] { return run_now(); },
                          _data.cfg("network.interpolation_delay_ms", 250.0) / 1000.0);
  // A rate of zero or less from the data would divide by zero.
  const double hz = _data.cfg("network.position_send_hz", 5.0);
  _send_interval = 1.0 / (hz > 0.0 ? hz : 5.0);
  _realtime.broadcast.connect(_connections,
                              [this](const std::string& e, const Json& p) { on_broadcast(e, p); });
  _realtime.presence_changed.connect(_connections, [this](const Json& p) { on_presences(p); });
  _realtime.status_changed.connect(_connections, [this](const std::string& s) {
    if (s == "joined") publish();
  });
}

double Partner::run_now() const { return _hooks.run_clock ? _hooks.run_clock() : steady_seconds(); }

std::string Partner::own_id() const {
  if (_hooks.user_id) return _hooks.user_id();
  return _world.my_user_id();
}

// ---------------------------------------------------------------- text

std::string Partner::valid_utf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // C0 and C1 fall through to the last branch, since they could only start overlong forms of
      // ASCII; the overlong test below therefore needs no two-byte case.
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      ++i;  // a stray continuation byte or an impossible lead byte
      continue;
    }
    // Counts the bytes that really belong to the sequence. For E2 82 41 it stops at k = 2, so two
    // bytes are dropped and the 41 is read afresh as "A".
    size_t k = 1;
    for (; k < len && i + k < n; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) break;
      cp = (cp << 6) | (cc & 0x3F);
    }
    const bool whole = k == len;
    // The same character must not have two spellings: E0 80 AF decodes to 2F, which is below 0x800
    // and so refused.
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (whole && !overlong && !surrogate && cp <= 0x10FFFF) out.append(s, i, len);
    // A broken sequence loses what was read of it; the byte that broke it starts afresh.
    i += k;
  }
  return out;
}

// Validating first lets the lead byte alone give each length, so the cut never splits a character.
// Skipped control characters do not count towards SAY_MAX. It runs on sending and again on
// receiving.
std::string Partner::clean_say(const std::string& text) {
  const std::string valid = valid_utf8(text);
  std::string out;
  out.reserve(valid.size());
  size_t chars = 0;
  for (size_t i = 0; i < valid.size() && chars < SAY_MAX;) {
    const unsigned char c = static_cast<unsigned char>(valid[i]);
    const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (!(c < 32 || c == 127)) {
      out.append(valid, i, len);
      ++chars;
    }
    i += len;
  }
  return out;
}

bool Partner::is_emote(const std::string& name) {
  for (const char* e : EMOTES)
    if (name == e) return true;
  return false;
}

// ---------------------------------------------------------------- own side

Json Partner::presence_meta() const {
  Json meta = Json::object();
  meta["name"] = jstr(_world.me(), "name");
  meta["room"] = my_room;
  meta["online_at"] = _clock.now();
  meta["platform"] = _platform;
  meta["protocol"] = Config::PROTOCOL;
  meta["user_id"] = own_id();
  return meta;
}

void Partner::publish() { _realtime.track(presence_meta()); }

void Partner::send_room() { _realtime.send("room", Json{{"room", my_room}}); }

// Makes the next report count as moved, because the distance to an infinite point is infinite. The
// cleared animation differs from any non-empty one, which also lifts the rate limit.
void Partner::force_report() {
  _last_pos = Point2{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  _last_sent = 0.0;
  _last_anim.clear();
}

// Forgets the partner but keeps `my_room`, the protocol warning flag and the clock offset learnt
// by the buffer. No signal is emitted.
void Partner::reset() {
  buffer.clear();
  rest_kind.clear();
  rest_object.clear();
  online = false;
  room.clear();
  _was_online = false;
  force_report();
}

void Partner::set_my_room(const std::string& key) {
  if (key == my_room) return;
  // Must be stored before the two calls below, as both read `my_room`.
  my_room = key;
  publish();
  send_room();
  force_report();
  const double now = _clock.now();
  // Limits session pings when rooms change quickly: after a ping at 100 s, a change at 110 s sends
  // none and one at 131 s does.
  if (now - _last_room_ping > ROOM_PING_SECONDS && _hooks.is_signed_in && _hooks.is_signed_in() &&
      _world.has_world()) {
    _last_room_ping = now;
    if (_hooks.session_ping) _hooks.session_ping(key);
  }
}

// The test for an empty room keeps two unknown rooms from counting as the same place.
bool Partner::partner_here() const { return online && !room.empty() && room == my_room; }

void Partner::report_position(Point2 pos, const std::string& facing, const std::string& anim) {
  if (!partner_here()) return;
  const double now = run_now();
  // Measured from the last position sent, not the last one reported, so slow steps add up: at 0.3
  // per call the third reaches 0.9 and passes the threshold of 0.75.
  const bool moved = std::hypot(pos.x - _last_pos.x, pos.y - _last_pos.y) > MOVE_THRESHOLD;
  const bool keepalive = now - _last_sent > KEEPALIVE_SECONDS;
  const bool anim_changed = anim != _last_anim;
  if (!moved && !anim_changed && !keepalive) return;
  // An animation change skips the rate limit. A move held back here is not lost, since the stored
  // position is unchanged and the next call still sees it as moved.
  if (now - _last_sent < _send_interval && !anim_changed) return;
  _last_pos = pos;
  _last_sent = now;
  _last_anim = anim;
  ++pos_sent;
  Json p = Json::object();
  p["x"] = round_tenth(pos.x);
  p["y"] = round_tenth(pos.y);
  p["f"] = facing;
  p["a"] = anim;
  p["r"] = my_room;
  // The receiving buffer orders snapshots by this time and learns its clock offset from it.
  p["t"] = now;
  _realtime.send("pos", p);
}

void Partner::send_emote(const std::string& name) {
  if (is_emote(name)) _realtime.send("emote", Json{{"e", name}});
}

void Partner::send_say(const std::string& text, bool final) {
  _realtime.send("say", Json{{"t", clean_say(text)}, {"f", final}});
}

void Partner::send_coop(const std::string& kind, const Json& payload) {
  Json p = payload.is_object() ? payload : Json::object();
  p["k"] = kind;
  _realtime.send("coop", p);
}

// ---------------------------------------------------------------- partner's side

void Partner::on_broadcast(const std::string& event, const Json& raw) {
  const std::string me = own_id();
  if (event == "patch") {
    const std::string by = jstr(raw, "by");
    // The own answer already carried it.
    if (!me.empty() && by == me) return;
    const Json& patch = jget(raw, "patch");
    if (patch.is_object()) {
      const Json& v = jget(raw, "version");
      _world.apply_patch(patch, v.is_number() ? to_int(v, -1) : -1, true);
    }
    const std::string action = jstr(raw, "action");
    if ((action == "join_world" || action == "partner_left") && _hooks.resync) _hooks.resync();
    return;
  }
  if (event == "resync") {
    const std::string by = jstr(raw, "by");
    // While the own id is unknown, the sender cannot be told apart from this player, so the notice
    // is followed.
    if ((me.empty() || by != me) && _hooks.resync) _hooks.resync();
    return;
  }

  Json p = raw.is_object() ? raw : Json::object();
  clean_texts(p);
  if (event == "pos") {
    const Json& x = jget(p, "x");
    const Json& y = jget(p, "y");
    const Json& t = jget(p, "t");
    if (!finite_number(x) || !finite_number(y) || !finite_number(t)) return;
    const std::string r = jstr(p, "r");
    buffer.push(t.get<double>(), Point2{x.get<double>(), y.get<double>()}, jstr(p, "f", "down"),
                jstr(p, "a", "idle"), r);
    // A position may reveal a room change before the "room" event does. The buffer is kept,
    // because its snapshots carry their room and sample() jumps between rooms.
    if (r != room) {
      room = r;
      if (room == my_room) force_report();
      room_changed.emit(room);
    }
  } else if (event == "room") {
    room = jstr(p, "room");
    // Old snapshots would keep placing the partner in the previous room until a new position
    // arrived.
    buffer.clear();
    if (room == my_room) force_report();
    room_changed.emit(room);
    presence_updated.emit(online, room);
  } else if (event == "emote") {
    const std::string e = jstr(p, "e");
    if (is_emote(e)) emote_received.emit(e);
  } else if (event == "coop") {
    coop_ping.emit(jstr(p, "k"), p);
  } else if (event == "say") {
    said.emit(clean_say(jstr(p, "t")), jbool(p, "f", false));
  } else if (event == "rest") {
    rest_kind = jstr(p, "k");
    rest_object = jstr(p, "o");
  } else if (event == "carry") {
    const std::string item = jstr(p, "i");
    if (!item.empty() && _data.item(item)) carry_received.emit(item);
  }
}

void Partner::on_presences(const Json& presences) {
  const std::string me = own_id();
  const std::string known = jstr(_world.partner(), "user_id");
  const Json* entry = nullptr;
  if (presences.is_object()) {
    for (auto it = presences.begin(); it != presences.end(); ++it) {
      if (it.key() == me) continue;
      // Once the partner is known, only their id counts; before that, any id other than the own
      // one is accepted.
      if (!known.empty() && it.key() != known) continue;
      entry = &it.value();
    }
  }
  const bool now_online = entry != nullptr;
  // Read before `online` and `room` change below, so that the moment of coming together can be
  // noticed.
  const bool was_here = partner_here();
  online = now_online;
  if (now_online) {
    const Json& r = jget(*entry, "room");
    if (r.is_string()) room = valid_utf8(r.get<std::string>());
    check_protocol(*entry);
    if (!was_here && partner_here()) force_report();
  }
  // Acts on the change only. Answering each presence update with publish() could make the two
  // clients set each other off without end.
  if (now_online && !_was_online) {
    if (_hooks.info) _hooks.info(fill("%s is online", {_world.partner_name()}), "online");
    publish();
    send_room();
    // The partner has just joined: our member list does not know them yet.
    if (_world.partner().empty() && _hooks.resync) _hooks.resync();
  } else if (!now_online && _was_online) {
    if (_hooks.info) _hooks.info(fill("%s went offline", {_world.partner_name()}), "offline");
    buffer.clear();
    rest_kind.clear();
    rest_object.clear();
  }
  _was_online = now_online;
  presence_updated.emit(online, room);
}

// Warns at most once per Partner object. A presence without a protocol number counts as 1.
void Partner::check_protocol(const Json& meta) {
  if (_protocol_warned) return;
  const int64_t theirs = jint(meta, "protocol", 1);
  if (theirs == Config::PROTOCOL) return;
  _protocol_warned = true;
  if (!_hooks.hint) return;
  const std::string name = _world.partner_name();
  if (theirs > Config::PROTOCOL)
    _hooks.hint("partner_newer",
                fill("%s has a newer version of Tansywick. Please update so you stay in sync.", {name}), "info",
                24.0, true);
  else
    _hooks.hint("partner_older",
                fill("%s is on an older version of Tansywick. Some moments together may not work until "
                            "they update.", {name}),
                "info", 24.0, true);
}

}  // namespace tw
