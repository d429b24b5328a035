// Growing and selling: plant, water, harvest, clear_plot, fetch_water and sell.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "server/action_groups.hpp"
#include "server/garden_cells.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"
#include "server/text.hpp"

namespace tw {

namespace {

// Plot numbers from here up are greenhouse plots, and smaller ones are garden cells. With 10
// greenhouse plots the valid numbers are 10000 to 10009.
constexpr int64_t kGreenhouseBase = 10000;

bool tilled(const Json& world, int64_t cell) {
  for (const Json& t : rec::farm::tilled(rec::world::farm(world)))
    if (t.is_number() && to_int(t) == cell) return true;
  return false;
}

// Works out the crop's state at the current time from its stored fields; the actions below read
// status, yield and wilt from this result.
EvaluatedCrop evaluate(const LocalServer& s, const Json& world, const Json& crop) {
  return GameRules::crop_eval(s.data(), crop, s.ctx(world), s.now());
}

// Makes all its checks before it takes the seed, and adds the crop last. The place decides the
// rules: greenhouse plots need the feature and a free slot, trees need a free garden cell and room
// under the tree cap, other crops need tilled soil.
Json act_plant(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  const GameData& gd = s.data();
  const int64_t plot = s.p_cell(payload);
  if (s.failed()) return Json();
  const std::string crop_id = s.p_key(payload, "crop");
  if (s.failed()) return Json();
  const CropDefinition* def = gd.crops.find(crop_id);
  if (!def) return s.refuse("unknown_crop");
  const bool greenhouse = plot >= kGreenhouseBase;
  if (greenhouse) {
    // Two separate conditions: the greenhouse must be unlocked in the world, and has_feature must
    // also hold, which is reported as missing upkeep.
    if (!jbool(rec::world::features(world), "greenhouse", false)) return s.refuse("locked");
    if (!s.has_feature(world, "greenhouse")) return s.refuse("needs_upkeep");
    if (plot - kGreenhouseBase >= s.cfg_int("greenhouse.plots", 10)) {
      return s.refuse("bad_payload", "plot");
    }
    if (def->orchard) return s.refuse("trees_outside");
    if (crop_index(world, plot) >= 0) return s.refuse("plot_busy");
  } else if (def->orchard) {
    // Counts every planted orchard crop in the world; crops whose definition is unknown do not
    // count towards the cap.
    int64_t trees = 0;
    for (const Json& c : rec::world::crops(world))
      if (const CropDefinition* d = gd.crops.find(rec::crop::crop(c)); d && d->orchard) ++trees;
    // The feature selects both the cap and the refusal code, so the player learns which limit was
    // reached.
    const bool orchard = s.has_feature(world, "orchard");
    if (trees >= GameRules::tree_cap(gd, orchard)) {
      return s.refuse(orchard ? "orchard_full" : "trees_full");
    }
    // A tree does not need tilled soil; the garden placement rules judge its single cell instead.
    const Cell c = GameRules::cell_xy(plot);
    std::string code = garden_err(s, world, Rect{c.x, c.y, 1, 1}, "tree");
    if (!code.empty()) return s.refuse(code);
  } else {
    if (!tilled(world, plot)) return s.refuse("not_tilled");
    if (crop_index(world, plot) >= 0) return s.refuse("plot_busy");
  }
  // Greenhouse crops skip the season check, so they can be planted all year.
  if (!greenhouse) {
    const std::string season = GameRules::season_at(gd, s.ctx(world), s.now());
    if (std::find(def->seasons.begin(), def->seasons.end(), season) == def->seasons.end()) {
      return s.refuse("out_of_season");
    }
  }
  // The seed item is used first. Without one, a crop that is not perennial can be planted from its
  // own harvest item; a perennial needs its seed.
  std::string used;
  if (!def->seed_item.empty() && s.inv_qty(world, def->seed_item) >= 1)
    used = def->seed_item;
  else if (!def->perennial && !def->harvest_item.empty() && s.inv_qty(world, def->harvest_item) >= 1)
    used = def->harvest_item;
  if (used.empty()) return s.refuse("not_enough_items", def->seed_item);
  if (!s.inv_take(world, used, 1)) return Json();

  Json c = Json::object();
  c["id"] = LocalServer::rid("c_");
  c["plot"] = plot;
  c["crop"] = crop_id;
  c["planted_by"] = user;
  c["planted_at"] = s.now();
  c["water_count"] = 0;
  // Null marks a crop that has not been watered yet.
  c["last_watered_at"] = nullptr;
  c["wilted"] = 0;
  rec::arr(world, "crops").push_back(std::move(c));
  s.stat_inc(world, "planted_total");
  s.quest_event(world, "plant", 1, crop_id);
  Json p = Json::object();
  p["crop"] = crop_id;
  s.feed(world, Json(user), "plant", p);
  s.dirty("farm");
  Json r = Json::object();
  r["plot"] = plot;
  r["crop"] = crop_id;
  r["used"] = used;
  return r;
}

// Waters a thirsty crop for one unit from the member's can. The evaluated wilt and water counts
// are written back to the crop, because the new watering time becomes the base for later
// evaluations.
Json act_water(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  const int64_t plot = s.p_cell(payload);
  if (s.failed()) return Json();
  if (s.inv_qty(world, "watering_can") < 1) return s.refuse("need_watering_can");
  // On a null pointer active_crop has already recorded no_crop, so an empty result is enough here.
  Json* crop = active_crop(s, world, plot);
  if (!crop) return Json();
  const EvaluatedCrop ev = evaluate(s, world, *crop);
  const std::string status = jstr(ev, "status");
  if (status == "dead") return s.refuse("crop_dead");
  if (status != "thirsty") return s.refuse("not_thirsty");
  Json* m = s.member_ptr(world, user);
  if (!m || rec::member::water(*m) < 1) return s.refuse("need_water");
  (*m)["water"] = rec::member::water(*m) - 1;
  s.dirty("members");
  const double now = s.now();
  int64_t wilted = jint(ev, "wilted", 0);
  // The dry spell that ends now has just caused its wilt; it is stored with the watering.
  if (auto wilts_at = rec::opt_num(ev, "wilts_at"); wilts_at && *wilts_at <= now) ++wilted;
  // Looked up again by plot instead of keeping the pointer from before the member was changed.
  crop = &world["crops"][static_cast<size_t>(crop_index(world, plot))];
  (*crop)["wilted"] = wilted;
  (*crop)["water_count"] = jint(ev, "water_count", 0) + 1;
  (*crop)["last_watered_at"] = now;
  // Copied before the xp and quest calls, which receive the world and may change it.
  const std::string crop_id = rec::crop::crop(*crop);
  s.add_xp(world, user, 1);
  s.quest_event(world, "water", 1, crop_id);
  s.dirty("farm");
  Json r = Json::object();
  r["plot"] = plot;
  r["wilted"] = wilted;
  return r;
}

// Moves as much of the yield into the bag as fits and leaves the rest on the plot. Xp, the co-op
// check and the memory belong to the first pick of a ripe crop; the totals, quest and feed count
// each pick.
Json act_harvest(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  const GameData& gd = s.data();
  const int64_t plot = s.p_cell(payload);
  if (s.failed()) return Json();
  Json* crop = active_crop(s, world, plot);
  if (!crop) return Json();
  const EvaluatedCrop ev = evaluate(s, world, *crop);
  const std::string status = jstr(ev, "status");
  if (status == "dead") return s.refuse("crop_dead");
  const CropDefinition* def = gd.crops.find(rec::crop::crop(*crop));
  if (status != "ready" || !def) return s.refuse("not_ready");
  const std::string crop_id = def->id.empty() ? rec::crop::crop(*crop) : def->id;
  const std::string item = def->harvest_item;
  const int64_t yield = std::max<int64_t>(0, jint(ev, "yield", 0));
  // left_qty exists only after a partial pick, so its absence marks the first one.
  const bool first = !rec::crop::left_qty(*crop).has_value();
  // With a yield of 5 and room for 3, taken is 3 and left is 2; the crop stays on its plot with
  // left_qty 2.
  const int64_t taken = s.bag_fit(world, item, yield);
  if (taken <= 0) return s.refuse("bag_full", item);
  const int64_t left = yield - taken;
  if (left > 0) {
    (*crop)["left_qty"] = left;
  } else if (def->perennial) {
    (*crop)["planted_at"] = s.now();
    (*crop)["water_count"] = 0;
    (*crop)["last_watered_at"] = nullptr;
    (*crop)["wilted"] = 0;
    // Without this the regrown crop would look partly picked, and its next harvest would give no
    // xp or co-op bonus.
    crop->erase("left_qty");
  } else {
    // Once everything is taken, a crop that is not perennial disappears and frees its plot.
    world["crops"].erase(world["crops"].begin() + crop_index(world, plot));
  }
  // The erase above may have invalidated the pointer, so nothing below may use it; crop_id and
  // item were copied earlier.
  crop = nullptr;
  if (!s.inv_add(world, item, taken)) return Json();

  Json coop;
  if (first) {
    s.add_xp(world, user, def->xp_reward);
    const Json& types = jarr(rec::world::stats(world), "harvest_types");
    // harvest_types lists each crop id once. The search is finished before the write, which may
    // create the list and would make the types reference unreliable.
    bool known = false;
    for (const Json& t : types)
      if (t.is_string() && t.get_ref<const std::string&>() == crop_id) known = true;
    if (!known) rec::arr(rec::obj(world, "stats"), "harvest_types").push_back(crop_id);
    if (s.partner_recent(world, user, {"harvest"})) coop = s.coop_bonus(world, user, "harvest");
  }
  // Counts what was taken, so picks of 3 and 2 add up to the full 5.
  s.stat_inc(world, "harvest_total", taken);
  s.quest_event(world, "harvest", taken, crop_id);
  Json p = Json::object();
  p["crop"] = crop_id;
  p["qty"] = taken;
  s.feed(world, Json(user), "harvest", p);
  if (first) {
    Json meta = Json::object();
    meta["crop"] = crop_id;
    // The memory records the whole yield, even if only part of it fitted in the bag.
    meta["qty"] = yield;
    s.memory_once(world, Json(user), "first_harvest", "Our first harvest",
                  text::fill("We grew %s together!", def->plural), meta);
  }
  s.dirty("farm");
  Json r = Json::object();
  r["plot"] = plot;
  r["item"] = item;
  r["qty"] = taken;
  r["left"] = left;
  r["wilted"] = jint(ev, "wilted", 0);
  // Stays null when no partner harvested recently or this was not the first pick.
  r["coop"] = std::move(coop);
  return r;
}

Json act_clear_plot(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  const int64_t plot = s.p_cell(payload);
  if (s.failed()) return Json();
  Json* crop = active_crop(s, world, plot);
  if (!crop) return Json();
  // A crop whose definition is gone can never grow or die: it may be cleared like a dead one.
  const bool known = s.data().crops.find(rec::crop::crop(*crop)) != nullptr;
  // An unknown crop skips the evaluation altogether; a known one must be dead.
  if (known && jstr(evaluate(s, world, *crop), "status") != "dead") return s.refuse("not_dead");
  world["crops"].erase(world["crops"].begin() + crop_index(world, plot));
  s.dirty("farm");
  Json r = Json::object();
  r["plot"] = plot;
  return r;
}

// Fills the can to capacity in one go, however much was left. A can at or above capacity is
// refused, so a lowered capacity setting never takes water away here.
Json act_fetch_water(LocalServer& s, Json& world, const std::string& user, const Json&) {
  if (s.inv_qty(world, "watering_can") < 1) return s.refuse("need_watering_can");
  const int64_t capacity = s.cfg_int("water.can_capacity", 6);
  Json* m = s.member_ptr(world, user);
  if (!m) return s.refuse("no_world");
  if (rec::member::water(*m) >= capacity) return s.refuse("already_full");
  (*m)["water"] = capacity;
  s.quest_event(world, "fetch_water");
  s.dirty("members");
  Json r = Json::object();
  r["water"] = capacity;
  return r;
}

Json act_sell(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  const std::string item = s.p_key(payload, "item");
  // The lower bound of 1 also keeps the division by qty below from dividing by zero.
  const int64_t qty = s.p_int(payload, "qty", 1, 999);
  if (s.failed()) return Json();
  const ItemDefinition* def = s.data().item(item);
  if (!def) return s.refuse("unknown_item");
  if (def->sell_price <= 0) return s.refuse("cannot_sell");
  // The items leave the inventory before any coins are paid, so a failed take earns nothing.
  if (!s.inv_take(world, item, qty)) return Json();
  // Saturates instead of wrapping on an absurd price; the wallet caps it anyway.
  const int64_t coins =
      def->sell_price > INT64_MAX / qty ? INT64_MAX : def->sell_price * qty;
  s.earn(world, "coins", coins);
  // Counts items sold, not sales: selling 12 at once adds 12.
  s.stat_inc(world, "sold_total", qty);
  s.quest_event(world, "sell", qty, item, "", def->category);
  Json r = Json::object();
  r["item"] = item;
  r["qty"] = qty;
  r["coins"] = coins;
  return r;
}

}  // namespace

void register_garden_actions(ActionTable& t) {
  t.on("plant", act_plant);
  t.on("water", act_water);
  t.on("harvest", act_harvest);
  t.on("clear_plot", act_clear_plot);
  t.on("fetch_water", act_fetch_water);
  t.on("sell", act_sell);
}

}  // namespace tw
