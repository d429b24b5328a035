// The activity feed, memories, stats counters and the co-op detection.
#include <algorithm>

#include "core/game_data.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"
#include "server/text.hpp"

namespace tw {

namespace {
// Newest events sit at the end of the list, so a 201st entry pushes out the one at the front.
constexpr size_t kEventsKept = 200;
}

// Builds one event and puts it in two places: the world's history, or the pending list while that
// history is detached, and _new_events in both cases. A non-string actor is stored as null and a
// non-object payload as an empty object.
void LocalServer::feed(Json& world, const Json& actor, const std::string& kind, const Json& payload) {
  // The field holds the last id handed out, not a free one: with 41 stored, this event gets 42 and
  // 42 is written back.
  int64_t id = rec::world::next_event_id(world) + 1;
  world["next_event_id"] = id;
  Json e = Json::object();
  e["id"] = id;
  e["actor_id"] = actor.is_string() ? actor : Json();
  e["kind"] = kind;
  e["payload"] = payload.is_object() ? payload : Json::object();
  e["created_at"] = _now;
  auto it = world.find("events");
  if (it != world.end() && is_detached(*it)) {
    _pending_events.push_back(e);  // joins the stored list at the commit
  } else {
    Json& events = rec::arr(world, "events");
    events.push_back(e);
    if (events.size() > kEventsKept) events.erase(events.begin(), events.end() - kEventsKept);
  }
  _new_events.push_back(std::move(e));
  dirty("feed");
}

// Adds a memory at the front, so the newest comes first, the reverse of the event list. Both
// branches must insert at the same end to keep that order.
void LocalServer::memory(Json& world, const Json& user, const std::string& event_type,
                         const std::string& title, const std::string& description,
                         const Json& metadata) {
  Json m = Json::object();
  m["id"] = rid("m_");
  m["title"] = text::cut(title, 60);
  m["description"] = text::cut(description, 280);
  m["event_type"] = event_type;
  m["metadata"] = metadata.is_object() ? metadata : Json::object();
  m["created_by"] = user.is_string() ? user : Json();
  m["created_at"] = _now;
  auto it = world.find("memories");
  if (it != world.end() && is_detached(*it)) {
    _pending_memories.insert(_pending_memories.begin(), std::move(m));  // joins the book at the commit
  } else {
    Json& memories = rec::arr(world, "memories");
    memories.insert(memories.begin(), std::move(m));
  }
  dirty("memories");
}

// Returns true if the memory was added, false if one with this event_type exists. The type alone
// decides; title, user and metadata are not compared.
bool LocalServer::memory_once(Json& world, const Json& user, const std::string& event_type,
                              const std::string& title, const std::string& description,
                              const Json& metadata) {
  auto it = world.find("memories");
  const bool detached = it != world.end() && is_detached(*it);
  // With a detached book both the pending and the stored memories are searched, or a second call
  // before the commit would add a duplicate. Otherwise the first list is empty and the world's own
  // book is searched.
  for (const Json* book : {detached ? &_pending_memories : &json_empty_array(),
                           detached ? &stored_memories() : &rec::world::memories(world)})
    for (const auto& m : *book)
      if (rec::memory::event_type(m) == event_type) return false;
  memory(world, user, event_type, title, description, metadata);
  return true;
}

void LocalServer::stat_inc(Json& world, const std::string& key, int64_t amount) {
  Json& stats = rec::obj(world, "stats");
  stats[key] = jint(stats, key, 0) + amount;
}

// Looks for a recent action by someone other than the user, of one of the given kinds. A negative
// window means the configured one; an entry exactly as old as the window still counts.
bool LocalServer::partner_recent(const Json& world, const std::string& user,
                                 const std::vector<std::string>& actions, const Json& match,
                                 double window) const {
  if (window < 0) window = cfg_num("coop.window_seconds", 120.0);
  for (const auto& e : rec::world::recent_actions(world)) {
    if (!e.is_object()) continue;
    if (rec::entry::user(e) == user) continue;
    if (std::find(actions.begin(), actions.end(), rec::entry::action(e)) == actions.end()) continue;
    if (_now - rec::entry::t(e) > window) continue;
    bool same = true;
    if (match.is_object()) {
      const Json& p = rec::entry::payload(e);
      // Every key in match must agree with the entry's payload, compared as text; extra payload
      // keys are ignored.
      for (auto it = match.begin(); same && it != match.end(); ++it)
        same = text::as_text(jget(p, it.key())) == text::as_text(it.value());
    }
    if (same) return true;
  }
  return false;
}

Json LocalServer::coop_bonus(Json& world, const std::string& user, const std::string& kind) {
  std::string today = day_key(world);
  Json& stats = rec::obj(world, "stats");
  // Yesterday's count is dropped as soon as the stored day differs. With a cap of 3, a count of 2
  // earns a star and becomes 3; the next co-op that day earns none, but still raises coop_total.
  int64_t count = jstr(stats, "coop_day") == today ? jint(stats, "coop_stars", 0) : 0;
  quest_event(world, "coop");
  quest_event(world, kind + "_coop");
  bool star = false;
  if (count < cfg_int("coop.daily_coop_star_cap", 3)) {
    earn(world, "cozy_stars", cfg_int("coop.stars_per_coop", 1));
    star = true;
    ++count;
  }
  // Fetched afresh, since the quest and earn calls above may write to the world.
  Json& st = rec::obj(world, "stats");
  st["coop_day"] = today;
  st["coop_stars"] = count;
  st["coop_total"] = jint(st, "coop_total", 0) + 1;
  int64_t gained = add_synergy(world, "coop");
  Json meta = Json::object();
  meta["kind"] = kind;
  memory_once(world, Json(user), "first_coop", "Better together",
              "The first thing we did side by side.", meta);
  Json r = Json::object();
  r["coop"] = true;
  r["kind"] = kind;
  r["star"] = star;
  r["bonus_pct"] = cfg_int("coop.bonus_pct", 15);
  r["synergy"] = gained;
  return r;
}

}  // namespace tw
