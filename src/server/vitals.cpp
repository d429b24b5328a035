// Energy and food reports, exhaustion, injury and healing.
#include "server/vitals.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "server/action_groups.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"

namespace tw {

namespace {

// A member without a reading time is treated as read just now, so the stored energy comes back
// with no elapsed time applied.
double energy_of(const LocalServer& s, const Json& m) {
  return GameRules::energy_now(s.data(), rec::member::energy(m),
                               rec::member::energy_at(m).value_or(s.now()), s.now());
}

// The setting is in hours and timestamps are in seconds: the default of 8 becomes 28800.
double danger_seconds(const LocalServer& s) { return s.cfg_num("health.danger_hours", 8.0) * 3600.0; }

// The timestamp doubles as the injury flag; act_heal clears it by writing null.
bool injured(const Json& m) { return rec::member::injured_at(m).has_value(); }

}  // namespace

void refresh_health(LocalServer& s, Json& world) {
  if (!jget(world, "members").is_array()) return;
  const double now = s.now();
  const double danger = danger_seconds(s);
  std::vector<std::string> newly_injured;
  for (Json& m : world["members"]) {
    // Injured members are skipped, so regaining energy or food does not undo an injury.
    if (!m.is_object() || injured(m)) continue;
    auto exhausted = rec::member::exhausted_at(m);
    if (!exhausted) continue;
    // Both values must be above zero, or the danger time keeps running. Recovery is tested before
    // the deadline, so a member who has both back recovers even when the deadline has already
    // passed.
    if (energy_of(s, m) > 0.0 && rec::member::food(m) > 0.0) {
      m["exhausted_at"] = nullptr;
      s.dirty("members");
    } else if (*exhausted + danger <= now) {
      // Injured from the moment the danger time ran out, not from when it was noticed.
      m["injured_at"] = *exhausted + danger;
      newly_injured.push_back(rec::member::user_id(m));
      s.dirty("members");
    }
  }
  // Feeding waits until the loop is over, because feed gets the whole world for writing while the
  // loop holds references into its members.
  for (const std::string& uid : newly_injured) s.feed(world, Json(uid), "injured");
}

void update_health(LocalServer& s, Json& world, const std::string& user) {
  Json* m = s.member_ptr(world, user);
  if (!m || injured(*m)) return;
  const double energy = energy_of(s, *m);
  const double food = rec::member::food(*m);
  const bool exhausted = rec::member::exhausted_at(*m).has_value();
  // Exhaustion starts when both values are zero and ends when both are above zero; with energy 0
  // and food 30 the current state simply stays. Testing for an existing timestamp keeps repeated
  // zero reports from restarting the danger time.
  if (energy <= 0.0 && food <= 0.0 && !exhausted) {
    (*m)["exhausted_at"] = s.now();
    s.dirty("members");
  } else if (energy > 0.0 && food > 0.0 && exhausted) {
    (*m)["exhausted_at"] = nullptr;
    s.dirty("members");
  }
}

namespace {

Json act_energy(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  const int64_t value = s.p_int(payload, "value", 0, 100);
  // Tells a report without food from one that reports food as 0; without food the stored value and
  // its time stay untouched.
  const bool has_food = !jget(payload, "food").is_null();
  const int64_t food = s.p_int(payload, "food", 0, 100, false);
  if (s.failed()) return Json();
  Json* m = s.member_ptr(world, user);
  if (!m) return s.refuse("no_world");
  // A report can only lower what the server holds; eating, resting and healing raise it.
  const double energy = std::min(static_cast<double>(value), energy_of(s, *m));
  (*m)["energy"] = energy;
  (*m)["energy_at"] = s.now();
  Json r = Json::object();
  // The answer carries the value now stored, not the one reported: with 40 held, a report of 70
  // returns 40.
  r["energy"] = energy;
  if (has_food) {
    const double stored = std::min(static_cast<double>(food), rec::member::food(*m));
    (*m)["food"] = stored;
    (*m)["food_at"] = s.now();
    r["food"] = stored;
  }
  s.dirty("members");
  return r;
}

Json act_heal(LocalServer& s, Json& world, const std::string& user, const Json&) {
  const Json& members = rec::world::members(world);
  // With a partner present, the action heals the other member, never the caller; alone, the caller
  // is the patient.
  const bool couple = members.size() >= 2;
  std::string patient = user;
  if (couple)
    for (const Json& m : members)
      if (m.is_object() && rec::member::user_id(m) != user) {
        patient = rec::member::user_id(m);
        break;
      }
  Json* pm = s.member_ptr(world, patient);
  if (!pm || !injured(*pm)) {
    Json* me = s.member_ptr(world, user);
    return s.refuse(couple && me && injured(*me) ? "partner_must_help" : "not_injured");
  }
  const double pct = couple ? s.cfg_num("health.partner_cost_pct", 50.0)
                            : s.cfg_num("health.solo_cost_pct", 100.0);
  // Rounds down, so 75 coins at 50 percent cost 37, and a single coin at 50 percent costs nothing.
  const double raw = std::floor(static_cast<double>(rec::world::coins(world)) * pct / 100.0);
  // The limit of 9e18 keeps the conversion inside the int64_t range.
  const int64_t cost = std::isfinite(raw) && raw > 0.0 ? static_cast<int64_t>(std::min(raw, 9e18)) : 0;
  if (cost > 0 && !s.spend(world, "coins", cost)) return Json();
  // Looked up again because spend has written to the world since the first pointer was taken.
  pm = s.member_ptr(world, patient);
  const double now = s.now();
  (*pm)["injured_at"] = nullptr;
  (*pm)["exhausted_at"] = nullptr;
  (*pm)["energy"] = s.cfg_num("health.heal_energy", 50.0);
  (*pm)["food"] = s.cfg_num("health.heal_food", 50.0);
  (*pm)["energy_at"] = now;
  (*pm)["food_at"] = now;
  Json p = Json::object();
  p["who"] = patient;
  p["cost"] = cost;
  s.feed(world, Json(user), "healed", p);
  s.dirty("members");
  s.dirty("wallet");
  Json r = Json::object();
  r["healed"] = patient;
  r["cost"] = cost;
  return r;
}

}  // namespace

void register_vitals_actions(ActionTable& t) {
  t.on("energy", act_energy);
  t.on("heal", act_heal);
  // act_energy does not start or end exhaustion itself; that is left to this hook.
  t.hooks.update_health = update_health;
}

}  // namespace tw
