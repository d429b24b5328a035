// The "while you were away" list built at session start from the world's events and the
// records' times.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "server/action_groups.hpp"
#include "server/away.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"
#include "server/text.hpp"

namespace tw {
namespace {

// Builds a short list of display items for a returning player by reading the world, never writing
// to it. Recent events give care news and the other members' grouped doings; the crop, animal,
// room and weather sections compare record times with the start of the absence. The sections run
// in order of importance, because the final cap cuts from the end of the list. Unknown kinds,
// missing definitions and missing names are either skipped or replaced by a plain fallback text.
constexpr int kMaxCareEvents = 4;
constexpr int kMaxRainSlots = 1000;

Json item(const std::string& kind, const std::string& icon, const std::string& text) {
  Json i = Json::object();
  i["kind"] = kind;
  i["icon"] = icon;
  i["text"] = text;
  return i;
}

// A room key without an area definition is shown as the key itself.
std::string area_name(const GameData& gd, const std::string& room) {
  const AreaDefinition* a = gd.area(room);
  return a ? a->name : room;
}

// A crop missing from the data gets its id plus "s", so the text still reads as a plural.
std::string crop_plural(const GameData& gd, const std::string& crop) {
  const CropDefinition* c = gd.crops.find(crop);
  return c ? c->plural : crop + "s";
}

// Takes the first member other than `user` whose character has a name. Members without a name are
// passed over, and the fixed text answers when nobody qualifies.
std::string partner_name(LocalServer& s, const Json& world, const std::string& user) {
  for (const Json& m : rec::world::members(world)) {
    std::string uid = rec::member::user_id(m);
    if (uid == user) continue;
    std::string name = jstr(jobj(jobj(s.table("users"), uid), "character"), "name");
    if (!name.empty()) return name;
  }
  return "Your partner";
}

// Turns one event into a care item. Its caller applies the time filter and the limit, so this
// looks at the kind and payload alone.
Json care_event_item(const Json& e) {
  const std::string kind = jstr(e, "kind");
  const Json& p = jobj(e, "payload");
  if (kind == "fox_chased") {
    // The `dog` value may be a boolean or a number: true or anything above zero credits the dog,
    // while false, zero or a missing value credits the fence.
    const Json& dog = jget(p, "dog");
    if ((dog.is_boolean() && dog.get<bool>()) || to_num(dog, 0.0) > 0)
      return item(kind, "paw", text::fill("%s chased a fox away from the hens!", jstr(p, "dog_name", "Your dog")));
    return item(kind, "paw", "A fox came by, but the fence kept the hens safe.");
  }
  if (kind == "fox_raid")
    return item(kind, "info", "A fox scared the hens in the night. A stronger dog or a fence would help.");
  if (kind == "animal_died")
    return item(kind, "sick", text::fill("%s passed away. Animals need food and water every day.", jstr(p, "name", "An animal")));
  if (kind == "pet_level") {
    std::string t = jstr(p, "name", "Your pet") + " grew stronger (level " + std::to_string(jint(p, "level", 2)) + ")";
    return item(kind, "star", t);
  }
  // Null marks an event that is not care news. The caller skips it without counting it against
  // kMaxCareEvents.
  return Json();
}

// Events of one kind and subject merged into one line. `payload` is that of the first event in the
// group; `qty` sums amounts while `count` counts events, so harvests of 2 and 3 give qty 5 and
// count 2.
struct Group {
  std::string kind;
  Json payload;
  int64_t qty = 0;
  int64_t count = 0;
};

// Words one group as the part of the sentence after the partner's name. Harvests report the summed
// `qty`, plantings the number of events. An empty answer means the kind has no wording, and the
// caller then leaves the group out.
std::string group_phrase(const GameData& gd, const Group& g) {
  const Json& p = g.payload;
  if (g.kind == "harvest") return "harvested " + std::to_string(g.qty) + " " + crop_plural(gd, jstr(p, "crop"));
  if (g.kind == "plant") return "planted " + std::to_string(g.count) + " " + crop_plural(gd, jstr(p, "crop"));
  if (g.kind == "clean") return "cleaned the " + text::lower(area_name(gd, jstr(p, "room")));
  if (g.kind == "place") return "decorated the " + text::lower(area_name(gd, jstr(p, "room")));
  if (g.kind == "cook") {
    const RecipeDefinition* r = gd.recipes.find(jstr(p, "recipe"));
    return "cooked " + (r ? r->name : jstr(p, "recipe"));
  }
  if (g.kind == "contribute") {
    const ProjectDefinition* pr = gd.projects.find(jstr(p, "project"));
    return "helped with the " + (pr ? pr->name : jstr(p, "project"));
  }
  if (g.kind == "buy_animal") return "adopted a " + jstr(p, "species") + " named " + jstr(p, "name");
  return "";
}

}  // namespace

Json away_summary(LocalServer& s, const Json& world, const std::string& user, const Json& since_v) {
  Json out = Json::array();
  const GameData& gd = s.data();
  // Read once, so that every section below judges against the same moment.
  const double now = s.now();
  // Null stands for no earlier visit, and then there is nothing to report.
  if (!since_v.is_number()) return out;
  const double since = since_v.get<double>();
  // Short breaks give no list: with the default of 600 seconds, an absence of 500 ends here.
  if (now - since < s.cfg_num("away.min_seconds", 600.0)) return out;
  const RulesContext ctx = s.ctx(world);

  // 1. Care items from events.
  int care = 0;
  for (const Json& e : rec::world::events(world)) {
    // Care items stop at four, which leaves room under the default cap for the sections that
    // follow.
    if (care >= kMaxCareEvents) break;
    // An event exactly at `since` counts as already seen; the later sections draw the same line.
    if (jnum(e, "created_at") <= since) continue;
    Json i = care_event_item(e);
    if (i.is_null()) continue;
    out.push_back(std::move(i));
    ++care;
  }
  // 2-4. The world as it is now.
  int64_t dead = 0;
  for (const Json& c : rec::world::crops(world))
    if (jstr(GameRules::crop_eval(gd, c, ctx, now), "status") == "dead") ++dead;
  if (dead > 0)
    out.push_back(item("crops_dead", "sick",
                       std::to_string(dead) + " crop" + (dead > 1 ? "s" : "") +
                           " dried out without water. Clear them and plant again."));
  int64_t needy = 0;
  for (const Json& a : rec::world::animals(world)) {
    AnimalStatus st = GameRules::animal_status(gd, a, now);
    if (st.sick || st.hungry || st.thirsty) ++needy;
  }
  if (needy > 0)
    out.push_back(item("animals_need_care", "heart",
                       std::to_string(needy) + " animal" + (needy > 1 ? "s are" : " is") + " hungry or thirsty."));
  // Synergy concerns a couple, so a world with a single member gets no such warning.
  if (s.synergy_now(world) < 40 && rec::world::members(world).size() >= 2)
    out.push_back(item("synergy_low", "synergy", "Your couple synergy is fading. A kiss or a meal together would help."));

  // 3-5. The partner's activity, grouped by kind and subject.
  bool note = false;
  // `keys` and `groups` run in parallel: the key at an index belongs to the group at that index.
  // Both grow together, in the order the events are met.
  std::vector<std::string> keys;
  std::vector<Group> groups;
  for (const Json& e : rec::world::events(world)) {
    if (jnum(e, "created_at") <= since) continue;
    const Json& actor = jget(e, "actor_id");
    // Events without a string actor belong to nobody, and the player's own deeds are not news to
    // them.
    if (!actor.is_string() || actor.get<std::string>() == user) continue;
    std::string kind = jstr(e, "kind");
    if (kind == "note") {
      // However many notes were left, they end up as one item, placed ahead of the grouped
      // activity.
      note = true;
      continue;
    }
    const Json& p = jobj(e, "payload");
    std::string subject;
    // The first of these keys found in the payload is the subject, so a payload with both `crop`
    // and `room` is grouped by crop.
    for (const char* k : {"crop", "room", "recipe", "project"})
      if (p.contains(k)) {
        subject = text::as_text(p[k]);
        break;
      }
    std::string key = kind + "|" + subject;
    size_t idx = 0;
    while (idx < keys.size() && keys[idx] != key) ++idx;
    // The search ran off the end, so this kind and subject are new and open a group with zero
    // totals.
    if (idx == keys.size()) {
      keys.push_back(key);
      groups.push_back(Group{kind, p, 0, 0});
    }
    // An event without `qty` counts as one piece.
    groups[idx].qty += p.contains("qty") ? to_int(p["qty"], 0) : 1;
    groups[idx].count += 1;
  }
  std::string partner = partner_name(s, world, user);
  if (note) out.push_back(item("note", "note", partner + " left you a note"));
  for (const Group& g : groups) {
    std::string phrase = group_phrase(gd, g);
    if (!phrase.empty()) out.push_back(item("partner_" + g.kind, "leaf", partner + " " + phrase));
  }

  // 6. Crops that became ready.
  std::vector<std::string> crop_ids;
  std::vector<int64_t> totals;
  for (const Json& c : rec::world::crops(world)) {
    Json ev = GameRules::crop_eval(gd, c, ctx, now);
    const Json& ready = jget(ev, "ready_at");
    // Keeps crops whose ready time lies after `since` and no later than now. Those ready before
    // the player left, or still growing, are not news.
    if (!ready.is_number() || ready.get<double>() <= since || ready.get<double>() > now) continue;
    std::string id = jstr(c, "crop");
    const CropDefinition* def = gd.crops.find(id);
    size_t i = 0;
    while (i < crop_ids.size() && crop_ids[i] != id) ++i;
    if (i == crop_ids.size()) {
      crop_ids.push_back(id);
      totals.push_back(0);
    }
    // Totals are expected pieces, not plots: two plots of a crop with a harvest quantity of 3 add
    // up to 6.
    totals[i] += def ? def->harvest_quantity : 0;
  }
  for (size_t i = 0; i < crop_ids.size(); ++i)
    out.push_back(item("crops_ready", "leaf", std::to_string(totals[i]) + " " + crop_plural(gd, crop_ids[i]) + " grew"));

  // 7. Products.
  for (const Json& a : rec::world::animals(world)) {
    if (!GameRules::animal_status(gd, a, now).product_ready) continue;
    // The far negative default puts a missing time before any visit, so such an animal is skipped.
    if (jnum(a, "next_product_at", -1e18) <= since) continue;
    const AnimalDefinition* def = gd.animals.find(jstr(a, "species"));
    out.push_back(item("animal_product", "heart", jstr(a, "name") + " " + (def ? def->product_text : std::string())));
  }

  // 8. Rain.
  const int64_t slot_len = GameRules::slot_seconds(gd);
  // Rounding down starts with the slot already running when the player left. With slots of 3600
  // seconds and `since` at 9000, the scan begins at slot 2, which started at 7200.
  int64_t slot = static_cast<int64_t>(std::floor(since / static_cast<double>(slot_len)));
  // Walks slot by slot until one starts after now. kMaxRainSlots bounds the work after a very long
  // absence.
  for (int i = 0; i < kMaxRainSlots && static_cast<double>(slot * slot_len) <= now; ++i, ++slot) {
    if (GameRules::weather_waters(gd, GameRules::weather_for_slot(gd, ctx, slot))) {
      out.push_back(item("rain", "rain", "It rained, so the garden got a drink"));
      // One rain item is enough, so the first wet slot ends the scan.
      break;
    }
  }

  // 9. One spot per room.
  for (const auto& [room, rr] : rec::world::rooms(world).items()) {
    for (const Json& sp : jarr(rr, "spots")) {
      if (jnum(sp, "t") <= since) continue;
      std::string type = jstr(sp, "type");
      const SpotTypeEntry* def = gd.spots.find(type);
      std::string name = def ? def->name(type) : type;
      if (room == "farm")
        out.push_back(item("spot", "sparkle", name + " turned up on the farm"));
      else
        out.push_back(item("spot", "broom", "A bit of " + text::lower(name) + " appeared in the " + text::lower(area_name(gd, room))));
      // Leaves the inner loop only: one new spot speaks for its room and the next room is still
      // looked at.
      break;
    }
  }

  // 10. The cap.
  int64_t cap = s.cfg_int("away.max_items", 6) + 2;
  // A negative setting could push the sum below zero, and `out.begin() + cap` must not point
  // before the list.
  if (cap < 0) cap = 0;
  if (static_cast<int64_t>(out.size()) > cap) out.erase(out.begin() + cap, out.end());
  return out;
}

void register_away_summary(ActionTable& t) {
  // The hook takes a plain number, so a null `since` can reach away_summary only through a direct
  // call.
  t.hooks.away_summary = [](LocalServer& s, const Json& world, const std::string& user, double since) {
    return away_summary(s, world, user, Json(since));
  };
}

}  // namespace tw
