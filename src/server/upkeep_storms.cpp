// Building upkeep, storms and repairs, the pen gate with escaped livestock, and uprooting.
#include "server/upkeep_storms.hpp"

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

namespace tw {

namespace {

// Bounds the storm catch-up however large the data sets it.
constexpr int64_t kMaxCatchUpSlots = 10000;

// Anything but an object becomes an empty one, so loops over the result run zero times and lookups
// find nothing.
const Json& cfg_map(const LocalServer& s, const std::vector<std::string>& path) {
  const Json& v = s.cfg(path);
  return v.is_object() ? v : json_empty_object();
}

// A day length of zero or less would make payments buy no time at all.
double game_day_seconds(const LocalServer& s) {
  return s.cfg_positive("clock.real_seconds_per_game_day", 1800.0);
}

}  // namespace

// An animal without a full home position counts as inside the pen. One with a position counts as
// outside when there is no farm area to test it against.
bool animal_in_pen(const LocalServer& s, const Json& animal) {
  auto hx = rec::animal::home_x(animal), hy = rec::animal::home_y(animal);
  if (!hx || !hy) return true;
  const AreaDefinition* farm = s.data().area("farm");
  return farm && GameRules::in_pen(farm->raw, Cell{*hx, *hy});
}

// ---------------------------------------------------------------- upkeep

void refresh_upkeep(LocalServer& s, Json& world) {
  if (!jget(world, "upkeep").is_object()) world["upkeep"] = Json::object();
  // With the defaults, 48 game days of 1800 seconds give 86400 seconds of grace.
  const double grace = s.cfg_num("upkeep.grace_days", 48.0) * game_day_seconds(s);
  for (const auto& [building, fee] : cfg_map(s, {"upkeep", "fees"}).items()) {
    (void)fee;
    if (!s.building_built(world, building)) continue;
    Json& upkeep = world["upkeep"];
    // An existing entry is left alone, so calling this repeatedly neither extends the grace nor
    // overwrites paid time.
    if (upkeep.contains(building)) continue;
    upkeep[building] = s.now() + grace;
    s.dirty("upkeep");
  }
}

namespace {

// Buys time for one built building, in one of the configured numbers of days. Validation and
// payment come first; the new end time is written only after the coins are spent.
Json act_pay_upkeep(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  const std::string building = s.p_key(payload, "building");
  const int64_t days = s.p_int(payload, "days", 1, 1000);
  if (s.failed()) return Json();
  const Json& fees = cfg_map(s, {"upkeep", "fees"});
  if (!fees.contains(building)) return s.refuse("bad_payload", "building");
  bool allowed = false;
  // If the setting is not an array, allowed stays false and every payment is refused.
  const Json& pay_days = s.cfg({"upkeep", "pay_days"});
  if (pay_days.is_array())
    for (const Json& d : pay_days)
      if (d.is_number() && to_int(d) == days) allowed = true;
  if (!allowed) return s.refuse("bad_payload", "days");
  if (!s.building_built(world, building)) return s.refuse("locked");
  // Fees are whole coins; the product saturates rather than wrapping.
  const int64_t fee = to_int(jget(fees, building), 0);
  // A fee of 20 for 7 days costs 140. The limit is tested as a double because converting a value
  // beyond the int64_t range would be undefined.
  const double raw_cost = static_cast<double>(fee) * static_cast<double>(days);
  const int64_t cost = raw_cost >= 9e18 ? INT64_MAX : static_cast<int64_t>(raw_cost);
  if (!s.spend(world, "coins", cost)) return Json();
  // Gives a building without an entry its grace first, so the payment is added to the grace
  // instead of replacing it.
  refresh_upkeep(s, world);
  Json& upkeep = rec::obj(world, "upkeep");
  // Time left is kept: with 1000 seconds remaining, 2 days of 1800 seconds reach 4600 seconds from
  // now. A lapsed building starts from now and gets 3600.
  const double until =
      std::max(jnum(upkeep, building, 0.0), s.now()) + static_cast<double>(days) * game_day_seconds(s);
  upkeep[building] = until;
  Json p = Json::object();
  p["building"] = building;
  p["days"] = days;
  p["cost"] = cost;
  s.feed(world, Json(user), "upkeep_paid", p);
  s.dirty("upkeep");
  Json r = Json::object();
  r["building"] = building;
  r["paid_until"] = until;
  r["cost"] = cost;
  return r;
}

}  // namespace

// ---------------------------------------------------------------- storms

void refresh_storms(LocalServer& s, Json& world) {
  const GameData& gd = s.data();
  const double now = s.now();
  if (!jget(world, "damage").is_object()) world["damage"] = Json::object();

  // Names are gathered first, since erasing from the object while iterating over it would break
  // the loop. Finished repairs leave before the storms are judged, so such a building can be hit
  // again in this same call.
  std::vector<std::string> finished;
  for (const auto& [building, entry] : world["damage"].items()) {
    auto until = rec::opt_num(entry, "repair_until");
    if (until && *until <= now) finished.push_back(building);
  }
  for (const std::string& b : finished) {
    world["damage"].erase(b);
    Json p = Json::object();
    p["building"] = b;
    s.feed(world, Json(), "repaired", p);
    s.dirty("damage");
  }

  const int64_t slot_len = GameRules::slot_seconds(gd);
  // Slots are numbered from time zero: with 600-second slots, second 1500 falls in slot 2.
  const int64_t current = static_cast<int64_t>(std::floor(now / static_cast<double>(slot_len)));
  auto judged = rec::world::storm_slot(world);
  // A world without a recorded slot starts at the present one and suffers no storms from the past.
  if (!judged) {
    world["storm_slot"] = current;
    return;
  }
  // Each slot is judged once. This also covers a clock that has moved back.
  if (*judged >= current) return;

  const int64_t catch_up = std::clamp<int64_t>(s.cfg_int("storms.catch_up_slots", 48), 0, kMaxCatchUpSlots);
  const int64_t hits = s.cfg_int("storms.buildings_hit", 2);
  const Json& repairs = cfg_map(s, {"storms", "repairs"});
  const RulesContext ctx = s.ctx(world);
  const int64_t seed = rec::world::seed(world);
  // Only the newest slots are examined: with 10 judged, 100 current and a catch-up of 48, the loop
  // runs from 53 to 100 and skips 11 to 52. A catch-up of 0 starts past the current slot, so it
  // judges none.
  for (int64_t slot = std::max(*judged + 1, current - catch_up + 1); slot <= current; ++slot) {
    if (GameRules::weather_for_slot(gd, ctx, slot) != "storm") continue;
    std::vector<std::string> candidates;
    for (const auto& [building, entry] : repairs.items()) {
      (void)entry;
      // Buildings already damaged are left out, including those hit by an earlier slot of this
      // loop, so their damage entry and any running repair are not overwritten.
      if (s.building_built(world, building) && !s.building_damaged(world, building))
        candidates.push_back(building);
    }
    // The pick below is an index, so a fixed order is needed for the same seed and slot to choose
    // the same building.
    std::sort(candidates.begin(), candidates.end());
    Json hit = Json::array();
    for (int64_t i = 0; i < hits && !candidates.empty(); ++i) {
      // The choice follows from the seed, the slot and i alone, not from the random generator, so
      // it does not depend on when the catch-up runs.
      const size_t k = static_cast<size_t>(GameRules::hash32(seed, slot + 3333333 + i) %
                                           static_cast<int64_t>(candidates.size()));
      Json entry = Json::object();
      // Dated to the start of the storm's slot, not to now: slot 3 of 600 seconds gives 1800.
      entry["at"] = slot * slot_len;
      rec::obj(world, "damage")[candidates[k]] = std::move(entry);
      hit.push_back(candidates[k]);
      // Removed so that one storm cannot hit a building twice; the loop ends early when none
      // remain.
      candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (hit.empty()) continue;
    Json p = Json::object();
    p["buildings"] = std::move(hit);
    s.feed(world, Json(), "storm_damage", p);
    s.dirty("damage");
  }
  // Advanced even when no storm was found, so these slots are not judged again.
  world["storm_slot"] = current;
}

namespace {

// Only starts a repair. The damage entry stays, now with an end time, until refresh_storms finds
// that time passed and removes it.
Json act_repair(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  const std::string building = s.p_key(payload, "building");
  if (s.failed()) return Json();
  const Json& entry = jget(cfg_map(s, {"storms", "repairs"}), building);
  if (!entry.is_object()) return s.refuse("bad_payload", "building");
  const Json& damage = jget(rec::world::damage(world), building);
  if (!damage.is_object()) return s.refuse("not_damaged");
  // A running repair is refused, so it cannot be paid for twice or have its end time reset.
  if (rec::is_set(damage, "repair_until")) return s.refuse("already_repairing");
  const int64_t coins = jint(entry, "coins", 0);
  const int64_t wood = jint(entry, "wood", 0);
  if (!s.spend(world, "coins", coins)) return Json();
  if (!s.inv_take(world, "wood", wood)) return Json();
  // These are real hours, not game hours: 1.5 adds 5400 seconds. Without the setting, the repair
  // is done at the next refresh.
  const double until = s.now() + jnum(entry, "hours", 0.0) * 3600.0;
  // Looked up again by key, because the bag write above may have moved the world's children and
  // left the earlier reference stale.
  rec::obj(world, "damage")[building]["repair_until"] = until;
  Json p = Json::object();
  p["building"] = building;
  p["until"] = until;
  s.feed(world, Json(user), "repair_started", p);
  s.dirty("damage");
  Json r = Json::object();
  r["building"] = building;
  r["repair_until"] = until;
  r["coins"] = coins;
  r["wood"] = wood;
  return r;
}

// ---------------------------------------------------------------- gate

Json act_gate(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  const Json& v = jget(payload, "open");
  if (!v.is_boolean()) return s.refuse("bad_payload", "open");
  const bool open = v.get<bool>();
  // Closing is always allowed, so livestock can be kept in even while the fence is unpaid
  // or storm-damaged; opening needs a working fence.
  if (open && !s.has_feature(world, "fence")) return s.refuse("locked");
  Json& farm = rec::obj(world, "farm");
  if (open) {
    // Opening a gate that is already open keeps its first time; otherwise repeated calls would
    // keep postponing the escape.
    const bool was_open = rec::farm::gate_open(farm);
    auto opened = rec::farm::gate_opened_at(farm);
    farm["gate_opened_at"] = was_open && opened ? *opened : s.now();
  } else {
    farm["gate_opened_at"] = nullptr;
  }
  farm["gate_open"] = open;
  s.dirty("farm");
  Json r = Json::object();
  r["open"] = open;
  return r;
}

}  // namespace

// Works in two stages: livestock that has had an open gate long enough is marked as escaped, then
// each escaped animal eats the crops due since its last meal. The second stage runs even with the
// gate closed, since closing it does not bring animals back.
void refresh_gate(LocalServer& s, Json& world) {
  const GameData& gd = s.data();
  const double now = s.now();
  const double delay = std::max(0.0, s.cfg_num("animals.gate_escape_after_seconds", 60.0));
  // Must be above zero, because the feeding loop advances by it and would otherwise never end.
  const double interval = s.cfg_positive("animals.escaped_eat_interval_seconds", 300.0);

  const Json& farm = rec::world::farm(world);
  if (jbool(rec::world::features(world), "fence", false) && rec::farm::gate_open(farm)) {
    auto opened = rec::farm::gate_opened_at(farm);
    if (!opened) {
      // An open gate that lost its time starts counting from now.
      rec::obj(world, "farm")["gate_opened_at"] = now;
      opened = now;
    }
    if (*opened + delay <= now && jget(world, "animals").is_array()) {
      int64_t count = 0;
      for (Json& a : world["animals"]) {
        if (!a.is_object() || rec::animal::escaped_at(a)) continue;
        const AnimalDefinition* def = gd.animals.find(rec::animal::species(a));
        if (!def || def->kind != "livestock" || !animal_in_pen(s, a)) continue;
        auto ate = rec::animal::ate_at(a);
        // A recent ate_at holds the animal back until the delay has passed since then.
        if (ate && now - *ate < delay) continue;
        // The escape is dated to when it became possible, not to this call. With the gate opened
        // at 1000, a delay of 60 and a last meal at 1500, it is 1560 even if now is 5000.
        double t = *opened + delay;
        if (auto born = rec::animal::born_at(a)) t = std::max(t, *born);
        if (ate) t = std::max(t, *ate + delay);
        a["escaped_at"] = t;
        // Starts the feeding clock at the escape, so the first crop is lost one full interval
        // later.
        a["ate_at"] = t;
        ++count;
      }
      if (count > 0) {
        Json p = Json::object();
        p["count"] = count;
        s.feed(world, Json(), "animals_escaped", p);
        s.dirty("animals");
      }
    }
  }

  // Times and ids are kept instead of pointers, which would not survive changes to the world.
  // Sorting lets the earliest escaped animal eat first, with equal times settled by id.
  std::vector<std::pair<double, std::string>> escaped;
  for (const Json& a : rec::world::animals(world))
    if (a.is_object())
      if (auto at = rec::animal::escaped_at(a)) escaped.emplace_back(*at, rec::animal::id(a));
  std::sort(escaped.begin(), escaped.end());

  auto find_animal = [&](const std::string& id) -> Json* {
    if (!jget(world, "animals").is_array()) return nullptr;
    for (Json& a : world["animals"])
      if (a.is_object() && rec::animal::id(a) == id && rec::animal::escaped_at(a)) return &a;
    return nullptr;
  };
  for (const auto& [at, id] : escaped) {
    Json* a = find_animal(id);
    if (!a) continue;
    double t = rec::animal::ate_at(*a).value_or(at);
    const std::string name = rec::animal::name(*a);
    // Each pass is one meal. With an interval of 300, a last meal at 1000 and now at 1700, crops
    // go at 1300 and 1600; t ends at 1600, so the remaining 100 seconds count toward the next
    // call.
    while (t + interval <= now) {
      // The earliest-planted field crop; orchard trees and greenhouse plots are never eaten.
      int64_t best = -1;
      double best_at = 0.0;
      std::string best_id;
      const Json& crops = rec::world::crops(world);
      for (size_t i = 0; i < crops.size(); ++i) {
        const Json& c = crops[i];
        if (!c.is_object() || !jget(c, "plot").is_number() || rec::crop::plot(c) >= 10000) continue;
        const CropDefinition* def = gd.crops.find(rec::crop::crop(c));
        if (!def || def->orchard) continue;
        // A crop without a planting time counts as planted at 0 and is therefore eaten before
        // dated ones.
        const double pa = rec::crop::planted_at(c).value_or(0.0);
        const std::string cid = rec::crop::id(c);
        // Equal planting times are settled by the smaller id, so the choice does not depend on the
        // list order.
        if (best < 0 || pa < best_at || (pa == best_at && cid < best_id)) {
          best = static_cast<int64_t>(i);
          best_at = pa;
          best_id = cid;
        }
      }
      // With nothing to eat, the clock jumps to now; otherwise the missed meals would pile up and
      // strip crops planted later.
      if (best < 0) {
        t = now;
        break;
      }
      t += interval;
      // Copied before the erase, which destroys the crop it is read from.
      const std::string crop_id = rec::crop::crop(crops[static_cast<size_t>(best)]);
      world["crops"].erase(world["crops"].begin() + static_cast<std::ptrdiff_t>(best));
      Json p = Json::object();
      p["name"] = name;
      p["crop"] = crop_id;
      s.feed(world, Json(), "animal_ate", p);
      s.dirty("farm");
    }
    // Found again: the feed writes may have moved the animal list.
    if (Json* again = find_animal(id)) (*again)["ate_at"] = t;
  }
}

namespace {

// Removes the active crop from a cell without putting anything in the bag.
Json act_uproot(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  const int64_t cell = s.p_cell(payload);
  if (s.failed()) return Json();
  Json* crop = active_crop(s, world, cell);
  if (!crop) return Json();
  // Taken now because the erase below leaves the crop pointer stale.
  const std::string crop_id = rec::crop::crop(*crop);
  world["crops"].erase(world["crops"].begin() + crop_index(world, cell));
  s.dirty("farm");
  Json r = Json::object();
  r["plot"] = cell;
  r["crop"] = crop_id;
  return r;
}

}  // namespace

void register_upkeep_actions(ActionTable& t) {
  t.on("pay_upkeep", act_pay_upkeep);
  t.on("repair", act_repair);
  t.on("gate", act_gate);
  t.on("uproot", act_uproot);
}

}  // namespace tw
