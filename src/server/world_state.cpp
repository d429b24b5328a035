// The full world snapshot and the patch of one request's dirty sections.
#include <algorithm>
#include <cstdint>

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"

namespace tw {

namespace {

// Builds the answer that carries a world to the client, either whole or cut down to the sections a
// request marked dirty. One function serves both, so a section has the same form in either, except
// the feed, which is the recent history in one and the request's new events in the other. Stored
// records are mostly copied, while animals, crops and the wallet are worked out for the current
// time or level on the way. The result is a fresh object, and the world record is only read.
constexpr size_t kMemoriesSent = 60;
constexpr size_t kEventsSent = 40;

Json opt_or_null(const std::optional<double>& v) { return v ? Json(*v) : Json(); }

// Only a null is replaced; an empty string or object is passed on as it is.
Json copy_or(const Json& v, const Json& def) { return v.is_null() ? def : v; }

}  // namespace

// Merges the stored animal with its status at the current time. A value that isn't an object is
// treated as an empty animal. Whether it is scared comes from the caller, because that depends on
// the last fox night and not on the animal.
Json LocalServer::animal_eval(const Json& animal, bool scared) const {
  AnimalStatus st = GameRules::animal_status(_data, animal.is_object() ? animal : json_empty_object(), _now);
  Json sj = st.to_json();
  // Reserves space for both sources and the fields added at the end, so the object doesn't have to
  // grow while it is filled.
  Json a = rec::object_with_room((animal.is_object() ? animal.size() : 0) + sj.size() + 4);
  if (animal.is_object()) {
    Json::object_t& out = a.get_ref<Json::object_t&>();
    // Appends without looking for the key, which works because the target is still empty and the
    // source holds each key once.
    for (const auto& kv : animal.get_ref<const Json::object_t&>()) out.emplace_back(kv.first, kv.second);
  }
  // Goes through key lookup, so a computed value replaces a stored one of the same name.
  for (auto it = sj.begin(); it != sj.end(); ++it) a[it.key()] = it.value();
  // A sick animal shows the minimum, whatever happiness is stored for it.
  a["happiness"] = st.sick ? cfg_int("animals.happiness_min", 30)
                           : GameRules::animal_base_happiness(_data, a, _now);
  a["scared"] = scared;
  a["escaped"] = rec::is_set(animal, "escaped_at");
  return a;
}

// A null list asks for the full snapshot; otherwise only the named sections are written, and an
// absent key means unchanged, not empty. The output names can differ from the marks: "inv" gives
// "inventory" and "jobs" gives "cooking_jobs".
Json LocalServer::world_state(const Json& world, const std::vector<std::string>* dirty) {
  const bool full = dirty == nullptr;
  auto has = [&](const char* key) {
    return full || std::find(dirty->begin(), dirty->end(), key) != dirty->end();
  };
  const RulesContext c = ctx(world);
  Json out = rec::object_with_room(24);

  // Shared by the world section and the smaller wallet section, so both carry the same figures.
  auto wallet_fields = [&](Json& j) {
    int64_t level = rec::world::level(world);
    j["coins"] = rec::world::coins(world);
    j["cozy_stars"] = rec::world::cozy_stars(world);
    j["cozy_xp"] = rec::world::cozy_xp(world);
    j["level"] = level;
    j["xp_level_start"] = GameRules::xp_threshold(_data, level);
    // At the highest possible integer the level isn't raised, since adding one would overflow.
    j["xp_level_next"] = GameRules::xp_threshold(_data, level < INT64_MAX ? level + 1 : level);
    j["synergy"] = synergy_now(world);
    j["reward_mult"] = reward_mult(world);
  };

  const bool world_sec = has("world");
  if (world_sec) {
    Json w = rec::object_with_room(32);
    w["id"] = rec::world::id(world);
    w["name"] = rec::world::name(world);
    w["status"] = rec::world::status(world);
    w["seed"] = rec::world::seed(world);
    w["created_at"] = rec::world::created_at(world);
    w["clock_epoch"] = rec::world::clock_epoch(world);
    w["tz_offset_minutes"] = rec::world::tz_offset_minutes(world);
    Json wallet = Json::object();
    wallet_fields(wallet);
    // The values are moved out, which leaves the temporary wallet hollow; it isn't used again.
    for (auto it = wallet.begin(); it != wallet.end(); ++it) w[it.key()] = std::move(it.value());
    w["features"] = rec::world::features(world);
    w["building_pos"] = rec::world::building_pos(world);
    w["unlocks"] = rec::world::unlocks(world);
    w["stats"] = rec::world::stats(world);
    w["state_version"] = rec::world::state_version(world);
    out["world"] = std::move(w);
  } else if (has("wallet")) {
    // Reached only when the world section is absent, because that one already contains these
    // fields.
    Json w = rec::object_with_room(12);
    wallet_fields(w);
    w["state_version"] = rec::world::state_version(world);
    out["wallet"] = std::move(w);
  }

  if (has("members")) {
    Json list = Json::array();
    const Json& users_t = table("users");
    // Hours to seconds: the default 8 becomes 28800, so a member exhausted at 1000 is in danger
    // until 29800.
    double danger = cfg_num("health.danger_hours", 8.0) * 3600.0;
    for (const auto& m : rec::world::members(world)) {
      if (!m.is_object()) continue;
      std::string uid = rec::member::user_id(m);
      // Name and appearance live with the user, not with the membership. An unknown user gives
      // null for both.
      const Json& character = jget(jget(users_t, uid), "character");
      Json j = rec::object_with_room(20);
      j["user_id"] = uid;
      j["role"] = rec::member::role(m);
      j["joined_at"] = opt_or_null(rec::member::joined_at(m));
      j["last_seen_at"] = opt_or_null(rec::member::last_seen_at(m));
      j["last_room"] = jget(m, "last_room").is_string() ? jget(m, "last_room") : Json();
      j["water"] = rec::member::water(m);
      j["name"] = character.is_object() ? copy_or(jget(character, "name"), Json()) : Json();
      j["appearance"] = character.is_object() ? copy_or(jget(character, "appearance"), Json()) : Json();
      j["energy"] = rec::member::energy(m);
      // A missing clock is sent as the current time, so no time seems to have passed for that
      // value.
      j["energy_at"] = rec::member::energy_at(m).value_or(_now);
      j["food"] = rec::member::food(m);
      j["food_at"] = rec::member::food_at(m).value_or(_now);
      auto exhausted = rec::member::exhausted_at(m);
      j["exhausted_at"] = opt_or_null(exhausted);
      j["injured"] = rec::is_set(m, "injured_at");
      j["danger_until"] = exhausted ? Json(*exhausted + danger) : Json();
      list.push_back(std::move(j));
    }
    out["members"] = std::move(list);
  }

  {
    const bool all_rooms = has("rooms");
    std::vector<std::string> picked;
    // Single rooms are marked as "room:" and the room's key. The prefix has five characters, so
    // "room:attic" picks "attic". A mark for the whole section makes these needless.
    if (!all_rooms && dirty)
      for (const auto& k : *dirty)
        if (k.rfind("room:", 0) == 0) picked.push_back(k.substr(5));
    if (all_rooms || !picked.empty()) {
      const Json& stored = rec::world::rooms(world);
      Json rooms = rec::object_with_room(stored.size());
      for (auto it = stored.begin(); it != stored.end(); ++it) {
        // Goes through the stored rooms and not the marks, so a repeated mark sends its room once
        // and an unknown key sends nothing.
        if (!all_rooms && std::find(picked.begin(), picked.end(), it.key()) == picked.end()) continue;
        const Json& r = it.value();
        Json j = rec::object_with_room(8);
        j["unlocked"] = rec::room::unlocked(r);
        j["floor"] = rec::room::floor(r);
        j["wall"] = rec::room::wall(r);
        j["objects"] = rec::room::objects(r);
        j["spots"] = rec::room::spots(r);
        j["version"] = rec::room::version(r);
        j["updated_by"] = jget(r, "updated_by").is_string() ? jget(r, "updated_by") : Json();
        rooms[it.key()] = std::move(j);
      }
      out["rooms"] = std::move(rooms);
    }
  }

  if (has("inv")) out["inventory"] = rec::world::inventory(world);

  if (has("farm")) {
    const Json& f = rec::world::farm(world);
    Json j = rec::object_with_room(6);
    j["plot_count"] = rec::farm::plot_count(f);
    j["tilled"] = rec::farm::tilled(f);
    std::vector<std::pair<int64_t, Json>> crops;
    for (const auto& cr : rec::world::crops(world)) {
      if (!cr.is_object()) continue;
      // The plot is kept beside the evaluated crop, so sorting doesn't have to read it from the
      // result.
      crops.emplace_back(rec::crop::plot(cr), GameRules::crop_eval(_data, cr, c, _now));
    }
    // The list is ordered by plot wherever the crops stand in storage; crops with the same plot
    // keep their stored order.
    std::stable_sort(crops.begin(), crops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Json list = Json::array();
    for (auto& p : crops) list.push_back(std::move(p.second));
    j["crops"] = std::move(list);
    j["obstacles"] = rec::farm::obstacles(f);
    j["gate_open"] = rec::farm::gate_open(f);
    out["farm"] = std::move(j);
  }

  // Upkeep and damage also go along with every world section, so a mark for the world alone is
  // enough to refresh them.
  if (world_sec || has("upkeep")) out["upkeep"] = rec::world::upkeep(world);
  if (has("storage")) out["storage"] = rec::world::storage(world);
  if (world_sec || has("damage")) out["damage"] = rec::world::damage(world);

  if (has("animals")) {
    const Json& fox_last = jget(rec::world::stats(world), "fox_last");
    // Recent means today or yesterday: on day 20 a report from day 19 or 20 counts. A report
    // without a day gets one far in the past and never does.
    bool recent = fox_last.is_object() &&
                  jint(fox_last, "day", INT64_MIN / 2) >= GameRules::day_number(c, _now) - 1;
    // Only a raid scares the hens. After a night that was chased off or took a hen the flag stays
    // false.
    bool raid = recent && jstr(fox_last, "outcome") == "raid";
    Json list = Json::array();
    for (const auto& a : rec::world::animals(world)) {
      if (!a.is_object()) continue;
      list.push_back(animal_eval(a, raid && rec::animal::species(a) == "chicken"));
    }
    out["animals"] = std::move(list);
    out["fox_recent"] = recent;
    out["fox_last"] = fox_last.is_object() ? fox_last : Json();
  }

  if (has("jobs")) {
    Json list = Json::array();
    for (const auto& jb : rec::world::jobs(world)) {
      // Collected jobs stay in the record but aren't sent.
      if (!jb.is_object() || rec::is_set(jb, "collected_at")) continue;
      Json j = jb;
      // The client finds the key in every job, with null where nothing is stored.
      if (!j.contains("left")) j["left"] = nullptr;  // small records: growing them is cheap
      list.push_back(std::move(j));
    }
    out["cooking_jobs"] = std::move(list);
  }

  if (has("quests")) {
    std::string today = day_key(world), week = week_key(world);
    Json list = Json::array();
    for (const auto& row : rec::world::quests(world)) {
      if (!row.is_object()) continue;
      std::string p = rec::quest_row::period(row);
      // Lets through lasting quests and those of the current day or week. Rows of earlier periods
      // may still be stored and are held back here.
      if (p == "all" || p == today || p == week) list.push_back(row);
    }
    out["quests"] = std::move(list);
    out["daily_bonus_claimed"] = jstr(rec::world::stats(world), "daily_bonus_day") == today;
  }

  if (has("life_book")) {
    Json list = Json::array();
    const Json& book = rec::world::life_book(world);
    // Goes by the chapters in the game data, which sets the order and leaves out stored rows whose
    // chapter isn't defined there.
    for (const auto& ch : _data.chapters) {
      const Json& row = jget(book, ch.id());
      if (row.is_object()) list.push_back(row);
    }
    out["life_book"] = std::move(list);
  }

  if (has("projects")) {
    Json list = Json::array();
    for (const auto& row : rec::world::projects(world))
      if (row.is_object()) list.push_back(row);
    out["projects"] = std::move(list);
  }

  if (has("memories")) {
    // Inside an action the book may be kept out of the copy: its new memories come first.
    auto it = world.find("memories");
    const bool detached = it != world.end() && is_detached(*it);
    Json list = Json::array();
    // The limit covers both lists together: with 4 new memories and 100 stored, all 4 and the
    // first 56 stored ones are sent. When the book is not detached, the first list is empty.
    for (const Json* book : {detached ? &_pending_memories : &json_empty_array(),
                             detached ? &stored_memories() : &rec::world::memories(world)})
      for (size_t i = 0; i < book->size() && list.size() < kMemoriesSent; ++i) list.push_back((*book)[i]);
    out["memories"] = std::move(list);
  }

  if (has("feed")) {
    if (full) {
      const Json& events = rec::world::events(world);
      // Tested before subtracting, since an unsigned size would wrap around with fewer than 40
      // events. With 100 events it starts at 60 and keeps the stored order.
      size_t from = events.size() > kEventsSent ? events.size() - kEventsSent : 0;
      Json list = Json::array();
      for (size_t i = from; i < events.size(); ++i) list.push_back(events[i]);
      out["feed"] = std::move(list);
    } else {
      out["feed"] = _new_events;
    }
  }

  if (has("invite")) {
    // Stays null when the world has no usable code, which tells the client that there is none. If
    // several match, the last one in the table wins.
    Json found;
    std::string wid = rec::world::id(world);
    for (const auto& inv_entry : table("invites").items()) {
      const Json& inv = inv_entry.value();
      if (!inv.is_object() || jstr(inv, "world_id") != wid || wid.empty()) continue;
      if (rec::is_set(inv, "used_at") || rec::is_set(inv, "revoked_at")) continue;
      // A code whose time is exactly now has expired, and so has one without an expiry, which
      // reads as zero.
      if (!(jnum(inv, "expires_at", 0.0) > _now)) continue;
      Json o = Json::object();
      o["code"] = inv_entry.key();
      o["expires_at"] = jnum(inv, "expires_at", 0.0);
      found = std::move(o);
    }
    out["invite"] = std::move(found);
  }

  // Sent with every answer, even one with no sections, and taken from the same clock as the values
  // worked out above.
  out["server_time"] = _now;
  return out;
}

}  // namespace tw
