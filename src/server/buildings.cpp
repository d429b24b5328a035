// Moving and settling farm buildings, helping with heavy furniture, room styles, cleaning
// and foraging spots.
#include "server/buildings.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "server/action_groups.hpp"
#include "server/garden_cells.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"
#include "server/rooms.hpp"
#include "server/text.hpp"

namespace tw {

namespace {

// Building origins must keep the whole footprint on the farm's grass band.
constexpr int64_t kMinX = 1, kMinY = 0, kMaxRight = 35, kMaxBottom = 21;

// Without a farm area the answer is an empty object, so lookups in it find nothing instead of
// needing a null check.
const Json& farm_raw(const LocalServer& s) {
  const AreaDefinition* farm = s.data().area("farm");
  return farm ? farm->raw : json_empty_object();
}

Json cell_pair(int64_t x, int64_t y) { return Json::array({x, y}); }

}  // namespace

// Finds the movable structure that belongs to a feature. Null means the feature has none, which
// callers detect with is_object. The answer refers into the game data and is not a copy.
const Json& feature_structure(const LocalServer& s, const std::string& feature) {
  for (const auto& fs : jarr(farm_raw(s), "feature_structures"))
    if (fs.is_object() && jstr(fs, "feature") == feature) return fs;
  return json_null();
}

namespace {

// The bounds, then the garden rule against an occupancy built once by the caller.
std::string spot_blocked_in(const LocalServer& s, const GardenState& g, const Json& structure,
                            int64_t x, int64_t y) {
  // A structure without a size is treated as one cell.
  int64_t w = tile_coord(jget(structure, "w"), 1), h = tile_coord(jget(structure, "h"), 1);
  // The right and bottom limits apply to the far edge of the footprint: a building 4 wide may
  // start at x 31, since 31 + 4 is 35, but not at 32.
  if (x < kMinX || y < kMinY || x + w > kMaxRight || y + h > kMaxBottom) return "cannot_place_here";
  const AreaDefinition* farm = s.data().area("farm");
  if (!farm) return "cannot_place_here";
  std::string feature = jstr(structure, "feature");
  // A position map holding only the tested spot, so the rectangle is worked out for that spot and
  // not for the saved position.
  Json at = Json::object();
  at[feature] = cell_pair(x, y);
  return GameRules::garden_blocked(s.data(), farm->raw, g, GameRules::building_rect(structure, at),
                                   "building", feature);
}

}  // namespace

// Answers an empty string when the building may stand there, otherwise the refusal code. It builds
// the garden state anew for a single test; settle_building tests many spots and shares one state
// instead.
std::string building_spot_blocked(const LocalServer& s, const Json& world, const Json& structure,
                                  int64_t x, int64_t y) {
  return spot_blocked_in(s, garden_of(s, world), structure, x, y);
}

// Moves a building to the nearest allowed spot if its present one is blocked. A building that
// stands well is left alone, and if no spot is free its position does not change.
void settle_building(LocalServer& s, Json& world, const std::string& feature) {
  const Json& fs = feature_structure(s, feature);
  if (!fs.is_object()) return;
  // Built once, because up to 714 origins (34 columns by 21 rows) may be tested against it.
  const GardenState g = garden_of(s, world);
  Cell origin = GameRules::building_origin(fs, rec::world::building_pos(world));
  if (spot_blocked_in(s, g, fs, origin.x, origin.y).empty()) return;
  struct Candidate {
    int64_t dist, y, x;
  };
  // Every origin on the band, with its distance counted in steps along x and y. Footprint size is
  // ignored here, as the test below rejects spots too close to the edge.
  std::vector<Candidate> order;
  for (int64_t y = kMinY; y <= kMaxBottom - 1; ++y)
    for (int64_t x = kMinX; x <= kMaxRight - 1; ++x)
      order.push_back({std::llabs(x - origin.x) + std::llabs(y - origin.y), y, x});
  // Ties go to the smaller y, then the smaller x, so the same world gives the same spot. Around
  // (10, 5) the order is (10, 4), (9, 5), (11, 5), (10, 6).
  std::sort(order.begin(), order.end(), [](const Candidate& a, const Candidate& b) {
    if (a.dist != b.dist) return a.dist < b.dist;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
  });
  for (const auto& c : order) {
    if (!spot_blocked_in(s, g, fs, c.x, c.y).empty()) continue;
    // The list is sorted by distance, so the first free spot is the nearest and the search can
    // end.
    rec::obj(world, "building_pos")[feature] = cell_pair(c.x, c.y);
    s.dirty("world");
    return;
  }
}

namespace {

// Moves a building to the spot the player chose. The payload range of 0 to 99 is only a coarse
// filter; the real bounds and the garden rule come from building_spot_blocked.
Json act_move_building(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string feature = s.p_key(payload, "feature");
  int64_t x = s.p_int(payload, "x", 0, 99);
  int64_t y = s.p_int(payload, "y", 0, 99);
  if (s.failed()) return Json();
  const Json& fs = feature_structure(s, feature);
  if (!fs.is_object()) return s.refuse("not_movable");
  // The structure may exist in the data before this world has the feature, and then there is
  // nothing to move.
  if (!s.has_feature(world, feature)) return s.refuse("locked");
  std::string code = building_spot_blocked(s, world, fs, x, y);
  // The blocking rule's own code is passed on as the reason for the refusal.
  if (!code.empty()) return s.refuse(code);
  rec::obj(world, "building_pos")[feature] = cell_pair(x, y);
  Json ev = Json::object();
  ev["feature"] = feature;
  s.feed(world, Json(user), "move_building", ev);
  s.dirty("world");
  Json r = Json::object();
  r["feature"] = feature;
  r["x"] = x;
  r["y"] = y;
  return r;
}

// Accepts "o_" followed by ten lower-case hex digits, such as "o_0123abcdef". Capital letters and
// other lengths are rejected.
bool placed_object_id(const std::string& s) {
  if (s.size() != 12 || s.compare(0, 2, "o_") != 0) return false;
  for (size_t i = 2; i < s.size(); ++i) {
    char c = s[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Leaves the world unchanged: it checks the form of the object id and echoes it, without looking
// up whether such an object is placed.
Json act_assist(LocalServer& s, Json&, const std::string&, const Json& payload) {
  std::string object = s.p_str(payload, "object", 16);
  if (s.failed()) return Json();
  if (!placed_object_id(object)) return s.refuse("bad_payload", "object");
  // The pipeline's recent actions carry the help; "move" looks for it there.
  Json r = Json::object();
  r["object"] = object;
  return r;
}

// Call this after a change to a room's contents: it raises the version by one and marks that one
// room as changed.
void bump_room(LocalServer& s, Json& room, const std::string& key) {
  room["version"] = rec::room::version(room) + 1;
  s.dirty("room:" + key);
}

// Checks and applies one style key; false after a failure.
bool apply_style(LocalServer& s, const Json& world, Json& room, const AreaDefinition& area,
                 const std::string& key, const std::string& item) {
  // An empty item means this part of the style was not requested, which is a success and not an
  // error.
  if (item.empty()) return true;
  const ItemDefinition* def = s.data().item(item);
  // `key` is both the item category and the room field, so a wall item cannot be set as the floor.
  if (!def || def->category != key) {
    s.fail("bad_payload", key);
    return false;
  }
  // The area's default style is free. Any other needs at least one piece in the inventory; it is
  // checked but not used up, and pieces in storage do not count.
  if (item != jstr(area.raw, "default_" + key) && s.inv_qty(world, item) < 1) {
    s.fail("not_owned");
    return false;
  }
  room[key] = item;
  return true;
}

Json act_style(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  std::string key = s.p_key(payload, "room");
  std::string floor = s.p_key(payload, "floor", false);
  std::string wall = s.p_key(payload, "wall", false);
  if (s.failed()) return Json();
  Json* room = open_room(s, world, key);
  if (!room) return Json();
  const AreaDefinition* area = s.data().area(key);
  if (!area || area->kind != "indoor") return s.refuse("wrong_place");
  // Either part may be left out, but a request with neither has nothing to apply.
  if (floor.empty() && wall.empty()) return s.refuse("bad_payload");
  if (!apply_style(s, world, *room, *area, "floor", floor)) return Json();
  if (!apply_style(s, world, *room, *area, "wall", wall)) return Json();
  // One version step covers both parts.
  bump_room(s, *room, key);
  s.quest_event(world, "style", 1, "", key);
  Json r = Json::object();
  r["room"] = key;
  // A part that was not requested is answered as null.
  r["floor"] = floor.empty() ? Json() : Json(floor);
  r["wall"] = wall.empty() ? Json() : Json(wall);
  return r;
}

// Takes the spot off the room when it exists, is of `kind` and its tool is in the bag.
// Answers the spot's type entry (a type missing from the data reads with its defaults).
bool take_spot(LocalServer& s, Json& world, const std::string& room_key, const std::string& spot_id,
               const std::string& kind, std::string& type_out) {
  Json* room = open_room(s, world, room_key);
  if (!room) return false;
  Json& spots = rec::arr(*room, "spots");
  // Entries that are not objects are passed over before their id is read.
  auto it = std::find_if(spots.begin(), spots.end(), [&](const Json& sp) {
    return sp.is_object() && rec::placed::id(sp) == spot_id;
  });
  // The spot may have been removed by an earlier request, so a missing one is answered as already
  // clean.
  if (it == spots.end()) {
    s.fail("already_clean");
    return false;
  }
  // Copied out before the erase below, which ends the life of the record.
  std::string type = rec::placed::type(*it);
  const SpotTypeEntry* def = s.data().spots.find(type);
  SpotTypeEntry fallback;
  const SpotTypeEntry& st = def ? *def : fallback;
  // Keeps cleaning away from forage spots and foraging away from dirt.
  if (st.kind() != kind) {
    s.fail("bad_payload", "spot");
    return false;
  }
  // Comes before the erase, so a player without the tool leaves the spot in place.
  if (!s.require_tool(world, st.tool())) return false;
  spots.erase(it);
  bump_room(s, *room, room_key);
  type_out = type;
  return true;
}

// Answers by value, so the default entry for an unknown type does not dangle.
SpotTypeEntry spot_type(const LocalServer& s, const std::string& type) {
  const SpotTypeEntry* def = s.data().spots.find(type);
  return def ? *def : SpotTypeEntry{};
}

// Removes a dirt spot first and pays afterwards, so a failed removal earns nothing. The same spot
// cannot pay twice, as it is gone by the next request.
Json act_clean(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string room = s.p_key(payload, "room");
  std::string spot = s.p_str(payload, "spot", 16);
  if (s.failed()) return Json();
  std::string type;
  if (!take_spot(s, world, room, spot, "dirt", type)) return Json();
  SpotTypeEntry st = spot_type(s, type);
  int64_t xp = st.xp();
  s.add_xp(world, user, xp);
  // The answer reports the amount earn_task returned, which need not be the configured one.
  int64_t coins = s.earn_task(world, st.coins());
  std::string today = s.day_key(world);
  bool star = false;
  // The day is kept in the world's stats, not per player, so the star for the first cleaning goes
  // to the couple once a day.
  if (jstr(rec::world::stats(world), "clean_star_day") != today) {
    s.earn(world, "cozy_stars", s.cfg_int("cleaning.first_clean_of_day_stars", 1));
    rec::obj(world, "stats")["clean_star_day"] = today;
    star = true;
  }
  s.stat_inc(world, "cleaned_total");
  s.quest_event(world, "clean", 1, type, room);
  Json match = Json::object();
  // The bonus needs a recent cleaning by the partner in this same room; one in another room does
  // not match.
  match["room"] = room;
  Json coop = s.partner_recent(world, user, {"clean"}, match) ? s.coop_bonus(world, user, "clean")
                                                               : Json();
  Json ev = Json::object();
  ev["room"] = room;
  ev["type"] = type;
  s.feed(world, Json(user), "clean", ev);
  Json meta = Json::object();
  meta["room"] = room;
  s.memory_once(world, Json(user), "first_clean", "Our first tidy-up",
                text::fill("The %s is gone. Home sweet home.", text::lower(st.name("mess"))), meta);
  Json r = Json::object();
  r["room"] = room;
  r["spot"] = spot;
  r["type"] = type;
  r["xp"] = xp;
  r["coins"] = coins;
  r["star"] = star;
  r["coop"] = std::move(coop);
  return r;
}

Json act_forage(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string room = s.p_key(payload, "room", false);
  std::string spot = s.p_str(payload, "spot", 16);
  if (s.failed()) return Json();
  // The room is optional for foraging, and an empty one means the farm.
  if (room.empty()) room = "farm";
  std::string type;
  if (!take_spot(s, world, room, spot, "forage", type)) return Json();
  SpotTypeEntry st = spot_type(s, type);
  const Json& gives = st.gives();
  // Items pass through the normal bag rules: overflow goes to storage when the attic works,
  // otherwise a full bag refuses the action.
  for (auto it = gives.begin(); it != gives.end(); ++it)
    if (!s.inv_add(world, it.key(), to_int(it.value(), 0))) return Json();
  s.add_xp(world, user, st.xp());
  s.quest_event(world, "forage", 1, type, room);
  Json r = Json::object();
  r["room"] = room;
  r["spot"] = spot;
  r["type"] = type;
  r["gives"] = gives;
  return r;
}

}  // namespace

void register_building_actions(ActionTable& t) {
  t.on("move_building", act_move_building);
  t.on("assist", act_assist);
  t.on("style", act_style);
  t.on("clean", act_clean);
  t.on("forage", act_forage);
  // Settling is not a player action, so it is offered as a hook and not under an action name.
  t.hooks.settle_building = settle_building;
}

}  // namespace tw
