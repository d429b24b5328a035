// Cooking jobs on the stove and the building stations, meals, and rest.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "server/action_groups.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"
#include "server/text.hpp"

namespace tw {

namespace {

// Cooking jobs live as JSON records in the world's jobs array from the moment their ingredients
// are taken until the output is handed out. act_cook_start appends a record, act_cook_join adds a
// participant within a time window, and act_cook_collect pays out the output, over several visits
// when the bag is short of room. A job holds a slot at its station until collected_at is set, and
// prune_jobs drops it some time after that. Eating and resting work on the member record and the
// recent_actions log instead.
constexpr double kCollectedKeptSeconds = 3600.0;

// amount x (1 + pct / 100), halves away from zero. The product is formed before the one
// division, so a decimal half such as 50 x 1.15 = 57.5 stays exact and rounds up to 58.
int64_t with_bonus_pct(int64_t amount, double pct) {
  double x = static_cast<double>(amount) * (100.0 + pct) / 100.0;
  // Converting an infinity or NaN to int64_t is undefined, so a non-finite percentage leaves the
  // amount unchanged.
  if (!std::isfinite(x)) return amount;
  return static_cast<int64_t>(std::round(x));
}

// A job without a station counts as a stove job. recipe_station uses the same fallback, so the
// slot count in act_cook_start compares like with like.
std::string job_station(const Json& job) {
  std::string st = jstr(job, "station");
  return st.empty() ? "stove" : st;
}

std::string recipe_station(const RecipeDefinition& r) { return r.station.empty() ? "stove" : r.station; }

// Goes by the station in the furniture definition, not by the type id, so any piece with station
// "stove" will do. Types absent from the data are skipped.
bool kitchen_has_stove(const LocalServer& s, const Json& kitchen) {
  for (const auto& o : rec::room::objects(kitchen)) {
    const FurnitureDefinition* f = s.data().furniture.find(rec::placed::type(o));
    if (f && f->station == "stove") return true;
  }
  return false;
}

Json act_cook_start(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string id = s.p_key(payload, "recipe");
  if (s.failed()) return Json();
  const RecipeDefinition* recipe = s.data().recipes.find(id);
  if (!recipe) return s.refuse("unknown_recipe");
  if (!recipe->requires_feature.empty() && !s.has_feature(world, recipe->requires_feature)) {
    return s.refuse("needs_project");
  }
  std::string station = recipe_station(*recipe);
  int64_t slots = 1;
  if (station == "stove") {
    const Json& kitchen = jget(rec::world::rooms(world), "kitchen");
    if (!kitchen.is_object() || !rec::room::unlocked(kitchen)) return s.refuse("room_locked");
    if (!kitchen_has_stove(s, kitchen)) return s.refuse("need_station");
    // The upgrade replaces the stove's slot figure rather than adding to it: with the fallback
    // values, 2 jobs with the upgrade and 1 without.
    slots = rec::world::has_unlock(world, "kitchen_upgrade")
                ? s.cfg_int("cooking.upgraded_max_concurrent_jobs", 2)
                : to_int(s.cfg({"cooking", "station_slots", "stove"}), 1);
  } else {
    slots = to_int(s.cfg({"cooking", "station_slots", station}), 1);
  }
  // ready_at plays no part here: a finished dish nobody has collected still holds its slot, so a
  // one-slot stove answers stove_busy until it is emptied.
  int64_t open = 0;
  for (const auto& j : rec::world::jobs(world))
    if (j.is_object() && !rec::is_set(j, "collected_at") && job_station(j) == station) ++open;
  if (open >= slots) return s.refuse(station == "stove" ? "stove_busy" : "station_busy");
  // Ingredients go last, after all the refusals. When a later one is short, the earlier ones have
  // already left `world`, so this relies on a failed action being dropped as a whole.
  for (const auto& [item, qty] : recipe->ingredients) {
    if (qty <= 0) continue;
    if (!s.inv_take(world, item, qty)) return Json();
  }
  const double now = s.now();
  Json job = Json::object();
  job["id"] = LocalServer::uuid();
  job["recipe"] = id;
  job["station"] = station;
  job["started_by"] = user;
  job["participants"] = Json::array({user});
  job["coop"] = false;
  job["started_at"] = now;
  // A negative cooking time is treated as zero, so ready_at never precedes started_at.
  job["ready_at"] = now + static_cast<double>(std::max<int64_t>(0, recipe->cook_seconds));
  job["collected_at"] = nullptr;
  rec::arr(world, "jobs").push_back(job);
  s.dirty("jobs");
  Json r = Json::object();
  r["job"] = job["id"];
  r["recipe"] = id;
  r["station"] = station;
  return r;
}

// The pointer leads into the jobs array and dies when that array grows or is pruned, so callers
// must finish with it before prune_jobs runs. Null when no job has the id.
Json* find_job(Json& world, const std::string& id) {
  for (auto& j : rec::arr(world, "jobs"))
    if (j.is_object() && rec::job::id(j) == id) return &j;
  return nullptr;
}

Json act_cook_join(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string id = s.p_str(payload, "job", 36);
  if (s.failed()) return Json();
  Json* job = find_job(world, id);
  if (!job || rec::is_set(*job, "collected_at")) return s.refuse("no_job");
  // The starter is in the list from the beginning, so joining one's own job ends here too.
  for (const auto& p : rec::job::participants(*job))
    if (p.is_string() && p.get_ref<const std::string&>() == user) return s.refuse("already_joined");
  // The window runs from the start of cooking, not from readiness. With 180 seconds, a job started
  // at 1000 can be joined up to and including 1180. A job without a start time counts as just
  // started.
  double started = rec::job::started_at(*job).value_or(s.now());
  if (s.now() > started + s.cfg_num("cooking.join_window_seconds", 180.0)) {
    return s.refuse("too_late");
  }
  rec::arr(*job, "participants").push_back(user);
  (*job)["coop"] = true;
  s.dirty("jobs");
  Json r = Json::object();
  r["job"] = id;
  r["recipe"] = rec::job::recipe(*job);
  r["coop"] = true;
  return r;
}

// Collected jobs stay an hour so late patches still find them, then go.
void prune_jobs(LocalServer& s, Json& world) {
  Json& jobs = rec::arr(world, "jobs");
  const double cutoff = s.now() - kCollectedKeptSeconds;
  jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                            [&](const Json& j) {
                              // Open jobs have no collection time and stay, as do entries that are
                              // not objects. With now at 10000 the cutoff is 6400: a job collected
                              // at 6400 goes, one collected at 6401 stays.
                              auto at = j.is_object() ? rec::job::collected_at(j) : std::nullopt;
                              return at && *at <= cutoff;
                            }),
             jobs.end());
}

Json act_cook_collect(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string id = s.p_str(payload, "job", 36);
  if (s.failed()) return Json();
  Json* job = find_job(world, id);
  if (!job) return s.refuse("no_job");
  if (rec::is_set(*job, "collected_at")) return s.refuse("already_collected");
  const double now = s.now();
  // A job without ready_at counts as ready, so it cannot block its slot for good.
  if (now < rec::job::ready_at(*job).value_or(now)) return s.refuse("not_ready");
  const std::string recipe_id = rec::job::recipe(*job);
  const std::string station = job_station(*job);
  const bool coop_job = rec::job::coop(*job);
  const RecipeDefinition* recipe = s.data().recipes.find(recipe_id);
  Json r = Json::object();
  r["job"] = id;
  r["station"] = station;
  if (!recipe) {
    // A recipe gone from the data yields nothing, but its slot must not stay taken.
    (*job)["collected_at"] = now;
    job->erase("left");
    prune_jobs(s, world);
    s.dirty("jobs");
    r["item"] = nullptr;
    r["qty"] = 0;
    r["left"] = 0;
    r["xp"] = 0;
    r["coop"] = nullptr;
    return r;
  }
  // "left" exists only after a partial collection, so its absence marks the first visit, the only
  // one that pays experience and raises events. With an output of 5 and room for 3, the first
  // visit gives 3 and stores left = 2; the second gives 2 with no experience and closes the job.
  const bool first = !jhas(*job, "left");
  const int64_t amount = first ? recipe->output_quantity : jint(*job, "left");
  const std::string& output = recipe->output_item;
  int64_t got = s.bag_fit(world, output, amount);
  // Refused before the job is touched, so the whole remainder stays on the station for a later
  // try.
  if (got <= 0) return s.refuse("bag_full", output);
  int64_t left = std::max<int64_t>(0, amount - got);
  if (left > 0) {
    (*job)["left"] = left;
  } else {
    (*job)["collected_at"] = now;
    job->erase("left");
  }
  if (!s.inv_add(world, output, got)) return Json();

  int64_t xp = first ? recipe->xp_reward : 0;
  // Stays null in the answer unless this is the first collection of a shared stove job.
  Json coop;
  if (first && station == "stove") {
    if (coop_job) {
      // With 15 percent, 20 experience becomes 23. The raised figure is what both add_xp and the
      // answer get.
      xp = with_bonus_pct(xp, s.cfg_num("coop.bonus_pct", 15.0));
      coop = s.coop_bonus(world, user, "cook");
    }
    s.stat_inc(world, "cooked_total");
    s.quest_event(world, "cook", 1, recipe_id);
    Json ev = Json::object();
    ev["recipe"] = recipe_id;
    ev["coop"] = coop_job;
    s.feed(world, Json(user), "cook", ev);
    Json meta = Json::object();
    meta["recipe"] = recipe_id;
    if (coop_job)
      s.memory_once(world, Json(user), "first_coop_meal", "Our first meal together",
                    text::fill("We cooked %s side by side.", recipe->name), meta);
    s.memory_once(world, Json(user), "first_meal", "Home cooking",
                  text::fill("The first %s from our little kitchen.", recipe->name), meta);
  } else if (first) {
    // Other stations raise only a craft event: no cooked_total, feed entry, memory or shared
    // bonus, even if someone joined the job.
    s.quest_event(world, "craft", 1, recipe_id, "", station);
  }
  s.add_xp(world, user, xp);
  prune_jobs(s, world);
  s.dirty("jobs");
  r["item"] = output;
  r["qty"] = got;
  r["left"] = left;
  r["xp"] = xp;
  r["coop"] = std::move(coop);
  return r;
}

Json act_eat(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string item = s.p_key(payload, "item");
  if (s.failed()) return Json();
  const ItemDefinition* def = s.data().item(item);
  if (!def || !def->edible) return s.refuse("not_edible");
  bool together = s.partner_recent(world, user, {"eat"}, Json::object(),
                                   s.cfg_num("synergy.together_window_seconds", 300.0));
  if (!s.inv_take(world, item, 1)) return Json();
  // Integer division: a price of 57 adds 5 to the base 4, giving 9. Eaten together at 25 percent,
  // that is 11.25, rounded to 11.
  int64_t xp = s.cfg_int("eating.xp_per_meal", 4) + def->sell_price / 10;
  int64_t synergy = 0;
  if (together) {
    xp = with_bonus_pct(xp, s.cfg_num("eating.together_bonus_pct", 25.0));
    synergy = s.add_synergy(world, "eat_together");
    s.quest_event(world, "couple_eat_together");
    Json ev = Json::object();
    ev["kind"] = "eat_together";
    ev["item"] = item;
    s.feed(world, Json(user), "couple", ev);
    Json meta = Json::object();
    meta["item"] = item;
    s.memory_once(world, Json(user), "first_dinner_date", "Dinner for two",
                  text::fill("We shared %s together.", text::lower(def->name)), meta);
  }
  s.add_xp(world, user, xp);
  s.quest_event(world, "eat", 1, item);
  Json ev = Json::object();
  ev["item"] = item;
  ev["together"] = together;
  s.feed(world, Json(user), "eat", ev);

  const double now = s.now();
  double energy = 0.0, food = 0.0;
  if (Json* m = s.member_ptr(world, user)) {
    // The stored energy is a reading taken at energy_at, so it is brought forward to now before
    // the meal is added and the sum is capped. energy_at must be rewritten along with it, or the
    // same elapsed time would be counted again next time.
    double stored = rec::member::energy(*m);
    energy = std::min(s.cfg_num("energy.max", 100.0),
                      GameRules::energy_now(s.data(), stored, rec::member::energy_at(*m).value_or(now), now) +
                          static_cast<double>(def->energy));
    food = std::min(s.cfg_num("hunger.max", 100.0),
                    rec::member::food(*m) + static_cast<double>(def->food));
    (*m)["energy"] = energy;
    (*m)["energy_at"] = now;
    (*m)["food"] = food;
    (*m)["food_at"] = now;
    s.dirty("members");
  }
  Json r = Json::object();
  r["item"] = item;
  r["xp"] = xp;
  r["together"] = together;
  r["synergy"] = synergy;
  r["energy"] = energy;
  r["food"] = food;
  // These are the item's nominal values, not the change after capping: at 90 of 100 energy, an
  // item worth 25 answers energy 100 and energy_gain 25.
  r["energy_gain"] = def->energy;
  r["food_gain"] = def->food;
  return r;
}

// Sitting and sleeping restore nothing themselves. The refill comes with a later "rested" call,
// which looks up the sleep in recent_actions.
Json act_rest(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string kind = s.p_key(payload, "kind");
  if (s.failed()) return Json();
  const double now = s.now();
  if (kind == "rested") {
    const Json* latest = nullptr;
    for (const auto& e : rec::world::recent_actions(world)) {
      if (!e.is_object() || rec::entry::user(e) != user || rec::entry::action(e) != "rest") continue;
      // Earlier "rested" entries are passed over, so the latest real rest decides. A "sit" after
      // the sleep therefore makes the call fail.
      if (text::as_text(jget(rec::entry::payload(e), "kind")) == "rested") continue;
      if (!latest || rec::entry::t(e) >= rec::entry::t(*latest)) latest = &e;
    }
    // One sleep gives one refill: a sleep already turned into "rested" counts no more.
    const std::string used_key = "rested_sleep_" + user;
    // With 20 seconds, a sleep at 100 is refused at 119 and accepted at 120. The fallback -1
    // stands for no sleep used yet.
    if (!latest || text::as_text(jget(rec::entry::payload(*latest), "kind")) != "sleep" ||
        now - rec::entry::t(*latest) < s.cfg_num("energy.sleep_seconds", 20.0) ||
        jnum(rec::world::stats(world), used_key, -1.0) == rec::entry::t(*latest)) {
      return s.refuse("not_rested");
    }
    const double sleep_t = rec::entry::t(*latest);
    rec::obj(world, "stats")[used_key] = sleep_t;
    double energy = s.cfg_num("energy.max", 100.0);
    if (Json* m = s.member_ptr(world, user)) {
      (*m)["energy"] = energy;
      (*m)["energy_at"] = now;
      s.dirty("members");
    }
    Json r = Json::object();
    r["kind"] = "rested";
    r["energy"] = energy;
    return r;
  }
  if (kind != "sit" && kind != "sleep") return s.refuse("bad_payload", "kind");
  int64_t xp = 0;
  if (kind == "sleep") {
    std::string key = "nap_" + user;
    std::string today = s.day_key(world);
    // The stat holds the day of the last paid sleep, so each user earns the 3 experience once a
    // day; further sleeps that day succeed with 0.
    if (jstr(rec::world::stats(world), key) != today) {
      rec::obj(world, "stats")[key] = today;
      xp = 3;
      s.add_xp(world, user, xp);
    }
  }
  Json r = Json::object();
  r["kind"] = kind;
  r["xp"] = xp;
  return r;
}

}  // namespace

void register_cooking_actions(ActionTable& t) {
  t.on("cook_start", act_cook_start);
  t.on("cook_join", act_cook_join);
  t.on("cook_collect", act_cook_collect);
  t.on("eat", act_eat);
  t.on("rest", act_rest);
}

}  // namespace tw
