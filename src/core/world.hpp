#pragma once
// The client's copy of the shared world: the last full state with every patch applied since.
// It never changes the world by itself; full states and versioned patches arrive from the
// server, each applied section is announced by its own signal, and a mirror that is out of
// step asks for a full state through `needs_resync`.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/defs/catalogs.hpp"
#include "core/json.hpp"
#include "core/rules/garden_state.hpp"
#include "core/rules/rules_context.hpp"
#include "core/signal.hpp"

namespace tw {

class Clock;
class GameData;

class World {
 public:
  // Feed events kept after a patch.
  static constexpr size_t kFeedKeep = 60;
  // bag_room of an item that takes no bag room.
  static constexpr int64_t kNoBagLimit = 1000000;

  World(const GameData& gd, Clock& clock);

  // ---- applying states ----

  // A full state; anything that is not a map (null: the player has no world) clears instead.
  void apply_full(const Json& state);
  // A patch; version -1 means it carries none. False when versions were skipped or no world
  // is held. A stale version applies nothing; it asks for a resync unless it came as a
  // broadcast.
  bool apply_patch(const Json& patch, int64_t patch_version = -1, bool from_broadcast = false);
  // Forgets the world (sign-out, leaving a world, losing membership).
  void clear();

  bool has_world() const { return _world.is_object() && !_world.empty(); }
  RulesContext ctx() const;
  GardenState garden_state() const;

  void set_my_user_id(const std::string& id) { _my_user_id = id; }

  // ---- fields ----

  const Json& world() const { return _world; }
  const Json& members() const { return _members; }
  const Json& rooms() const { return _rooms; }
  const Json& inventory() const { return _inventory; }
  const Json& farm() const { return _farm; }
  const Json& animals() const { return _animals; }
  bool fox_recent() const { return _fox_recent; }
  const Json& fox_last() const { return _fox_last; }
  const Json& cooking_jobs() const { return _cooking_jobs; }
  const Json& quests() const { return _quests; }
  bool daily_bonus_claimed() const { return _daily_bonus_claimed; }
  const Json& life_book() const { return _life_book; }
  const Json& projects() const { return _projects; }
  const Json& memories() const { return _memories; }
  const Json& feed() const { return _feed; }
  const Json& invite() const { return _invite; }  // null when none
  const Json& upkeep() const { return _upkeep; }
  const Json& storage() const { return _storage; }
  const Json& damage() const { return _damage; }
  const std::string& my_user_id() const { return _my_user_id; }
  int64_t version() const { return _version; }
  bool synced() const { return _synced; }

  // ---- queries ----

  int64_t coins() const;
  int64_t stars() const;
  int64_t qty(const std::string& item) const;
  bool has_unlock(const std::string& unlock) const;
  bool has_feature(const std::string& feature) const;
  bool building_built(const std::string& building) const;
  bool building_paid(const std::string& building) const;
  bool building_damaged(const std::string& building) const;
  bool building_working(const std::string& building) const;
  double repair_until(const std::string& building) const;
  std::vector<std::string> buildings_stopped() const;
  bool bag_counts(const std::string& item) const;
  int64_t bag_kinds() const;
  int64_t bag_room(const std::string& item) const;
  bool has_attic() const;
  const Json& building_pos() const;
  bool is_room_unlocked(const std::string& room) const;
  // Member records; an empty map when there is none.
  const Json& me() const;
  const Json& partner() const;
  std::string partner_name() const;
  // "Someone" for null, "" or a non-member; "You" for my_user_id; else the member's name.
  std::string member_name(const Json& user_id) const;
  std::string member_name(const std::string& user_id) const { return member_name(Json(user_id)); }
  std::string member_name(const char* user_id) const { return member_name(Json(user_id)); }
  // Records by id; an empty map when there is none.
  const Json& crop_at(int64_t plot) const;
  Json crop_now(int64_t plot) const;
  const Json& animal(const std::string& id) const;
  const Json& room_objects(const std::string& room) const;
  Json quest_rows(const std::string& kind) const;  // a list, held order
  const Json& quest_row(const std::string& quest_id) const;
  const Json& project_row(const std::string& project_id) const;
  const Json& chapter_row(const std::string& chapter_id) const;
  // An empty entry when there are no chapters.
  const ChapterEntry& current_chapter() const;
  int64_t claimable_count() const;

  // ---- signals, in declaration order ----

  Signal<> world_loaded;
  Signal<> wallet_changed;
  Signal<> inventory_changed;
  Signal<const std::string&> room_changed;
  Signal<> farm_changed;
  Signal<> animals_changed;
  Signal<> jobs_changed;
  Signal<> quests_changed;
  Signal<> projects_changed;
  Signal<> life_book_changed;
  Signal<> memories_changed;
  Signal<> members_changed;
  Signal<> features_changed;
  Signal<> buildings_moved;
  Signal<> upkeep_changed;
  Signal<> storage_changed;
  Signal<> damage_changed;
  Signal<const Json&> feed_event;
  Signal<bool> sync_state_changed;
  Signal<> needs_resync;

 private:
  void apply_sections(const Json& state, bool full);
  void set_synced(bool value);
  void reset_fields();
  const Json* find_in(const Json& list, const char* key, const std::string& value) const;

  const GameData& _gd;
  Clock& _clock;

  Json _world = Json::object();
  Json _members = Json::array();
  Json _rooms = Json::object();
  Json _inventory = Json::object();
  Json _farm;
  Json _animals = Json::array();
  bool _fox_recent = false;
  Json _fox_last = Json::object();
  Json _cooking_jobs = Json::array();
  Json _quests = Json::array();
  bool _daily_bonus_claimed = false;
  Json _life_book = Json::array();
  Json _projects = Json::array();
  Json _memories = Json::array();
  Json _feed = Json::array();
  Json _invite;
  Json _upkeep = Json::object();
  Json _storage = Json::object();
  Json _damage = Json::object();
  std::string _my_user_id;
  int64_t _version = 0;
  bool _synced = false;
  std::set<int64_t> _seen_feed;
  uint64_t _generation = 0;  // bumped by clear and apply_full
};

}  // namespace tw
