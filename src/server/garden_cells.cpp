// The farm garden as the placement rules see it, and the till, untill and clear_obstacle
// actions.
#include "server/garden_cells.hpp"

#include <algorithm>
#include <string>

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "server/action_groups.hpp"
#include "server/local_server.hpp"
#include "server/records.hpp"

namespace tw {

// Gathers from the world what the placement rules need to judge a cell. Tilled entries that are
// not numbers and crops without a numeric plot are left out.
GardenState garden_of(const LocalServer& s, const Json& world) {
  (void)s;
  GardenState g;
  g.features = rec::world::features(world);
  g.building_pos = rec::world::building_pos(world);
  const Json& farm_room = jobj(rec::world::rooms(world), "farm");
  g.objects = rec::room::objects(farm_room);
  g.spots = rec::room::spots(farm_room);
  const Json& farm = rec::world::farm(world);
  for (const Json& t : rec::farm::tilled(farm))
    if (t.is_number()) g.tilled.push_back(to_int(t));
  for (const Json& c : rec::world::crops(world))
    if (c.is_object() && jget(c, "plot").is_number()) g.crop_cells.push_back(rec::crop::plot(c));
  g.obstacles = rec::farm::obstacles(farm);
  return g;
}

// Returns the refusal code for placing the rectangle, or an empty string if it is allowed. Without
// a farm area definition nothing can be placed.
std::string garden_err(const LocalServer& s, const Json& world, const Rect& r,
                       const std::string& purpose, const std::string& ignore) {
  const AreaDefinition* area = s.data().area("farm");
  if (!area) return "cannot_place_here";
  return GameRules::garden_blocked(s.data(), area->raw, garden_of(s, world), r, purpose, ignore);
}

// Returns the position of the first crop on the plot, or -1. The position holds only until the
// crop list changes, so callers look it up again right before they use it.
int64_t crop_index(const Json& world, int64_t plot) {
  const Json& crops = rec::world::crops(world);
  for (size_t i = 0; i < crops.size(); ++i) {
    const Json& c = crops[i];
    if (c.is_object() && jget(c, "plot").is_number() && rec::crop::plot(c) == plot)
      return static_cast<int64_t>(i);
  }
  return -1;
}

// Returns a pointer into the crop list, or null after recording no_crop. Adding or erasing crops
// can invalidate the pointer.
Json* active_crop(LocalServer& s, Json& world, int64_t plot) {
  int64_t i = crop_index(world, plot);
  if (i < 0) {
    s.fail("no_crop");
    return nullptr;
  }
  return &world["crops"][static_cast<size_t>(i)];
}

namespace {

bool is_tilled(const Json& world, int64_t cell) {
  for (const Json& t : rec::farm::tilled(rec::world::farm(world)))
    if (t.is_number() && to_int(t) == cell) return true;
  return false;
}

// Tills one cell if the placement rules allow it, the plot limit has room and the hoe requirement
// is met, in that order.
Json act_till(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  const int64_t cell = s.p_cell(payload);
  if (s.failed()) return Json();
  const Cell c = GameRules::cell_xy(cell);
  std::string code = garden_err(s, world, Rect{c.x, c.y, 1, 1}, "till");
  if (!code.empty()) return s.refuse(code);
  const Json& farm = rec::world::farm(world);
  // The limit compares all tilled entries with plot_count: with 12 plots and 12 entries the next
  // till is refused.
  if (static_cast<int64_t>(rec::farm::tilled(farm).size()) >= rec::farm::plot_count(farm)) {
    return s.refuse("plot_limit");
  }
  if (!s.require_tool(world, "hoe")) return Json();
  rec::arr(rec::obj(world, "farm"), "tilled").push_back(cell);
  s.quest_event(world, "till");
  s.dirty("farm");
  Json r = Json::object();
  r["plot"] = cell;
  r["x"] = c.x;
  r["y"] = c.y;
  return r;
}

Json act_untill(LocalServer& s, Json& world, const std::string&, const Json& payload) {
  const int64_t cell = s.p_cell(payload);
  if (s.failed()) return Json();
  if (!is_tilled(world, cell)) return s.refuse("not_tilled");
  // The crop has to go first, or it would be left standing on untilled ground.
  if (crop_index(world, cell) >= 0) return s.refuse("plot_busy");
  // Rebuilding the list removes every entry for this cell, so a duplicate cannot keep it tilled.
  Json kept = Json::array();
  for (const Json& t : rec::farm::tilled(rec::world::farm(world)))
    if (!(t.is_number() && to_int(t) == cell)) kept.push_back(t);
  rec::obj(world, "farm")["tilled"] = std::move(kept);
  s.dirty("farm");
  Json r = Json::object();
  r["plot"] = cell;
  return r;
}

// Removes an obstacle, pays out its items, coins and xp, and may leave a follow-up obstacle or add
// plots. The tool check comes before any reward.
Json act_clear_obstacle(LocalServer& s, Json& world, const std::string& user, const Json& payload) {
  const std::string id = s.p_str(payload, "obstacle", 16);
  if (s.failed()) return Json();
  const Json& obstacles = rec::farm::obstacles(rec::world::farm(world));
  int64_t index = -1;
  for (size_t i = 0; i < obstacles.size(); ++i)
    if (obstacles[i].is_object() && rec::placed::id(obstacles[i]) == id) {
      index = static_cast<int64_t>(i);
      break;
    }
  // A copy, because the entry is erased below while its position is still needed for the follow-up
  // obstacle.
  const Json found = index >= 0 ? obstacles[static_cast<size_t>(index)] : Json();
  const std::string type_id = rec::placed::type(found);
  const ObstacleTypeEntry* type = index >= 0 ? s.data().obstacles.find(type_id) : nullptr;
  // Covers both an id that is not on the farm and an obstacle whose type has no definition.
  if (!type) return s.refuse("no_obstacle");
  if (!s.require_tool(world, type->tool())) return Json();
  Json gives = Json::object();
  for (const auto& [item, qty] : type->gives().items()) {
    int64_t n = to_int(qty, 0);
    // Zero, negative or non-numeric amounts are skipped and do not appear in the reported gives.
    if (n <= 0) continue;
    if (!s.inv_add(world, item, n)) return Json();
    gives[item] = n;
  }
  const int64_t coins = type->coins(), xp = type->xp();
  if (coins > 0 && !s.earn(world, "coins", coins)) return Json();
  if (xp > 0) s.add_xp(world, user, xp);

  Json becomes;
  Json& list = rec::arr(rec::obj(world, "farm"), "obstacles");
  // Uses the index found at the start, so nothing between the search and this line may reorder the
  // obstacle list.
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  // An undefined follow-up type could never be cleared again, so it is not left behind.
  const std::string next = type->becomes();
  if (!next.empty() && s.data().obstacles.find(next)) {
    becomes = Json::object();
    // The follow-up gets its own id but keeps the old position, so clearing it takes a separate
    // request.
    becomes["id"] = LocalServer::rid("b_");
    becomes["type"] = next;
    becomes["x"] = rec::placed::x(found);
    becomes["y"] = rec::placed::y(found);
    // Pushed as a copy, since the same object is also returned in the result.
    list.push_back(becomes);
  }
  const int64_t bonus = type->plot_bonus();
  // With a cap of 48, a count of 46 and a bonus of 4 give 48, not 50.
  if (bonus > 0) {
    Json& farm = rec::obj(world, "farm");
    const int64_t count = rec::farm::plot_count(farm);
    // A count already above the cap (from unlocks) is never lowered by a bonus.
    farm["plot_count"] =
        std::max(count, std::min(s.cfg_int("farm.max_plots", 48), count + bonus));
  }
  s.quest_event(world, "clear_obstacle", 1, type_id);
  Json fp = Json::object();
  fp["type"] = type_id;
  s.feed(world, Json(user), "clear_obstacle", fp);
  // Tests for the prefix, so every type whose id starts with "tree" can trigger the memory, which
  // is stored once.
  if (type_id.rfind("tree", 0) == 0) {
    Json meta = Json::object();
    meta["type"] = type_id;
    s.memory_once(world, Json(user), "first_tree", "Timber!",
                  "We chopped down our first tree for wood.", meta);
  }
  s.dirty("farm");
  Json r = Json::object();
  r["obstacle"] = id;
  r["type"] = type_id;
  r["gives"] = std::move(gives);
  r["coins"] = coins;
  r["xp"] = xp;
  // Null when the obstacle leaves nothing behind.
  r["becomes"] = std::move(becomes);
  r["plot_bonus"] = bonus;
  return r;
}

}  // namespace

void register_garden_cell_actions(ActionTable& t) {
  t.on("till", act_till);
  t.on("untill", act_untill);
  t.on("clear_obstacle", act_clear_obstacle);
}

}  // namespace tw
