// Buying from the shops (items and adopted animals), shop visits, and placing, moving and
// picking up room furniture.
#include <algorithm>
#include <cctype>

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "server/action_groups.hpp"
#include "server/animal_actions.hpp"
#include "server/garden_cells.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"
#include "server/rooms.hpp"
#include "server/text.hpp"

namespace tw {

namespace {

// Tested before a piece is added, so act_place can bring a room to 80 objects but not to 81.
constexpr size_t kRoomObjectLimit = 80;

// Reached from act_buy once the offer's own conditions hold; the species' unlock and feature are
// tested here as well. Every refusal comes before the payment, and no later step ends the purchase
// early.
Json buy_animal(LocalServer& s, Json& world, const std::string& user,
                const ShopItemDefinition& offer, int64_t qty) {
  // One purchase creates one record with one name and one personality, so larger quantities are
  // refused.
  if (qty != 1) return s.refuse("bad_payload", "qty");
  const AnimalDefinition* species = s.data().animals.find(offer.animal);
  if (!species) return s.refuse("not_available");
  if (!species->requires_unlock.empty() && !rec::world::has_unlock(world, species->requires_unlock)) {
    return s.refuse("locked");
  }
  if (!species->requires_feature.empty() && !s.has_feature(world, species->requires_feature)) {
    return s.refuse("needs_project");
  }
  int64_t owned = 0;
  for (const auto& a : rec::world::animals(world))
    if (a.is_object() && rec::animal::species(a) == species->id) ++owned;
  // With a max_count of 4 and a barn_bonus of 2, the limit is 6 with the barn feature and 4
  // without it. Reaching the limit already refuses, since the new animal would exceed it.
  int64_t limit = species->max_count + (s.has_feature(world, "barn") ? species->barn_bonus : 0);
  if (owned >= limit) return s.refuse("animal_limit");
  if (!s.spend(world, offer.currency, offer.price)) return Json();

  // Takes the first default name that no animal in the world bears, whatever its species. When all
  // are in use, or there are none, the species name stays, and that one may repeat.
  std::string name = species->name;
  for (const auto& candidate : species->default_names) {
    bool taken = false;
    for (const auto& a : rec::world::animals(world))
      if (a.is_object() && rec::animal::name(a) == candidate) taken = true;
    if (!taken) {
      name = candidate;
      break;
    }
  }
  std::string personality;
  // The upper bound is the last index, so an empty list would give a range ending at -1; the
  // personality then stays empty instead.
  if (!species->personalities.empty())
    personality = species->personalities[static_cast<size_t>(
        s.rng().range(0, static_cast<int64_t>(species->personalities.size()) - 1))];

  rec::arr(world, "animals")
      .push_back(new_animal_record(s, *species, name, personality, s.cfg_int("animals.happiness_start", 70)));

  // A dog also switches on a world feature, which other checks can read without searching the
  // animals. That change lies outside the animal list, so it is marked separately.
  if (species->id == "dog") {
    rec::obj(world, "features")["dog"] = true;
    s.dirty("world");
  }
  s.quest_event(world, "buy_animal", 1, species->id);
  Json ev = Json::object();
  ev["species"] = species->id;
  ev["name"] = name;
  s.feed(world, Json(user), "buy_animal", ev);
  s.memory_once(world, Json(user), species->kind == "pet" ? "first_pet" : "first_animal",
                "Welcome home, " + name,
                text::fill("Our very first %s joined the family.", text::lower(species->name)), ev);
  s.dirty("animals");

  Json r = Json::object();
  r["offer"] = offer.id;
  r["animal"] = species->id;
  r["name"] = name;
  r["price"] = offer.price;
  r["currency"] = offer.currency;
  return r;
}

// Handles offers that do not name an animal. The item is looked up and the ownership rule applied
// before any payment, and the quest event and first-purchase memory follow only once the bag has
// taken the items.
Json buy_item(LocalServer& s, Json& world, const std::string& user, const ShopItemDefinition& offer,
              int64_t qty) {
  const ItemDefinition* item = s.data().item(offer.item);
  if (!item) return s.refuse("unknown_item");
  // An item that cannot stack is refused while one is in the bag, before anything is paid.
  if (item->stack_max == 1 && s.inv_qty(world, item->id) >= 1) return s.refuse("already_owned");
  // The offer price is per unit: 4 at a price of 25 cost 100. The reply reports this total, not
  // the unit price.
  int64_t total = offer.price * qty;
  if (!s.spend(world, offer.currency, total)) return Json();
  if (!s.inv_add(world, item->id, qty)) return Json();
  s.quest_event(world, "buy", qty, item->id, "", item->category);
  Json meta = Json::object();
  meta["item"] = item->id;
  s.memory_once(world, Json(user), "first_purchase", "Our first purchase",
                text::fill("We bought a %s.", text::lower(item->name)), meta);
  Json r = Json::object();
  r["offer"] = offer.id;
  r["item"] = item->id;
  r["qty"] = qty;
  r["price"] = total;
  r["currency"] = offer.currency;
  return r;
}

// The payload readers record a failure rather than stop the call, so a single failed() test after
// them covers both fields. An omitted qty counts as 1.
Json act_buy(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string id = s.p_key(payload, "offer");
  int64_t qty = s.p_int(payload, "qty", 1, 99, false, 1);
  if (s.failed()) return Json();
  const ShopItemDefinition* offer = s.data().offers.find(id);
  if (!offer) return s.refuse("unknown_offer");
  if (!offer->requires_unlock.empty() && !rec::world::has_unlock(world, offer->requires_unlock)) {
    return s.refuse("locked");
  }
  if (!offer->requires_feature.empty() && !s.has_feature(world, offer->requires_feature)) {
    return s.refuse("needs_project");
  }
  // Offers priced in another currency stop here, before either purchase path tries to spend it.
  if (offer->currency != "coins" && offer->currency != "cozy_stars") {
    return s.refuse("not_available");
  }
  // An offer that names an animal is sold as one, even if its item field is filled too.
  if (!offer->animal.empty()) return buy_animal(s, world, user, *offer, qty);
  return buy_item(s, world, user, *offer, qty);
}

// A visit changes nothing here except through its quest event. The place must be on the fixed
// list, so arbitrary names cannot reach the quests.
Json act_visit(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  static const char* const kPlaces[] = {"market", "general_store", "seed_store", "furniture_store",
                                        "town"};
  std::string place = s.p_key(payload, "place");
  if (s.failed()) return Json();
  bool known = false;
  for (const char* p : kPlaces) known = known || place == p;
  if (!known) return s.refuse("bad_payload", "place");
  s.quest_event(world, "visit", 1, place);
  Json r = Json::object();
  r["place"] = place;
  return r;
}

// The object with `id` in the room's list, or nullptr after failing no_object.
Json* find_object(LocalServer& s, Json& room, const std::string& id) {
  // Entries that are not objects are passed over. The result points into the room's list, so
  // adding or erasing objects there makes it stale.
  for (auto& o : rec::arr(room, "objects"))
    if (o.is_object() && rec::placed::id(o) == id) return &o;
  s.fail("no_object");
  return nullptr;
}

// validate_placement on the room's own area; "wrong_place" for a room without area data.
std::string placement_error(LocalServer& s, const Json& world, const Json& room,
                            const std::string& key, const std::string& type, int64_t x, int64_t y,
                            int64_t rot, const std::string& exclude) {
  // For exclude, act_move passes the piece's own id, so that it is not tested against the spot it
  // is leaving; act_place passes an empty one because the new piece has no id yet. An empty result
  // means the placement is allowed.
  const AreaDefinition* area = s.data().area(key);
  if (!area) return "wrong_place";
  return GameRules::validate_placement(s.data(), *area, rec::room::objects(room), type, x, y, rot,
                                       exclude, rec::world::features(world), garden_of(s, world));
}

// Moves one piece from the bag into a room. The room, the furniture type, the area, the rotation,
// the object count and the position are all checked before the bag or the room is touched.
Json act_place(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string key = s.p_key(payload, "room");
  std::string item = s.p_key(payload, "item");
  int64_t x = s.p_int(payload, "x", 0, 255);
  int64_t y = s.p_int(payload, "y", 0, 255);
  int64_t rot = s.p_int(payload, "rot", 0, 3, false, 0);
  if (s.failed()) return Json();
  Json* room = open_room(s, world, key);
  if (!room) return Json();
  const FurnitureDefinition* piece = s.data().furniture.find(item);
  if (!piece) return s.refuse("not_furniture");
  const AreaDefinition* area = s.data().area(key);
  // The area's kind must be among the kinds the piece lists. A room key without area data gets the
  // same refusal, which also protects the read of area->kind.
  if (!area || std::find(piece->placeable.begin(), piece->placeable.end(), area->kind) ==
                   piece->placeable.end()) {
    return s.refuse("wrong_place");
  }
  if (rot != 0 && !piece->rotatable) return s.refuse("cannot_rotate");
  if (rec::room::objects(*room).size() >= kRoomObjectLimit) return s.refuse("room_full");
  std::string code = placement_error(s, world, *room, key, item, x, y, rot, "");
  if (!code.empty()) return s.refuse(code);
  // Taken last, so a refused placement leaves the piece in the bag.
  if (!s.inv_take(world, item, 1)) return Json();
  Json obj = Json::object();
  obj["id"] = LocalServer::rid("o_");
  obj["type"] = item;
  obj["x"] = x;
  obj["y"] = y;
  obj["rot"] = rot;
  // The bag write may have added a key to the world, which moves its children.
  Json& placed_in = world["rooms"][key];
  // Appended as a copy, because obj itself is moved into the reply at the end.
  rec::arr(placed_in, "objects").push_back(obj);
  // Each placement, move and pickup raises the room's version by one, so a changed room can be
  // told from an older copy.
  placed_in["version"] = rec::room::version(placed_in) + 1;
  placed_in["updated_by"] = user;
  s.stat_inc(world, "placed_total");
  s.quest_event(world, "place", 1, item, key, "furniture");
  Json ev = Json::object();
  ev["room"] = key;
  ev["item"] = item;
  s.feed(world, Json(user), "place", ev);
  s.dirty("room:" + key);
  Json r = Json::object();
  r["room"] = key;
  r["object"] = std::move(obj);
  return r;
}

// Changes an object in place and keeps its id. The bag is not involved, and the object count is
// not tested because it stays the same.
Json act_move(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  std::string key = s.p_key(payload, "room");
  std::string id = s.p_str(payload, "object", 16);
  int64_t x = s.p_int(payload, "x", 0, 255);
  int64_t y = s.p_int(payload, "y", 0, 255);
  if (s.failed()) return Json();
  Json* room = open_room(s, world, key);
  if (!room) return Json();
  Json* obj = find_object(s, *room, id);
  if (!obj) return Json();
  int64_t current = rec::placed::rot(*obj);
  // Read only now because the default is the object's present rotation, so a payload without rot
  // keeps it. This late read needs its own failed() test.
  int64_t rot = s.p_int(payload, "rot", 0, 3, false, current);
  if (s.failed()) return Json();
  std::string type = rec::placed::type(*obj);
  const FurnitureDefinition* piece = s.data().furniture.find(type);
  if (!piece) return s.refuse("not_furniture");
  // Only a change of rotation is refused, so a non-rotatable piece that already has a rotation can
  // still be moved.
  if (rot != current && !piece->rotatable) return s.refuse("cannot_rotate");
  std::string code = placement_error(s, world, *room, key, type, x, y, rot, id);
  if (!code.empty()) return s.refuse(code);
  (*obj)["x"] = x;
  (*obj)["y"] = y;
  (*obj)["rot"] = rot;
  (*room)["version"] = rec::room::version(*room) + 1;
  (*room)["updated_by"] = user;
  // Stays null in the reply unless the piece is heavy and a partner's recent assist named this
  // same object. The move itself succeeds either way.
  Json coop;
  if (piece->heavy) {
    Json match = Json::object();
    match["object"] = id;
    if (s.partner_recent(world, user, {"assist"}, match)) coop = s.coop_bonus(world, user, "move");
  }
  s.dirty("room:" + key);
  Json r = Json::object();
  r["room"] = key;
  r["object"] = id;
  r["x"] = x;
  r["y"] = y;
  r["rot"] = rot;
  r["coop"] = std::move(coop);
  return r;
}

// The reverse of act_place: the object leaves the room and one item of its type goes to the bag.
// Position and rotation are not kept, and placing it again creates a new id.
Json act_pickup(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  std::string key = s.p_key(payload, "room");
  std::string id = s.p_str(payload, "object", 16);
  if (s.failed()) return Json();
  Json* room = open_room(s, world, key);
  if (!room) return Json();
  Json* obj = find_object(s, *room, id);
  if (!obj) return Json();
  // Copied because obj points into the list that is erased from below, while the type is still
  // needed for the bag and the reply.
  std::string type = rec::placed::type(*obj);
  // A piece whose furniture data is gone can still come back to the bag as its item.
  const FurnitureDefinition* piece = s.data().furniture.find(type);
  // Only known furniture can be fixed; a type without data passes this test.
  if (piece && piece->fixed) return s.refuse("fixed");
  Json& objects = rec::arr(*room, "objects");
  objects.erase(std::remove_if(objects.begin(), objects.end(),
                               [&](const Json& o) { return o.is_object() && rec::placed::id(o) == id; }),
                objects.end());
  (*room)["version"] = rec::room::version(*room) + 1;
  s.dirty("room:" + key);
  if (!s.inv_add(world, type, 1)) return Json();
  Json r = Json::object();
  r["room"] = key;
  r["object"] = id;
  r["item"] = type;
  return r;
}

}  // namespace

void register_shop_furniture_actions(ActionTable& t) {
  t.on("buy", act_buy);
  t.on("visit", act_visit);
  t.on("place", act_place);
  t.on("move", act_move);
  t.on("pickup", act_pickup);
}

}  // namespace tw
