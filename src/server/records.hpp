#pragma once
// Typed readers for the stored world record and its nested records. Every reader tolerates a
// missing key, a null or a wrong type and answers the default the record's format gives;
// the writers below replace a child of the wrong type instead of throwing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace tw::rec {

// A time or number that may be null: none unless a finite number.
std::optional<double> opt_num(const Json& r, std::string_view key);
// Present, not null and not false: how "is set" reads for times and flags.
bool is_set(const Json& r, std::string_view key);

// The child object under `key`, created (or replacing a non-object) as needed. `parent`
// itself becomes an object when it is not one.
Json& obj(Json& parent, std::string_view key);
Json& arr(Json& parent, std::string_view key);
Json& as_object(Json& v);
Json& as_array(Json& v);

// An empty object with room for `n` keys. An ordered object stores its pairs in a vector
// whose keys are const, so every growth deep-copies the values already in it: objects that
// collect large values (sections, answers) are made with their room up front.
Json object_with_room(size_t n);
// Makes room for `extra` more keys in an object by moving its values (never copying them).
void make_room(Json& object, size_t extra);

#define TW_REC_TEXT(name, def) \
  inline std::string name(const Json& r) { return jstr(r, #name, def); }
#define TW_REC_INT(name, def) \
  inline int64_t name(const Json& r) { return jint(r, #name, def); }
#define TW_REC_NUM(name, def) \
  inline double name(const Json& r) { return jnum(r, #name, def); }
#define TW_REC_OPT(name) \
  inline std::optional<double> name(const Json& r) { return opt_num(r, #name); }
#define TW_REC_BOOL(name, def) \
  inline bool name(const Json& r) { return jbool(r, #name, def); }
#define TW_REC_OBJ(name) \
  inline const Json& name(const Json& r) { return jobj(r, #name); }
#define TW_REC_ARR(name) \
  inline const Json& name(const Json& r) { return jarr(r, #name); }

// WorldRecord
namespace world {
TW_REC_TEXT(id, "")
TW_REC_TEXT(name, "")
TW_REC_TEXT(status, "waiting")
TW_REC_INT(seed, 1)
TW_REC_NUM(created_at, 0.0)
TW_REC_NUM(clock_epoch, 0.0)
TW_REC_INT(tz_offset_minutes, 0)
TW_REC_INT(coins, 0)
TW_REC_INT(cozy_stars, 0)
TW_REC_INT(cozy_xp, 0)
TW_REC_INT(level, 1)
TW_REC_OBJ(features)
TW_REC_OBJ(building_pos)
TW_REC_ARR(unlocks)
TW_REC_OBJ(stats)
TW_REC_INT(state_version, 0)
TW_REC_ARR(members)
TW_REC_INT(synergy, 60)
TW_REC_OPT(synergy_at)
TW_REC_OBJ(rooms)
TW_REC_OBJ(inventory)
TW_REC_OBJ(storage)
TW_REC_OBJ(farm)
TW_REC_ARR(crops)
TW_REC_ARR(animals)
TW_REC_ARR(jobs)
TW_REC_OBJ(quests)
TW_REC_OBJ(life_book)
TW_REC_OBJ(projects)
TW_REC_ARR(memories)
TW_REC_ARR(events)
TW_REC_INT(next_event_id, 1)
TW_REC_ARR(audit)
TW_REC_ARR(recent_actions)
TW_REC_OBJ(upkeep)
TW_REC_OBJ(damage)
// Whether the world bought the unlock.
inline bool has_unlock(const Json& w, const std::string& id) {
  for (const auto& u : unlocks(w))
    if (u.is_string() && u.get_ref<const std::string&>() == id) return true;
  return false;
}
inline std::optional<int64_t> storm_slot(const Json& w) {
  const Json& v = jget(w, "storm_slot");
  if (!v.is_number()) return std::nullopt;
  return to_int(v);
}
}  // namespace world

// MemberRecord
namespace member {
TW_REC_TEXT(user_id, "")
TW_REC_TEXT(role, "partner")
TW_REC_OPT(joined_at)
TW_REC_OPT(last_seen_at)
TW_REC_TEXT(last_room, "")
TW_REC_INT(water, 0)
TW_REC_NUM(energy, 100.0)
TW_REC_NUM(food, 100.0)
TW_REC_OPT(energy_at)
TW_REC_OPT(food_at)
TW_REC_OPT(exhausted_at)
TW_REC_OPT(injured_at)
}  // namespace member

// RoomRecord
namespace room {
TW_REC_BOOL(unlocked, false)
TW_REC_TEXT(floor, "")
TW_REC_TEXT(wall, "")
TW_REC_ARR(objects)
TW_REC_ARR(spots)
TW_REC_OPT(spots_updated_at)
TW_REC_INT(version, 0)
TW_REC_TEXT(updated_by, "")
}  // namespace room

// PlacedObject, SpotRecord and ObstacleRecord share their cell keys.
namespace placed {
TW_REC_TEXT(id, "")
TW_REC_TEXT(type, "")
TW_REC_INT(x, 0)
TW_REC_INT(y, 0)
TW_REC_INT(rot, 0)
TW_REC_INT(t, 0)  // spots: when it appeared
}  // namespace placed

// FarmRecord
namespace farm {
TW_REC_INT(plot_count, 0)
TW_REC_ARR(tilled)
TW_REC_ARR(obstacles)
TW_REC_OPT(obstacles_at)
TW_REC_BOOL(gate_open, false)
TW_REC_OPT(gate_opened_at)
inline std::optional<int64_t> fox_checked_day(const Json& f) {
  const Json& v = jget(f, "fox_checked_day");
  if (!v.is_number()) return std::nullopt;
  return to_int(v);
}
}  // namespace farm

// CropRecord
namespace crop {
TW_REC_TEXT(id, "")
TW_REC_INT(plot, 0)
TW_REC_TEXT(crop, "")
TW_REC_TEXT(planted_by, "")
TW_REC_OPT(planted_at)
TW_REC_INT(water_count, 0)
TW_REC_OPT(last_watered_at)
TW_REC_INT(wilted, 0)
inline std::optional<int64_t> left_qty(const Json& c) {
  const Json& v = jget(c, "left_qty");
  if (!v.is_number()) return std::nullopt;
  return to_int(v);
}
}  // namespace crop

// AnimalRecord
namespace animal {
TW_REC_TEXT(id, "")
TW_REC_TEXT(species, "")
TW_REC_TEXT(name, "")
TW_REC_TEXT(personality, "")
TW_REC_OPT(born_at)
TW_REC_INT(happiness, 70)
TW_REC_OPT(happiness_at)
TW_REC_OPT(fed_at)
TW_REC_OPT(watered_at)
TW_REC_INT(level, 1)
TW_REC_INT(care_points, 0)
TW_REC_OPT(last_pet_at)
TW_REC_OPT(last_collected_at)
TW_REC_OPT(next_product_at)
inline std::optional<int64_t> home_x(const Json& a) {
  const Json& v = jget(a, "home_x");
  if (!v.is_number()) return std::nullopt;
  return to_int(v);
}
inline std::optional<int64_t> home_y(const Json& a) {
  const Json& v = jget(a, "home_y");
  if (!v.is_number()) return std::nullopt;
  return to_int(v);
}
TW_REC_OPT(escaped_at)
TW_REC_OPT(ate_at)
}  // namespace animal

// CookingJob
namespace job {
TW_REC_TEXT(id, "")
TW_REC_TEXT(recipe, "")
TW_REC_TEXT(station, "stove")
TW_REC_TEXT(started_by, "")
TW_REC_ARR(participants)
TW_REC_BOOL(coop, false)
TW_REC_OPT(started_at)
TW_REC_OPT(ready_at)
TW_REC_OPT(collected_at)
}  // namespace job

// QuestRow
namespace quest_row {
TW_REC_TEXT(quest_id, "")
TW_REC_TEXT(kind, "")
TW_REC_TEXT(period, "")
TW_REC_INT(progress, 0)
TW_REC_INT(target, 1)
TW_REC_OPT(completed_at)
TW_REC_OPT(claimed_at)
TW_REC_TEXT(claimed_by, "")
}  // namespace quest_row

// LifeBookRow
namespace life_book_row {
TW_REC_TEXT(chapter_id, "")
TW_REC_OPT(completed_at)
TW_REC_OPT(claimed_at)
}  // namespace life_book_row

// ProjectRow
namespace project_row {
TW_REC_TEXT(project_id, "")
TW_REC_OBJ(contributions)
TW_REC_OBJ(contributors)
TW_REC_OPT(completed_at)
}  // namespace project_row

// MemoryRecord
namespace memory {
TW_REC_TEXT(id, "")
TW_REC_TEXT(title, "")
TW_REC_TEXT(description, "")
TW_REC_TEXT(event_type, "")
TW_REC_OBJ(metadata)
TW_REC_TEXT(created_by, "")
TW_REC_OPT(created_at)
}  // namespace memory

// FeedEvent
namespace event {
TW_REC_INT(id, 0)
TW_REC_TEXT(actor_id, "")
TW_REC_TEXT(kind, "")
TW_REC_OBJ(payload)
TW_REC_OPT(created_at)
}  // namespace event

// RecentActionEntry, AuditEntry, ActionLogEntry
namespace entry {
TW_REC_TEXT(user, "")
TW_REC_TEXT(action, "")
TW_REC_OBJ(payload)
TW_REC_NUM(t, 0.0)
}  // namespace entry

#undef TW_REC_TEXT
#undef TW_REC_INT
#undef TW_REC_NUM
#undef TW_REC_OPT
#undef TW_REC_BOOL
#undef TW_REC_OBJ
#undef TW_REC_ARR

}  // namespace tw::rec
