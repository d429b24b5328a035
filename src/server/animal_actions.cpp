// Looking after the animals: feeding, watering, petting, collecting products, naming, and
// putting a carried pen animal down on the farm.
#include <algorithm>
#include <cmath>

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "server/action_groups.hpp"
#include "server/animal_actions.hpp"
#include "server/garden_cells.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"

namespace tw {

namespace {

// Puts a and then b into the first two "%s" of the pattern: "%s %s!" with "Bo" and "egg" gives "Bo
// egg!". With a single "%s", b is ignored.
std::string fill2(std::string pattern, const std::string& a, const std::string& b) {
  size_t from = 0;
  for (const std::string* v : {&a, &b}) {
    auto at = pattern.find("%s", from);
    if (at == std::string::npos) break;
    pattern.replace(at, 2, *v);
    from = at + v->size();  // a "%s" inside a name stays as it is
  }
  return pattern;
}

// The animal with that id, or nullptr after failing no_animal.
Json* find_animal(LocalServer& s, Json& world, const std::string& id) {
  // The pointer leads into the world record, so writes through it change the animal itself. It
  // must not be used after a call that can move the record's values.
  for (auto& a : rec::arr(world, "animals"))
    if (a.is_object() && rec::animal::id(a) == id) return &a;
  s.fail("no_animal");
  return nullptr;
}

// Animals are looked up again after any call that may add keys to the world record.
Json* animal_at(Json& world, const std::string& id) {
  // Unlike find_animal, a miss here does not fail the request; it is meant for an id that was
  // already found.
  for (auto& a : rec::arr(world, "animals"))
    if (a.is_object() && rec::animal::id(a) == id) return &a;
  return nullptr;
}

// Pets grow a level every few care actions, up to the top level.
void pet_care(LocalServer& s, Json& world, const std::string& id) {
  // Called after feeding, watering and petting alike. Animals whose kind is not "pet" leave
  // without a change.
  Json* found = animal_at(world, id);
  if (!found) return;
  Json& a = *found;
  const AnimalDefinition* def = s.data().animals.find(rec::animal::species(a));
  if (!def || def->kind != "pet") return;
  int64_t points = rec::animal::care_points(a) + 1;
  int64_t level = rec::animal::level(a);
  // With the defaults, a pet holding 5 points reaches 6 and goes up a level with its points back
  // at 0. At the top level the points just keep counting.
  if (points >= s.cfg_int("animals.dog_care_per_level", 6) &&
      level < s.cfg_int("animals.dog_strength_max", 5)) {
    a["level"] = level + 1;
    a["care_points"] = 0;
    Json ev = Json::object();
    ev["name"] = rec::animal::name(a);
    ev["species"] = rec::animal::species(a);
    ev["level"] = level + 1;
    s.feed(world, Json(), "pet_level", ev);
  } else {
    a["care_points"] = points;
  }
}

// The common start of the successful answers; handlers add their own fields to it.
Json answer(const std::string& id) {
  Json r = Json::object();
  r["animal"] = id;
  return r;
}

// Checks come first and changes after: the food is taken from the bag before the animal is
// touched, so a failed take leaves the animal as it was. An empty item means that the server picks
// the food.
Json act_feed_animal(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string id = s.p_str(payload, "animal", 36);
  std::string item = s.p_key(payload, "item", false);
  if (s.failed()) return Json();
  Json* a = find_animal(s, world, id);
  if (!a) return Json();
  const double now = s.now();
  AnimalStatus st = GameRules::animal_status(s.data(), *a, now);
  if (!st.can_feed) return s.refuse("not_hungry");
  std::string species = rec::animal::species(*a);
  const AnimalDefinition* def = s.data().animals.find(species);
  static const std::vector<std::string> kNone;
  const std::vector<std::string>& foods = def ? def->feed_items : kNone;
  if (item.empty()) {
    // The order of feed_items decides: the first food in stock is used, even if the bag holds more
    // of a later one.
    for (const auto& f : foods)
      if (s.inv_qty(world, f) > 0) {
        item = f;
        break;
      }
    if (item.empty()) return s.refuse("need_feed");
  } else if (std::find(foods.begin(), foods.end(), item) == foods.end()) {
    return s.refuse("wrong_food");
  }
  // Worked out before inv_take, while the pointer is still good. The base is the happiness as of
  // now, and the sum stops at 100.
  int64_t happiness = std::min<int64_t>(
      100, GameRules::animal_base_happiness(s.data(), *a, now) + s.cfg_int("animals.happiness_feed", 10));
  if (!s.inv_take(world, item, 1)) return Json();
  Json& fed = *animal_at(world, id);  // found above; the bag write may have moved it
  fed["happiness"] = happiness;
  fed["happiness_at"] = now;
  fed["fed_at"] = now;
  // st was read before this feeding, so only an animal that was not fed gets a new product time.
  // Feeding one that is still fed does not push its product back.
  if (st.kind != "pet" && !st.fed) {
    // 120 % of the species' time at happiness 0 down to 80 % at 100, in whole seconds.
    int64_t base = def ? std::max<int64_t>(1, def->production_seconds) : 3600;
    // The factor is in thousandths, and adding 500 before dividing rounds to the nearest second.
    // With base 3600 and happiness 90: 1200 - 360 = 840, 3600 * 840 = 3024000, which gives 3024
    // seconds.
    int64_t num = base * (1200 - 4 * happiness);
    fed["next_product_at"] = now + static_cast<double>((num + 500) / 1000);
  }
  pet_care(s, world, id);
  s.add_xp(world, user, 2);
  s.quest_event(world, "feed", 1, species);
  s.dirty("animals");
  Json r = answer(id);
  r["item"] = item;
  return r;
}

// The water comes from the acting member's own supply, one unit for each watering, and not from
// the shared bag.
Json act_water_animal(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string id = s.p_str(payload, "animal", 36);
  if (s.failed()) return Json();
  Json* a = find_animal(s, world, id);
  if (!a) return Json();
  AnimalStatus st = GameRules::animal_status(s.data(), *a, s.now());
  // Two separate refusals: needs_water is checked first and answers no_water_needed, and only then
  // does can_water decide whether the animal is thirsty now.
  if (!st.needs_water) return s.refuse("no_water_needed");
  if (!st.can_water) return s.refuse("not_thirsty");
  std::string species = rec::animal::species(*a);
  Json* m = s.member_ptr(world, user);
  // A missing member counts as having no water, so the refusal below also guarantees that m is not
  // null when the supply is written.
  int64_t water = m ? rec::member::water(*m) : 0;
  if (water < 1) return s.refuse("need_water");
  (*m)["water"] = water - 1;
  s.dirty("members");
  (*animal_at(world, id))["watered_at"] = s.now();
  pet_care(s, world, id);
  s.add_xp(world, user, 1);
  s.quest_event(world, "water_animal", 1, species);
  s.dirty("animals");
  return answer(id);
}

// A partner's recent petting of the same animal makes this a shared moment, which doubles the
// happiness gain, adds synergy and counts even while the animal could not be petted again yet.
Json act_pet_animal(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string id = s.p_str(payload, "animal", 36);
  if (s.failed()) return Json();
  Json* a = find_animal(s, world, id);
  if (!a) return Json();
  const double now = s.now();
  // Limits the search for the partner's action to this animal; petting a different one does not
  // count as together.
  Json match = Json::object();
  match["animal"] = id;
  bool together = s.partner_recent(world, user, {"pet_animal"}, match,
                                   s.cfg_num("synergy.together_window_seconds", 300.0));
  AnimalStatus st = GameRules::animal_status(s.data(), *a, now);
  Json r = answer(id);
  r["personality"] = rec::animal::personality(*a);
  // Petting too soon and alone still succeeds, but as a mere cuddle: nothing in the world changes
  // and no XP is given.
  if (!st.can_pet && !together) {
    r["together"] = false;
    r["synergy"] = 0;
    r["cuddle"] = true;
    return r;
  }
  // Copied now because the later calls may move the record that a points into.
  std::string species = rec::animal::species(*a);
  std::string name = rec::animal::name(*a);
  // With the default of 5 the gain is 5 alone and 10 together; the cap of 100 still applies.
  int64_t gain = s.cfg_int("animals.happiness_pet", 5) * (together ? 2 : 1);
  (*a)["happiness"] =
      std::min<int64_t>(100, GameRules::animal_base_happiness(s.data(), *a, now) + gain);
  (*a)["happiness_at"] = now;
  (*a)["last_pet_at"] = now;
  pet_care(s, world, id);
  s.add_xp(world, user, 1);
  s.quest_event(world, "pet", 1, species);
  int64_t synergy = 0;
  if (together) {
    synergy = s.add_synergy(world, "pet_together");
    s.quest_event(world, "couple_pet_together");
    Json ev = Json::object();
    ev["kind"] = "pet_together";
    ev["name"] = name;
    s.feed(world, Json(user), "couple", ev);
  }
  s.dirty("animals");
  r["together"] = together;
  r["synergy"] = synergy;
  return r;
}

// Refusals run from the general to the momentary: no product for the species, no basket, sick, not
// ready, no room in the bag. Nothing is changed until all of them have passed.
Json act_collect_product(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string id = s.p_str(payload, "animal", 36);
  if (s.failed()) return Json();
  Json* a = find_animal(s, world, id);
  if (!a) return Json();
  std::string species = rec::animal::species(*a);
  const AnimalDefinition* def = s.data().animals.find(species);
  if (!def || def->product_item.empty()) return s.refuse("nothing_to_collect");
  // Fish are the one species collected without a basket.
  if (species != "fish" && s.inv_qty(world, "basket") < 1) return s.refuse("need_basket");
  Json eval = s.animal_eval(*a, false);
  if (jbool(eval, "sick")) return s.refuse("animal_sick");
  if (!jbool(eval, "product_ready")) return s.refuse("not_ready");
  const std::string& product = def->product_item;
  // Happiness at or above the threshold, 90 by default, doubles the yield: 89 gives 1 and 90 gives
  // 2.
  int64_t qty = jint(eval, "happiness") >= s.cfg_int("animals.happiness_bonus_threshold", 90) ? 2 : 1;
  // What the bag cannot take is lost; the animal must be fed again either way.
  int64_t got = s.bag_fit(world, product, qty);
  // A partial fit goes through: with 2 ready and room for 1, one is added and the quest event,
  // feed and answer all say 1.
  if (got <= 0) return s.refuse("bag_full", product);
  // Taken before inv_add, which may move the animal's record; the time of collection is then
  // written through a new lookup.
  std::string name = rec::animal::name(*a);
  if (!s.inv_add(world, product, got)) return Json();
  (*animal_at(world, id))["last_collected_at"] = s.now();
  s.add_xp(world, user, 3);
  s.quest_event(world, "collect_product", got, product);
  Json ev = Json::object();
  ev["name"] = name;
  ev["species"] = species;
  ev["item"] = product;
  ev["qty"] = got;
  s.feed(world, Json(user), "collect_product", ev);
  Json meta = Json::object();
  meta["animal"] = name;
  // The key is built from the product and not the animal, so a second animal giving the same
  // product shares it. The two texts take their arguments in opposite order, name first in the
  // title and product first in the sentence.
  s.memory_once(world, Json(user), "first_" + product, fill2("%s %s!", name, def->product_text),
                fill2("Our first %s, straight from %s.", product, name), meta);
  s.dirty("animals");
  Json r = answer(id);
  r["item"] = product;
  r["qty"] = got;
  return r;
}

Json act_name_animal(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  std::string id = s.p_str(payload, "animal", 36);
  // Both fields are read before the failure check, so a bad id or name stops the action before the
  // animal is looked up.
  std::string name = s.p_name(payload, "name", 16);
  if (s.failed()) return Json();
  Json* a = find_animal(s, world, id);
  if (!a) return Json();
  (*a)["name"] = name;
  s.dirty("animals");
  Json r = answer(id);
  r["name"] = name;
  return r;
}

// Moves the animal's home cell only; its care times and happiness stay as they are.
Json act_place_animal(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  std::string id = s.p_str(payload, "animal", 36);
  int64_t x = s.p_int(payload, "x", 0, 99);
  int64_t y = s.p_int(payload, "y", 0, 99);
  if (s.failed()) return Json();
  Json* a = find_animal(s, world, id);
  if (!a) return Json();
  const AnimalDefinition* def = s.data().animals.find(rec::animal::species(*a));
  // Pets and species unknown to the game data are refused here, before the cell is examined.
  if (!def || def->kind != "livestock") return s.refuse("cannot_carry");
  const AreaDefinition* farm = s.data().area("farm");
  // The rule's own code is passed on as the refusal, and an empty one means that the cell is free
  // to use. Without a farm area the check runs on an empty object.
  std::string code = GameRules::animal_spot_error(
      s.data(), farm ? farm->raw : json_empty_object(), garden_of(s, world), Cell{x, y});
  if (!code.empty()) return s.refuse(code);
  (*a)["home_x"] = x;
  (*a)["home_y"] = y;
  s.dirty("animals");
  Json r = answer(id);
  r["x"] = x;
  r["y"] = y;
  return r;
}

}  // namespace

// Builds the record but does not add it to a world; that is left to the caller. The null times
// mean that the care or collection has not happened yet.
Json new_animal_record(const LocalServer& s, const AnimalDefinition& species, const std::string& name,
                       const Json& personality, int64_t happiness) {
  const double now = s.now();
  Json a = Json::object();
  a["id"] = LocalServer::uuid();
  a["species"] = species.id;
  a["name"] = name;
  a["personality"] = personality;
  a["born_at"] = now;
  a["happiness"] = happiness;
  a["happiness_at"] = now;
  a["fed_at"] = nullptr;
  a["watered_at"] = nullptr;
  a["level"] = 1;
  a["care_points"] = 0;
  a["last_pet_at"] = nullptr;
  a["last_collected_at"] = nullptr;
  // The first wait is the plain production time, at least 1 second, without the happiness factor.
  // For an animal that is not a pet, a feeding while it counts as unfed replaces this time.
  a["next_product_at"] = now + static_cast<double>(std::max<int64_t>(1, species.production_seconds));
  return a;
}

// These names are the keys under which ActionTable::action finds the handlers, so renaming one
// here breaks requests that use the old name.
void register_animal_actions(ActionTable& t) {
  t.on("feed_animal", act_feed_animal);
  t.on("water_animal", act_water_animal);
  t.on("pet_animal", act_pet_animal);
  t.on("collect_product", act_collect_product);
  t.on("name_animal", act_name_animal);
  t.on("place_animal", act_place_animal);
}

}  // namespace tw
