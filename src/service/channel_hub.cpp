/*
 * Keeps every open socket in one map by connection id, each with the channels it has joined by
 * topic, and turns incoming Phoenix frames into replies and fan-out to the other sockets. A frame
 * enters through receive, which checks a join against the hooks and then requires a joined channel
 * for later events. Channels end through drop_channel, which also tells the topic when a presence
 * goes. No method takes a lock, so calls must be serialised by the caller. The send callback runs
 * inside loops over the socket map and must not call closed().
 */
#include "service/channel_hub.hpp"

#include <algorithm>

#include "core/log.hpp"

namespace tw::service {

namespace {
// Invalid UTF-8 in a string is replaced instead of making dump throw, so one bad payload cannot
// break off a fan-out halfway.
std::string dump(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }
}  // namespace

ChannelHub::ConnId ChannelHub::open(std::function<void(const std::string&)> send) {
  // Ids count up and are not reused, so a late call with the id of a closed socket finds nothing
  // instead of hitting a newer one.
  ConnId id = _next++;
  _conns[id].send = std::move(send);
  return id;
}

void ChannelHub::send(Conn& c, const std::string& topic, const std::string& event, const Json& payload,
                      const Json& ref, const Json& join_ref) {
  Json f = Json::object();
  f["topic"] = topic;
  f["event"] = event;
  f["payload"] = payload;
  f["ref"] = ref;
  // ref is sent even when null, as in pushes that answer no request, but a null join_ref is left
  // out of the frame.
  if (!join_ref.is_null()) f["join_ref"] = join_ref;
  if (c.send) c.send(dump(f));
}

void ChannelHub::reply(Conn& c, const Json& frame, const std::string& status, const Json& response) {
  Json p = Json::object();
  p["status"] = status;
  p["response"] = response;
  // Echoes the topic, ref and join_ref of the request, which is how a Phoenix client matches the
  // reply to what it sent.
  send(c, jstr(frame, "topic"), "phx_reply", p, jget(frame, "ref"), jget(frame, "join_ref"));
}

// Gathers one meta for each socket on which the user is tracked in this topic. The result is an
// empty array when there is none, which drop_channel uses to decide whether the user is still
// present.
Json ChannelHub::metas_of(const std::string& topic, const std::string& user) const {
  Json metas = Json::array();
  for (auto& [id, c] : _conns) {
    auto it = c.channels.find(topic);
    if (it != c.channels.end() && it->second.tracked && it->second.user == user) metas.push_back(it->second.meta);
  }
  return metas;
}

void ChannelHub::presence_state(Conn& c, const Channel& ch) {
  Json state = Json::object();
  for (auto& [id, other] : _conns) {
    auto it = other.channels.find(ch.topic);
    if (it == other.channels.end() || !it->second.tracked) continue;
    // Indexing creates the user's entry on first use, so a user tracked on two sockets gets one
    // key with two metas. Joined sockets that have not sent "track" do not appear.
    state[it->second.user]["metas"].push_back(it->second.meta);
  }
  send(c, ch.topic, "presence_state", state, Json(), Json(ch.join_ref));
}

void ChannelHub::presence_diff(const std::string& topic, const Json& joins, const Json& leaves) {
  Json p = Json::object();
  p["joins"] = joins;
  p["leaves"] = leaves;
  for (auto& [id, c] : _conns) {
    auto it = c.channels.find(topic);
    // The payload is the same for all, but the frame is built anew for each socket because it
    // carries that socket's own join_ref.
    if (it != c.channels.end()) send(c, topic, "presence_diff", p, Json(), Json(it->second.join_ref));
  }
}

// The topic argument must not refer to the map key or to the channel's own topic string: the erase
// below would destroy it while it is still in use. Callers pass a separate copy.
void ChannelHub::drop_channel(Conn& c, const std::string& topic, bool send_close) {
  auto it = c.channels.find(topic);
  if (it == c.channels.end()) return;
  Channel ch = std::move(it->second);
  // Erase before announcing, so the leaving socket gets no diff about itself and metas_of below
  // counts only the user's other sockets.
  c.channels.erase(it);
  if (send_close) send(c, topic, "phx_close", Json::object(), Json(ch.join_ref), Json(ch.join_ref));
  if (!ch.tracked) return;
  Json leaves = Json::object();
  leaves[ch.user]["metas"] = Json::array({ch.meta});
  Json joins = Json::object();
  // The same user may still be there on another socket.
  Json rest = metas_of(topic, ch.user);
  // With the user tracked on two sockets, closing one sends its meta under leaves and the
  // remaining meta under joins, so the user does not vanish from the topic.
  if (!rest.empty()) joins[ch.user]["metas"] = rest;
  presence_diff(topic, joins, leaves);
}

void ChannelHub::receive(ConnId id, const std::string& text) {
  auto cit = _conns.find(id);
  if (cit == _conns.end()) return;
  Conn& c = cit->second;
  Json frame;
  if (!parse_json(text, frame) || !frame.is_object() || !jget(frame, "topic").is_string() ||
      !jget(frame, "event").is_string()) {
    // A malformed frame has no reliable topic or ref to answer on, so the error goes out as a
    // "system" event on "phoenix". The socket stays open.
    Json p = Json::object();
    p["status"] = "error";
    p["message"] = "malformed frame";
    send(c, "phoenix", "system", p, Json(), Json());
    return;
  }
  const std::string topic = jstr(frame, "topic");
  const std::string event = jstr(frame, "event");
  const Json& payload = jobj(frame, "payload");

  // Heartbeats belong to the socket and need no join. Other events on this topic are ignored
  // without a reply.
  if (topic == "phoenix") {
    if (event == "heartbeat") reply(c, frame, "ok", Json::object());
    return;
  }

  if (event == "phx_join") {
    // Stays null while nothing is wrong. The checks below set it at the first failure, and a join
    // succeeds only if it is still null at the end.
    Json reason;
    std::optional<TokenClaims> claims;
    std::string world_id;
    if (topic.rfind(kTopicPrefix, 0) != 0 || topic.size() == std::string(kTopicPrefix).size()) {
      reason = "unknown topic";
    } else {
      world_id = topic.substr(std::string(kTopicPrefix).size());
      // Without a verify hook no token is accepted, and without an is_member hook no user counts
      // as a member, so an unset hook refuses joins.
      claims = _hooks.verify ? _hooks.verify(jstr(payload, "access_token")) : std::nullopt;
      if (!claims) reason = "invalid or expired access token";
      else if (!_hooks.is_member || !_hooks.is_member(claims->user_id, world_id)) reason = "not a member of this world";
    }
    if (reason.is_null()) {
      size_t sockets = 0;
      for (auto& [oid, other] : _conns) {
        // The joining socket is left out, so a rejoin or a second world on the same socket does
        // not count towards the limit.
        if (oid == id) continue;
        bool theirs = false;
        for (auto& [t, och] : other.channels) theirs = theirs || och.user == claims->user_id;
        // Adds one per socket however many topics it has joined. With three other sockets the join
        // passes as the fourth; with four it is refused.
        sockets += theirs;
      }
      if (sockets >= kMaxSocketsPerUser) {
        reason = "too many sockets";
        log::warn("Realtime: user " + claims->user_id + " already has " + std::to_string(sockets) +
                  " sockets joined; a further join was refused");
      }
    }
    if (!reason.is_null()) {
      Json r = Json::object();
      r["reason"] = reason;
      reply(c, frame, "error", r);
      return;
    }
    drop_channel(c, topic, false);  // a rejoin replaces the old channel
    Channel ch;
    ch.topic = topic;
    ch.join_ref = to_str(jget(frame, "join_ref"), to_str(jget(frame, "ref")));
    ch.user = claims->user_id;
    ch.expires_at = claims->expires_at;
    // The order is seen by the client: first the accepted join, then the presence state. The new
    // channel starts untracked, so the state does not list this socket.
    reply(c, frame, "ok", Json::object());
    c.channels[topic] = ch;
    presence_state(c, c.channels[topic]);
    return;
  }

  // Everything below needs a joined channel, so a client whose channel was dropped gets "unmatched
  // topic" until it joins again.
  auto chit = c.channels.find(topic);
  if (chit == c.channels.end()) {
    Json r = Json::object();
    r["reason"] = "unmatched topic";
    reply(c, frame, "error", r);
    return;
  }
  Channel& ch = chit->second;

  if (event == "phx_leave") {
    reply(c, frame, "ok", Json::object());
    // No phx_close is sent, since the reply above has already confirmed the leave. ch is dangling
    // after this call.
    drop_channel(c, topic, false);
    return;
  }
  if (event == "access_token") {
    auto claims = _hooks.verify ? _hooks.verify(jstr(payload, "access_token")) : std::nullopt;
    // A fresh token extends the channel only if it names the same user. A failed check or another
    // user closes the channel, and success sends no reply.
    if (claims && claims->user_id == ch.user) {
      ch.expires_at = claims->expires_at;
      return;
    }
    drop_channel(c, topic, true);
    return;
  }
  if (event == "presence") {
    std::string kind = jstr(payload, "event");
    // Every change goes to the whole topic, as a broadcast does.
    if ((kind == "track" || kind == "untrack") && !broadcast_allowed(id, c, text.size())) {
      Json r = Json::object();
      r["reason"] = "too many frames";
      reply(c, frame, "error", r);
      return;
    }
    if (kind == "track") {
      // Presence is keyed by the token's user, whatever the meta claims.
      Json meta = jobj(payload, "payload");
      meta["user_id"] = ch.user;
      // The counter gives each track its own reference, so clients can tell a new meta from the
      // one it replaces.
      meta["phx_ref"] = std::to_string(++_presence_ref);
      bool was = ch.tracked;
      Json old = ch.meta;
      ch.tracked = true;
      ch.meta = meta;
      reply(c, frame, "ok", Json::object());
      Json joins = Json::object();
      joins[ch.user]["metas"] = Json::array({meta});
      Json leaves = Json::object();
      // Tracking again replaces the old meta: the diff carries it under leaves and the new one
      // under joins.
      if (was) leaves[ch.user]["metas"] = Json::array({old});
      presence_diff(topic, joins, leaves);
    } else if (kind == "untrack") {
      reply(c, frame, "ok", Json::object());
      // Untracking without a presence is still answered "ok", but no diff goes out.
      if (ch.tracked) {
        Json leaves = Json::object();
        leaves[ch.user]["metas"] = Json::array({ch.meta});
        ch.tracked = false;
        ch.meta = Json();
        presence_diff(topic, Json::object(), leaves);
      }
    } else {
      Json r = Json::object();
      r["reason"] = "unknown presence event";
      reply(c, frame, "error", r);
    }
    return;
  }
  if (event == "broadcast") {
    std::string inner = jstr(payload, "event");
    // Only the service writes into the partner's mirror.
    if (inner == "patch" || inner == "resync" || inner.empty()) return;
    // The size counted is that of the whole incoming frame. A broadcast over the allowance is
    // dropped without a reply.
    if (!broadcast_allowed(id, c, text.size())) return;
    Json out = Json::object();
    out["type"] = "broadcast";
    out["event"] = inner;
    out["payload"] = jobj(payload, "payload");
    for (auto& [oid, other] : _conns) {
      if (oid == id) continue;
      auto it = other.channels.find(topic);
      if (it != other.channels.end()) send(other, topic, "broadcast", out, Json(), Json(it->second.join_ref));
    }
    return;
  }
  Json r = Json::object();
  r["reason"] = "unknown event";
  reply(c, frame, "error", r);
}

// A token bucket with two allowances, frames and bytes, refilled by the time passed since the last
// call. An emptied bucket gets back 10 frames and 32768 bytes after half a second.
bool ChannelHub::broadcast_allowed(ConnId id, Conn& c, size_t size) {
  double now = _hooks.now ? _hooks.now() : 0.0;
  // refilled_at starts at -1, so the first call skips the refill and uses the full burst. A clock
  // that steps back adds nothing.
  if (c.refilled_at >= 0.0 && now > c.refilled_at) {
    double dt = now - c.refilled_at;
    c.frames = std::min(kBroadcastBurst, c.frames + dt * kBroadcastsPerSecond);
    c.bytes = std::min(kBroadcastByteBurst, c.bytes + dt * kBroadcastBytesPerSecond);
  }
  c.refilled_at = now;
  double need = static_cast<double>(size);
  // Both allowances must suffice, and a refused frame takes from neither. A frame larger than the
  // byte burst of 262144 can never pass.
  if (c.frames >= 1.0 && c.bytes >= need) {
    c.frames -= 1.0;
    c.bytes -= need;
    return true;
  }
  // Logs at most once a minute for each socket; the very low starting value lets the first drop
  // through.
  if (now - c.dropping_logged_at > 60.0) {
    c.dropping_logged_at = now;
    log::warn("Realtime: socket " + std::to_string(id) + " broadcasts faster than allowed; broadcasts are dropped");
  }
  return false;
}

void ChannelHub::closed(ConnId id) {
  auto it = _conns.find(id);
  if (it == _conns.end()) return;
  // The topics are copied because drop_channel erases from the map being read.
  std::vector<std::string> topics;
  for (auto& [t, ch] : it->second.channels) topics.push_back(t);
  // Cleared first, as the socket is gone and nothing may be written to it. The entry itself goes
  // last, since drop_channel still works on it.
  it->second.send = nullptr;
  for (auto& t : topics) drop_channel(it->second, t, false);
  _conns.erase(id);
}

// Unlike a client broadcast this reaches every joined socket and uses up no allowance.
void ChannelHub::notify(const std::string& world_id, const std::string& event, const Json& payload) {
  std::string topic = kTopicPrefix + world_id;
  Json out = Json::object();
  out["type"] = "broadcast";
  out["event"] = event;
  out["payload"] = payload;
  for (auto& [id, c] : _conns) {
    auto it = c.channels.find(topic);
    if (it != c.channels.end()) send(c, topic, "broadcast", out, Json(), Json(it->second.join_ref));
  }
}

void ChannelHub::evict(const std::string& user, const std::string& world_id) {
  std::string topic = kTopicPrefix + world_id;
  for (auto& [id, c] : _conns) {
    auto it = c.channels.find(topic);
    if (it != c.channels.end() && it->second.user == user) drop_channel(c, topic, true);
  }
}

void ChannelHub::tick() {
  double now = _hooks.now ? _hooks.now() : 0.0;
  for (auto& [id, c] : _conns) {
    // Collected first, then dropped, because erasing inside the loop would invalidate its
    // iterator. A channel ends when its expiry equals the current time, not only after it.
    std::vector<std::string> expired;
    for (auto& [t, ch] : c.channels)
      if (ch.expires_at <= now) expired.push_back(t);
    for (auto& t : expired) drop_channel(c, t, true);
  }
}

size_t ChannelHub::joined_count(const std::string& world_id) const {
  std::string topic = kTopicPrefix + world_id;
  size_t n = 0;
  // Counts sockets, not users: each connection adds 0 or 1, so one user on two devices counts
  // twice.
  for (auto& [id, c] : _conns) n += c.channels.count(topic);
  return n;
}

}  // namespace tw::service
