// Actions that need both members or reward the couple: moments, project contributions,
// quest claims and the daily bonus.
#include <string>

#include "core/game_data.hpp"
#include "server/action_groups.hpp"
#include "server/couple_actions.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"

namespace tw {
namespace {

// Checks that shared moments, project contributions and quest claims are earned, then pays them in
// experience, synergy, coins or stars. A kiss or hand-holding takes two calls: one member's
// couple_request, then the other's couple_action, which must find that request in recent_actions;
// a nap is matched to the partner's sleep instead. Contributions go through contribute, which
// calls complete_project_rewards once every requirement is met. What has already been used or paid
// is remembered in the world's stats, quests and projects objects, so those marks are what prevent
// a second payment.
struct Moment {
  const char* kind;
  const char* title;
  const char* text;
};
// The kind also forms the memory key, such as "first_kiss", so changing it here changes the key
// handed to memory_once. A kind without a row gets no memory.
constexpr Moment kMoments[] = {
    {"kiss", "Our first kiss here", "A little kiss in our tansywick."},
    {"hold_hands", "Hand in hand", "We walked around holding hands."},
    {"nap", "Nap time together", "We fell asleep side by side."},
};

// With `mine` false this looks at entries by anyone other than `user`. On equal times the later
// entry in the log wins. The pointer is good only while recent_actions is unchanged; null when
// nothing matches.
const Json* latest_entry(const Json& world, const std::string& user, bool mine, const std::string& action) {
  const Json* best = nullptr;
  for (const Json& e : rec::world::recent_actions(world)) {
    if (!e.is_object()) continue;
    bool is_mine = rec::entry::user(e) == user;
    if (is_mine != mine || rec::entry::action(e) != action) continue;
    if (!best || rec::entry::t(e) >= rec::entry::t(*best)) best = &e;
  }
  return best;
}

// Changes nothing in the world. Its use lies in the logged action, whose time and kind
// act_couple_action reads later. A nap takes no request, so that kind is refused.
Json act_couple_request(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  std::string kind = s.p_key(payload, "kind");
  if (s.failed()) return Json();
  if (kind != "kiss" && kind != "hold_hands") return s.refuse("bad_payload", "kind");
  if (rec::world::members(world).size() < 2) return s.refuse("no_partner");
  Json r = Json::object();
  r["kind"] = kind;
  return r;
}

Json act_couple_action(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string kind = s.p_key(payload, "kind");
  if (s.failed()) return Json();
  const double now = s.now();
  if (kind == "kiss" || kind == "hold_hands") {
    // Only the partner's newest request counts: if they ask for a kiss and then to hold hands,
    // answering the kiss is refused.
    const Json* req = latest_entry(world, user, false, "couple_request");
    bool ready = req && now - rec::entry::t(*req) <= s.cfg_num("synergy.request_window_seconds", 90.0) &&
                 jstr(rec::entry::payload(*req), "kind") == kind;
    if (ready) {
      // One request pays for one moment. With a request at 100 and an answer at 130, a second try
      // at 140 finds the answer at 130 and is refused. A couple_action of any kind since the
      // request uses it up.
      for (const Json& e : rec::world::recent_actions(world))
        if (rec::entry::user(e) == user && rec::entry::action(e) == "couple_action" &&
            rec::entry::t(e) >= rec::entry::t(*req))
          ready = false;
    }
    if (!ready) return s.refuse("partner_not_ready");
  } else if (kind == "nap") {
    // The partner's latest sleep within the window; each sleep makes one nap.
    const Json* sleep = nullptr;
    for (const Json& e : rec::world::recent_actions(world)) {
      if (rec::entry::user(e) == user || rec::entry::action(e) != "rest") continue;
      if (jstr(rec::entry::payload(e), "kind") != "sleep") continue;
      if (now - rec::entry::t(e) > s.cfg_num("synergy.together_window_seconds", 300.0)) continue;
      if (!sleep || rec::entry::t(e) >= rec::entry::t(*sleep)) sleep = &e;
    }
    // nap_sleep_t keeps the time of the last sleep turned into a nap, and -1 stands for none. The
    // same sleep cannot pay twice, but a newer one can.
    if (!sleep || jnum(rec::world::stats(world), "nap_sleep_t", -1.0) == rec::entry::t(*sleep)) {
      return s.refuse("partner_not_ready");
    }
    double sleep_t = rec::entry::t(*sleep);
    rec::obj(world, "stats")["nap_sleep_t"] = sleep_t;
  } else {
    return s.refuse("bad_payload", "kind");
  }

  // Every moment pays its experience; only the synergy gain has a daily cap, and only a kind
  // with a gain counts toward it.
  const int64_t gained = s.add_synergy(world, kind);
  s.add_xp(world, user, 2);
  s.quest_event(world, "couple_" + kind);
  Json fp = Json::object();
  fp["kind"] = kind;
  s.feed(world, Json(user), "couple", fp);
  for (const Moment& m : kMoments)
    if (kind == m.kind) s.memory_once(world, Json(user), std::string("first_") + m.kind, m.title, m.text, fp);
  Json r = Json::object();
  r["kind"] = kind;
  r["synergy"] = gained;
  return r;
}

Json act_contribute(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string project = s.p_key(payload, "project");
  if (s.failed()) return Json();
  std::string resource = s.p_key(payload, "resource");
  if (s.failed()) return Json();
  // contribute has no lower bound of its own, so the range here is what keeps zero and negative
  // amounts away from it.
  int64_t qty = s.p_int(payload, "qty", 1, 100000);
  if (s.failed()) return Json();
  return contribute(s, world, user, project, resource, qty);
}

Json act_claim_quest(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string quest = s.p_key(payload, "quest");
  if (s.failed()) return Json();
  std::string period = s.p_str(payload, "period", 16);
  if (s.failed()) return Json();
  const QuestDefinition* def = s.data().quest_def(quest);
  // Chapter quests are never claimed through this action and look the same as unknown ones.
  if (!def || def->kind == "chapter") return s.refuse("unknown_quest");
  Json& quests = rec::obj(world, "quests");
  std::string key = quest + "|" + period;
  // contains must come first, because indexing a missing key would insert an empty row into the
  // quests.
  if (!quests.contains(key) || !rec::is_set(quests[key], "completed_at")) {
    return s.refuse("not_complete");
  }
  if (rec::is_set(quests[key], "claimed_at")) return s.refuse("already_claimed");
  // A finished quest can be claimed only while its day or week is still running; yesterday's row
  // is refused even if it was completed. Rows with period "all" do not expire.
  if (period != s.day_key(world) && period != s.week_key(world) && period != "all") {
    return s.refuse("expired");
  }
  quests[key]["claimed_at"] = s.now();
  quests[key]["claimed_by"] = user;
  // Coins take the task route, with its multiplier and caps, while stars are added directly. The
  // answer repeats the defined reward, which may differ from the coins that arrive.
  s.earn_task(world, jint(def->reward, "coins", 0));
  if (s.failed()) return Json();
  s.earn(world, "cozy_stars", jint(def->reward, "cozy_stars", 0));
  s.dirty("quests");
  Json r = Json::object();
  r["quest"] = quest;
  r["reward"] = def->reward;
  return r;
}

Json act_claim_daily_bonus(LocalServer& s, Json& world, const std::string&, const Json&) {
  std::string today = s.day_key(world);
  if (jstr(rec::world::stats(world), "daily_bonus_day") == today) {
    return s.refuse("already_claimed");
  }
  // `any` is needed because a day without quest rows would leave `all` true and pay for nothing.
  // Weekly and "all" rows are skipped, and a completed quest counts whether or not it was claimed.
  bool any = false, all = true;
  for (const Json& row : rec::world::quests(world)) {
    if (rec::quest_row::period(row) != today) continue;
    any = true;
    if (!rec::is_set(row, "completed_at")) all = false;
  }
  if (!any || !all) return s.refuse("not_complete");
  rec::obj(world, "stats")["daily_bonus_day"] = today;
  int64_t coins = s.cfg_int("daily.bonus_coins", 30);
  int64_t stars = s.cfg_int("daily.bonus_stars", 1);
  int64_t paid = s.earn_task(world, coins);
  int64_t before = rec::world::cozy_stars(world);
  s.earn(world, "cozy_stars", stars);
  s.dirty("quests");
  // What actually reached the wallet, after the multiplier and the caps.
  Json r = Json::object();
  r["coins"] = paid;
  // Measured as a difference, so the answer shows the stars that were really added.
  r["cozy_stars"] = rec::world::cozy_stars(world) - before;
  return r;
}

}  // namespace

Json contribute(LocalServer& s, Json& world, const std::string& user, const std::string& project,
                const std::string& resource, int64_t qty) {
  const ProjectDefinition* def = s.data().projects.find(project);
  if (!def || !def->available) return s.refuse("not_available");
  Json& projects = rec::obj(world, "projects");
  // The row is created by the first contribution. Something other than an object under this id is
  // replaced, so the code below can rely on the fields.
  if (!projects.contains(project) || !projects[project].is_object()) {
    Json row = Json::object();
    row["project_id"] = project;
    row["contributions"] = Json::object();
    row["contributors"] = Json::object();
    row["completed_at"] = nullptr;
    projects[project] = row;
  }
  if (rec::is_set(projects[project], "completed_at")) return s.refuse("already_complete");
  if (!def->requirements.contains(resource)) return s.refuse("not_needed");
  int64_t need = *def->requirements.find(resource);
  int64_t have = jint(jobj(projects[project], "contributions"), resource, 0);
  if (have >= need) return s.refuse("already_enough");
  // Never takes more than is missing: with 50 needed, 40 given and 30 offered, only 10 leave the
  // bag or wallet.
  int64_t amount = std::min(qty, need - have);
  if (resource == "coins") {
    if (!s.spend(world, "coins", amount)) return Json();
  } else if (!s.inv_take(world, resource, amount)) {
    return Json();
  }
  Json& row = rec::obj(world, "projects")[project];
  rec::obj(row, "contributions")[resource] = have + amount;
  // One running total per user across all resources: 10 coins and 5 of an item make 15.
  Json& by = rec::obj(row, "contributors");
  by[user] = jint(by, user, 0) + amount;
  s.quest_event(world, "contribute", 1, project);
  Json fp = Json::object();
  fp["project"] = project;
  fp["resource"] = resource;
  fp["amount"] = amount;
  s.feed(world, Json(user), "contribute", fp);

  bool done = true;
  // Read after the new amount was stored, so this contribution can be the one that finishes the
  // project.
  const Json& given = jobj(rec::obj(world, "projects")[project], "contributions");
  for (const auto& [res, req] : def->requirements)
    if (jint(given, res, 0) < req) done = false;
  // Comes after the contribution's own feed entry, so the feed shows the contribution before the
  // completion.
  if (done) complete_project_rewards(s, world, user, project);
  s.dirty("projects");
  Json r = Json::object();
  r["project"] = project;
  r["resource"] = resource;
  r["amount"] = amount;
  r["completed"] = done;
  return r;
}

// Does not check whether the project is already complete: a second call would pay the stars again.
// contribute guards against that by refusing finished projects.
void complete_project_rewards(LocalServer& s, Json& world, const std::string& user, const std::string& project) {
  const ProjectDefinition* def = s.data().projects.find(project);
  if (!def) return;
  rec::obj(world, "projects")[project]["completed_at"] = s.now();
  const Json& reward = def->reward;
  std::string feature = jstr(reward, "feature");
  if (!feature.empty()) {
    rec::obj(world, "features")[feature] = true;
    // The hook may be unset, in which case the building stays where it is. It runs once the
    // feature flag is on, since it is meant for a building already on the farm.
    if (const auto& settle = s.actions().hooks.settle_building) settle(s, world, feature);
    s.dirty("world");
    if (feature == "second_floor") {
      Json& rooms = rec::obj(world, "rooms");
      if (rooms.contains("attic") && rooms["attic"].is_object()) {
        rooms["attic"]["unlocked"] = true;
        // Starts the attic's spot clock at the moment of unlocking, so the time it spent locked
        // does not count.
        rooms["attic"]["spots_updated_at"] = s.now();
        s.dirty("room:attic");
      }
    }
  }
  s.earn(world, "cozy_stars", jint(reward, "cozy_stars", 0));
  s.quest_event(world, "project_complete", 1, project);
  Json fp = Json::object();
  fp["project"] = project;
  fp["feature"] = feature.empty() ? Json() : Json(feature);
  s.feed(world, Json(user), "project_complete", fp);
  const Json& mem = def->memory;
  Json meta = Json::object();
  meta["project"] = project;
  s.memory(world, Json(user), "project_" + project, jstr(mem, "title", def->name),
           jstr(mem, "description", "We finished a project together."), meta);
}

void register_couple_actions(ActionTable& t) {
  t.on("couple_request", act_couple_request);
  t.on("couple_action", act_couple_action);
  t.on("contribute", act_contribute);
  t.on("claim_quest", act_claim_quest);
  t.on("claim_daily_bonus", act_claim_daily_bonus);
}

}  // namespace tw
