// The time-driven world pass and the spot and obstacle spawning. The server keeps no timers:
// everything here is worked out from stored clocks whenever a request touches the world.
#include "server/world_process.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "server/action_groups.hpp"
#include "server/garden_cells.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"
#include "server/text.hpp"
#include "server/upkeep_storms.hpp"
#include "server/vitals.hpp"

namespace tw {

namespace {

// Brings a world up to date from its stored clocks, in two passes that the action table reaches
// through its hooks. The main pass first puts older data into the current shape, then settles the
// missed fox nights, removes animals that have died and refreshes the other systems. The spot pass
// clears unreachable dirt, then adds spots and obstacles for the whole intervals that have gone
// by. Both write straight into the world record and name the changed sections with dirty marks,
// which later select what a patch contains.
constexpr int64_t kFoxCatchUpDays = 7;
// Position draws allowed for one obstacle before it is given up, so a crowded farm can't hold the
// loop for long.
constexpr int kObstacleTries = 80;
// Set once an old world's numbered plots were turned into cell ids, so that cells of row 0
// (ids below 100) are never taken for legacy indexes again.
constexpr const char* kCellIdsMarker = "cell_ids";

// [x, y] of a legacy plot list entry, as a cell id; none when malformed.
std::optional<int64_t> legacy_cell(const Json& list, int64_t index) {
  // The range is checked before the cast to an unsigned index, because a negative index would turn
  // into a huge one.
  if (!list.is_array() || index < 0 || index >= static_cast<int64_t>(list.size())) return std::nullopt;
  auto c = cell_from_list(list[static_cast<size_t>(index)]);
  if (!c) return std::nullopt;
  return GameRules::cell_id(c->x, c->y);
}

// Looks only at objects in the farm room, so a lantern standing in another room adds nothing to
// the defense.
bool farm_has_lantern(const Json& world) {
  const Json& farm_room = jobj(rec::world::rooms(world), "farm");
  for (const auto& o : rec::room::objects(farm_room))
    if (rec::placed::type(o) == "garden_lantern") return true;
  return false;
}

// Works out the happiness as of now before overwriting it, then dates the new value now so that
// later readings start from here. With the defaults a hen at 80 drops to 60, while one at 45 stops
// at the minimum of 30 instead of 25. The collection clock is set to now as well.
void raid_penalty(LocalServer& s, Json& hen) {
  const double now = s.now();
  int64_t base = GameRules::animal_base_happiness(s.data(), hen, now);
  int64_t low = s.cfg_int("animals.happiness_min", 30);
  hen["happiness"] = std::max(low, base - s.cfg_int("animals.fox_raid_happiness_penalty", 20));
  hen["happiness_at"] = now;
  hen["last_collected_at"] = now;
}

// Weighted draw over the forage spot types; "branch" when none is weighted.
std::string forage_type(LocalServer& s) {
  // Each weight is capped at a million so that the sum stays far from overflow. The second loop
  // must apply the same cap and the same filter, or the draw would no longer match the total.
  int64_t total = 0;
  for (const auto& [type, e] : s.data().spots)
    if (e.kind() == "forage" && e.weight() > 0) total += std::min<int64_t>(e.weight(), 1000000);
  if (total <= 0) return "branch";
  // With weights 3 and 1 the total is 4 and the draw is 0 to 3. A draw of 2 goes below zero at the
  // first type and picks it; a draw of 3 leaves 0 there and picks the second.
  int64_t r = s.rng().range(0, total - 1);
  for (const auto& [type, e] : s.data().spots) {
    if (e.kind() != "forage" || e.weight() <= 0) continue;
    r -= std::min<int64_t>(e.weight(), 1000000);
    if (r < 0) return type;
  }
  return "branch";
}

// The same weighted draw as for forage, but with no weighted type it answers null, and the caller
// then stops spawning. The pointer leads into the game data, so the caller doesn't own it.
const ObstacleTypeEntry* obstacle_type_by_weight(LocalServer& s) {
  int64_t total = 0;
  for (const auto& [type, e] : s.data().obstacles)
    if (e.weight() > 0) total += std::min<int64_t>(e.weight(), 1000000);
  if (total <= 0) return nullptr;
  int64_t r = s.rng().range(0, total - 1);
  for (const auto& [type, e] : s.data().obstacles) {
    if (e.weight() <= 0) continue;
    r -= std::min<int64_t>(e.weight(), 1000000);
    if (r < 0) return &e;
  }
  return nullptr;
}

// A place where a spot may appear. An anchor stored as an object sets dict and brings its own spot
// type; one stored as a coordinate list has no type, so the forage draw supplies it.
struct Anchor {
  int64_t x = 0;
  int64_t y = 0;
  bool dict = false;
  std::string type;
};

// Keeps the list's order and skips malformed entries one by one, so a bad anchor doesn't cost the
// room its others. Anything but an array gives no anchors, which the spawning treats as nothing to
// do.
std::vector<Anchor> read_anchors(const Json& list) {
  std::vector<Anchor> out;
  if (!list.is_array()) return out;
  for (const Json& a : list) {
    Anchor an;
    if (a.is_object()) {
      if (!jget(a, "x").is_number() || !jget(a, "y").is_number()) continue;
      an.x = tile_coord(jget(a, "x"));
      an.y = tile_coord(jget(a, "y"));
      an.dict = true;
      an.type = jstr(a, "type");
    } else if (auto c = cell_from_list(a)) {
      an.x = c->x;
      an.y = c->y;
    } else {
      continue;
    }
    out.push_back(std::move(an));
  }
  return out;
}

bool spot_on(const Json& spots, int64_t x, int64_t y) {
  if (!spots.is_array()) return false;
  for (const auto& sp : spots)
    if (sp.is_object() && rec::placed::x(sp) == x && rec::placed::y(sp) == y) return true;
  return false;
}

// A stored clock: its value, or now (stored) when it is missing, so it starts from here.
double clock_of(Json& rec_obj, const char* key, double now) {
  auto v = rec::opt_num(rec_obj, key);
  if (v) return *v;
  // Returning now makes the elapsed time zero, so a record without this clock spawns nothing in
  // its first pass and has no backlog.
  rec_obj[key] = now;
  return now;
}

// Furniture can cut off a spot that was reachable when it appeared. Only indoor rooms are checked;
// forage spots outdoors are left alone.
void drop_unreachable_spots(LocalServer& s, Json& world) {
  Json& rooms = rec::obj(world, "rooms");
  for (auto it = rooms.begin(); it != rooms.end(); ++it) {
    Json& room = it.value();
    if (!room.is_object()) continue;
    const AreaDefinition* area = s.data().area(it.key());
    if (!area || area->kind != "indoor") continue;
    const Json& spots = rec::room::spots(room);
    if (spots.empty()) continue;
    Json kept = Json::array();
    for (const Json& sp : spots) {
      // A messy bed is kept without the reachability test, and the spawning below exempts it in
      // the same way. Without that match a bed spot could be spawned in one pass and dropped in
      // the next.
      if (rec::placed::type(sp) == "messy_bed" ||
          GameRules::spot_reachable(s.data(), area->raw, rec::room::objects(room),
                                    rec::placed::x(sp), rec::placed::y(sp)))
        kept.push_back(sp);
    }
    // The filter only removes, so equal sizes mean that nothing changed and the room needs no new
    // version or dirty mark.
    if (kept.size() == spots.size()) continue;
    room["spots"] = std::move(kept);
    room["version"] = rec::room::version(room) + 1;
    s.dirty("room:" + it.key());
  }
}

void spawn_spots(LocalServer& s, Json& world) {
  const double now = s.now();
  // The keys are copied first, so no iterator into the rooms is held while the loop writes to
  // them.
  std::vector<std::string> keys;
  for (auto it = rec::world::rooms(world).begin(); it != rec::world::rooms(world).end(); ++it)
    keys.push_back(it.key());
  for (const std::string& key : keys) {
    Json& room = rec::obj(world, "rooms")[key];
    if (!room.is_object() || !rec::room::unlocked(room)) continue;
    const AreaDefinition* area = s.data().area(key);
    if (!area) continue;
    const bool indoor = area->kind == "indoor";
    double interval = 0.0;
    int64_t max_spots = 0;
    std::vector<Anchor> anchors;
    if (indoor) {
      interval = s.cfg_positive("cleaning.spawn_interval_seconds", 14400.0);
      max_spots = s.cfg_int("cleaning.max_spots_per_room", 3);
      anchors = read_anchors(jget(area->raw, "dirt_anchors"));
    } else if (jhas(area->raw, "forage_anchors")) {
      interval = s.cfg_positive("forage.spawn_interval_seconds", 7200.0);
      max_spots = s.cfg_int("forage.max_spots", 5);
      anchors = read_anchors(jget(area->raw, "forage_anchors"));
    } else {
      continue;
    }
    // Read before the anchors are tested, so a room that lacks the clock gets one even if nothing
    // can spawn there.
    const double since = clock_of(room, "spots_updated_at", now);
    // Whole intervals since the clock. With 7200 seconds per spot and 20000 seconds gone, n is 2.
    // A clock ahead of now counts as no time gone.
    const double n = std::floor(std::max(0.0, now - since) / interval);
    // Written as a negated comparison so that a NaN also ends here. A room without anchors leaves
    // before its clock is moved.
    if (!(n >= 1.0) || anchors.empty()) continue;
    const int64_t present = static_cast<int64_t>(rec::room::spots(room).size());
    // A double beyond the integer range can't be cast, so a huge n is replaced by a large constant
    // first. A full room gives zero or less and the loop below doesn't run.
    const int64_t to_add = std::min<int64_t>(n >= 1e15 ? INT64_MAX / 4 : static_cast<int64_t>(n),
                                             max_spots - present);
    const bool garden = jbool(area->raw, "garden", false);
    int64_t added = 0;
    while (added < to_add) {
      // Rebuilt for every spot, because the one just added takes its anchor and may change what
      // the garden rules allow.
      std::vector<const Anchor*> free;
      const Json& spots = rec::room::spots(room);
      GardenState g;
      if (garden) g = garden_of(s, world);
      for (const Anchor& a : anchors) {
        if (spot_on(spots, a.x, a.y)) continue;
        if (garden && !GameRules::garden_blocked(s.data(), area->raw, g, Rect{a.x, a.y, 1, 1}, "spot").empty())
          continue;
        // Only typed anchors indoors are tested for reachability; plain coordinate anchors pass
        // without it.
        if (indoor && a.dict && a.type != "messy_bed" &&
            !GameRules::spot_reachable(s.data(), area->raw, rec::room::objects(room), a.x, a.y))
          continue;
        free.push_back(&a);
      }
      // When no anchor is free the remaining spots of this pass are lost, since the clock still
      // moves over their intervals below.
      if (free.empty()) break;
      const Anchor& pick =
          *free[static_cast<size_t>(s.rng().range(0, static_cast<int64_t>(free.size()) - 1))];
      // Counted before the time stamp below, which needs the first spot to be number 1.
      ++added;
      Json sp = Json::object();
      sp["id"] = LocalServer::rid("s_");
      sp["type"] = pick.dict ? pick.type : forage_type(s);
      sp["x"] = pick.x;
      sp["y"] = pick.y;
      // Spots are dated on the latest intervals. With since 0, an interval of 100, n 5 and room
      // for 2, they get 400 and 500, so the last one falls on the new clock value.
      sp["t"] = static_cast<int64_t>(
          std::llround(since + (n - static_cast<double>(to_add) + static_cast<double>(added)) * interval));
      rec::arr(room, "spots").push_back(std::move(sp));
    }
    // Moves by whole intervals, not to now, so the unfinished part counts next time: 20000 seconds
    // with an interval of 7200 leave the clock at 14400. This happens even if nothing was added,
    // so a full room saves up no spots.
    room["spots_updated_at"] = since + n * interval;
    // The snapshot's room fields don't include the clock, so a move of the clock alone needs no
    // version or dirty mark.
    if (added > 0) {
      room["version"] = rec::room::version(room) + 1;
      s.dirty("room:" + key);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- the pass

void process_world_pass(LocalServer& s, Json& world) {
  // The order matters. Legacy plots become cell ids before the later steps run, and the fox nights
  // are settled while animals whose death is due are still in the list.
  if (!world.is_object()) return;
  migrate_garden(s, world);
  ensure_attic(s, world);
  process_nights(s, world);
  refresh_animals(s, world);
  refresh_health(s, world);
  refresh_upkeep(s, world);
  refresh_gate(s, world);
  refresh_storms(s, world);
}

// Gives an empty array when the farm's data is not loaded, and skips entries that aren't objects.
// Positions are taken from the data as they are, without the checks that random obstacles go
// through.
Json initial_obstacles(LocalServer& s) {
  Json out = Json::array();
  const AreaDefinition* farm = s.data().area("farm");
  if (!farm) return out;
  for (const Json& o : jarr(farm->raw, "initial_obstacles")) {
    if (!o.is_object()) continue;
    Json b = Json::object();
    b["id"] = LocalServer::rid("b_");
    b["type"] = jstr(o, "type");
    b["x"] = jint(o, "x");
    b["y"] = jint(o, "y");
    out.push_back(std::move(b));
  }
  return out;
}

void migrate_garden(LocalServer& s, Json& world) {
  if (!jget(world, "building_pos").is_object()) world["building_pos"] = Json::object();
  Json& farm = rec::obj(world, "farm");
  // Done before the marker is tested, so a world whose plots are already converted still gets its
  // obstacles. Their clock starts now, so no extra ones are due at once.
  if (!jget(farm, "obstacles").is_array()) {
    farm["obstacles"] = initial_obstacles(s);
    farm["obstacles_at"] = s.now();
  }
  if (jbool(farm, kCellIdsMarker, false)) return;
  const AreaDefinition* area = s.data().area("farm");
  if (!area) return;  // without the farm's data nothing can be converted yet; try again later
  const Json& plots = area ? jarr(area->raw, "legacy_plots") : json_empty_array();
  const Json& orchard = area ? jarr(area->raw, "legacy_orchard_plots") : json_empty_array();
  if (jget(farm, "tilled").is_array()) {
    for (Json& t : farm["tilled"]) {
      if (!t.is_number()) continue;
      // A number without a legacy entry stays as it is.
      if (auto id = legacy_cell(plots, to_int(t))) t = *id;
    }
  }
  if (jget(world, "crops").is_array()) {
    for (Json& c : world["crops"]) {
      if (!c.is_object() || !jget(c, "plot").is_number()) continue;
      int64_t p = rec::crop::plot(c);
      std::optional<int64_t> id;
      // Crop numbers from 40 up count into the orchard list, so 42 is its entry 2. If the orchard
      // has no such entry, the number is tried in the ordinary plot list.
      if (p >= 40) id = legacy_cell(orchard, p - 40);
      if (!id) id = legacy_cell(plots, p);
      if (id) c["plot"] = *id;
    }
  }
  // Stored with the world, so later passes leave every cell id alone.
  rec::obj(world, "farm")[kCellIdsMarker] = true;
}

// Adds the room only when it is absent, so an attic in use is never reset. Its unlocked flag is
// read from the world's features at that moment, and its spot clock starts now.
void ensure_attic(LocalServer& s, Json& world) {
  Json& rooms = rec::obj(world, "rooms");
  if (rooms.contains("attic")) return;
  const AreaDefinition* area = s.data().area("attic");
  const Json& raw = area ? area->raw : json_empty_object();
  Json room = Json::object();
  room["unlocked"] = s.has_feature(world, "second_floor");
  room["floor"] = jstr(raw, "default_floor");
  room["wall"] = jstr(raw, "default_wall");
  room["objects"] = Json::array();
  room["spots"] = Json::array();
  room["spots_updated_at"] = s.now();
  room["version"] = 0;
  rec::obj(world, "rooms")["attic"] = std::move(room);
}

void process_nights(LocalServer& s, Json& world) {
  const GameData& gd = s.data();
  const double now = s.now();
  const RulesContext ctx = s.ctx(world);
  const int64_t today = GameRules::day_number(ctx, now);
  Json& farm = rec::obj(world, "farm");
  // The first run only notes the day. Nights before that are never judged, so a world without this
  // field isn't raided for its whole past.
  auto checked = rec::farm::fox_checked_day(farm);
  if (!checked) {
    farm["fox_checked_day"] = today;
    return;
  }
  if (*checked >= today) return;
  const bool lantern = farm_has_lantern(world);
  const int64_t seed = rec::world::seed(world);
  const int64_t strength_max = s.cfg_int("animals.fox_strength_max", 5);
  const int64_t kill_one_in = s.cfg_int("animals.fox_kill_one_in", 0);
  // Replays at most seven nights, today included. With day 10 checked and today 30, it starts at
  // 24, and nights 11 to 23 are passed over.
  for (int64_t d = std::max(*checked + 1, today - (kFoxCatchUpDays - 1)); d <= today; ++d) {
    if (!GameRules::fox_visited(gd, ctx, d)) continue;
    Json& animals = rec::arr(world, "animals");
    // Collected anew for each night, since an earlier night in this loop may have taken a hen. A
    // visit to a world without hens leaves no report.
    std::vector<size_t> hens;
    for (size_t i = 0; i < animals.size(); ++i)
      if (animals[i].is_object() && rec::animal::species(animals[i]) == "chicken") hens.push_back(i);
    if (hens.empty()) continue;

    // Drawn from the world seed and the day, so a night always meets the same fox while the
    // settings stay the same. With the default maximum of 5, a remainder of 3 gives strength 4. A
    // maximum of zero or less gives strength 1.
    const int64_t fox = 1 + (strength_max > 0 ? GameRules::hash32(seed, d + 555555) % strength_max : 0);
    int64_t dog = 0;
    std::string dog_name;
    bool any_dog = false;
    for (const Json& a : animals) {
      if (!a.is_object() || rec::animal::species(a) != "dog") continue;
      // Strength is taken as of now, also for nights several days back. Only the strongest dog
      // counts, and on a tie the first in the list keeps its place.
      int64_t st = GameRules::animal_status(gd, a, now).strength;
      if (!any_dog || st > dog) {
        dog = st;
        dog_name = rec::animal::name(a);
        any_dog = true;
      }
    }
    // A dog without strength doesn't help, so the reports must not credit it by name.
    if (dog <= 0) dog_name.clear();
    int64_t defense = dog;
    if (s.has_feature(world, "fence")) defense += s.cfg_int("animals.fence_defense", 2);
    if (lantern) defense += s.cfg_int("animals.lantern_defense", 1);

    Json report = Json::object();
    report["day"] = d;
    // A tie goes to the defenders. With the defaults a dog of strength 2, a fence and a lantern
    // make 5, which holds off the strongest fox.
    if (defense >= fox) {
      Json p = Json::object();
      p["day"] = d;
      p["dog"] = dog > 0;
      p["dog_name"] = dog_name.empty() ? Json() : Json(dog_name);
      p["fox"] = fox;
      p["defense"] = defense;
      s.feed(world, Json(), "fox_chased", p);
      report["outcome"] = "chased";
      report["dog"] = dog > 0;
    } else if (kill_one_in > 0 && GameRules::hash32(seed, d + 888888) % kill_one_in == 0) {
      // Sorted by birth and then by id, so the choice of hen depends on the hens themselves and
      // not on their order in storage. The loss and the choice use different day offsets from the
      // strength, which gives each its own draw.
      std::vector<size_t> order = hens;
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        double ta = rec::animal::born_at(animals[a]).value_or(0.0);
        double tb = rec::animal::born_at(animals[b]).value_or(0.0);
        if (ta != tb) return ta < tb;
        return rec::animal::id(animals[a]) < rec::animal::id(animals[b]);
      });
      size_t victim = order[static_cast<size_t>(GameRules::hash32(seed, d + 999999) %
                                                static_cast<int64_t>(order.size()))];
      // Copied before the erase, because the name and id are still needed for the feed and the
      // memory.
      Json hen = animals[victim];
      animals.erase(animals.begin() + static_cast<std::ptrdiff_t>(victim));
      // The erase shifted the positions collected in hens, so the survivors are found again by
      // species.
      for (Json& a : animals)
        if (a.is_object() && rec::animal::species(a) == "chicken") raid_penalty(s, a);
      const std::string name = rec::animal::name(hen);
      Json p = Json::object();
      p["day"] = d;
      p["name"] = name;
      p["fox"] = fox;
      p["defense"] = defense;
      s.feed(world, Json(), "fox_took", p);
      Json meta = Json::object();
      meta["species"] = "chicken";
      s.memory(world, Json(), "fox_took_" + rec::animal::id(hen), "Goodbye, " + name,
               text::fill("A fox took %s in the night. A stronger dog, a fence or a lantern would keep "
                    "the others safe.",
                    name),
               meta);
      report["outcome"] = "took";
      report["dog"] = dog > 0;
      report["name"] = name;
    } else {
      // Nothing has been erased on this path, so the collected positions still hold. The penalties
      // come before the feed write, which may move the animals.
      for (size_t i : hens) raid_penalty(s, animals[i]);
      Json p = Json::object();
      p["day"] = d;
      p["dog"] = dog > 0;
      p["fox"] = fox;
      p["defense"] = defense;
      s.feed(world, Json(), "fox_raid", p);
      report["outcome"] = "raid";
      report["dog"] = dog > 0;
    }
    // Holds only the latest night with a visit and hens. The snapshot reads it to tell whether the
    // fox was here recently and whether the hens are scared.
    rec::obj(world, "stats")["fox_last"] = std::move(report);
    s.dirty("animals");
    s.dirty("world");
  }
  // Fetched again, because the feed writes above may have moved the farm. Quiet nights are marked
  // as checked too.
  rec::obj(world, "farm")["fox_checked_day"] = today;
}

void refresh_animals(LocalServer& s, Json& world) {
  if (!jget(world, "animals").is_array()) return;
  // The index moves on only past an animal that stays; after an erase the next one has slid into
  // the same position.
  for (size_t i = 0; i < world["animals"].size();) {
    // Fetched again each time: the feed and memory writes may move the world's children.
    Json& animals = world["animals"];
    const Json& a = animals[i];
    if (!a.is_object() || !GameRules::animal_status(s.data(), a, s.now()).dead) {
      ++i;
      continue;
    }
    // A full copy, since the erase below ends the life of the element that a refers to.
    Json gone = a;
    animals.erase(animals.begin() + static_cast<std::ptrdiff_t>(i));
    const std::string name = rec::animal::name(gone);
    const std::string species = rec::animal::species(gone);
    Json p = Json::object();
    p["name"] = name;
    p["species"] = species;
    s.feed(world, Json(), "animal_died", p);
    Json meta = Json::object();
    meta["species"] = species;
    s.memory(world, Json(), "goodbye_" + rec::animal::id(gone), "Goodbye, " + name,
             text::fill("%s wasn't cared for in time. We'll look after the others.", name), meta);
    s.dirty("animals");
  }
}

// ---------------------------------------------------------------- spots and obstacles

void refresh_spots_pass(LocalServer& s, Json& world) {
  if (!world.is_object()) return;
  // Dropping comes first, so the places it frees count towards the room's limit in the same pass.
  drop_unreachable_spots(s, world);
  spawn_spots(s, world);
  refresh_obstacles(s, world);
}

void refresh_obstacles(LocalServer& s, Json& world) {
  Json& farm = rec::obj(world, "farm");
  if (!jget(farm, "obstacles").is_array()) return;
  const double now = s.now();
  const double interval = s.cfg_positive("obstacles.spawn_interval_seconds", 14400.0);
  const double since = clock_of(farm, "obstacles_at", now);
  const double n = std::floor(std::max(0.0, now - since) / interval);
  if (!(n >= 1.0)) return;
  const int64_t present = static_cast<int64_t>(farm["obstacles"].size());
  // Limited by the room left under the maximum; at or above it nothing is drawn, but the clock
  // still moves on.
  const int64_t to_add = std::min<int64_t>(n >= 1e15 ? INT64_MAX / 4 : static_cast<int64_t>(n),
                                           s.cfg_int("obstacles.max", 12) - present);
  const AreaDefinition* area = s.data().area("farm");
  const Rect2i pr = area ? area->placement_rect() : Rect2i{};
  const int64_t x0 = clamp_coord(pr.x), y0 = clamp_coord(pr.y);
  const int64_t pw = clamp_coord(pr.w), ph = clamp_coord(pr.h);
  bool added = false;
  // Without a placement area there is nowhere to put one: no draws at all.
  for (int64_t k = 0; area && pw > 0 && ph > 0 && k < to_add; ++k) {
    const ObstacleTypeEntry* type = obstacle_type_by_weight(s);
    if (!type) break;
    const int64_t w = clamp_coord(type->w()), h = clamp_coord(type->h());
    // How many tiles the picture rises above the footprint. With a height of 1 and a picture of 3
    // the lift is 2, and the test below then refuses any y under 3.
    const int64_t lift = clamp_coord(type->sprite_h(h)) - h;
    // The largest offset that keeps the whole footprint inside: width 2 in a rectangle of 10
    // allows 0 to 8.
    const int64_t span_x = pw - w, span_y = ph - h;
    if (w < 1 || h < 1 || span_x < 0 || span_y < 0) continue;  // never fits the rectangle
    for (int tries = 0; tries < kObstacleTries; ++tries) {
      const int64_t x = x0 + s.rng().range(0, span_x);
      const int64_t y = y0 + s.rng().range(0, span_y);
      if (y - lift < 1) continue;
      const Rect r{x, y, w, h};
      // Read again on each try, so obstacles placed earlier in this pass block their cells too.
      const GardenState g = garden_of(s, world);
      if (!GameRules::garden_blocked(s.data(), area->raw, g, r, "obstacle").empty()) continue;
      if (!GameRules::garden_ring_clear(s.data(), area->raw, g, r)) continue;
      Json b = Json::object();
      b["id"] = LocalServer::rid("b_");
      b["type"] = type->type;
      b["x"] = x;
      b["y"] = y;
      rec::arr(rec::obj(world, "farm"), "obstacles").push_back(std::move(b));
      added = true;
      break;
    }
  }
  // Whole intervals are used up even when no free position was found, so failed obstacles aren't
  // made up for later.
  rec::obj(world, "farm")["obstacles_at"] = since + n * interval;
  if (added) s.dirty("farm");
}

void register_world_process(ActionTable& t) {
  t.hooks.process_world = process_world_pass;
  t.hooks.refresh_spots = refresh_spots_pass;
}

}  // namespace tw
