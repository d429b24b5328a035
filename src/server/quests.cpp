// Quest rows per period, the day's and week's picks, quest events, stat goals and the Life
// Book's chapter completion.
#include <algorithm>

#include "core/game_data.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"

namespace tw {

namespace {

// The definition's count is copied into the row and progress is measured against that copy, so a
// changed definition leaves rows already dealt as they are.
Json make_row(const QuestDefinition& def, const std::string& period) {
  Json r = Json::object();
  r["quest_id"] = def.id;
  r["kind"] = def.kind;
  r["period"] = period;
  r["progress"] = 0;
  r["target"] = def.count;
  r["completed_at"] = nullptr;
  r["claimed_at"] = nullptr;
  return r;
}

bool has_period(const Json& quests, const std::string& period) {
  for (const auto& row : quests)
    if (rec::quest_row::period(row) == period) return true;
  return false;
}

}  // namespace

bool LocalServer::quest_row_current(const Json& world, const Json& row) const {
  std::string p = rec::quest_row::period(row);
  return p == "all" || p == day_key(world) || p == week_key(world);
}

// Once a row of the current day or week exists, further calls in that period deal nothing. A pick
// that stores no row, for want of definitions or with a count of 0, is tried again on the next
// call.
void LocalServer::ensure_quests(Json& world) {
  auto pick = [&](const std::string& kind, const std::string& period, int64_t n) {
    std::vector<const QuestDefinition*> defs;
    for (const auto& [id, def] : _data.quests)
      if (def.kind == kind) defs.push_back(&def);
    // Shuffling the whole list and cutting it to n gives n different quests; with fewer than n
    // definitions all of them are dealt.
    _rng.shuffle(defs);
    // A negative count would turn into a huge size_t in the cast below and keep every definition.
    if (n < 0) n = 0;
    if (defs.size() > static_cast<size_t>(n)) defs.resize(static_cast<size_t>(n));
    if (defs.empty()) return;
    Json& quests = rec::obj(world, "quests");
    rec::make_room(quests, defs.size());
    // The period in the key lets the same quest come up again on another day without overwriting
    // its earlier row.
    for (const QuestDefinition* d : defs) quests[d->id + "|" + period] = make_row(*d, period);
    dirty("quests");
  };
  std::string today = day_key(world);
  if (!has_period(rec::world::quests(world), today))
    pick("daily", today, cfg_int("daily.quests_per_day", 3));
  std::string week = week_key(world);
  if (!has_period(rec::world::quests(world), week))
    pick("weekly", week, cfg_int("daily.weekly_per_week", 2));
}

// Adds only what is absent, so existing rows keep their progress and definitions added later get
// rows in older worlds.
void LocalServer::ensure_progress_rows(Json& world) {
  Json& quests = rec::obj(world, "quests");
  for (const auto& [id, def] : _data.quests) {
    if (def.kind != "long" && def.kind != "couple" && def.kind != "chapter") continue;
    std::string key = id + "|all";
    if (!quests.contains(key)) quests[key] = make_row(def, "all");
  }
  Json& book = rec::obj(world, "life_book");
  for (const auto& ch : _data.chapters) {
    std::string cid = ch.id();
    if (cid.empty() || book.contains(cid)) continue;
    Json r = Json::object();
    r["chapter_id"] = cid;
    r["completed_at"] = nullptr;
    r["claimed_at"] = nullptr;
    book[cid] = std::move(r);
  }
  Json& projects = rec::obj(world, "projects");
  for (const auto& [id, def] : _data.projects) {
    if (!def.available || projects.contains(id)) continue;
    Json r = Json::object();
    r["project_id"] = id;
    r["contributions"] = Json::object();
    r["contributors"] = Json::object();
    r["completed_at"] = nullptr;
    projects[id] = std::move(r);
  }
}

void LocalServer::quest_event(Json& world, const std::string& event, int64_t amount,
                              const std::string& target, const std::string& room,
                              const std::string& category) {
  if (amount <= 0) return;
  if (!rec::world::quests(world).is_object() || rec::world::quests(world).empty()) return;
  std::string today = day_key(world), week = week_key(world);
  bool changed = false;
  for (auto& row : world["quests"]) {
    if (!row.is_object() || rec::is_set(row, "completed_at")) continue;
    std::string period = rec::quest_row::period(row);
    if (period != "all" && period != today && period != week) continue;
    const QuestDefinition* def = _data.quest_def(rec::quest_row::quest_id(row));
    if (!def || def->event != event) continue;
    // A definition's target may match the event's target or its category: "fish" accepts an event
    // that has "fish" as either. An empty definition target puts no limit on the event.
    if (!def->target.empty() &&
        !((!target.empty() && def->target == target) || (!category.empty() && def->target == category)))
      continue;
    if (!def->room.empty() && (room.empty() || def->room != room)) continue;
    int64_t goal = rec::quest_row::target(row);
    int64_t progress = rec::quest_row::progress(row);
    // Comparing with the remainder avoids overflow in progress + amount. With goal 10 and progress
    // 8, an amount of 5 exceeds 2 and gives 10, while 1 gives 9.
    int64_t next = amount > goal - progress ? goal : progress + amount;
    row["progress"] = next;
    if (next >= goal) row["completed_at"] = _now;
    changed = true;
  }
  if (changed) dirty("quests");
}

// Stat goals are recomputed from the world's present state, so progress can drop again until the
// row completes. They run before the chapters, so a goal reached here can complete its chapter in
// the same call.
void LocalServer::refresh_goals(Json& world) {
  if (rec::world::quests(world).is_object() && !rec::world::quests(world).empty()) {
    int64_t harvest_types = static_cast<int64_t>(jarr(rec::world::stats(world), "harvest_types").size());
    int64_t animals = static_cast<int64_t>(rec::world::animals(world).size());
    bool changed = false;
    for (auto& row : world["quests"]) {
      if (!row.is_object() || rec::quest_row::period(row) != "all" ||
          rec::is_set(row, "completed_at"))
        continue;
      const QuestDefinition* def = _data.quest_def(rec::quest_row::quest_id(row));
      if (!def || def->stat.empty()) continue;
      int64_t value = def->stat == "distinct_harvest_types" ? harvest_types
                      : def->stat == "animals_owned"       ? animals
                                                           : 0;
      int64_t goal = rec::quest_row::target(row);
      // Progress is capped while the raw value decides completion: 7 animals for a goal of 5 store
      // 5 and complete the row.
      int64_t progress = std::min(goal, value);
      if (progress == rec::quest_row::progress(row)) continue;
      row["progress"] = progress;
      if (value >= goal) row["completed_at"] = _now;
      changed = true;
    }
    if (changed) dirty("quests");
  }

  if (!rec::world::life_book(world).is_object() || rec::world::life_book(world).empty()) return;
  const Json& quests = rec::world::quests(world);
  bool changed = false;
  for (const auto& ch : _data.chapters) {
    std::string cid = ch.id();
    // life_book is known to exist here, so this access inserts nothing and the `quests` reference
    // into the same world stays valid.
    Json& book = world["life_book"];
    auto it = book.find(cid);
    if (it == book.end() || !it->is_object() || rec::is_set(*it, "completed_at")) continue;
    bool all_done = true;
    for (const auto& goal : ch.goals()) {
      // Goals are looked up by their "all" row only; a missing row reads as not completed and
      // holds the chapter open.
      const Json& row = jget(quests, jstr(goal, "id") + "|all");
      if (!rec::is_set(row, "completed_at")) {
        all_done = false;
        break;
      }
    }
    if (!all_done) continue;
    (*it)["completed_at"] = _now;
    changed = true;
  }
  if (changed) dirty("life_book");
}

}  // namespace tw
