// The developer tool action: operations that change the shared world at will. It passes the
// whole pipeline like any action, so each operation is all-or-nothing.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "server/action_groups.hpp"
#include "server/animal_actions.hpp"
#include "server/book_actions.hpp"
#include "server/couple_actions.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"
#include "server/world_functions.hpp"

namespace tw {
namespace {

using Op = std::function<bool(LocalServer& s, Json& world, const std::string& user, const Json& payload, Json& result)>;

// Runs one named developer operation per call: act_debug finds it in the ops table and calls it
// with the world, the payload and a result object it may extend. An operation signals failure by
// returning false or leaving the server in its failed state, and the answer is then null. Some
// operations reuse the normal game routines, such as contribute, while others write the records
// directly and mark the changed parts dirty. item_cap, the smaller of the item's and the
// configured stack limit and 0 for an unknown item, keeps the bulk operations within what a stack
// can hold.
int64_t item_cap(const LocalServer& s, const std::string& item) {
  const ItemDefinition* def = s.data().item(item);
  int64_t stack = def ? def->stack_max : 0;
  return std::min(stack, s.cfg_int("inventory.max_stack", 999));
}

// Creates no room: a world without an attic record is left as it is.
void unlock_attic(LocalServer& s, Json& world) {
  Json& rooms = rec::obj(world, "rooms");
  if (rooms.contains("attic") && rooms["attic"].is_object()) {
    rooms["attic"]["unlocked"] = true;
    s.dirty("room:attic");
  }
}

// Sets the can to its full capacity rather than adding to it, so repeated calls change nothing
// more.
void fill_can(LocalServer& s, Json& world, const std::string& user) {
  if (Json* m = s.member_ptr(world, user)) (*m)["water"] = s.cfg_int("water.can_capacity", 6);
  s.dirty("members");
}

bool op_grant_testing_kit(LocalServer& s, Json& world, const std::string& user, const Json&, Json&) {
  s.earn(world, "coins", 10000);
  s.earn(world, "cozy_stars", 30);
  for (const auto& [id, def] : s.data().items) {
    // Zero means the category is not part of the kit. Comparing by category means new items of
    // these kinds join the kit without a change here.
    int64_t target = 0;
    if (def.category == "material") target = 200;
    else if (def.category == "meal") target = 5;
    else if (def.category == "product") target = 10;
    else if (def.category == "seed" || def.category == "crop" || def.category == "supply") target = 20;
    if (target == 0) continue;
    // Fill up to what a stack can hold; a bag at its distinct-item limit still ends the kit
    // with inventory_full rather than handing out a partial kit as a success.
    target = std::min(target, item_cap(s, id));
    // Only the shortfall is added, so running the kit twice does not pile up items. With a cap of
    // 99, a material's 200 becomes 99, and a bag holding 60 gets 39.
    int64_t held = s.inv_qty(world, id);
    if (held >= target) continue;
    if (!s.inv_add(world, id, target - held)) return false;
  }
  // One basket is enough, and data without a basket item skips this step instead of failing the
  // whole kit.
  if (s.inv_qty(world, "basket") <= 0 && s.data().item("basket") && !s.inv_add(world, "basket", 1))
    return false;
  fill_can(s, world, user);
  s.dirty("wallet");
  s.dirty("inv");
  return true;
}

// Rows of past days and weeks can still be in the quests object. They are left alone, since
// act_claim_quest would refuse them as expired anyway.
bool current_row(const LocalServer& s, const Json& world, const Json& row) {
  std::string p = rec::quest_row::period(row);
  return p == "all" || p == s.day_key(world) || p == s.week_key(world);
}

// Fills in the progress and completion time directly. No reward is paid here; each quest still has
// to be claimed.
bool op_complete_all_quests(LocalServer& s, Json& world, const std::string&, const Json&, Json& result) {
  int64_t done = 0;
  for (Json& row : rec::obj(world, "quests")) {
    if (!row.is_object() || !current_row(s, world, row) || rec::is_set(row, "completed_at")) continue;
    row["progress"] = rec::quest_row::target(row);
    row["completed_at"] = s.now();
    ++done;
  }
  // Runs after the loop so that the goals see the quests just completed.
  s.refresh_goals(world);
  s.dirty("quests");
  s.dirty("life_book");
  result["completed"] = done;
  return true;
}

bool op_complete_project(LocalServer& s, Json& world, const std::string& user, const Json& payload, Json& result) {
  std::string id = s.p_key(payload, "project");
  if (s.failed()) return false;
  const ProjectDefinition* def = s.data().projects.find(id);
  if (!def) {
    s.fail("not_available");
    return false;
  }
  // Needed although contribute checks it too: a finished project has nothing missing, so the loop
  // below would never call contribute and the operation would report success.
  if (rec::is_set(jobj(rec::world::projects(world), id), "completed_at")) {
    s.fail("already_complete");
    return false;
  }
  for (const auto& [res, need] : def->requirements) {
    while (true) {
      // Read afresh on each pass, because contribute changes it. Each pass hands over at least 1,
      // so the loop ends.
      int64_t have = jint(jobj(jobj(rec::world::projects(world), id), "contributions"), res, 0);
      int64_t missing = need - have;
      if (missing <= 0) break;
      if (missing > 100000) {
        s.fail("bad_payload", "qty is out of range");
        return false;
      }
      // Items go through the bag in stack-sized steps, so large requirements still complete
      // and the bag ends as it began.
      int64_t step = missing;
      int64_t restore = 0;
      if (res == "coins") {
        s.earn(world, "coins", step);
      } else {
        // With a cap of 99, 90 held and 250 missing, each pass adds 9 and contributes 9, so the
        // bag is back at 90. With 99 held there is no room: the 99 are contributed first and put
        // back afterwards through `restore`.
        int64_t held = s.inv_qty(world, res);
        int64_t room = item_cap(s, res) - held;
        if (room > 0) {
          step = std::min(missing, room);
          if (!s.inv_add(world, res, step)) return false;
        } else {
          step = std::min(missing, held);
          restore = step;
        }
        // Happens when the cap is 0 and none is held, as for an item missing from the data.
        // Without this exit the loop would never make progress.
        if (step <= 0) {
          s.fail("inventory_full", res);
          return false;
        }
      }
      // The call that meets the last requirement also completes the project and pays its rewards,
      // so nothing needs to be paid after the loop.
      if (contribute(s, world, user, id, res, step).is_null()) return false;
      if (restore > 0 && !s.inv_add(world, res, restore)) return false;
    }
  }
  result["project"] = id;
  return true;
}

bool op_unlock_now(LocalServer& s, Json& world, const std::string& user, const Json& payload, Json& result) {
  std::string id = s.p_key(payload, "unlock");
  if (s.failed()) return false;
  for (const Json& u : rec::world::unlocks(world))
    if (u == id) {
      s.fail("already_unlocked");
      return false;
    }
  if (!debug_unlock(s, world, user, id)) return false;
  result["unlock"] = id;
  return true;
}

bool op_set_synergy(LocalServer& s, Json& world, const std::string&, const Json& payload, Json&) {
  int64_t v = s.p_int(payload, "value", 0, 100);
  if (s.failed()) return false;
  world["synergy"] = v;
  // The value is stored with its time, so the new figure counts from now and not from the previous
  // reading.
  world["synergy_at"] = s.now();
  s.dirty("wallet");
  return true;
}

bool op_fill_water(LocalServer& s, Json& world, const std::string& user, const Json&, Json&) {
  fill_can(s, world, user);
  return true;
}

// Sets the flag without a project row, stars, memory or the settle_building hook, unlike
// complete_project_rewards. The attic is opened as well, because second_floor goes together with
// it.
bool op_add_feature(LocalServer& s, Json& world, const std::string&, const Json& payload, Json&) {
  std::string f = s.p_key(payload, "feature");
  if (s.failed()) return false;
  rec::obj(world, "features")[f] = true;
  if (f == "second_floor") unlock_attic(s, world);
  s.dirty("world");
  s.dirty("rooms");
  return true;
}

bool op_add_coins(LocalServer& s, Json& world, const std::string&, const Json& payload, Json&) {
  int64_t n = s.p_int(payload, "amount", 1, 1000000);
  // The failure test comes first, so a number outside the range never reaches the wallet.
  return !s.failed() && s.earn(world, "coins", n);
}

bool op_add_stars(LocalServer& s, Json& world, const std::string&, const Json& payload, Json&) {
  int64_t n = s.p_int(payload, "amount", 1, 10000);
  return !s.failed() && s.earn(world, "cozy_stars", n);
}

bool op_add_xp(LocalServer& s, Json& world, const std::string& user, const Json& payload, Json&) {
  int64_t n = s.p_int(payload, "amount", 1, 100000);
  if (s.failed()) return false;
  s.add_xp(world, user, n);
  return true;
}

bool op_give_item(LocalServer& s, Json& world, const std::string&, const Json& payload, Json&) {
  std::string item = s.p_key(payload, "item");
  if (s.failed()) return false;
  int64_t qty = s.p_int(payload, "qty", 1, 999);
  if (s.failed()) return false;
  return s.inv_add(world, item, qty);
}

// Moving a stored time back by some seconds has the same effect as letting those seconds pass.
// Missing, null and non-numeric values are left alone, so something that never happened gets no
// date.
void shift(Json& rec_, const char* key, double by) {
  if (rec_.is_object() && rec_.contains(key) && rec_[key].is_number()) rec_[key] = rec_[key].get<double>() - by;
}

// The clock itself is not moved; the stored times are moved back instead. With now at 1000, a job
// ready at 1500 and 600 seconds to skip, ready_at becomes 900 and the job can be collected. A new
// timestamp in the world has to be added here, or it will ignore the skip.
bool op_advance_time(LocalServer& s, Json& world, const std::string&, const Json& payload, Json&) {
  int64_t secs = s.p_int(payload, "seconds", 1, 5184000);
  if (s.failed()) return false;
  const double S = static_cast<double>(secs);
  const double now = s.now();
  for (Json& c : rec::arr(world, "crops")) {
    shift(c, "planted_at", S);
    shift(c, "last_watered_at", S);
  }
  for (Json& a : rec::arr(world, "animals"))
    for (const char* k : {"fed_at", "last_pet_at", "last_collected_at", "next_product_at", "happiness_at",
                          "watered_at", "born_at", "escaped_at", "ate_at"})
      shift(a, k, S);
  // A missing time is taken as now before the shift, so the skipped seconds count in that case
  // too. The members' energy_at below is handled the same way.
  world["synergy_at"] = jnum(world, "synergy_at", now) - S;
  shift(world, "clock_epoch", S);
  for (Json& j : rec::arr(world, "jobs")) {
    shift(j, "started_at", S);
    shift(j, "ready_at", S);
  }
  for (auto& [key, room] : rec::obj(world, "rooms").items()) {
    (void)key;
    shift(room, "spots_updated_at", S);
  }
  Json& farm = rec::obj(world, "farm");
  shift(farm, "obstacles_at", S);
  shift(farm, "gate_opened_at", S);
  // This field counts whole days, not seconds, so only full days are taken off: 100000 seconds
  // move it back by 1, 80000 by 0.
  if (farm.contains("fox_checked_day") && farm["fox_checked_day"].is_number())
    farm["fox_checked_day"] = to_int(farm["fox_checked_day"]) - static_cast<int64_t>(std::floor(S / 86400.0));
  for (Json& m : rec::arr(world, "members")) {
    m["energy_at"] = jnum(m, "energy_at", now) - S;
    shift(m, "exhausted_at", S);
  }
  if (world.contains("upkeep") && world["upkeep"].is_object())
    for (auto& [b, until] : world["upkeep"].items()) {
      (void)b;
      // Upkeep entries are plain numbers instead of records, so they are changed in place through
      // the reference rather than with shift.
      if (until.is_number()) until = until.get<double>() - S;
    }
  if (world.contains("damage") && world["damage"].is_object())
    for (auto& [b, d] : world["damage"].items()) {
      (void)b;
      shift(d, "at", S);
      shift(d, "repair_until", S);
    }
  // The log ages too, so time windows measured against it, such as those for couple requests and
  // sleep, pass as they would in real time.
  for (Json& e : rec::arr(world, "recent_actions")) shift(e, "t", S);
  Json& stats = rec::obj(world, "stats");
  if (stats.contains("weather_override")) shift(stats["weather_override"], "from", S);
  // Must follow the loop over the rooms, since the refresh works from the times that were just
  // moved back.
  s.refresh_spots(world);
  for (const char* k : {"farm", "animals", "jobs", "world", "rooms", "members"}) s.dirty(k);
  return true;
}

bool op_set_weather(LocalServer& s, Json& world, const std::string&, const Json& payload, Json&) {
  std::string w = s.p_key(payload, "weather");
  if (s.failed()) return false;
  // The duration is optional and falls back to an hour; a given value must lie between a minute
  // and a day.
  int64_t secs = s.p_int(payload, "seconds", 60, 86400, false, 3600);
  if (s.failed()) return false;
  Json& stats = rec::obj(world, "stats");
  // Tested before the weather data, so "clear" always removes the override and can never be forced
  // as a weather of its own.
  if (w == "clear") {
    stats.erase("weather_override");
  } else if (s.data().weather.contains(w)) {
    Json o = Json::object();
    o["weather"] = w;
    o["from"] = s.now();
    o["until"] = s.now() + static_cast<double>(secs);
    stats["weather_override"] = o;
  } else {
    s.fail("bad_payload", "weather");
    return false;
  }
  s.dirty("world");
  s.dirty("farm");
  return true;
}

bool op_set_season(LocalServer& s, Json& world, const std::string&, const Json& payload, Json&) {
  // The season may be left out, and an empty value then removes the override just as "clear" does.
  // Unlike the weather, a forced season has no end time.
  std::string season = s.p_key(payload, "season", false);
  if (s.failed()) return false;
  Json& stats = rec::obj(world, "stats");
  if (season.empty() || season == "clear") {
    stats.erase("season_override");
  } else if (s.data().seasons.contains(season)) {
    stats["season_override"] = season;
  } else {
    s.fail("bad_payload", "season");
    return false;
  }
  s.dirty("world");
  return true;
}

bool op_spawn_crop(LocalServer& s, Json& world, const std::string& user, const Json& payload, Json&) {
  int64_t plot = s.p_cell(payload);
  if (s.failed()) return false;
  std::string crop = s.p_key(payload, "crop");
  if (s.failed()) return false;
  const CropDefinition* def = s.data().crops.find(crop);
  if (!def) {
    s.fail("unknown_crop");
    return false;
  }
  Json& farm = rec::obj(world, "farm");
  // Orchard crops stand without tilled soil. For the others the plot is added only if it is not
  // there yet, and plot_count is raised to fit but never lowered.
  if (!def->orchard) {
    Json& tilled = rec::arr(farm, "tilled");
    if (std::find(tilled.begin(), tilled.end(), Json(plot)) == tilled.end()) tilled.push_back(plot);
    int64_t n = static_cast<int64_t>(tilled.size());
    farm["plot_count"] = std::max(rec::farm::plot_count(farm), n);
  }
  Json& crops = rec::arr(world, "crops");
  // Clears whatever grew on the plot, so it ends up with a single crop. erase already returns the
  // next position, so the iterator moves on only when nothing was removed.
  for (auto it = crops.begin(); it != crops.end();)
    it = jint(*it, "plot", -1) == plot ? crops.erase(it) : it + 1;
  // Planted one second more than the growth time ago and fully watered below, so the growth time
  // is already over: with 600 seconds of growth and now at 1000, planted is 399.
  const double planted = s.now() - static_cast<double>(def->growth_seconds) - 1.0;
  Json c = Json::object();
  c["id"] = LocalServer::rid("c_");
  c["plot"] = plot;
  c["crop"] = crop;
  c["planted_by"] = user;
  c["planted_at"] = planted;
  c["water_count"] = def->water_required;
  c["last_watered_at"] = planted;
  c["wilted"] = 0;
  crops.push_back(std::move(c));
  s.dirty("farm");
  return true;
}

bool op_spawn_animal(LocalServer& s, Json& world, const std::string&, const Json& payload, Json&) {
  std::string species = s.p_key(payload, "species");
  if (s.failed()) return false;
  const AnimalDefinition* def = s.data().animals.find(species);
  if (!def) {
    s.fail("bad_payload", "species");
    return false;
  }
  // A spawned animal is fed and ready to produce at once.
  Json a = new_animal_record(s, *def, def->default_names.empty() ? def->name : def->default_names.front(),
                             def->personalities.empty() ? Json() : Json(def->personalities.front()), 80);
  a["fed_at"] = s.now();
  a["next_product_at"] = s.now();
  rec::arr(world, "animals").push_back(std::move(a));
  s.dirty("animals");
  // The dog is also a feature of the world, so the flag is set along with the animal record.
  if (species == "dog") {
    rec::obj(world, "features")["dog"] = true;
    s.dirty("world");
  }
  return true;
}

bool op_complete_quest(LocalServer& s, Json& world, const std::string&, const Json& payload, Json&) {
  std::string quest = s.p_key(payload, "quest");
  if (s.failed()) return false;
  bool any = false;
  for (Json& row : rec::obj(world, "quests")) {
    if (!row.is_object() || rec::quest_row::quest_id(row) != quest || !current_row(s, world, row)) continue;
    // Set for rows already complete as well, so repeating the operation succeeds and keeps the
    // first completion time. unknown_quest means that no current row matches, even if the quest is
    // defined in the data.
    any = true;
    row["progress"] = rec::quest_row::target(row);
    if (!rec::is_set(row, "completed_at")) row["completed_at"] = s.now();
  }
  if (!any) {
    s.fail("unknown_quest");
    return false;
  }
  s.dirty("quests");
  return true;
}

bool op_spawn_spots(LocalServer& s, Json& world, const std::string&, const Json&, Json&) {
  for (auto& [key, room] : rec::obj(world, "rooms").items()) {
    (void)key;
    // Two days back, so the refresh that follows finds time to make up for in each room. Locked
    // rooms are moved too.
    if (room.is_object()) room["spots_updated_at"] = s.now() - 172800.0;
  }
  s.refresh_spots(world);
  return true;
}

bool op_reset_world(LocalServer& s, Json& world, const std::string&, const Json&, Json&) {
  // Built from the current id, name, time offset and members before anything is overwritten, so
  // the couple keeps its world and its membership.
  Json fresh = new_world_content(s, rec::world::id(world), rec::world::name(world),
                                 rec::world::tz_offset_minutes(world), rec::world::members(world));
  // Copied by value, because the loop below may overwrite both fields; they are put back right
  // after it.
  const Json version = jget(world, "state_version");
  const Json seed = jget(world, "seed");
  // Feed ids keep counting up: the partner's mirror ignores ids it has already seen.
  const int64_t next_event = rec::world::next_event_id(world);
  for (auto& [key, value] : fresh.items()) world[key] = value;
  world["state_version"] = version;
  world["seed"] = seed;
  world["next_event_id"] = next_event;
  for (const char* k : {"world", "rooms", "inv", "farm", "animals", "jobs", "quests", "life_book", "projects",
                        "memories", "members"})
    s.dirty(k);
  return true;
}

// The table is built on the first call and then reused. An operation must be listed here to be
// reachable.
const std::map<std::string, Op>& ops() {
  static const std::map<std::string, Op> table = {
      {"grant_testing_kit", op_grant_testing_kit}, {"complete_all_quests", op_complete_all_quests},
      {"complete_project", op_complete_project},   {"unlock_now", op_unlock_now},
      {"set_synergy", op_set_synergy},             {"fill_water", op_fill_water},
      {"add_feature", op_add_feature},             {"add_coins", op_add_coins},
      {"add_stars", op_add_stars},                 {"add_xp", op_add_xp},
      {"give_item", op_give_item},                 {"advance_time", op_advance_time},
      {"set_weather", op_set_weather},             {"set_season", op_set_season},
      {"spawn_crop", op_spawn_crop},               {"spawn_animal", op_spawn_animal},
      {"complete_quest", op_complete_quest},       {"spawn_spots", op_spawn_spots},
      {"reset_world", op_reset_world},
  };
  return table;
}

Json act_debug(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  // Comes before the payload is read, so outside a developer build every operation gets the same
  // answer.
  if (!s.dev_build()) return s.refuse("not_available");
  std::string op = s.p_key(payload, "op");
  if (s.failed()) return Json();
  auto it = ops().find(op);
  if (it == ops().end()) return s.refuse("bad_payload", "op");
  Json result = Json::object();
  result["op"] = op;
  // Both signs of failure are needed, since an operation can return true although a routine it
  // called has failed. The partly filled result is then dropped.
  if (!it->second(s, world, user, payload, result) || s.failed()) return Json();
  return result;
}

}  // namespace

void register_debug_action(ActionTable& t) { t.on("debug", act_debug); }

}  // namespace tw
