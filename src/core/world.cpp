/*
 * Keeps the client mirror as JSON sections and answers questions about it. Full states and patches
 * both go through apply_sections, which stores a section first and then emits its signal, so
 * listeners read the new data. Because a listener may clear or reload the mirror in the middle of
 * this, `_generation` is compared after signals and the outdated work stops. `_version` decides
 * whether a patch is stale, next in line or past a gap. The queries work on the stored sections,
 * some with the game data and the clock, and fall back to empty or default values when a record is
 * missing.
 */
#include "core/world.hpp"

#include <algorithm>

#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/rules/game_rules.hpp"

namespace tw {

namespace {

// The empty farm has the keys that garden_state and the crop queries read, so a mirror without a
// farm section looks like a farm with no plots.
Json start_farm() {
  Json f = Json::object();
  f["plot_count"] = 0;
  f["tilled"] = Json::array();
  f["crops"] = Json::array();
  return f;
}

// Equal as data, whatever the key order (the mirror keeps file order, the server may not).
bool same_content(const Json& a, const Json& b) { return nlohmann::json(a) == nlohmann::json(b); }

// Returns a reference to the argument itself when it is a list, so the result must not outlive the
// argument.
const Json& list_or_empty(const Json& v) { return v.is_array() ? v : json_empty_array(); }

std::vector<int64_t> whole_numbers(const Json& list) {
  std::vector<int64_t> out;
  for (const Json& v : list_or_empty(list)) out.push_back(to_int(v));
  return out;
}

}  // namespace

World::World(const GameData& gd, Clock& clock) : _gd(gd), _clock(clock), _farm(start_farm()) {}

// ---------------------------------------------------------------- applying

void World::apply_full(const Json& state) {
  if (!state.is_object()) {
    clear();
    return;
  }
  ++_generation;
  // Taken after the increment, so a difference later on means that a listener called clear or
  // apply_full while the sections were going out.
  const uint64_t gen = _generation;
  // Ids in the full state's feed are marked as seen, so a later patch that repeats one of these
  // events does not announce it again.
  _seen_feed.clear();
  for (const Json& ev : jarr(state, "feed")) _seen_feed.insert(jint(ev, "id", 0));
  apply_sections(state, true);
  // The nested call has already set its own version and sync state; going on would overwrite them
  // with those of the older state.
  if (_generation != gen) return;
  _version = jint(_world, "state_version", 0);
  // The sync signal and world_loaded come after every section and the version are in place, so
  // their listeners see the complete world.
  set_synced(true);
  world_loaded.emit();
}

bool World::apply_patch(const Json& patch, int64_t v, bool from_broadcast) {
  if (!has_world()) return false;
  // All negative versions become -1, the mark of a patch without a version; such a patch skips
  // both the stale check and the gap check.
  if (v < -1) v = -1;
  // With the mirror at 7, a patch numbered 5 or 7 ends here and still answers true, since its
  // number is already covered.
  if (v >= 0 && v <= _version) {
    if (!from_broadcast) needs_resync.emit();
    return true;
  }
  if (!patch.is_object()) {
    // Nothing can be applied, so whatever it carried is missing from the mirror.
    log::warn("World: a patch that is not a map was dropped");
    needs_resync.emit();
    return false;
  }
  // With the mirror at 7, version 8 follows on and version 10 is a gap. A patch after a gap is
  // still applied and its number stored; the resync request then fetches what was skipped.
  const bool gap = v >= 0 && v != _version + 1;
  const uint64_t gen = _generation;
  apply_sections(patch, false);
  if (_generation != gen) return false;
  if (v > _version) {
    _version = v;
    // The number is also written into the world record, because a patch may have replaced that
    // record or left its older number there.
    if (_world.is_object()) _world["state_version"] = v;
  }
  if (gap) {
    needs_resync.emit();
    return false;
  }
  return true;
}

// Applies the sections present in `s` in a fixed order and leaves absent ones as they are. `full`
// matters only to the feed: a full state replaces it silently, while a patch appends and announces
// new events.
void World::apply_sections(const Json& s, bool full) {
  // A listener may clear the mirror or load another state; the rest of this one is then void.
  const uint64_t gen = _generation;
  auto gone = [&] { return _generation != gen; };
  if (gone()) return;
  // The clock gets the server time before any signal goes out, so listeners that ask time-based
  // questions such as building_paid do so after this observation.
  if (const Json& t = jget(s, "server_time"); t.is_number()) _clock.observe_server_time(to_num(t), 0.0);

  if (gone()) return;
  if (const Json& w = jget(s, "world"); w.is_object()) {
    // Copies, not references: `_world` is replaced just below, and the old values are needed
    // afterwards to tell whether features or positions really changed.
    Json old_features = jobj(_world, "features");
    Json old_pos = jobj(_world, "building_pos");
    _world = w;
    wallet_changed.emit();
    if (!gone() && !same_content(jobj(_world, "features"), old_features)) features_changed.emit();
    if (!gone() && !same_content(jobj(_world, "building_pos"), old_pos)) buildings_moved.emit();
  }

  if (gone()) return;
  if (const Json& w = jget(s, "wallet"); w.is_object()) {
    if (!_world.is_object()) _world = Json::object();
    // Merged key by key, unlike the world section: a wallet holding only `coins` leaves every
    // other world field alone. Coming after the world section, its values win when both are sent.
    for (auto it = w.begin(); it != w.end(); ++it) _world[it.key()] = it.value();
    wallet_changed.emit();
  }

  if (gone()) return;
  if (jhas(s, "members")) {
    _members = list_or_empty(s["members"]);
    members_changed.emit();
  }

  if (gone()) return;
  if (const Json& rooms = jget(s, "rooms"); rooms.is_object()) {
    if (!_rooms.is_object()) _rooms = Json::object();
    // Rooms not named in the section stay as they are, while a named room is replaced whole. The
    // check inside the loop keeps the remaining rooms of an outdated state out of a mirror that a
    // room_changed listener has just reset.
    for (auto it = rooms.begin(); it != rooms.end(); ++it) {
      if (gone()) return;
      _rooms[it.key()] = it.value();
      room_changed.emit(it.key());
    }
  }

  if (gone()) return;
  // Presence alone is tested, and the new inventory replaces the old one rather than being merged
  // into it.
  if (s.is_object() && s.contains("inventory")) {
    _inventory = jobj(s, "inventory");
    inventory_changed.emit();
  }

  if (gone()) return;
  if (const Json& f = jget(s, "farm"); f.is_object()) {
    _farm = f;
    farm_changed.emit();
  }

  if (gone()) return;
  if (jhas(s, "animals")) {
    _animals = list_or_empty(s["animals"]);
    // Both fox fields are read only along with an animals section, and are stored before the
    // signal so that animals_changed covers them too.
    if (const Json& fr = jget(s, "fox_recent"); fr.is_boolean()) _fox_recent = fr.get<bool>();
    if (s.contains("fox_last")) _fox_last = jobj(s, "fox_last");
    animals_changed.emit();
  }

  if (gone()) return;
  if (jhas(s, "cooking_jobs")) {
    _cooking_jobs = list_or_empty(s["cooking_jobs"]);
    jobs_changed.emit();
  }

  if (gone()) return;
  if (jhas(s, "quests")) {
    _quests = list_or_empty(s["quests"]);
    // Read only along with a quests section and stored before quests_changed, which announces
    // both.
    if (const Json& d = jget(s, "daily_bonus_claimed"); d.is_boolean()) _daily_bonus_claimed = d.get<bool>();
    quests_changed.emit();
  }

  if (gone()) return;
  if (jhas(s, "life_book")) {
    _life_book = list_or_empty(s["life_book"]);
    life_book_changed.emit();
  }

  if (gone()) return;
  if (jhas(s, "projects")) {
    _projects = list_or_empty(s["projects"]);
    projects_changed.emit();
  }

  if (gone()) return;
  if (jhas(s, "memories")) {
    _memories = list_or_empty(s["memories"]);
    memories_changed.emit();
  }

  if (gone()) return;
  // A key that is present with null, or with anything else that is not a map, removes the held
  // invite; an absent key keeps it. No signal goes out for this section.
  if (s.is_object() && s.contains("invite")) {
    const Json& inv = s["invite"];
    _invite = inv.is_object() ? inv : Json();
  }

  if (gone()) return;
  if (const Json& u = jget(s, "upkeep"); u.is_object()) {
    _upkeep = u;
    upkeep_changed.emit();
  }
  if (gone()) return;
  if (const Json& st = jget(s, "storage"); st.is_object()) {
    _storage = st;
    storage_changed.emit();
  }
  if (gone()) return;
  if (const Json& d = jget(s, "damage"); d.is_object()) {
    _damage = d;
    damage_changed.emit();
  }

  if (gone()) return;
  if (jhas(s, "feed")) {
    const Json& events = list_or_empty(s["feed"]);
    if (full) {
      _feed = events;
    } else {
      for (const Json& ev : events) {
        if (gone()) return;
        if (!ev.is_object()) continue;
        int64_t id = jint(ev, "id", 0);
        // insert reports false for an id already in the set, so an event delivered twice is stored
        // and announced once.
        if (!_seen_feed.insert(id).second) continue;
        // Stored before it is announced, so a listener already finds the event in feed().
        _feed.push_back(ev);
        feed_event.emit(ev);
      }
      // Drops the oldest entries from the front: 65 events lose their first 5. Their ids stay in
      // `_seen_feed`, so a dropped event that is sent again is still recognised.
      if (_feed.size() > kFeedKeep) _feed.erase(_feed.begin(), _feed.end() - static_cast<long>(kFeedKeep));
    }
  }
}

// Containers go back to empty maps and lists rather than null, so loops over them need no special
// case. Nothing is emitted here; clear reports the change afterwards.
void World::reset_fields() {
  _world = Json::object();
  _members = Json::array();
  _rooms = Json::object();
  _inventory = Json::object();
  _farm = start_farm();
  _animals = Json::array();
  _fox_last = Json::object();
  _cooking_jobs = Json::array();
  _quests = Json::array();
  _life_book = Json::array();
  _projects = Json::array();
  _memories = Json::array();
  _feed = Json::array();
  _invite = Json();
  _upkeep = Json::object();
  _storage = Json::object();
  _damage = Json::object();
  _version = 0;
  _seen_feed.clear();
}

void World::clear() {
  // Raised first, so an apply_sections call still running further up the stack notices the reset
  // and stops.
  ++_generation;
  reset_fields();
  set_synced(false);
}

// Emits only on a real change: a full state loaded while already synced emits world_loaded but no
// sync_state_changed, and clearing an unsynced mirror is silent.
void World::set_synced(bool value) {
  if (_synced == value) return;
  _synced = value;
  sync_state_changed.emit(value);
}

// ---------------------------------------------------------------- rules inputs

RulesContext World::ctx() const {
  // Gathers the rule inputs from the mirror at the moment of the call; a context kept for later
  // does not follow new patches.
  RulesContext c;
  c.seed = jint(_world, "seed", 1);
  c.created = jnum(_world, "created_at", 0.0);
  c.tz = jint(_world, "tz_offset_minutes", 0);
  const Json& stats = jobj(_world, "stats");
  c.so = jstr(stats, "season_override", "");
  c.wo = WeatherOverride::from_json(jget(stats, "weather_override"));
  bool prot = jbool(jobj(_world, "features"), "fence", false);
  // The farm counts as protected with the `fence` feature or with at least one `garden_lantern`
  // among the farm room's objects; the objects are searched only when the feature is missing.
  if (!prot && jhas(_rooms, "farm")) {
    for (const Json& o : jarr(jobj(_rooms, "farm"), "objects"))
      if (jstr(o, "type") == "garden_lantern") {
        prot = true;
        break;
      }
  }
  c.is_protected = prot;
  return c;
}

// Combines three sources: features and building positions from the world record, objects and spots
// from the farm room, and tilled cells, crops and obstacles from the farm section.
GardenState World::garden_state() const {
  GardenState g;
  g.features = jobj(_world, "features");
  g.building_pos = building_pos();
  const Json& farm_room = jobj(_rooms, "farm");
  g.objects = jarr(farm_room, "objects");
  g.spots = jarr(farm_room, "spots");
  g.tilled = whole_numbers(jget(_farm, "tilled"));
  for (const Json& c : jarr(_farm, "crops")) g.crop_cells.push_back(jint(c, "plot"));
  g.obstacles = jarr(_farm, "obstacles");
  return g;
}

// ---------------------------------------------------------------- queries

int64_t World::coins() const { return jint(_world, "coins", 0); }
int64_t World::stars() const { return jint(_world, "cozy_stars", 0); }
int64_t World::qty(const std::string& item) const { return jint(_inventory, item, 0); }

bool World::has_unlock(const std::string& unlock) const {
  for (const Json& u : jarr(_world, "unlocks"))
    if (u.is_string() && u.get<std::string>() == unlock) return true;
  return false;
}

// Only a JSON true counts; a number or a string under the same key reads as not owned.
bool World::has_feature(const std::string& feature) const {
  const Json& v = jget(jobj(_world, "features"), feature);
  return v.is_boolean() && v.get<bool>();
}

// The feed mill counts as built without any feature; every other building shares its name with the
// feature that marks it as built.
bool World::building_built(const std::string& building) const {
  return building == "feed_mill" || has_feature(building);
}

// A building without a fee entry is always paid. One with a fee needs a paid-until time strictly
// later than now: with 1000 stored, it is paid at 999 and unpaid at 1000.
bool World::building_paid(const std::string& building) const {
  const Json& fees = _gd.cfg(CfgPath{"upkeep", "fees"});
  if (!jhas(fees, building)) return true;
  const Json& until = jget(_upkeep, building);
  return until.is_number() && to_num(until) > _clock.now();
}

bool World::building_damaged(const std::string& building) const {
  return building_built(building) && jhas(_damage, building);
}

bool World::building_working(const std::string& building) const {
  return building_built(building) && building_paid(building) && !building_damaged(building);
}

double World::repair_until(const std::string& building) const {
  const Json& d = jget(_damage, building);
  if (!d.is_object()) return 0.0;
  return jnum(d, "repair_until", 0.0);
}

// Walks the fee table, so a building without a fee never appears, and neither does one that is not
// built. Damage plays no part here.
std::vector<std::string> World::buildings_stopped() const {
  std::vector<std::string> out;
  const Json& fees = _gd.cfg(CfgPath{"upkeep", "fees"});
  if (!fees.is_object()) return out;
  for (auto it = fees.begin(); it != fees.end(); ++it)
    if (building_built(it.key()) && !building_paid(it.key())) out.push_back(it.key());
  return out;
}

// An item unknown to the game data takes bag room; a known one is free only if its category is on
// the exempt list.
bool World::bag_counts(const std::string& item) const {
  const ItemDefinition* def = _gd.item(item);
  if (!def) return true;
  const Json& exempt = _gd.cfg(CfgPath{"inventory", "bag_exempt_categories"});
  for (const Json& c : list_or_empty(exempt))
    if (c.is_string() && c.get<std::string>() == def->category) return false;
  return true;
}

int64_t World::bag_kinds() const {
  int64_t n = 0;
  for (auto it = _inventory.begin(); it != _inventory.end(); ++it)
    if (to_num(it.value()) > 0 && bag_counts(it.key())) ++n;
  return n;
}

// Two limits apply: the number of kinds, which only blocks a kind not yet held, and the amount per
// kind. With the fallback limits of 20 and 2, holding one of an item leaves room for 1 even when
// 20 kinds are held, while a new kind gets 0.
int64_t World::bag_room(const std::string& item) const {
  if (!bag_counts(item)) return kNoBagLimit;
  int64_t held = qty(item);
  if (held <= 0 && bag_kinds() >= _gd.cfg_int(CfgPath{"inventory", "bag_kinds"}, 20)) return 0;
  // An amount above the limit, such as 3 held with a limit of 2, gives 0 rather than a negative
  // room.
  return std::max<int64_t>(0, _gd.cfg_int(CfgPath{"inventory", "bag_per_kind"}, 2) - held);
}

bool World::has_attic() const { return has_feature("second_floor"); }

const Json& World::building_pos() const { return jobj(_world, "building_pos"); }

bool World::is_room_unlocked(const std::string& room) const {
  return jbool(jobj(_rooms, room), "unlocked", false);
}

// Returns the first match as a pointer into `list`, or null. The pointer, and the references other
// queries build from it, hold only until that section is next changed.
const Json* World::find_in(const Json& list, const char* key, const std::string& value) const {
  for (const Json& r : list_or_empty(list)) {
    const Json& v = jget(r, key);
    if (v.is_string() && v.get<std::string>() == value) return &r;
  }
  return nullptr;
}

const Json& World::me() const {
  const Json* m = find_in(_members, "user_id", _my_user_id);
  return m ? *m : json_empty_object();
}

// The first member whose id differs from `_my_user_id`, so set_my_user_id must have run for the
// answer to be meaningful.
const Json& World::partner() const {
  for (const Json& m : list_or_empty(_members))
    if (m.is_object() && jstr(m, "user_id") != _my_user_id) return m;
  return json_empty_object();
}

std::string World::partner_name() const {
  std::string n = jstr(partner(), "name");
  return n.empty() ? "Your partner" : n;
}

std::string World::member_name(const Json& user_id) const {
  if (!user_id.is_string() || user_id.get<std::string>().empty()) return "Someone";
  const std::string id = user_id.get<std::string>();
  if (id == _my_user_id) return "You";
  const Json* m = find_in(_members, "user_id", id);
  if (!m) return "Someone";
  std::string n = jstr(*m, "name");
  return n.empty() ? "Your partner" : n;
}

// The `plot` key is checked first, so a record without one cannot match through the default that
// jint returns.
const Json& World::crop_at(int64_t plot) const {
  for (const Json& c : jarr(_farm, "crops"))
    if (c.is_object() && jhas(c, "plot") && jint(c, "plot") == plot) return c;
  return json_empty_object();
}

// Works out the crop's state for this moment from the stored record, the rules context and the
// clock; the mirror itself is not changed.
Json World::crop_now(int64_t plot) const {
  const Json& c = crop_at(plot);
  if (c.empty()) return Json::object();
  return GameRules::crop_eval(_gd, c, ctx(), _clock.now());
}

const Json& World::animal(const std::string& id) const {
  const Json* a = find_in(_animals, "id", id);
  return a ? *a : json_empty_object();
}

const Json& World::room_objects(const std::string& room) const { return jarr(jobj(_rooms, room), "objects"); }

Json World::quest_rows(const std::string& kind) const {
  Json out = Json::array();
  for (const Json& q : list_or_empty(_quests))
    if (jstr(q, "kind") == kind) out.push_back(q);
  return out;
}

const Json& World::quest_row(const std::string& quest_id) const {
  const Json* r = find_in(_quests, "quest_id", quest_id);
  return r ? *r : json_empty_object();
}

const Json& World::project_row(const std::string& project_id) const {
  const Json* r = find_in(_projects, "project_id", project_id);
  return r ? *r : json_empty_object();
}

const Json& World::chapter_row(const std::string& chapter_id) const {
  const Json* r = find_in(_life_book, "chapter_id", chapter_id);
  return r ? *r : json_empty_object();
}

// The first chapter in game data order that has no `claimed_at`. A chapter without a row counts as
// unclaimed, because chapter_row then gives an empty map; once all are claimed, the last one stays
// current.
const ChapterEntry& World::current_chapter() const {
  // Static, so the returned reference stays valid after the call.
  static const ChapterEntry none;
  if (_gd.chapters.empty()) return none;
  for (const ChapterEntry& ch : _gd.chapters)
    if (!jhas(chapter_row(ch.id()), "claimed_at")) return ch;
  return _gd.chapters.back();
}

// Counts quests that are completed but not yet claimed, leaving out those of kind `chapter`.
int64_t World::claimable_count() const {
  int64_t n = 0;
  for (const Json& q : list_or_empty(_quests))
    if (q.is_object() && jstr(q, "kind") != "chapter" && jhas(q, "completed_at") && !jhas(q, "claimed_at")) ++n;
  return n;
}

}  // namespace tw
