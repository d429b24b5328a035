/*
 * Turns parsed JSON records into typed definition structs, substituting a fallback where a key is
 * missing. The from_dict builders share no state: they fill a fresh struct key by key and return
 * it by value, passing lists, amount maps and integer pairs through the converters in defs, which
 * accept JSON of the wrong shape. The missing_required checks read the raw record instead, because
 * a built struct no longer shows whether a 0 or "" was authored or filled in. Areas also keep
 * their whole record in raw, and placement_rect, exits and spawn read from it on each call.
 */
#include <cmath>

#include "core/defs/animal.hpp"
#include "core/defs/area.hpp"
#include "core/defs/common.hpp"
#include "core/defs/crop.hpp"
#include "core/defs/furniture.hpp"
#include "core/defs/item.hpp"
#include "core/defs/project.hpp"
#include "core/defs/quest.hpp"
#include "core/defs/recipe.hpp"
#include "core/defs/season.hpp"
#include "core/defs/shop.hpp"
#include "core/defs/weather.hpp"

namespace tw {

namespace defs {

// Anything but an array gives an empty list. Skipped entries close up, so ["a", 3, "b"] becomes
// {"a", "b"} and an index here need not match the index in the data.
std::vector<std::string> str_list(const Json& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const auto& e : v)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

// Anything but an object gives an empty map. A key whose value is not a number still gets an entry
// with amount 0, so contains() is true for it.
AmountMap amount_map(const Json& v) {
  AmountMap out;
  if (!v.is_object()) return out;
  for (auto it = v.begin(); it != v.end(); ++it) out.set(it.key(), to_int(it.value(), 0));
  return out;
}

Vec2i int_pair(const Json& v, Vec2i def) {
  // Entries past the second are ignored. Each coordinate falls back by itself, so ["a", 5] with
  // def (16, 16) gives (16, 5).
  if (!v.is_array() || v.size() < 2) return def;
  return {to_int(v[0], def.x), to_int(v[1], def.y)};
}

}  // namespace defs

namespace {

// Names come back in the order the caller lists them; an empty result means none is missing.
std::vector<std::string> missing_keys(const Json& d, std::initializer_list<const char*> keys) {
  std::vector<std::string> out;
  for (const char* k : keys)
    if (!jhas(d, k)) out.emplace_back(k);
  return out;
}

}  // namespace

ItemDefinition ItemDefinition::from_dict(const std::string& id, const Json& d) {
  ItemDefinition x;
  x.id = id;
  x.name = jstr(d, "name", id);
  x.category = jstr(d, "category");
  x.sell_price = jint(d, "sell_price", 0);
  // For an absent key the fallback passed here wins over the member initializer in the header, so
  // a changed default has to be changed in both places.
  x.stack_max = jint(d, "stack_max", 999);
  x.description = jstr(d, "description");
  x.edible = jbool(d, "edible", false);
  x.energy = jint(d, "energy", 0);
  x.food = jint(d, "food", 0);
  return x;
}

CropDefinition CropDefinition::from_dict(const std::string& id, const Json& d) {
  CropDefinition x;
  x.id = id;
  x.name = jstr(d, "name", id);
  // The fallback is built from the id even when the record has its own name: id "carrot" gives
  // "carrots".
  x.plural = jstr(d, "plural", id + "s");
  x.seed_item = jstr(d, "seed_item");
  x.seed_cost = jint(d, "seed_cost");
  x.growth_seconds = jint(d, "growth_seconds");
  x.water_required = jint(d, "water_required");
  x.harvest_item = jstr(d, "harvest_item");
  x.harvest_quantity = jint(d, "harvest_quantity");
  x.sell_price = jint(d, "sell_price");
  x.seasons = defs::str_list(jget(d, "seasons"));
  x.xp_reward = jint(d, "xp_reward", 0);
  x.cooking_uses = defs::str_list(jget(d, "cooking_uses"));
  x.perennial = jbool(d, "perennial", false);
  x.orchard = jbool(d, "orchard", false);
  return x;
}

std::vector<std::string> CropDefinition::missing_required(const Json& d) {
  return missing_keys(d, {"seed_item", "seed_cost", "growth_seconds", "water_required", "harvest_item",
                          "harvest_quantity", "sell_price"});
}

AnimalDefinition AnimalDefinition::from_dict(const std::string& id, const Json& d) {
  AnimalDefinition x;
  x.id = id;
  x.name = jstr(d, "name", id);
  x.cost = jint(d, "cost", 0);
  x.product_item = jstr(d, "product_item");
  x.product_text = jstr(d, "product_text");
  x.production_seconds = jint(d, "production_seconds", 3600);
  x.feed_items = defs::str_list(jget(d, "feed_items"));
  x.requires_unlock = jstr(d, "requires_unlock");
  x.max_count = jint(d, "max_count", 1);
  // A list that is too short, such as [32], gives the full 16 by 16 default, not 32 by 16.
  x.frame_size = defs::int_pair(jget(d, "frame_size"), {16, 16});
  x.default_names = defs::str_list(jget(d, "default_names"));
  x.personalities = defs::str_list(jget(d, "personalities"));
  x.kind = jstr(d, "kind", "livestock");
  x.habitat = jstr(d, "habitat", "pen");
  x.needs_water = jbool(d, "needs_water", false);
  x.requires_feature = jstr(d, "requires_feature");
  x.guard = jbool(d, "guard", false);
  x.barn_bonus = jint(d, "barn_bonus", 0);
  return x;
}

RecipeDefinition RecipeDefinition::from_dict(const std::string& id, const Json& d) {
  RecipeDefinition x;
  x.id = id;
  x.name = jstr(d, "name", id);
  x.ingredients = defs::amount_map(jget(d, "ingredients"));
  x.output_item = jstr(d, "output_item");
  x.output_quantity = jint(d, "output_quantity", 1);
  x.cook_seconds = jint(d, "cook_seconds", 60);
  x.station = jstr(d, "station", "stove");
  x.xp_reward = jint(d, "xp_reward", 0);
  x.requires_feature = jstr(d, "requires_feature");
  return x;
}

std::vector<std::string> RecipeDefinition::missing_required(const Json& d) {
  return missing_keys(d, {"output_item"});
}

Vec2i FurnitureDefinition::footprint(int64_t rot) const {
  // Quarter turns repeat every four.
  int64_t r = ((rot % 4) + 4) % 4;
  // In C++ the remainder of a negative number is negative or zero, so 4 is added before the second
  // remainder: rot -1 gives -1, then 3, and a 2 by 1 piece comes out as 1 by 2. The rotatable flag
  // is not consulted here.
  return (r == 1 || r == 3) ? Vec2i{h, w} : Vec2i{w, h};
}

FurnitureDefinition FurnitureDefinition::from_dict(const std::string& id, const Json& d) {
  FurnitureDefinition x;
  x.id = id;
  x.w = jint(d, "w", 1);
  x.h = jint(d, "h", 1);
  x.layer = jstr(d, "layer", "object");
  x.heavy = jbool(d, "heavy", false);
  // str_list returns an empty list for a missing key, which would wipe the {"indoor"} default, so
  // the field is assigned only when an array is present. An authored [] does replace the default
  // and leaves no area kinds.
  if (jget(d, "placeable").is_array()) x.placeable = defs::str_list(jget(d, "placeable"));
  x.rotatable = jbool(d, "rotatable", false);
  x.station = jstr(d, "station");
  x.fixed = jbool(d, "fixed", false);
  x.light = jbool(d, "light", false);
  x.seat = jbool(d, "seat", false);
  x.bed = jbool(d, "bed", false);
  return x;
}

ShopItemDefinition ShopItemDefinition::from_dict(const Json& d, const std::string& shop_id) {
  ShopItemDefinition x;
  x.id = jstr(d, "id");
  // The shop id comes from the caller; it is not read from the offer record.
  x.shop_id = shop_id;
  x.item = jstr(d, "item");
  x.animal = jstr(d, "animal");
  x.price = jint(d, "price", 0);
  x.currency = jstr(d, "currency", "coins");
  x.requires_unlock = jstr(d, "requires_unlock");
  x.requires_feature = jstr(d, "requires_feature");
  return x;
}

QuestDefinition QuestDefinition::from_dict(const Json& d) {
  QuestDefinition x;
  x.id = jstr(d, "id");
  x.kind = jstr(d, "kind", "daily");
  // Uses x.id as the last fallback, so the id has to be read before this line.
  x.name = jstr(d, "name", jstr(d, "text", x.id));
  x.event = jstr(d, "event");
  x.stat = jstr(d, "stat");
  x.target = jstr(d, "target");
  x.room = jstr(d, "room");
  x.count = jint(d, "count", 1);
  x.reward = jobj(d, "reward");
  x.chapter = jstr(d, "chapter");
  return x;
}

std::string ProjectDefinition::reward_feature() const { return jstr(reward, "feature"); }

ProjectDefinition ProjectDefinition::from_dict(const std::string& id, const Json& d) {
  ProjectDefinition x;
  x.id = id;
  x.name = jstr(d, "name", id);
  x.description = jstr(d, "description");
  x.order = jint(d, "order", 99);
  x.available = jbool(d, "available", true);
  x.requirements = defs::amount_map(jget(d, "requirements"));
  // The reward and memory objects are copied into the definition, which therefore does not depend
  // on d afterwards.
  x.reward = jobj(d, "reward");
  x.memory = jobj(d, "memory");
  return x;
}

SeasonDefinition SeasonDefinition::from_dict(const std::string& id, const Json& d) {
  SeasonDefinition x;
  x.id = id;
  x.name = jstr(d, "name", id);
  // Buckets keep their list order, which matters because they are cumulative over one roll. An
  // entry such as ["rain"] is dropped, while ["rain", "x"] stays with percent 0.
  for (const auto& pair : jarr(d, "weather_weights")) {
    // A malformed pair holds no bucket.
    if (!pair.is_array() || pair.size() < 2 || !pair[0].is_string()) continue;
    x.weather_weights.push_back({pair[0].get<std::string>(), to_int(pair[1], 0)});
  }
  const Json& tint = jget(d, "tint");
  // With fewer than three entries the tint stays white. Otherwise a channel that is not a number
  // becomes 1.0, which changes nothing when the tint is multiplied in.
  if (tint.is_array() && tint.size() >= 3) x.tint = {to_num(tint[0], 1.0), to_num(tint[1], 1.0), to_num(tint[2], 1.0)};
  x.decorations = defs::str_list(jget(d, "decorations"));
  x.events = defs::str_list(jget(d, "events"));
  x.furniture = defs::str_list(jget(d, "furniture"));
  x.wildlife = defs::str_list(jget(d, "wildlife"));
  return x;
}

WeatherDefinition WeatherDefinition::from_dict(const std::string& id, const Json& d) {
  WeatherDefinition x;
  x.id = id;
  x.name = jstr(d, "name", id);
  x.waters_crops = jbool(d, "waters_crops", false);
  x.ambience = jstr(d, "ambience");
  x.icon = jstr(d, "icon", "sun");
  x.available = jbool(d, "available", true);
  return x;
}

// Keys are looked up as a one-character string, so a legend key longer than one byte can never
// match. The pointer refers into the legend map and must not be kept past a change to it.
const LegendEntry* AreaDefinition::legend_for(char c) const { return legend.find(std::string(1, c)); }

Rect2i AreaDefinition::placement_rect() const {
  const Json& r = jget(raw, "placement_rect");
  if (!r.is_array() || r.size() < 4) return {0, 0, 0, 0};
  // Corners are inclusive, hence the + 1 in the sizes: [2, 3, 5, 3] gives position (2, 3), width 4
  // and height 1. The fallbacks 0 and -1 pair up so that four unreadable corners give a size of 0
  // by 0.
  int64_t x0 = to_int(r[0], 0), y0 = to_int(r[1], 0), x1 = to_int(r[2], -1), y1 = to_int(r[3], -1);
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

const Json& AreaDefinition::exits() const { return jarr(raw, "exits"); }

Vec2i AreaDefinition::spawn(const std::string& name) const {
  const Json& spawns = jobj(raw, "spawns");
  const Json& named = jget(spawns, name);
  // The shape is tested before converting so that a malformed named spawn moves on to "default";
  // int_pair alone would return (1, 1) at once. A list of two or more entries is accepted as it
  // is, and a coordinate in it that is not a number becomes 1.
  if (named.is_array() && named.size() >= 2) return defs::int_pair(named, {1, 1});
  const Json& def = jget(spawns, "default");
  if (def.is_array() && def.size() >= 2) return defs::int_pair(def, {1, 1});
  return {1, 1};
}

AreaDefinition AreaDefinition::from_dict(const Json& d, const std::string& fallback_id) {
  AreaDefinition x;
  x.id = jstr(d, "id", fallback_id);
  // The name falls back to x.id, which may itself be fallback_id, so the id is resolved first.
  x.name = jstr(d, "name", x.id);
  x.kind = jstr(d, "kind", "indoor");
  x.available = jbool(d, "available", true);
  // The size is taken from the width and height keys, independently of how many layout rows
  // follow.
  x.size = {jint(d, "width", 0), jint(d, "height", 0)};
  // A row that is not text stays as an empty row so the rows below keep their y.
  for (const auto& row : jarr(d, "layout")) x.layout.push_back(to_str(row, ""));
  const Json& legend = jobj(d, "legend");
  for (auto it = legend.begin(); it != legend.end(); ++it)
    x.legend.set(it.key(), {jstr(it.value(), "tile"), jbool(it.value(), "solid", false)});
  // Storing an empty object for a record of another type keeps raw an object for the accessors
  // that read it later.
  x.raw = d.is_object() ? d : Json::object();
  return x;
}

// Looks only at the record, so "id" is reported even when from_dict would use fallback_id for it.
std::vector<std::string> AreaDefinition::missing_required(const Json& d) {
  return missing_keys(d, {"id", "width", "height"});
}

}  // namespace tw
