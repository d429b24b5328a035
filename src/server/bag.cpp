// The shared bag, its limits, the attic overflow and the store / retrieve actions.
#include <algorithm>

#include "core/game_data.hpp"
#include "server/action_groups.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"

namespace tw {

// Keeps the amounts of items the players share and enforces the limits on them. Additions ask for
// the bag room first, send what does not fit to `storage` when the attic works, and then pass the
// stack and distinct-item limits; removals need the full amount to be held. The store and retrieve
// actions move items between the two places on top of these methods. A refused change records its
// failure and answers false, so callers stop at once. Amounts are read as at least zero, even if a
// record holds a negative number.
int64_t LocalServer::inv_qty(const Json& world, const std::string& item) const {
  return std::max<int64_t>(0, jint(rec::world::inventory(world), item, 0));
}

// An item is exempt only if its category is on the configured list. Unknown items, and all items
// when the list is missing, count against the bag.
bool LocalServer::bag_counts(const std::string& item) const {
  const ItemDefinition* def = _data.item(item);
  if (!def) return true;
  const Json& exempt = cfg({"inventory", "bag_exempt_categories"});
  if (!exempt.is_array()) return true;
  for (const auto& c : exempt)
    if (c.is_string() && c.get_ref<const std::string&>() == def->category) return false;
  return true;
}

// How many more pieces of the item the bag takes. With the default of 2 per kind, holding 1 leaves
// 1, and holding 5 leaves 0 rather than -3. Exempt items get a figure far above the amounts the
// actions accept.
int64_t LocalServer::bag_room(const Json& world, const std::string& item) const {
  if (!bag_counts(item)) return 1000000;
  int64_t held = inv_qty(world, item);
  // The limit on kinds matters only for an item not yet held; one already in the bag has its
  // place.
  if (held <= 0) {
    int64_t kinds = 0;
    for (auto it = rec::world::inventory(world).begin(); it != rec::world::inventory(world).end();
         ++it)
      if (to_int(it.value(), 0) > 0 && bag_counts(it.key())) ++kinds;
    if (kinds >= cfg_int("inventory.bag_kinds", 20)) return 0;
  }
  return std::max<int64_t>(0, cfg_int("inventory.bag_per_kind", 2) - held);
}

// The part of `qty` the bag limits let in. A working attic lets all of it through, because inv_add
// stores the overflow.
int64_t LocalServer::bag_fit(const Json& world, const std::string& item, int64_t qty) const {
  if (_bag_bypass || attic_works(world)) return qty;
  return std::min(qty, bag_room(world, item));
}

bool LocalServer::inv_add(Json& world, const std::string& item, int64_t qty) {
  // Adding nothing succeeds, whereas inv_take refuses an amount of zero.
  if (qty <= 0) return true;
  const ItemDefinition* def = _data.item(item);
  if (!def) {
    fail("unknown_item", item);
    return false;
  }
  if (bag_counts(item) && !_bag_bypass) {
    // With 1 held, a limit of 2 and 5 arriving, the room is 1 and the excess 4: four go to storage
    // and one to the bag.
    int64_t excess = std::max<int64_t>(0, qty - bag_room(world, item));
    if (excess > 0) {
      if (!attic_works(world)) {
        fail("bag_full", item);
        return false;
      }
      Json& storage = rec::obj(world, "storage");
      storage[item] = std::max<int64_t>(0, jint(storage, item, 0)) + excess;
      dirty("storage");
      qty -= excess;
      // Everything went to storage, so the inventory and its delta stay as they are.
      if (qty <= 0) return true;
    }
  }
  int64_t held = inv_qty(world, item);
  // The stricter of the item's own stack limit and the general one applies.
  int64_t cap = std::min(def->stack_max, cfg_int("inventory.max_stack", 999));
  if (held + qty > cap) {
    fail("inventory_full", item);
    return false;
  }
  Json& inv = rec::obj(world, "inventory");
  // Only a new key can raise the number of distinct items, so topping up an existing one skips
  // this limit.
  if (!inv.contains(item) && static_cast<int64_t>(inv.size()) >= cfg_int("inventory.max_distinct_items", 120)) {
    fail("inventory_full");
    return false;
  }
  inv[item] = held + qty;
  // Signed net change of the inventory; pieces diverted to storage are not part of it.
  _item_delta[item] = jint(_item_delta, item, 0) + qty;
  dirty("inv");
  return true;
}

bool LocalServer::inv_take(Json& world, const std::string& item, int64_t qty) {
  if (qty <= 0) {
    fail("bad_amount");
    return false;
  }
  int64_t held = inv_qty(world, item);
  if (held < qty) {
    fail("not_enough_items", item);
    return false;
  }
  // An entry that reaches zero is erased, since inv_add counts keys for its distinct-item limit.
  Json& inv = rec::obj(world, "inventory");
  if (held == qty)
    inv.erase(item);
  else
    inv[item] = held - qty;
  _item_delta[item] = jint(_item_delta, item, 0) - qty;
  dirty("inv");
  return true;
}

// An empty tool name means no tool is needed. Otherwise the failure code names the tool, as in
// "need_broom".
bool LocalServer::require_tool(const Json& world, const std::string& tool) {
  if (tool.empty() || inv_qty(world, tool) > 0) return true;
  fail("need_" + tool);
  return false;
}

namespace {

Json storage_answer(const std::string& item, int64_t qty, int64_t stored) {
  Json r = Json::object();
  r["item"] = item;
  r["qty"] = qty;
  r["stored"] = stored;
  return r;
}

Json act_store(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  std::string item = s.p_key(payload, "item");
  int64_t qty = s.p_int(payload, "qty", 1, 999);
  if (s.failed()) return Json();
  if (!s.attic_works(world)) return s.refuse("locked");
  // Taking comes first: if too few are held, storage has not been touched.
  if (!s.inv_take(world, item, qty)) return Json();
  Json& storage = rec::obj(world, "storage");
  int64_t stored = std::max<int64_t>(0, jint(storage, item, 0)) + qty;
  storage[item] = stored;
  s.dirty("storage");
  return storage_answer(item, qty, stored);
}

Json act_retrieve(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  std::string item = s.p_key(payload, "item");
  int64_t qty = s.p_int(payload, "qty", 1, 999);
  if (s.failed()) return Json();
  if (!s.attic_works(world)) return s.refuse("locked");
  int64_t have = std::max<int64_t>(0, jint(rec::world::storage(world), item, 0));
  if (have < qty) return s.refuse("not_enough_items", item);
  // Retrieval never overflows back into storage.
  if (qty > s.bag_room(world, item)) return s.refuse("bag_full", item);
  // The room check above leaves no excess for inv_add to divert, so `have` still matches storage
  // when `left` is written below.
  if (!s.inv_add(world, item, qty)) return Json();
  Json& storage = rec::obj(world, "storage");
  int64_t left = have - qty;
  if (left <= 0)
    storage.erase(item);
  else
    storage[item] = left;
  s.dirty("storage");
  return storage_answer(item, qty, std::max<int64_t>(0, left));
}

}  // namespace

void register_storage_actions(ActionTable& t) {
  t.on("store", act_store);
  t.on("retrieve", act_retrieve);
}

}  // namespace tw
