// Life Book chapters, unlocks bought with cozy stars, notes to the partner and memories.
#include <algorithm>
#include <string>

#include "core/game_data.hpp"
#include "server/action_groups.hpp"
#include "server/book_actions.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"
#include "server/text.hpp"

namespace tw {
namespace {

// Handles what the players write and earn in their book: claiming finished chapters, spending cozy
// stars on unlocks, and adding notes and memories. Each action reads its payload, stops if a
// reader recorded a failure, checks the rules, and then changes the world and reports it through
// feed, memory or quest events. Purchases all pass through `unlock`, which the developer variant
// also uses after granting the stars. Checks come before payment and rewards, so a refused request
// costs nothing.
constexpr int kDebugUnlockDepth = 5;

// Pays a chapter's reward once. The chapter must exist, the one before it must be claimed, and its
// own row must be completed but not yet claimed.
Json act_claim_chapter(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string id = s.p_key(payload, "chapter");
  if (s.failed()) return Json();
  const ChapterEntry& ch = s.data().chapter(id);
  if (ch.empty()) return s.refuse("unknown_chapter");
  const Json& book = rec::world::life_book(world);
  for (const ChapterEntry& prev : s.data().chapters) {
    // Chapters are chained by number, not by their place in the list. Claiming number 3 looks for
    // number 2; the first chapter has no predecessor and passes.
    if (prev.number() != ch.number() - 1) continue;
    if (!rec::is_set(jobj(book, prev.id()), "claimed_at")) return s.refuse("previous_chapter");
  }
  // Goals are brought up to date before `completed_at` is read, and the rows are fetched again
  // afterwards so that the check sees the result.
  s.refresh_goals(world);
  Json& rows = rec::obj(world, "life_book");
  if (!rows.contains(id) || !rec::is_set(rows[id], "completed_at")) return s.refuse("not_complete");
  if (rec::is_set(rows[id], "claimed_at")) return s.refuse("already_claimed");
  // This time is what refuses a second claim, and what lets the next chapter be claimed.
  rows[id]["claimed_at"] = s.now();
  s.earn_task(world, ch.reward_coins());
  s.earn(world, "cozy_stars", ch.reward_cozy_stars());
  Json meta = Json::object();
  meta["chapter"] = id;
  s.memory(world, Json(user), "chapter_" + id, ch.memory_title(), ch.memory_description(), meta);
  Json fp = Json::object();
  fp["chapter"] = id;
  fp["title"] = ch.title();
  s.feed(world, Json(user), "chapter_complete", fp);
  s.dirty("life_book");
  Json r = Json::object();
  r["chapter"] = id;
  r["reward"] = ch.reward();
  return r;
}

Json act_unlock(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string id = s.p_key(payload, "unlock");
  if (s.failed()) return Json();
  // The reason for a refusal is already recorded by `unlock`, so an empty answer is enough.
  if (!unlock(s, world, user, id)) return Json();
  Json r = Json::object();
  r["unlock"] = id;
  return r;
}

Json act_note(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string raw = s.p_str(payload, "text", 1000);
  if (s.failed()) return Json();
  std::string t = text::trim(raw);
  size_t len = text::length(t);
  // The length is taken after trimming, so blanks around the text do not use up the limit and a
  // note of blanks alone is refused. The 1000 above merely bounds the raw input.
  if (len < 1 || static_cast<int64_t>(len) > s.cfg_int("notes.max_length", 200)) {
    return s.refuse("bad_note");
  }
  Json fp = Json::object();
  fp["text"] = t;
  s.feed(world, Json(user), "note", fp);
  s.quest_event(world, "note");
  Json r = Json::object();
  r["text"] = t;
  return r;
}

Json act_save_memory(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string title = s.p_name(payload, "title", 60);
  if (s.failed()) return Json();
  std::string desc = s.p_str(payload, "description", 280, false);
  if (s.failed()) return Json();
  Json meta = Json::object();
  if (payload.contains("metadata")) {
    const Json& m = payload["metadata"];
    // The limit applies to the metadata written out as text, so nested content counts in full.
    if (!m.is_object() || text::length(text::dump(m)) > 2048) {
      return s.refuse("bad_payload", "metadata");
    }
    meta = m;
  }
  s.memory(world, Json(user), "manual", title, text::trim(desc), meta);
  Json r = Json::object();
  r["title"] = title;
  return r;
}

}  // namespace

// Checks run from availability through ownership to the prerequisite, with payment last. After
// payment the unlock is recorded and the effect of its kind applied; kinds other than rooms and
// plots have no further effect here beyond the events.
bool unlock(LocalServer& s, Json& world, const std::string& user, const std::string& id) {
  (void)user;
  const UnlockEntry* u = s.data().unlocks.find(id);
  if (!u || !u->available()) {
    s.fail("not_available");
    return false;
  }
  if (rec::world::has_unlock(world, id)) {
    s.fail("already_unlocked");
    return false;
  }
  std::string req = u->requires_unlock();
  if (!req.empty() && !rec::world::has_unlock(world, req)) {
    s.fail("locked");
    return false;
  }
  // The last step that can refuse. Anything placed after it that fails would cost the players
  // their stars.
  if (!s.spend(world, "cozy_stars", u->cozy_stars())) return false;
  rec::arr(world, "unlocks").push_back(id);
  if (u->kind() == "room") {
    Json& rooms = rec::obj(world, "rooms");
    const std::string target = u->target();
    // The room is opened only if the world already has a record for it; none is created here.
    if (rooms.contains(target) && rooms[target].is_object()) {
      rooms[target]["unlocked"] = true;
      rooms[target]["spots_updated_at"] = s.now();
      s.dirty("room:" + target);
    }
    Json meta = Json::object();
    meta["unlock"] = id;
    s.memory(world, Json(user), "unlock_" + id, "A new room!", "We opened up the " + text::lower(u->name()) + ".", meta);
  } else if (u->kind() == "plots") {
    Json& farm = rec::obj(world, "farm");
    int64_t max_plots = s.cfg_int("farm.max_plots", 48);
    int64_t count = rec::farm::plot_count(farm);
    // Adds plots up to the maximum without ever taking any away. From 40 with 12 more and a
    // maximum of 48 the result is 48; a farm already at 50 stays at 50.
    farm["plot_count"] = std::max(count, std::min(count + u->plots(), max_plots));
    s.dirty("farm");
  }
  s.quest_event(world, "unlock", 1, id);
  Json fp = Json::object();
  fp["unlock"] = id;
  s.feed(world, Json(user), "unlock", fp);
  s.dirty("world");
  return true;
}

// Works down the chain of prerequisites before buying the requested unlock, so each purchase meets
// the normal checks of `unlock`.
bool debug_unlock(LocalServer& s, Json& world, const std::string& user, const std::string& id, int depth) {
  const UnlockEntry* u = s.data().unlocks.find(id);
  if (!u || !u->available()) {
    s.fail("not_available");
    return false;
  }
  // Owning it already is a success here, unlike in `unlock`, so a chain can pass over the parts
  // already bought.
  if (rec::world::has_unlock(world, id)) return true;
  std::string req = u->requires_unlock();
  // `depth` starts at 0 and recursion stops at 5, which also ends a chain that loops back on
  // itself. Beyond that, a missing prerequisite makes `unlock` answer "locked".
  if (!req.empty() && depth < kDebugUnlockDepth && !debug_unlock(s, world, user, req, depth + 1)) return false;
  // Grants exactly the price spent on the next line: with 2 stars and a price of 5, the balance
  // goes to 7 and back to 2.
  s.earn(world, "cozy_stars", u->cozy_stars());
  return unlock(s, world, user, id);
}

void register_book_actions(ActionTable& t) {
  t.on("claim_chapter", act_claim_chapter);
  t.on("unlock", act_unlock);
  t.on("note", act_note);
  t.on("save_memory", act_save_memory);
}

}  // namespace tw
