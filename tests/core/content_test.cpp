// The packaged game content must hang together: every id a record names resolves, every
// area can be walked, a new world's furniture, spots and obstacles fit the placement rules,
// and the balance values the players meet are set on purpose. Each check collects every fault
// as "file: key: what is wrong" so one run names them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/game_data.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/rules/game_rules.hpp"

namespace tw {
namespace {

// The build has to define TANSY_SOURCE_DIR, as nothing here does. Both load_all and the direct
// read of the audio manifest start from this directory.
const std::string kRoot = TANSY_SOURCE_DIR;

// These paths serve as the first part of each fault line. kAudioFile is also opened directly by
// the fixture, so its path must be exact and not just readable; a renamed data file needs its
// label changed here by hand.
const char* const kItemsFile = "data/items/items.json";
const char* const kCropsFile = "data/crops/crops.json";
const char* const kAnimalsFile = "data/animals/animals.json";
const char* const kRecipesFile = "data/recipes/recipes.json";
const char* const kFurnitureFile = "data/furniture/furniture.json";
const char* const kShopsFile = "data/shops/shops.json";
const char* const kQuestsFile = "data/quests/quests.json";
const char* const kBookFile = "data/quests/life_book.json";
const char* const kProjectsFile = "data/projects/projects.json";
const char* const kUnlocksFile = "data/world/unlocks.json";
const char* const kSeasonsFile = "data/world/seasons.json";
const char* const kSpotsFile = "data/world/spots.json";
const char* const kObstaclesFile = "data/world/obstacles.json";
const char* const kAppearanceFile = "data/world/appearance.json";
const char* const kBalanceFile = "data/balance.json";
const char* const kFurnitureArtFile = "assets/furniture/furniture.json";
const char* const kAudioFile = "assets/audio/audio.json";

// Rooms every new world gets a record for.
const std::vector<std::string> kRoomAreas = {"bedroom", "kitchen", "living_room", "attic", "farm"};
// Places the "visit" action accepts; shop boards name one of them.
const std::set<std::string> kVisitPlaces = {"market", "general_store", "seed_store", "furniture_store", "town"};
// A goal counts either an event or one of these statistics. check_goal refuses a stat name that is
// not in this set, so a new statistic has to be added here before a quest can use it.
const std::set<std::string> kStats = {"distinct_harvest_types", "animals_owned"};
// check_balance joins each name to "synergy.gains." and "synergy.daily_caps.", so a kind added
// here needs both values in the balance file.
const std::vector<std::string> kSynergyKinds = {"coop", "pet_together", "eat_together", "kiss", "hold_hands", "nap"};

// Checks append to the list and carry on after a fault, so one run shows them all in the order
// they were found. An empty list means the check passed.
struct Problems {
  std::vector<std::string> list;
  // For example, add("data/crops/crops.json", "crops.x.harvest_item", "\"ghost\" is not an item")
  // stores the line data/crops/crops.json: crops.x.harvest_item: "ghost" is not an item. The
  // ContentChecks tests search for such text, so a changed wording or separator must be changed
  // there too.
  void add(const std::string& file, const std::string& key, const std::string& what) {
    list.push_back(file + ": " + key + ": " + what);
  }
  // Matches any part of a line, so a test can look for a fragment such as "only 2 daily quests"
  // without the file name in front of it.
  bool has(const std::string& needle) const {
    for (const auto& l : list)
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }
  // Every fault starts on a new line, so the list reads well after the expression that gtest
  // prints first. With no faults the result is empty.
  std::string text() const {
    std::string out;
    for (const auto& l : list) out += "\n  " + l;
    return out;
  }
};

std::string area_file(const std::string& id) { return "data/areas/" + id + ".json"; }
// The quotes keep an empty or blank id visible in a message, where it would otherwise vanish.
std::string q(const std::string& s) { return "\"" + s + "\""; }

// Feature ids the world can come to hold: project rewards, the dog, and the feed mill that
// always stands.
std::set<std::string> buildable_features(const GameData& gd) {
  // These two come from no project reward, so they are put in by hand; without them, content that
  // asks for them would be reported as never built. Being a set, it merges projects that reward
  // the same feature.
  std::set<std::string> out = {"dog", "feed_mill"};
  for (const auto& [id, p] : gd.projects)
    if (!p.reward_feature().empty()) out.insert(p.reward_feature());
  return out;
}

// Walks all items on each call, so callers that test many values, like check_balance, keep the
// result in a local.
std::set<std::string> item_categories(const GameData& gd) {
  std::set<std::string> out;
  for (const auto& [id, it] : gd.items) out.insert(it.category);
  return out;
}

// An empty id is looked up like any other and reported when no item has it. Callers with an
// optional field therefore test for empty first, while required ones, such as a crop's seed_item,
// come straight here.
void need_item(const GameData& gd, Problems& p, const std::string& file, const std::string& key,
               const std::string& id) {
  if (!gd.item(id)) p.add(file, key, q(id) + " is not an item");
}

// ---- definitions ----

Problems check_definitions(const GameData& gd) {
  Problems p;
  // One set answers all the requires_feature questions below, for animals, recipes and shop offers
  // alike.
  const auto features = buildable_features(gd);
  for (const auto& [id, c] : gd.crops) {
    const std::string k = "crops." + id;
    need_item(gd, p, kCropsFile, k + ".seed_item", c.seed_item);
    need_item(gd, p, kCropsFile, k + ".harvest_item", c.harvest_item);
    // The three numbers share one fault line, so the message names the record and not the number
    // that is wrong.
    if (c.growth_seconds < 1 || c.water_required < 1 || c.harvest_quantity < 1)
      p.add(kCropsFile, k, "growth, waterings and yield must be at least 1");
    if (c.seasons.empty()) p.add(kCropsFile, k + ".seasons", "grows in no season");
    for (const auto& s : c.seasons)
      if (!gd.seasons.contains(s)) p.add(kCropsFile, k + ".seasons", q(s) + " is not a season");
  }
  for (const auto& [id, a] : gd.animals) {
    const std::string k = "animals." + id;
    // An animal may give no product, so an empty id is accepted and only a filled one has to
    // resolve.
    if (!a.product_item.empty()) need_item(gd, p, kAnimalsFile, k + ".product_item", a.product_item);
    if (a.feed_items.empty()) p.add(kAnimalsFile, k + ".feed_items", "the animal eats nothing");
    for (const auto& f : a.feed_items) need_item(gd, p, kAnimalsFile, k + ".feed_items", f);
    if (a.default_names.empty() || a.personalities.empty())
      p.add(kAnimalsFile, k, "needs default names and personalities");
    // An empty requirement means there is none. A filled one must be a feature that can come to
    // exist, or the animal could never be had.
    if (!a.requires_feature.empty() && !features.count(a.requires_feature))
      p.add(kAnimalsFile, k + ".requires_feature", q(a.requires_feature) + " is never built");
    if (!a.requires_unlock.empty() && !gd.unlocks.contains(a.requires_unlock))
      p.add(kAnimalsFile, k + ".requires_unlock", q(a.requires_unlock) + " is not an unlock");
    // Only penned livestock may wander out of an open gate; a pond animal must not.
    if (a.habitat == "pond" && a.kind == "livestock")
      p.add(kAnimalsFile, k + ".kind", "a pond animal counted as livestock escapes through the gate");
  }
  // Bound by reference and read as an object from station name to slots. The craft goals in
  // event_targets look up the same object, so a station name has to match in both uses.
  const Json& slots = gd.cfg("cooking.station_slots");
  for (const auto& [id, r] : gd.recipes) {
    const std::string k = "recipes." + id;
    need_item(gd, p, kRecipesFile, k + ".output_item", r.output_item);
    if (r.ingredients.empty()) p.add(kRecipesFile, k + ".ingredients", "needs no ingredients");
    // Each ingredient is a pair of item id and amount. A wrong id and a wrong amount are separate
    // faults, so one entry can add two lines.
    for (const auto& [ing, n] : r.ingredients) {
      need_item(gd, p, kRecipesFile, k + ".ingredients", ing);
      if (n < 1) p.add(kRecipesFile, k + ".ingredients." + ing, "quantity below 1");
    }
    // The fault is filed under the balance file and not the recipe, because that is where a
    // station gets its slots.
    if (!jhas(slots, r.station)) p.add(kBalanceFile, "cooking.station_slots", q(r.station) + " has no slots");
    if (!r.requires_feature.empty() && !features.count(r.requires_feature))
      p.add(kRecipesFile, k + ".requires_feature", q(r.requires_feature) + " is never built");
    // Building stations are not checked for existence; the recipe must ask for its building.
    if (r.station != "stove" && r.station != "feed_mill" && r.requires_feature != r.station)
      p.add(kRecipesFile, k + ".requires_feature", "a " + r.station + " recipe must need the " + r.station);
    // A missing output item was already reported by need_item above, so the null test here just
    // keeps the edible check from reading through it.
    const ItemDefinition* out = gd.item(r.output_item);
    if (out && out->category == "meal" && !out->edible) p.add(kItemsFile, "items." + r.output_item, "a meal that cannot be eaten");
  }
  for (const auto& [id, f] : gd.furniture) {
    // A furniture piece and the item that stands for it share one id, so each furniture id is
    // looked up in the item table as well.
    const ItemDefinition* it = gd.item(id);
    if (!it || it->category != "furniture")
      p.add(kItemsFile, "items." + id, "furniture needs an item of category \"furniture\"");
    for (const auto& kind : f.placeable)
      if (kind != "indoor" && kind != "outdoor") p.add(kFurnitureFile, "furniture." + id + ".placeable", q(kind) + " is no area kind");
  }
  // Declared outside the shop loop, so an offer id used in two different shops is caught as well
  // as one repeated within a shop.
  std::set<std::string> offer_ids;
  for (const auto& [sid, shop] : gd.shops) {
    if (!kVisitPlaces.count(sid)) p.add(kShopsFile, "shops." + sid, "a shop id the visit action refuses");
    for (size_t i = 0; i < shop.offers.size(); ++i) {
      const auto& o = shop.offers[i];
      // The index is part of the key because the offer id may be empty or repeated. The first
      // offer of the seed store gets a key like shops.seed_store.offers[0] followed by its id.
      const std::string k = "shops." + sid + ".offers[" + std::to_string(i) + "] " + o.id;
      // The two tests for empty are equal when both fields are empty or both are filled, which are
      // the two forbidden cases.
      if (o.item.empty() == o.animal.empty()) p.add(kShopsFile, k, "must sell exactly one item or animal");
      if (!o.item.empty()) need_item(gd, p, kShopsFile, k + ".item", o.item);
      if (!o.animal.empty() && !gd.animals.contains(o.animal)) p.add(kShopsFile, k + ".animal", q(o.animal) + " is not a species");
      if (o.currency != "coins" && o.currency != "cozy_stars") p.add(kShopsFile, k + ".currency", q(o.currency) + " cannot be paid");
      if (o.price < 1) p.add(kShopsFile, k + ".price", "free offer");
      if (!o.requires_unlock.empty() && !gd.unlocks.contains(o.requires_unlock))
        p.add(kShopsFile, k + ".requires_unlock", q(o.requires_unlock) + " is not an unlock");
      if (!o.requires_feature.empty() && !features.count(o.requires_feature))
        p.add(kShopsFile, k + ".requires_feature", q(o.requires_feature) + " is never built");
      // The resale rule is for items sold for coins, since a sell price cannot be compared with a
      // price in stars. An equal price is already a fault: an item bought for 10 must sell for 9
      // or less.
      const ItemDefinition* it = gd.item(o.item);
      if (it && o.currency == "coins" && it->sell_price >= o.price)
        p.add(kShopsFile, k + ".price", "sells back for as much as it costs");
      // insert reports false in second when the id was already there, so the first user of an id
      // passes and the later one is named.
      if (!offer_ids.insert(o.id).second) p.add(kShopsFile, k + ".id", "offer id used twice");
    }
  }
  for (const auto& [id, s] : gd.spots) {
    const std::string k = "spots." + id;
    if (s.kind("") != "dirt" && s.kind("") != "forage") p.add(kSpotsFile, k + ".kind", "must be dirt or forage");
    if (!s.tool().empty()) need_item(gd, p, kSpotsFile, k + ".tool", s.tool());
    // The keys of gives are item ids, hence it.key() and not the value.
    for (auto it = s.gives().begin(); it != s.gives().end(); ++it) need_item(gd, p, kSpotsFile, k + ".gives", it.key());
    // A dirt spot may give nothing, as cleaning it can be the whole point; a forage spot may not.
    if (s.is_forage() && s.gives().empty()) p.add(kSpotsFile, k + ".gives", "a forage spot that gives nothing");
  }
  for (const auto& [id, o] : gd.obstacles) {
    const std::string k = "obstacles." + id;
    if (!o.tool().empty()) need_item(gd, p, kObstaclesFile, k + ".tool", o.tool());
    // An obstacle may turn into another type, and an empty name means it does not. The named type
    // must exist in the same table.
    if (!o.becomes().empty() && !gd.obstacles.contains(o.becomes())) p.add(kObstaclesFile, k + ".becomes", q(o.becomes()) + " is not an obstacle type");
    for (auto it = o.gives().begin(); it != o.gives().end(); ++it) need_item(gd, p, kObstaclesFile, k + ".gives", it.key());
    if (!jhas(o.raw, "w") || !jhas(o.raw, "h") || !jhas(o.raw, "sprite_h")) p.add(kObstaclesFile, k, "spawned obstacles need w, h and sprite_h");
  }
  for (const auto& [id, pr] : gd.projects) {
    const std::string k = "projects." + id;
    if (pr.requirements.empty()) p.add(kProjectsFile, k + ".requirements", "costs nothing");
    for (const auto& [res, n] : pr.requirements) {
      // "coins" stands among the requirements like an item but is money, so it is left out of the
      // item lookup. Its amount still has to pass the range test.
      if (res != "coins") need_item(gd, p, kProjectsFile, k + ".requirements", res);
      if (n < 1 || n > 100000) p.add(kProjectsFile, k + ".requirements." + res, "outside 1..100000");
    }
    if (pr.reward_feature().empty()) p.add(kProjectsFile, k + ".reward.feature", "builds nothing");
  }
  for (const auto& [id, u] : gd.unlocks) {
    const std::string k = "unlocks." + id;
    if (!jhas(u.raw, "cozy_stars")) p.add(kUnlocksFile, k + ".cozy_stars", "has no price");
    if (!u.requires_unlock().empty() && !gd.unlocks.contains(u.requires_unlock()))
      p.add(kUnlocksFile, k + ".requires", q(u.requires_unlock()) + " is not an unlock");
    // The kind decides which field matters: a room has to name an area and a plots unlock has to
    // add at least one plot. For any other kind these two fields are not looked at.
    if (u.kind() == "room" && !gd.area(u.target())) p.add(kUnlocksFile, k + ".target", q(u.target()) + " is not an area");
    if (u.kind() == "plots" && u.plots() < 1) p.add(kUnlocksFile, k + ".plots", "adds no plots");
  }
  for (const auto& [id, s] : gd.seasons) {
    // The percentages are summed over the whole season and compared once at the end. Weights of
    // 60, 30 and 5 would be reported as adding up to 95, while a single weight of 100 is fine.
    int64_t sum = 0;
    for (const auto& w : s.weather_weights) {
      sum += w.percent;
      if (!gd.weather.contains(w.weather)) p.add(kSeasonsFile, "seasons." + id + ".weather_weights", q(w.weather) + " is not a weather");
    }
    if (sum != 100) p.add(kSeasonsFile, "seasons." + id + ".weather_weights", "weights add up to " + std::to_string(sum) + ", not 100");
  }
  return p;
}

// ---- quests and the Life Book ----

// What an event's target must name, by event.
using TargetCheck = std::function<bool(const GameData&, const std::string&)>;
// An event missing from this table counts as never sent, so a new event must get a row here before
// a quest may use it. The table is built on the first call and lives until the program ends, so
// returning a reference is sound and iterators from separate calls can be compared.
const std::map<std::string, TargetCheck>& event_targets() {
  // Selling and buying goals may name one item or a whole category, such as "seed". The categories
  // are gathered only when no item has that id.
  static const auto item_or_category = [](const GameData& gd, const std::string& t) {
    return gd.item(t) != nullptr || item_categories(gd).count(t) > 0;
  };
  static const auto crop = [](const GameData& gd, const std::string& t) { return gd.crops.contains(t); };
  static const auto species = [](const GameData& gd, const std::string& t) { return gd.animals.contains(t); };
  static const auto spot = [](const GameData& gd, const std::string& t) { return gd.spots.contains(t); };
  static const auto project = [](const GameData& gd, const std::string& t) { return gd.projects.contains(t); };
  // For events whose goals take no target. Since check_goal calls it just for a filled target, a
  // goal without one still passes and a goal with one is refused.
  static const auto none = [](const GameData&, const std::string&) { return false; };
  static const std::map<std::string, TargetCheck> table = {
      {"till", none},
      {"clear_obstacle", [](const GameData& gd, const std::string& t) { return gd.obstacles.contains(t); }},
      {"plant", crop}, {"water", crop}, {"harvest", crop}, {"fetch_water", none},
      {"sell", item_or_category}, {"buy", item_or_category}, {"buy_animal", species},
      {"visit", [](const GameData&, const std::string& t) { return kVisitPlaces.count(t) > 0; }},
      {"place", [](const GameData& gd, const std::string& t) { return t == "furniture" || gd.furniture.contains(t); }},
      {"style", none}, {"clean", spot}, {"forage", spot},
      {"feed", species}, {"water_animal", species}, {"pet", species}, {"couple_pet_together", none},
      {"collect_product", [](const GameData& gd, const std::string& t) { return gd.item(t) != nullptr; }},
      {"cook", [](const GameData& gd, const std::string& t) { return gd.recipes.contains(t); }},
      {"craft", [](const GameData& gd, const std::string& t) {
         // A craft goal may name a recipe or a station; the stations are the keys of
         // cooking.station_slots.
         return gd.recipes.contains(t) || jhas(gd.cfg("cooking.station_slots"), t);
       }},
      {"eat", [](const GameData& gd, const std::string& t) { return gd.item(t) && gd.item(t)->edible; }},
      {"couple_eat_together", none}, {"couple_kiss", none}, {"couple_hold_hands", none}, {"couple_nap", none},
      {"contribute", project}, {"project_complete", project},
      {"unlock", [](const GameData& gd, const std::string& t) { return gd.unlocks.contains(t); }},
      {"note", none}, {"coop", none},
      {"harvest_coop", none}, {"move_coop", none}, {"clean_coop", none}, {"cook_coop", none},
  };
  return table;
}

// Shared by the quest list and the Life Book goals. The caller hands in the file and key, so a
// fault points at the place where the goal is written.
void check_goal(const GameData& gd, Problems& p, const std::string& file, const std::string& key,
                const QuestDefinition& d) {
  // Equal means both are filled or both are empty. The function stops here because the checks
  // below would judge a goal whose meaning is not settled.
  if (d.event.empty() == d.stat.empty()) {
    p.add(file, key, "needs exactly one of event and stat");
    return;
  }
  if (!d.stat.empty() && !kStats.count(d.stat)) p.add(file, key + ".stat", q(d.stat) + " is not a world statistic");
  if (!d.event.empty()) {
    // The lookup comes before the target test because the predicate lives in the found row. An
    // unknown event gets its own fault and its target is not judged.
    auto it = event_targets().find(d.event);
    if (it == event_targets().end()) {
      p.add(file, key + ".event", q(d.event) + " is never sent");
    } else if (!d.target.empty() && !it->second(gd, d.target)) {
      p.add(file, key + ".target", q(d.target) + " never matches a " + q(d.event) + " event");
    }
  }
  // An empty room puts no limit on where the goal is done.
  if (!d.room.empty() && !gd.area(d.room)) p.add(file, key + ".room", q(d.room) + " is not an area");
  if (d.count < 1) p.add(file, key + ".count", "below 1");
}

Problems check_quests(const GameData& gd) {
  Problems p;
  // Reading a kind that no quest has creates it with 0, so the tests on the counts below work even
  // when the quest file is empty.
  std::map<std::string, int64_t> per_kind;
  for (const auto& [id, d] : gd.quests) {
    // gd.quests also holds the goals of the Life Book chapters under the kind "chapter". They are
    // skipped here and checked further down with their chapter, so their faults name the book
    // file.
    if (d.kind == "chapter") continue;
    ++per_kind[d.kind];
    check_goal(gd, p, kQuestsFile, "quests." + id, d);
    if (d.kind != "daily" && d.kind != "weekly" && d.kind != "long" && d.kind != "couple")
      p.add(kQuestsFile, "quests." + id + ".kind", q(d.kind) + " is not a quest kind");
    // One of the two currencies is enough; a missing amount counts as below 1.
    if (jint(d.reward, "coins") < 1 && jint(d.reward, "cozy_stars") < 1) p.add(kQuestsFile, "quests." + id + ".reward", "rewards nothing");
  }
  // The fallbacks 3 and 2 apply when the balance file lacks the value. The lack itself is reported
  // by check_balance.
  const int64_t per_day = gd.cfg("daily.quests_per_day", 3);
  const int64_t per_week = gd.cfg("daily.weekly_per_week", 2);
  // The pool must hold at least what one day draws, and never fewer than 10. With 3 quests a day
  // the limit is 10, so 9 daily quests fail; with 12 a day it rises to 12.
  if (per_kind["daily"] < std::max<int64_t>(per_day, 10))
    p.add(kQuestsFile, "quests", "only " + std::to_string(per_kind["daily"]) + " daily quests");
  if (per_kind["weekly"] < std::max<int64_t>(per_week, 6))
    p.add(kQuestsFile, "quests", "only " + std::to_string(per_kind["weekly"]) + " weekly quests");
  if (per_kind["long"] < 1 || per_kind["couple"] < 1) p.add(kQuestsFile, "quests", "needs long and couple goals");

  if (gd.chapters.size() < 6) p.add(kBookFile, "chapters", "fewer than 6 chapters");
  // Chapter goals sit in gd.quests too, so they must be left out here; otherwise each goal would
  // seem to clash with itself in the loop below.
  std::set<std::string> quest_ids;
  for (const auto& [id, d] : gd.quests)
    if (d.kind != "chapter") quest_ids.insert(id);
  // Kept across chapters, so a goal id used again in a later chapter is reported there.
  std::set<std::string> goal_ids;
  for (size_t i = 0; i < gd.chapters.size(); ++i) {
    const ChapterEntry& ch = gd.chapters[i];
    const std::string k = "chapters[" + std::to_string(i) + "] " + ch.id();
    // The index starts at 0 and the numbers at 1, so the entry at index 2 must carry number 3. A
    // gap, a repeat or a wrong order all show up here.
    if (ch.number() != static_cast<int64_t>(i) + 1) p.add(kBookFile, k + ".number", "chapters must be numbered 1, 2, ... in book order");
    if (ch.goals().empty()) p.add(kBookFile, k + ".goals", "no goals");
    if (ch.reward_coins() < 1 && ch.reward_cozy_stars() < 1) p.add(kBookFile, k + ".reward", "rewards nothing");
    if (ch.memory_description().empty()) p.add(kBookFile, k + ".memory", "writes an empty memory");
    for (const auto& g : ch.goals()) {
      const std::string gid = jstr(g, "id");
      // A goal sharing a quest's id would silently replace that quest.
      if (quest_ids.count(gid) || !goal_ids.insert(gid).second) p.add(kBookFile, k + ".goals " + gid, "id used twice");
      // The goal is read twice: its id from the raw chapter and its definition from the loaded
      // quests. One that did not make it through loading has no definition, so it is reported and
      // skipped before check_goal could use it.
      const QuestDefinition* d = gd.quest_def(gid);
      if (!d) {
        p.add(kBookFile, k + ".goals " + gid, "not loaded as a goal");
        continue;
      }
      check_goal(gd, p, kBookFile, k + ".goals " + gid, *d);
    }
  }
  return p;
}

// ---- balance ----

Problems check_balance(const GameData& gd) {
  Problems p;
  // Upkeep fees and storm repairs are both keyed by feature id and are tested against this set.
  const auto features = buildable_features(gd);
  // Values whose reader defaults disagree, or whose absence switches a feature off.
  for (const char* key : {"animals.death_after_seconds", "upkeep.grace_days", "storms.buildings_hit", "crops.tree_cap",
                          "crops.orchard_max_trees", "daily.quests_per_day", "daily.weekly_per_week", "daily.bonus_coins",
                          "daily.bonus_stars", "seasons.length_days", "start.coins", "farm.initial_plots",
                          "farm.max_plots", "water.can_capacity", "greenhouse.plots", "inventory.bag_kinds",
                          "inventory.bag_per_kind", "energy.drain_minutes", "hunger.empty_minutes",
                          "clock.real_seconds_per_game_day", "weather.slot_seconds"}) {
    // The type is tested on the raw value first, so an absent or non-numeric entry reads "not
    // set", while a number of 0 or less gets the other message.
    if (!gd.cfg(key).is_number()) p.add(kBalanceFile, key, "not set");
    else if (gd.cfg(key, 0.0) <= 0) p.add(kBalanceFile, key, "must be above 0");
  }
  const Json& pay_days = gd.cfg("upkeep.pay_days");
  if (!pay_days.is_array() || pay_days.empty()) p.add(kBalanceFile, "upkeep.pay_days", "empty: every payment would be refused");
  // Both ends are allowed: 1 and 1000 pass, 0 and 1001 do not. Reading through jobj and jarr gives
  // nothing to loop over when the section is missing.
  for (const auto& d : jarr(jobj(gd.balance, "upkeep"), "pay_days"))
    if (to_int(d) < 1 || to_int(d) > 1000) p.add(kBalanceFile, "upkeep.pay_days", "a day count outside 1..1000");
  const Json& fees = gd.cfg("upkeep.fees");
  if (!fees.is_object() || fees.empty()) p.add(kBalanceFile, "upkeep.fees", "no building has upkeep");
  // The object test is repeated in the loop condition because key() has a meaning only on an
  // object. If fees is some other type, the fault above stands and the loop body does not run.
  for (auto it = fees.begin(); fees.is_object() && it != fees.end(); ++it)
    if (!features.count(it.key())) p.add(kBalanceFile, "upkeep.fees." + it.key(), "is never built");
  // Each key is a feature and each value holds the wood, coins and hours its repair takes.
  const Json& repairs = gd.cfg("storms.repairs");
  if (!repairs.is_object() || repairs.empty()) p.add(kBalanceFile, "storms.repairs", "storms would damage nothing");
  for (auto it = repairs.begin(); repairs.is_object() && it != repairs.end(); ++it) {
    const std::string k = "storms.repairs." + it.key();
    if (!features.count(it.key())) p.add(kBalanceFile, k, "is never built");
    // The wood is taken from the bag, which refuses a quantity of 0.
    if (jint(*it, "wood") < 1) p.add(kBalanceFile, k + ".wood", "must be at least 1");
    // Hours are read as a real number, so half an hour is a valid repair time, while coins are
    // whole and start at 1.
    if (jint(*it, "coins") < 1 || jnum(*it, "hours") <= 0) p.add(kBalanceFile, k, "needs coins and hours");
  }
  std::set<std::string> phase_ids;
  bool at_zero = false;
  for (const auto& ph : jarr(gd.balance, "phases")) {
    phase_ids.insert(jstr(ph, "id"));
    // The fallback of -1 keeps a phase without a start_hour from passing as the one that begins at
    // midnight.
    if (jint(ph, "start_hour", -1) == 0) at_zero = true;
    if (jstr(ph, "label").empty()) p.add(kBalanceFile, "phases." + jstr(ph, "id"), "has no label");
  }
  // Other phases may exist beside these four; only the absence of one of them is a fault.
  for (const char* id : {"day", "evening", "night", "deep_night"})
    if (!phase_ids.count(id)) p.add(kBalanceFile, "phases", q(id) + " is missing");
  if (!at_zero) p.add(kBalanceFile, "phases", "no phase starts at hour 0");
  const Json& start = gd.cfg("start.inventory");
  // A missing tool and one given with a quantity of 0 are the same fault, as both leave the new
  // player without it.
  for (const char* tool : {"watering_can", "hoe", "basket"})
    if (jint(start, tool) < 1) p.add(kBalanceFile, "start.inventory", std::string("lacks the ") + tool);
  for (auto it = start.begin(); start.is_object() && it != start.end(); ++it)
    need_item(gd, p, kBalanceFile, "start.inventory", it.key());
  for (const auto& kind : kSynergyKinds) {
    // The fallback of 0 makes an absent gain or cap fail the same test as one set too low.
    if (gd.cfg("synergy.gains." + kind, 0) < 1) p.add(kBalanceFile, "synergy.gains." + kind, "gains nothing");
    if (gd.cfg("synergy.daily_caps." + kind, 0) < 1) p.add(kBalanceFile, "synergy.daily_caps." + kind, "not set");
  }
  if (gd.cfg("cooking.station_slots.stove", 0) < 1) p.add(kBalanceFile, "cooking.station_slots.stove", "not set");
  const auto cats = item_categories(gd);
  for (const auto& c : jarr(jobj(gd.balance, "inventory"), "bag_exempt_categories"))
    if (!cats.count(to_str(c))) p.add(kBalanceFile, "inventory.bag_exempt_categories", q(to_str(c)) + " is no item category");
  // The cycle is fetched here to tell a missing or wrongly typed list from a filled one; the loop
  // below then looks at its entries.
  const Json& cycle = gd.cfg("seasons.cycle");
  if (!cycle.is_array() || cycle.empty()) p.add(kBalanceFile, "seasons.cycle", "empty");
  for (const auto& s : jarr(jobj(gd.balance, "seasons"), "cycle"))
    if (!gd.seasons.contains(to_str(s))) p.add(kBalanceFile, "seasons.cycle", q(to_str(s)) + " is not a season");
  // Seasons may name other weathers as well; check_definitions tests those against the same table.
  for (const char* w : {"sunny", "cloudy", "rain", "storm", "snow"})
    if (!gd.weather.contains(w)) p.add("data/world/weather.json", "weather", q(w) + " is missing");
  return p;
}

// ---- areas ----

struct Grid {
  // Cells are pairs of x and y, in that order, counted from the top left.
  int64_t w = 0, h = 0;
  std::set<std::pair<int64_t, int64_t>> blocked;
  // Anything outside the area counts as not free. That keeps the flood fill inside the grid and
  // lets block accept rectangles that stick out over the edge.
  bool free(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < w && y < h && !blocked.count({x, y}); }
  // The far edges are not included: a rectangle at 3,1 that is 2 wide and 1 high blocks 3,1 and
  // 4,1. One without width or height blocks nothing.
  void block(const Rect& r) {
    for (int64_t y = r.y; y < r.y + r.h; ++y)
      for (int64_t x = r.x; x < r.x + r.w; ++x) blocked.insert({x, y});
  }
};

// A value that is not a rectangle gives a default Rect and no error, so code that has to know
// whether one was given uses Rect::from_list or jhas itself.
Rect rect_of(const Json& v) { return Rect::from_list(v).value_or(Rect{}); }

// Turns the starting furniture of an area into object records with ids numbered in list order:
// o_init0, o_init1 and so on. The walking grid and the placement checks both build on this, so
// they judge the same furniture in the same order.
Json placed_objects(const AreaDefinition& a) {
  Json out = Json::array();
  int n = 0;
  for (const auto& o : jarr(a.raw, "initial_objects"))
    out.push_back({{"id", "o_init" + std::to_string(n++)}, {"type", jstr(o, "type")}, {"x", jint(o, "x")},
                   {"y", jint(o, "y")}, {"rot", jint(o, "rot")}});
  return out;
}

// Everything that blocks walking in a new world with every feature built.
Grid walk_grid(const GameData& gd, const AreaDefinition& a) {
  Grid g{a.size.x, a.size.y, {}};
  // Cells that the layout text does not cover are read as '#'. A short row therefore closes the
  // area off and does not open a gap.
  const LegendEntry* hash = a.legend_for('#');
  for (int64_t y = 0; y < g.h; ++y)
    for (int64_t x = 0; x < g.w; ++x) {
      // The fallback for a missing row is a temporary string; binding it to a const reference
      // keeps it alive to the end of the loop body, where row is still read.
      const std::string& row = y < static_cast<int64_t>(a.layout.size()) ? a.layout[y] : std::string();
      const LegendEntry* e = x < static_cast<int64_t>(row.size()) ? a.legend_for(row[x]) : hash;
      // A character without a legend entry blocks as well. It also gets a fault of its own in
      // check_areas.
      if (!e || e->solid) g.blocked.insert({x, y});
    }
  // A structure blocks just its "solid" rectangle, and one without that key can be walked through.
  for (const auto& s : jarr(a.raw, "structures"))
    if (jhas(s, "solid")) g.block(rect_of(jget(s, "solid")));
  for (const auto& b : jarr(a.raw, "interactables")) {
    // An interactable without a picture is a mere trigger and a counter_sign takes no floor, so
    // neither blocks.
    const std::string sprite = jstr(b, "sprite");
    if (sprite.empty() || sprite == "counter_sign") continue;
    // A signpost may be listed twice at the same spot, as an interactable and as a structure. Then
    // the structure's solid rectangle decides what is blocked, and the interactable adds nothing.
    bool drawn_by_structure = false;
    for (const auto& s : jarr(a.raw, "structures"))
      if (sprite == "signpost" && jstr(s, "sprite") == sprite && jint(s, "x") == jint(b, "x") && jint(s, "y") == jint(b, "y"))
        drawn_by_structure = true;
    if (!drawn_by_structure) g.block(Rect{jint(b, "x"), jint(b, "y"), jint(b, "w", 1), 1});
  }
  for (const auto& o : placed_objects(a)) {
    const FurnitureDefinition* f = gd.furniture.find(jstr(o, "type"));
    // Pieces on other layers can be walked over. An unknown piece is skipped here too, since
    // check_new_world reports it by name.
    if (!f || f->layer != "object") continue;
    // The footprint depends on the rotation, so the stored rot has to be passed or a turned piece
    // would block the wrong cells.
    Vec2i fp = f->footprint(jint(o, "rot"));
    g.block(Rect{jint(o, "x"), jint(o, "y"), fp.x, fp.y});
  }
  for (const auto& fs : jarr(a.raw, "feature_structures")) g.block(GameRules::building_rect(fs, json_empty_object()));
  const Json& anchors = jobj(a.raw, "feature_anchors");
  if (auto pen = Rect::from_list(jget(anchors, "fence"))) {
    // The fence stands on the cells of the grown rectangle that are not in the pen itself.
    Rect ring = pen->grown();
    // Without a fence_gate the gate lies in the left column, halfway down. For a ring starting at
    // row 4 with height 7, rows 4 to 10, that is (4 + 4 + 7 - 1) / 2 = 7. With an even height the
    // division picks the upper of the two middle rows.
    Cell gate{ring.x, (ring.y + ring.y + ring.h - 1) / 2};
    if (auto c = cell_from_list(jget(anchors, "fence_gate"))) gate = *c;
    // The gate cell stays open, so that the inside of the pen can still be reached once the fence
    // stands.
    for (int64_t y = ring.y; y < ring.y + ring.h; ++y)
      for (int64_t x = ring.x; x < ring.x + ring.w; ++x)
        if (!pen->contains({x, y}) && !(gate == Cell{x, y})) g.blocked.insert({x, y});
  }
  for (const auto& ob : jarr(a.raw, "initial_obstacles")) g.block(GameRules::obstacle_rect(gd, ob));
  return g;
}

// A flood fill from the cells where a player can first arrive. The result holds the cells that can
// be stood on, so solid things are absent from it and are tested with touches instead.
std::set<std::pair<int64_t, int64_t>> reachable(const Grid& g, const AreaDefinition& a) {
  std::deque<std::pair<int64_t, int64_t>> todo;
  std::set<std::pair<int64_t, int64_t>> seen;
  // A cell enters the queue only if it is free and was not seen before. That is what makes the
  // fill end, as no cell is queued twice.
  auto push = [&](int64_t x, int64_t y) {
    if (g.free(x, y) && seen.insert({x, y}).second) todo.push_back({x, y});
  };
  for (const auto& ex : a.exits()) {
    // A new player cannot come in through a locked exit, so it is no starting point. It must still
    // be reached from the others, which check_areas tests.
    if (jhas(ex, "requires_unlock") || jhas(ex, "requires_feature")) continue;
    Rect r = rect_of(jget(ex, "rect"));
    for (int64_t y = r.y; y < r.y + r.h; ++y)
      for (int64_t x = r.x; x < r.x + r.w; ++x) push(x, y);
  }
  // Used when there is no open exit or when all their cells are blocked. In the bedroom of the
  // test below, the exit cell 1,2 is a '?' without a legend entry, so the fill starts at the spawn
  // 1,1.
  if (todo.empty()) push(a.spawn().x, a.spawn().y);
  while (!todo.empty()) {
    // The pair is copied, not bound by reference, because pop_front destroys the front element
    // right after.
    auto [x, y] = todo.front();
    todo.pop_front();
    // Steps go to the four sides. A gap that touches only at a corner does not connect two
    // regions.
    push(x + 1, y);
    push(x - 1, y);
    push(x, y + 1);
    push(x, y - 1);
  }
  return seen;
}

// Looks at the rectangle and the ring of cells around it, corners included. For a 1 by 1 thing at
// 3,1 that is x from 2 to 4 and y from 0 to 2. A solid thing counts as reached when someone can
// stand beside it.
bool touches(const std::set<std::pair<int64_t, int64_t>>& seen, const Rect& r) {
  for (int64_t y = r.y - 1; y <= r.y + r.h; ++y)
    for (int64_t x = r.x - 1; x <= r.x + r.w; ++x)
      if (seen.count({x, y})) return true;
  return false;
}

Problems check_areas(const GameData& gd) {
  Problems p;
  const auto features = buildable_features(gd);
  // The list of ids comes from the code and not from the loaded files, so an area whose file is
  // absent is noticed.
  for (const auto& id : GameData::area_ids()) {
    const AreaDefinition* a = gd.area(id);
    const std::string file = area_file(id);
    if (!a) {
      p.add(file, "id", "area not loaded");
      continue;
    }
    if (a->id != id) p.add(file, "id", q(a->id) + " differs from the file name");
    // Later steps cope with a layout of the wrong size, so this check does not stop the area from
    // being tested further.
    if (static_cast<int64_t>(a->layout.size()) != a->size.y) p.add(file, "layout", "row count differs from height");
    for (size_t y = 0; y < a->layout.size(); ++y) {
      // Both the length and the loop below count bytes, so a layout has to use one-byte
      // characters; a longer one would throw off the width and fail the legend lookup.
      if (static_cast<int64_t>(a->layout[y].size()) != a->size.x) p.add(file, "layout[" + std::to_string(y) + "]", "length differs from width");
      for (char c : a->layout[y])
        if (!a->legend_for(c)) p.add(file, "layout[" + std::to_string(y) + "]", "character '" + std::string(1, c) + "' has no legend entry");
    }
    for (const auto& [ch, e] : a->legend)
      if (e.tile.empty()) p.add(file, "legend." + ch, "draws no tile");
    // An exit that names no spawn arrives at "default", so every area must have one.
    if (!jhas(a->raw, "spawns") || !jhas(jobj(a->raw, "spawns"), "default")) p.add(file, "spawns.default", "missing");
    for (const auto& ex : a->exits()) {
      const std::string to = jstr(ex, "to");
      const std::string spawn = jstr(ex, "spawn", "default");
      const std::string k = "exits to " + to;
      const AreaDefinition* target = gd.area(to);
      if (!target) {
        p.add(file, k, q(to) + " is not an area");
        continue;
      }
      // The prefix "building:" is 9 characters long, so substr(9) leaves the feature:
      // "building:barn" becomes "barn". Such an exit arrives at a building of the target area and
      // not at one of its named spawns.
      if (spawn.rfind("building:", 0) == 0) {
        bool found = false;
        for (const auto& fs : jarr(target->raw, "feature_structures")) found |= jstr(fs, "feature") == spawn.substr(9);
        if (!found) p.add(file, k + ".spawn", q(spawn) + " names no building of " + to);
      } else if (!jhas(jobj(target->raw, "spawns"), spawn)) {
        p.add(file, k + ".spawn", q(spawn) + " is not a spawn of " + to);
      }
      if (jhas(ex, "requires_unlock") && !gd.unlocks.contains(jstr(ex, "requires_unlock")))
        p.add(file, k + ".requires_unlock", q(jstr(ex, "requires_unlock")) + " is not an unlock");
      if (jhas(ex, "requires_feature") && !features.count(jstr(ex, "requires_feature")))
        p.add(file, k + ".requires_feature", q(jstr(ex, "requires_feature")) + " is never built");
      // Any exit of the target that leads here will do; it need not lie at the same place. An exit
      // that arrives at a building is excused from this.
      bool back = false;
      for (const auto& tex : target->exits()) back |= jstr(tex, "to") == id;
      if (!back && spawn.rfind("building:", 0) != 0) p.add(file, k, "no way back from " + to);
    }
    // Built once for each area, as the spawn, exit, interactable and building checks below all ask
    // the same set.
    const Grid grid = walk_grid(gd, *a);
    const auto seen = reachable(grid, *a);
    // The loop compares iterators from two calls of jobj. That is valid only because both calls
    // refer to the same object; returning a copy would break it.
    for (auto it = jobj(a->raw, "spawns").begin(); it != jobj(a->raw, "spawns").end(); ++it) {
      auto c = cell_from_list(*it);
      // A spawn has to be a reachable cell itself because the player stands on it, whereas the
      // exits and objects below need only a reachable cell beside them.
      if (!c || !seen.count({c->x, c->y})) p.add(file, "spawns." + it.key(), "cannot be walked to");
    }
    for (const auto& ex : a->exits())
      if (!touches(seen, rect_of(jget(ex, "rect")))) p.add(file, "exits to " + jstr(ex, "to"), "cannot be walked to");
    for (const auto& b : jarr(a->raw, "interactables"))
      if (!touches(seen, Rect{jint(b, "x"), jint(b, "y"), jint(b, "w", 1), jint(b, "h", 1)}))
        p.add(file, "interactables " + jstr(b, "action"), "cannot be walked to");
    for (const auto& fs : jarr(a->raw, "feature_structures"))
      if (!touches(seen, GameRules::building_rect(fs, json_empty_object())))
        p.add(file, "feature_structures " + jstr(fs, "feature"), "cannot be walked to");
    // An area may leave the rectangle out; the fault is a rectangle that is given but has no
    // width.
    if (jhas(a->raw, "placement_rect") && a->placement_rect().w < 1) p.add(file, "placement_rect", "empty");
    if (jstr(a->raw, "music", "town") != "town") p.add(file, "music", "only \"town\" is known");
  }
  for (const auto& id : kRoomAreas) {
    const AreaDefinition* a = gd.area(id);
    // A room that did not load was already reported in the loop above.
    if (!a) continue;
    for (const char* key : {"default_floor", "default_wall"}) {
      const std::string style = jstr(a->raw, key);
      const ItemDefinition* it = gd.item(style);
      const std::string want = std::string(key) == "default_floor" ? "floor" : "wall";
      if (!it || it->category != want) p.add(area_file(id), key, q(style) + " is not an item of category " + q(want));
    }
  }
  return p;
}

// ---- a new world's content against the placement rules ----

Problems check_new_world(const GameData& gd) {
  Problems p;
  for (const auto& id : GameData::area_ids()) {
    const AreaDefinition* a = gd.area(id);
    if (!a) continue;
    const std::string file = area_file(id);
    const bool garden = jbool(a->raw, "garden");
    // The pieces are set down one by one, and each is judged against those before it. Of two that
    // overlap, the later one is named.
    Json so_far = Json::array();
    for (const auto& o : placed_objects(*a)) {
      const std::string type = jstr(o, "type");
      const FurnitureDefinition* f = gd.furniture.find(type);
      const std::string k = "initial_objects " + type;
      if (!f) {
        p.add(file, k, "not a furniture piece");
        // An unknown type has no layer or size to judge, so it is not added to the pieces the
        // others are checked against.
        continue;
      }
      bool kind_ok = false;
      // A piece may allow several kinds of area; one match is enough.
      for (const auto& kind : f->placeable) kind_ok |= kind == a->kind;
      if (!kind_ok) p.add(file, k, "cannot stand in an " + a->kind + " area");
      const std::string err = GameRules::validate_placement(gd, *a, so_far, type, jint(o, "x"), jint(o, "y"), jint(o, "rot"));
      if (!err.empty()) p.add(file, k, "placement refused: " + err);
      // A refused piece is added all the same, so the ones after it are judged as if it stood
      // there.
      so_far.push_back(o);
    }
    const Json objects = placed_objects(*a);
    for (const auto& s : jarr(a->raw, "initial_spots")) {
      // The comparison fails in two cases: a forage spot indoors, and a dirt spot anywhere else. A
      // dirt spot indoors gives false == true and passes.
      const SpotTypeEntry* t = gd.spots.find(jstr(s, "type"));
      if (!t) p.add(file, "initial_spots " + jstr(s, "type"), "not a spot type");
      else if (t->is_forage() == (a->kind == "indoor")) p.add(file, "initial_spots " + jstr(s, "type"), "wrong kind of spot for this area");
    }
    for (const auto& anc : jarr(a->raw, "dirt_anchors")) {
      const std::string type = jstr(anc, "type");
      const SpotTypeEntry* t = gd.spots.find(type);
      const std::string k = "dirt_anchors " + type + " " + std::to_string(jint(anc, "x")) + "," + std::to_string(jint(anc, "y"));
      if (!t || t->is_forage()) p.add(file, k, "not a dirt spot type");
      // Reach is judged with the whole starting furniture in place, not piece by piece. The
      // messy_bed type is exempt from this test, though it still has to be a dirt spot type.
      if (type != "messy_bed" && !GameRules::spot_reachable(gd, a->raw, objects, jint(anc, "x"), jint(anc, "y")))
        p.add(file, k, "nobody could reach it to clean it");
    }
    if (jhas(a->raw, "dirt_anchors") && a->kind != "indoor") p.add(file, "dirt_anchors", "only indoor rooms gather dirt");
    if (id == "kitchen") {
      bool stove = false;
      for (const auto& o : objects) {
        const FurnitureDefinition* f = gd.furniture.find(jstr(o, "type"));
        // The null test goes first because unknown furniture is still in the list at this point.
        stove |= f && f->station == "stove";
      }
      if (!stove) p.add(file, "initial_objects", "no stove: nobody could cook");
    }
    if (jhas(a->raw, "greenhouse_plots")) {
      const auto& plots = jarr(a->raw, "greenhouse_plots");
      // More beds than the balance asks for are fine. With the fallback of 10, an area that lists
      // 9 is a fault.
      if (static_cast<int64_t>(plots.size()) < gd.cfg("greenhouse.plots", 10)) p.add(file, "greenhouse_plots", "fewer beds than balance greenhouse.plots");
      const Grid grid = walk_grid(gd, *a);
      for (const auto& c : plots) {
        auto cell = cell_from_list(c);
        if (!cell || !grid.free(cell->x, cell->y)) p.add(file, "greenhouse_plots", "a bed on a blocked cell");
      }
    }
    // All that follows concerns the outdoor garden; other areas are finished here.
    if (!garden) continue;
    if (a->size.x > 99 || a->size.y > 99) p.add(file, "width", "cell ids need the garden below 100 by 100");
    if (a->placement_rect().y < 1) p.add(file, "placement_rect", "row 0 cells collide with old plot numbers");
    GardenState g;
    // The garden state starts with the furniture and gains the obstacles one at a time, so each
    // obstacle is tested against the furniture and the obstacles listed before it.
    g.objects = objects;
    for (const auto& ob : jarr(a->raw, "initial_obstacles")) {
      const std::string type = jstr(ob, "type");
      const std::string k = "initial_obstacles " + type + " " + std::to_string(jint(ob, "x")) + "," + std::to_string(jint(ob, "y"));
      if (!gd.obstacles.contains(type)) p.add(file, k, "not an obstacle type");
      const std::string err = GameRules::garden_blocked(gd, a->raw, g, GameRules::obstacle_rect(gd, ob), "obstacle");
      if (!err.empty()) p.add(file, k, "placement refused: " + err);
      g.obstacles.push_back(ob);
    }
    for (const auto& s : jarr(a->raw, "initial_spots")) {
      // By now g holds all starting obstacles. Spots are not added to it, so a forage anchor may
      // share its cell with a starting spot.
      const std::string err = GameRules::garden_blocked(gd, a->raw, g, Rect{jint(s, "x"), jint(s, "y"), 1, 1}, "spot");
      if (!err.empty()) p.add(file, "initial_spots " + jstr(s, "type"), "placement refused: " + err);
    }
    for (const auto& c : jarr(a->raw, "forage_anchors")) {
      auto cell = cell_from_list(c);
      // A malformed entry gets a message of its own and is not passed to the rules. An empty
      // message means that a spot could appear there.
      const std::string err = cell ? GameRules::garden_blocked(gd, a->raw, g, Rect{cell->x, cell->y, 1, 1}, "spot") : "not a cell";
      if (!err.empty()) p.add(file, "forage_anchors " + c.dump(), "spots could never appear: " + err);
    }
    // Every building at its default place with all the others built: none needs moving.
    GardenState all = g;
    // all is a copy of g with every feature switched on, so the buildings are checked against the
    // furniture and obstacles of a new world as well as each other.
    for (const auto& f : buildable_features(gd)) all.features[f] = true;
    for (const auto& fs : jarr(a->raw, "feature_structures")) {
      const std::string feature = jstr(fs, "feature");
      const Rect r = GameRules::building_rect(fs, json_empty_object());
      const std::string k = "feature_structures " + feature;
      if (!buildable_features(gd).count(feature)) p.add(file, k, "is never built");
      const int64_t x = jint(fs, "x"), y = jint(fs, "y");
      // The right and lower limits apply to the edge and not the start: a building 4 wide may
      // begin at x = 31, since 31 + 4 = 35, but not at 32.
      if (x < 1 || y < 0 || x + jint(fs, "w", 1) > 35 || y + jint(fs, "h", 1) > 21) p.add(file, k, "outside the building bounds");
      // The feature's own id goes along because all marks this building as standing too, and it
      // must not be refused on account of itself.
      const std::string err = GameRules::garden_blocked(gd, a->raw, all, r, "building", feature);
      if (!err.empty()) p.add(file, k, "default place refused: " + err);
      if (jhas(fs, "interactable") && jstr(jget(fs, "interactable"), "action").empty()) p.add(file, k + ".interactable", "no action");
    }
    const Json& anchors = jobj(a->raw, "feature_anchors");
    for (const char* key : {"fence", "fence_gate", "picnic_corner", "flower_garden"})
      if (!jhas(anchors, key)) p.add(file, std::string("feature_anchors.") + key, "missing");
    // The fence rectangle is the pen it encloses, without the ring, so it must equal pen_rect
    // exactly.
    if (jhas(anchors, "fence") && rect_of(jget(anchors, "fence")) != rect_of(jget(a->raw, "pen_rect")))
      p.add(file, "feature_anchors.fence", "the fence does not surround the pen");
    // The fence, flower beds and picnic blanket appear where they stand without looking for
    // room, so nothing may be tilled there beforehand.
    std::vector<std::pair<std::string, Cell>> kept;
    // Unlike in walk_grid, the gate cell is included, so it must be closed to tilling too.
    if (auto pen = Rect::from_list(jget(anchors, "fence"))) {
      const Rect ring = pen->grown();
      for (int64_t y = ring.y; y < ring.y + ring.h; ++y)
        for (int64_t x = ring.x; x < ring.x + ring.w; ++x)
          if (!pen->contains({x, y})) kept.push_back({"fence", {x, y}});
    }
    for (const auto& c : jarr(anchors, "flower_garden"))
      if (auto cell = cell_from_list(c)) kept.push_back({"flower_garden", *cell});
    if (auto c = cell_from_list(jget(anchors, "picnic_corner"))) {
      // The anchor is the top left cell of the blanket. One with a footprint of 2 by 2 at 5,6
      // would cover 5,6 to 6,7; without a definition, the anchor cell alone is tested.
      const FurnitureDefinition* blanket = gd.furniture.find("picnic_blanket");
      const Vec2i fp = blanket ? blanket->footprint(0) : Vec2i{1, 1};
      for (int64_t y = c->y; y < c->y + fp.y; ++y)
        for (int64_t x = c->x; x < c->x + fp.x; ++x) kept.push_back({"picnic_corner", {x, y}});
    }
    // The state is empty on purpose: the refusal has to come from the area itself and not from
    // furniture or an obstacle that a player could remove. Here an empty answer is the fault, the
    // reverse of the checks above, as it means that tilling is allowed.
    GardenState bare;
    for (const auto& [what, cell] : kept)
      if (GameRules::garden_blocked(gd, a->raw, bare, Rect{cell.x, cell.y, 1, 1}, "till").empty())
        p.add(file, "feature_anchors." + what,
              "cell " + std::to_string(cell.x) + "," + std::to_string(cell.y) + " can be tilled before the feature covers it");
  }
  return p;
}

// ---- appearance and manifests ----

Problems check_appearance(const GameData& gd) {
  Problems p;
  const AppearanceCatalog& cat = gd.appearance;
  // The key decides how a value is judged. A layer value must equal one of the listed parts, a
  // colour must be a name in that palette, and a key found in neither is refused. Colours are thus
  // given by name, such as "pink", and not by their hex value.
  auto valid = [&](const std::string& key, const Json& v) {
    if (jhas(cat.layers(), key)) {
      for (const auto& part : jarr(cat.layers(), key))
        if (part == v) return true;
      return false;
    }
    // The string test comes before the conversion, so a number or null cannot pass by being turned
    // into text.
    if (jhas(cat.colors(), key)) return v.is_string() && jhas(jobj(cat.colors(), key), to_str(v));
    return false;
  };
  for (const char* key : AppearanceCatalog::kLayerKeys)
    if (jarr(cat.layers(), key).empty()) p.add(kAppearanceFile, std::string("layers.") + key, "no parts");
  for (const char* key : AppearanceCatalog::kColorKeys) {
    if (jobj(cat.colors(), key).empty()) p.add(kAppearanceFile, std::string("colors.") + key, "no colours");
    for (auto it = jobj(cat.colors(), key).begin(); it != jobj(cat.colors(), key).end(); ++it) {
      const std::string hex = to_str(*it);
      // Seven characters are the '#' and two digits each for red, green and blue, so a short form
      // like #abc is refused.
      if (hex.size() != 7 || hex[0] != '#') p.add(kAppearanceFile, std::string("colors.") + key + "." + it.key(), "not #rrggbb");
    }
  }
  for (const char* key : AppearanceCatalog::kLayerKeys)
    if (!valid(key, jget(cat.defaults(), key))) p.add(kAppearanceFile, std::string("defaults.") + key, "not an allowed value");
  for (const char* key : AppearanceCatalog::kColorKeys)
    if (!valid(key, jget(cat.defaults(), key))) p.add(kAppearanceFile, std::string("defaults.") + key, "not an allowed value");
  for (const char* gender : {"female", "male"}) {
    // A preset gives one value per key, while a pool gives a list of them, hence the extra loop
    // below. A preset may be empty, but a pool must be there for both.
    const Json& preset = jobj(cat.gender_presets(), gender);
    for (auto it = preset.begin(); it != preset.end(); ++it)
      if (!valid(it.key(), *it)) p.add(kAppearanceFile, std::string("gender_presets.") + gender + "." + it.key(), "not an allowed value");
    const Json& pools = jobj(cat.gender_pools(), gender);
    if (pools.empty()) p.add(kAppearanceFile, std::string("gender_pools.") + gender, "missing");
    for (auto it = pools.begin(); it != pools.end(); ++it)
      for (const auto& part : *it)
        if (!valid(it.key(), part)) p.add(kAppearanceFile, std::string("gender_pools.") + gender + "." + it.key(), to_str(part) + " not allowed");
  }
  // The development join saves this look.
  const Json dev = {{"hair", "hair_06"}, {"hair_color", "pink"}, {"shirt_color", "sky"}};
  for (auto it = dev.begin(); it != dev.end(); ++it)
    if (!valid(it.key(), *it)) p.add(kAppearanceFile, it.key(), to_str(*it) + " is not offered");
  return p;
}

// The sound manifest is passed in separately because the fixture reads it itself; the furniture
// pictures come with GameData.
Problems check_manifests(const GameData& gd, const Json& audio) {
  Problems p;
  for (const auto& [id, f] : gd.furniture) {
    const Json& e = jget(gd.furniture_art, id);
    // rfind with position 0 tests whether the text starts with the prefix. A missing entry gives
    // an empty name and fails too. It is the path text that is judged here; the picture is not
    // opened.
    if (jstr(e, "file").rfind("assets/", 0) != 0) p.add(kFurnitureArtFile, id + ".file", "needs a picture under assets/");
    if (f.rotatable && !jhas(e, "r1")) p.add(kFurnitureArtFile, id + ".r1", "a rotatable piece needs a side picture");
  }
  // The other direction: a picture whose piece was removed or renamed is reported as well.
  for (auto it = gd.furniture_art.begin(); it != gd.furniture_art.end(); ++it)
    if (!gd.furniture.contains(it.key())) p.add(kFurnitureArtFile, it.key(), "not a furniture piece");
  std::vector<std::pair<std::string, std::string>> wanted;
  for (const char* n : {"bark", "clean_swish", "coin", "cook_sizzle", "door", "eat", "emote_pop", "error", "fill_water",
                        "footstep", "footstep_wood", "fox", "harvest", "kiss", "level_up", "meow", "notify", "pickup", "plant",
                        "sparkle", "splash", "thunder", "ui_close", "ui_open", "ui_tap", "water"})
    wanted.push_back({"sfx", n});
  // Each species needs a sound named after its id, so adding an animal also means adding an entry
  // to the sound manifest.
  for (const auto& [id, a] : gd.animals) wanted.push_back({"sfx", id});
  for (const char* n : {"theme_day", "theme_night", "theme_town"}) wanted.push_back({"music", n});
  for (const char* n : {"rain", "night", "birds", "birds_oneshot", "crickets_oneshot"}) wanted.push_back({"ambience", n});
  for (const auto& [group, name] : wanted)
    if (jstr(jobj(audio, group), name).rfind("assets/audio/", 0) != 0) p.add(kAudioFile, group + "." + name, "no sound file named");
  return p;
}

// ---- the packaged data, loaded once ----

class PackagedContent : public ::testing::Test {
 protected:
  // gtest runs this once before the first test of the suite, so the data is loaded a single time.
  // The tests share it and must leave it unchanged.
  static void SetUpTestSuite() {
    data = new GameData();
    // The sink is swapped just for the load, so what lands in logged comes from the content. The
    // lambda needs no capture because logged is static.
    auto old = log::set_sink([](log::Level lv, const std::string& m) {
      if (lv != log::Level::Info) logged.push_back(m);
    });
    data->load_all(kRoot);
    // Puts the former sink back, so that later messages go where they went before.
    log::set_sink(std::move(old));
    std::string text;
    // If the file cannot be read, audio stays the empty object it starts as, and the first test
    // reports that.
    if (read_text_file(kRoot + "/" + kAudioFile, text)) parse_json(text, audio);
  }
  // The suite owns the raw pointer; it is cleared after the delete so that nothing is left
  // pointing at freed memory.
  static void TearDownTestSuite() {
    delete data;
    data = nullptr;
  }
  static GameData* data;
  static std::vector<std::string> logged;
  static Json audio;
};
GameData* PackagedContent::data = nullptr;
std::vector<std::string> PackagedContent::logged;
Json PackagedContent::audio = Json::object();

TEST_F(PackagedContent, LoadsEveryFileWithoutAWarning) {
  // The one ASSERT in the suite: if the load failed, the counts below would only repeat that
  // failure.
  ASSERT_TRUE(data->loaded);
  std::string all;
  for (const auto& l : logged) all += "\n  " + l;
  EXPECT_TRUE(logged.empty()) << all;
  // A file that loads without a message could still yield no records, and the other checks loop
  // over records, so an empty table would pass many of them unnoticed.
  const std::vector<std::pair<const char*, size_t>> sizes = {
      {kItemsFile, data->items.size()},       {kCropsFile, data->crops.size()},
      {kAnimalsFile, data->animals.size()},   {kRecipesFile, data->recipes.size()},
      {kFurnitureFile, data->furniture.size()}, {kShopsFile, data->shops.size()},
      {kQuestsFile, data->quests.size()},     {kBookFile, data->chapters.size()},
      {kProjectsFile, data->projects.size()}, {kUnlocksFile, data->unlocks.size()},
      {kSeasonsFile, data->seasons.size()},   {"data/world/weather.json", data->weather.size()},
      {kSpotsFile, data->spots.size()},       {kObstaclesFile, data->obstacles.size()},
      {"data/areas", data->areas.size()},     {kFurnitureArtFile, data->furniture_art.size()},
  };
  for (const auto& [file, n] : sizes) EXPECT_GT(n, 0u) << file << " is empty";
  // The checks for single areas run over area_ids, so this comparison also catches areas loaded
  // beyond that list.
  EXPECT_EQ(data->areas.size(), GameData::area_ids().size());
  EXPECT_FALSE(data->appearance.raw.empty()) << kAppearanceFile;
  EXPECT_FALSE(audio.empty()) << kAudioFile;
}

TEST_F(PackagedContent, IdsTheCodeReliesOnExist) {
  for (const char* id : {"watering_can", "hoe", "basket", "wood"}) EXPECT_TRUE(data->item(id)) << "item " << id;
  for (const char* id : {"chicken", "dog", "fish"}) EXPECT_TRUE(data->animals.contains(id)) << "species " << id;
  for (const char* id : {"garden_lantern", "picnic_blanket"}) EXPECT_TRUE(data->furniture.contains(id)) << "furniture " << id;
  EXPECT_TRUE(data->spots.contains("messy_bed"));
  EXPECT_TRUE(data->unlocks.contains("kitchen_upgrade"));
  const auto features = buildable_features(*data);
  // "dog" and "feed_mill" are not listed because buildable_features puts them in itself, which
  // would make the test pass whatever the projects say.
  for (const char* f : {"fence", "pond", "orchard", "greenhouse", "second_floor", "balcony", "barn", "flower_garden",
                        "picnic_corner", "workshop"})
    EXPECT_TRUE(features.count(f)) << "no project builds " << f;
  for (const char* shop : {"general_store", "seed_store", "furniture_store"}) EXPECT_TRUE(data->shops.contains(shop)) << shop;
  const GameData& gd = *data;
  // A crop whose seed has no offer could be defined correctly and still not be bought. Any one
  // offer will do, whatever it requires.
  for (const auto& [id, c] : gd.crops) {
    bool sold = false;
    for (const auto& [oid, o] : gd.offers) sold |= o.item == c.seed_item;
    EXPECT_TRUE(sold) << "nobody sells " << c.seed_item;
  }
  for (const auto& [id, a] : gd.animals) {
    // Animals are offered through the animal field and not the item field, so they are matched by
    // species id.
    bool sold = false;
    for (const auto& [oid, o] : gd.offers) sold |= o.animal == id;
    EXPECT_TRUE(sold) << "nobody sells a " << id;
  }
}

TEST_F(PackagedContent, DefinitionsResolve) {
  const Problems p = check_definitions(*data);
  EXPECT_TRUE(p.list.empty()) << p.text();
}

TEST_F(PackagedContent, QuestsAndLifeBookCanBeCompleted) {
  const Problems p = check_quests(*data);
  EXPECT_TRUE(p.list.empty()) << p.text();
}

TEST_F(PackagedContent, BalanceValuesAreSetOnPurpose) {
  const Problems p = check_balance(*data);
  EXPECT_TRUE(p.list.empty()) << p.text();
}

TEST_F(PackagedContent, AreasConnectAndCanBeWalked) {
  const Problems p = check_areas(*data);
  EXPECT_TRUE(p.list.empty()) << p.text();
}

TEST_F(PackagedContent, NewWorldContentFitsThePlacementRules) {
  const Problems p = check_new_world(*data);
  EXPECT_TRUE(p.list.empty()) << p.text();
}

TEST_F(PackagedContent, AppearanceCatalogueIsConsistent) {
  const Problems p = check_appearance(*data);
  EXPECT_TRUE(p.list.empty()) << p.text();
}

TEST_F(PackagedContent, ManifestsNameEveryPictureAndSound) {
  const Problems p = check_manifests(*data, audio);
  EXPECT_TRUE(p.list.empty()) << p.text();
}

// The checks themselves must catch the faults they exist for.
TEST(ContentChecks, ReportDanglingReferencesByFileAndKey) {
  // A small world with one planted fault per rule. load_documents takes the parsed files by path,
  // so the test needs nothing on disk and does not depend on the packaged data.
  std::map<std::string, Json> docs;
  docs["data/items/items.json"] = Json::parse(R"({"items": {"seed_x": {"category": "seed"}, "wood": {"category": "material"}}})");
  docs["data/crops/crops.json"] = Json::parse(R"({"crops": {"x": {"seed_item": "seed_x", "seed_cost": 1,
      "growth_seconds": 60, "water_required": 1, "harvest_item": "ghost", "harvest_quantity": 1,
      "sell_price": 1, "seasons": ["spring"]}}})");
  docs["data/world/seasons.json"] = Json::parse(R"({"seasons": {"spring": {"weather_weights": [["sunny", 100]]}}})");
  docs["data/world/weather.json"] = Json::parse(R"({"weather": {"sunny": {}}})");
  // q1 uses a real event with a target that is no crop, and q2 an event that the table does not
  // know. They take the two different branches in check_goal.
  docs["data/quests/quests.json"] = Json::parse(R"({"quests": [{"id": "q1", "kind": "daily", "event": "harvest",
      "target": "nothing", "reward": {"coins": 5}}, {"id": "q2", "kind": "daily", "event": "hug", "reward": {"coins": 5}}]})");
  docs["data/balance.json"] = Json::parse(R"({"storms": {"repairs": {"barn": {"coins": 5, "wood": 0, "hours": 1}}},
      "upkeep": {"pay_days": []}})");
  // The '?' sits in the bottom row at 1,2, just where the exit lies. One cell thus serves the
  // missing legend entry and the exit to an area that does not exist.
  docs["data/areas/bedroom.json"] = Json::parse(R"({"id": "bedroom", "width": 3, "height": 3,
      "layout": ["###", "#.#", "#?#"], "legend": {"#": {"tile": "wall_top", "solid": true}, ".": {"tile": "$floor"}},
      "spawns": {"default": [1, 1]}, "exits": [{"rect": [1, 2, 1, 1], "to": "nowhere"}]})");
  GameData gd;
  // Faulty documents may make the loader log messages, so they are swallowed here and the former
  // sink is restored after loading.
  auto old = log::set_sink([](log::Level, const std::string&) {});
  gd.load_documents(docs);
  log::set_sink(std::move(old));

  const Problems defs = check_definitions(gd);
  EXPECT_TRUE(defs.has("data/crops/crops.json: crops.x.harvest_item: \"ghost\" is not an item")) << defs.text();
  const Problems quests = check_quests(gd);
  EXPECT_TRUE(quests.has("quests.q1.target: \"nothing\" never matches")) << quests.text();
  EXPECT_TRUE(quests.has("quests.q2.event: \"hug\" is never sent")) << quests.text();
  // Two daily quests against a limit of max(3, 10) = 10, since this balance file sets no
  // quests_per_day.
  EXPECT_TRUE(quests.has("only 2 daily quests")) << quests.text();
  const Problems bal = check_balance(gd);
  EXPECT_TRUE(bal.has("storms.repairs.barn.wood: must be at least 1")) << bal.text();
  EXPECT_TRUE(bal.has("upkeep.pay_days: empty")) << bal.text();
  // No projects are loaded, so the buildable features are just the dog and the feed mill, and a
  // barn is unknown.
  EXPECT_TRUE(bal.has("storms.repairs.barn: is never built")) << bal.text();
  const Problems areas = check_areas(gd);
  EXPECT_TRUE(areas.has("data/areas/bedroom.json: exits to nowhere: \"nowhere\" is not an area")) << areas.text();
  EXPECT_TRUE(areas.has("character '?' has no legend entry")) << areas.text();
  // The documents hold the bedroom but no kitchen, which proves that the check goes by the list of
  // ids and not by what was loaded.
  EXPECT_TRUE(areas.has("data/areas/kitchen.json: id: area not loaded")) << areas.text();
}

// Placement faults in a new world's farm are named with the cell.
TEST(ContentChecks, ReportBlockedStartingContent) {
  std::map<std::string, Json> docs;
  docs["data/world/obstacles.json"] = Json::parse(R"({"obstacles": {"rock": {"w": 1, "h": 1, "sprite_h": 1}}})");
  // Rows and columns count from 0, so the '=' in the second row is cell 3,1, where the first rock
  // lies. The second rock is on grass at 4,2, the last cell of a placement rectangle that covers x
  // 1 to 4 and y 1 to 2. The forage anchor shares cell 1,2 with the default spawn.
  docs["data/areas/farm.json"] = Json::parse(R"({"id": "farm", "kind": "outdoor", "width": 6, "height": 4, "garden": true,
      "layout": ["######", "#..=.#", "#....#", "######"],
      "legend": {"#": {"tile": "hedge", "solid": true}, ".": {"tile": "grass"}, "=": {"tile": "path"}},
      "placement_rect": [1, 1, 4, 2], "spawns": {"default": [1, 2]},
      "initial_obstacles": [{"type": "rock", "x": 3, "y": 1}, {"type": "rock", "x": 4, "y": 2}],
      "forage_anchors": [[1, 2]]})");
  GameData gd;
  auto old = log::set_sink([](log::Level, const std::string&) {});
  gd.load_documents(docs);
  log::set_sink(std::move(old));
  const Problems p = check_new_world(gd);
  EXPECT_TRUE(p.has("data/areas/farm.json: initial_obstacles rock 3,1: placement refused: cannot_place_here")) << p.text();
  // The counterpart to the refused rock: without it, rules that refused every obstacle would pass
  // this test too.
  EXPECT_FALSE(p.has("initial_obstacles rock 4,2")) << p.text();
  EXPECT_TRUE(p.has("forage_anchors [1,2]: spots could never appear: blocks_door")) << p.text();
}

}  // namespace
}  // namespace tw
