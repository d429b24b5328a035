/*
 * Plays one farming day from bare grass to sold crop, mostly with clicks and key presses; travel,
 * panel openings, the can's refill and the developer ops are called directly. Each stage feeds the
 * next: the tilled tile takes the seed, the waterings and time skips ripen it, and the harvest is
 * what the market sells. Actions go in through the interface, while results are read back from the
 * records in app.world() and the farm's plot nodes. A failed check that later stages depend on
 * ends the run; others are only recorded.
 */
#include "app/autotests/garden_day_run.hpp"

#include <cmath>
#include <vector>

#include "app/app.hpp"
#include "auth/auth.hpp"
#include "characters/player_character.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "farming/farm_plots.hpp"
#include "farming/garden_cursor.hpp"
#include "farming/obstacle_node.hpp"
#include "farming/obstacles_view.hpp"
#include "farming/plot_node.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/game_panel.hpp"
#include "ui/widgets/button.hpp"
#include "world/area_view.hpp"
#include "world/world_root.hpp"

namespace tw {

namespace {

// One way of standing next to a tile: the offset to the standing cell and the key that faces back
// from there.
struct Side {
  Cell step;  // from the tile to where the player stands
  Key face;   // the key that turns the player toward the tile
};
// The order is a preference, as use_tile takes the first side it can reach. For tile (5, 5) the
// first entry stands at (4, 5) and presses D to look right; y grows downward, so the third stands
// at (5, 4) and presses Down.
const Side kSides[] = {{{-1, 0}, Key::D}, {{1, 0}, Key::A}, {{0, -1}, Key::Down}, {{0, 1}, Key::Up}};

// Gives an empty string both without a HUD and without an open panel, so waits can compare names
// without null tests.
std::string panel_name() {
  GameUI* h = GameUI::instance.get();
  GamePanel* p = h ? h->current_panel() : nullptr;
  return p ? p->name() : "";
}

// Searches depth first, the node itself before its children, and matches the node name exactly,
// not the button's text. The first match wins, so callers pass a row when several rows may hold a
// button of the same name.
ui::Button* find_button(Node* n, const std::string& name) {
  if (auto* b = dynamic_cast<ui::Button*>(n); b && n->name() == name) return b;
  for (const auto& c : n->children())
    if (ui::Button* b = find_button(c.get(), name)) return b;
  return nullptr;
}

}  // namespace

Task<Json> GardenDayRun::debug(Json payload) { co_return co_await app.net().action("debug", std::move(payload), true); }

// True means only that E was pressed beside the tile; whether it tilled or cleared anything is for
// the caller to wait for. Each false return has already recorded its failed check.
Task<bool> GardenDayRun::use_tile(WorldRoot* root, Cell tile, const std::string& what) {
  AreaView* a = root->area();
  const CellSet& reach = a->reachable();
  const Side* side = nullptr;
  for (size_t i = 0; i < sizeof kSides / sizeof kSides[0] && !side; ++i)
    if (reach.contains(tile + kSides[i].step)) side = &kSides[i];
  if (!check(side != nullptr, what + ": there is ground to stand on beside it")) co_return false;
  const Vec2 spot = AreaView::tile_to_world(tile + side->step);
  co_await click_at(app.engine().world_to_screen(spot));
  // The path is also empty when the player never set off or stopped early, so the position check
  // below, within 4 units of the spot, is what proves the arrival.
  const bool there = co_await until([&] { return root->player() && root->player()->path().empty(); }, 15.0);
  if (!check(there && root->player()->position().distance_to(spot) <= 4.0f, what + ": the player walks beside it"))
    co_return false;
  const std::vector<Key> keys{side->face};
  // The press is short so that the player turns without walking off the spot; the pause after it
  // lets the new facing take effect before E.
  co_await hold(keys, 0.05);
  co_await seconds(0.3);
  co_await press(Key::E);
  co_await seconds(0.2);
  co_return true;
}

Task<void> GardenDayRun::script() {
  if (!co_await found_new_world()) co_return;
  // A spring day without rain, so the waterings are the player's.
  Json spring = Json::object();
  spring["op"] = "set_season";
  spring["season"] = "spring";
  check(jbool(co_await debug(spring), "ok"), "the developer tool sets spring");
  Json dry = Json::object();
  dry["op"] = "set_weather";
  dry["weather"] = "sunny";
  // 86400 seconds is a full day, far more than the 5403 seconds the watering loop skips with its
  // fallback numbers.
  dry["seconds"] = 86400;
  check(jbool(co_await debug(dry), "ok"), "the developer tool keeps the sky dry");

  Ref<WorldRoot> root(app.open_world_scene());
  if (!check(co_await until([&] { return GameUI::instance && root && root->player(); }, 5.0), "the world opens"))
    co_return;
  root->travel("farm", "default");
  // The key is tested along with travelling(), because the area shown before the trip would also
  // count as a loaded area.
  if (!check(co_await until([&] { return root && !root->travelling() && root->area() && root->area()->key == "farm"; }, 5.0),
             "on the farm"))
    co_return;
  co_await seconds(0.5);
  // These pointers are kept to the end of the run. That holds because the player stays on the farm
  // from here on: the market and both stores are opened as panels, not walked to.
  AreaView* a = root->area();
  FarmPlots* farm = a->farm_view;
  if (!check(farm && farm->cursor() && a->obstacles_view, "the farm shows its plots, cursor and obstacles")) co_return;
  check(a->obstacles_view->count() == jarr(app.world().farm(), "obstacles").size(), "one node per obstacle record");
  shot("farm");

  // Till the free grass tile nearest the player.
  const Cell here = AreaView::world_to_tile(root->player()->position());
  // A negative x means that no tile was found. The loops start at 1, so a real find never has one
  // and x - 1 stays inside the map.
  Cell tile{-1, -1};
  int64_t best = 1 << 30;
  for (int64_t y = 1; y < a->height(); ++y)
    for (int64_t x = 1; x < a->width(); ++x) {
      // Distance in steps along the axes: from (10, 8) to (12, 9) it is 2 + 1 = 3. Asking for more
      // than 1 leaves out the player's own tile and its four neighbours, and the strict comparison
      // keeps the first of equally near tiles.
      const int64_t d = std::llabs(x - here.x) + std::llabs(y - here.y);
      // The left neighbour must be reachable since that is the first side use_tile tries, so a
      // tile chosen here has a place to stand.
      if (d < best && d > 1 && farm->cursor()->mode_for({x, y}) == "till" && a->reachable().contains({x - 1, y})) {
        best = d;
        tile = {x, y};
      }
    }
  if (!check(tile.x >= 0, "a free grass tile to till")) co_return;
  if (!co_await use_tile(root.get(), tile, "the grass tile")) co_return;
  const int64_t id = GameRules::cell_id(tile.x, tile.y);
  if (!check(co_await until([&] { return farm->plot(id) != nullptr; }, 5.0), "E on the cursor tills the tile")) co_return;
  co_await seconds(0.3);
  shot("tilled");

  // Plant: the plot opens the seed panel.
  co_await press(Key::E);
  // The player has not moved since tilling and still faces the tile, so E keeps acting on this
  // plot through planting, watering and harvest. A step in between would break all of these.
  if (!check(co_await until([] { return panel_name() == "SeedPanel"; }, 3.0), "E on the tilled plot opens the seeds"))
    co_return;
  co_await seconds(0.3);
  check(shows("Tomato  x3"), "the seed panel lists the tomato seeds");
  shot("seed_panel");
  GameUI* hud = GameUI::instance.get();
  ui::Button* plant = find_button(hud->current_panel()->body, "Plant_tomato");
  if (!check(plant != nullptr, "a Plant button for the tomato")) co_return;
  co_await click_at(plant->global_rect().center());
  if (!check(co_await until([&] { return !app.world().crop_at(id).empty(); }, 5.0), "Plant plants tomato seeds")) co_return;
  check(app.world().qty("seed_tomato") == 2, "one seed is used");

  // Water three times, filling the can first; time moves on between waterings.
  const CropDefinition* tomato = app.data().crops.find("tomato");
  // Both numbers come from the crop's definition, so a rebalanced tomato still gets the right
  // care; the fallbacks serve only when the definition is not found.
  const int64_t waterings = tomato ? tomato->water_required : 3;
  const int64_t growth = tomato ? tomato->growth_seconds : 5400;
  for (int64_t i = 0; i < waterings; ++i) {
    if (jint(app.world().me(), "water") <= 0) {
      Json filled = co_await app.net().action("fetch_water", Json::object());
      check(jbool(filled, "ok") && jint(app.world().me(), "water") > 0, "the can is filled at the well");
    }
    // What E does depends on the plot's state, so the press waits for the thirst to show. A
    // timeout here is not checked itself; the count below then fails to rise by one.
    co_await until([&] { return farm->plot(id) && farm->plot(id)->state == "thirsty"; }, 3.0);
    const int64_t before = jint(app.world().crop_at(id), "water_count");
    co_await press(Key::E);
    check(co_await until([&] { return jint(app.world().crop_at(id), "water_count") == before + 1; }, 5.0),
          "E on the thirsty plot waters it (" + std::to_string(i + 1) + ")");
    if (i == 0) shot("watered");
    Json skip = Json::object();
    skip["op"] = "advance_time";
    // The extra second makes up for the integer division: 5000 seconds over 3 waterings gives 1667
    // a round and 5001 in all, where 1666 would stop at 4998. The loop body runs only with at
    // least one watering, so the divisor is never zero.
    skip["seconds"] = growth / waterings + 1;
    co_await debug(skip);
  }
  if (!check(co_await until([&] { return farm->plot(id) && farm->plot(id)->state == "ready"; }, 4.0),
             "the tomato ripens once time moved on"))
    co_return;
  shot("ripe");

  const int64_t had = app.world().qty("tomato");
  co_await press(Key::E);
  check(co_await until([&] { return app.world().qty("tomato") > had; }, 5.0), "E on the ripe plot harvests it");
  co_await seconds(0.5);
  shot("harvested");

  // Sell at the market.
  GameUI::open("market");
  if (!check(co_await until([] { return panel_name() == "MarketPanel"; }, 3.0), "the market opens")) co_return;
  co_await seconds(0.3);
  const int64_t coins = app.world().coins();
  const int64_t tomatoes = app.world().qty("tomato");
  shot("market");
  ui::Button* sell = nullptr;
  // Looking inside the tomato's row keeps another item's Sell button from being taken.
  if (Node* row = hud->current_panel()->body->find_child("Item_tomato")) sell = find_button(row, "Sell");
  if (!check(sell != nullptr, "the market lists the tomatoes")) co_return;
  co_await click_at(sell->global_rect().center());
  // The coins are compared only after the stack is seen at zero, as && works from left to right.
  // Two tomatoes at a price of 10 must turn 50 coins into 70.
  check(co_await until([&] { return app.world().qty("tomato") == 0; }, 5.0) &&
            app.world().coins() == coins + tomatoes * app.data().item("tomato")->sell_price,
        "Sell sells the whole stack for its price");
  hud->close_panel();
  co_await seconds(0.3);

  // Buy seeds at the seed store.
  Json seed_store = Json::object();
  seed_store["shop"] = "seed_store";
  GameUI::open("shop", seed_store);
  if (!check(co_await until([] { return panel_name() == "ShopPanel"; }, 3.0), "the seed store opens")) co_return;
  co_await seconds(0.3);
  shot("seed_store");
  ui::Button* buy = nullptr;
  if (Node* row = hud->current_panel()->body->find_child("Offer_ss_tomato")) buy = find_button(row, "Buy");
  if (!check(buy != nullptr && !buy->disabled(), "the seed store offers tomato seeds")) co_return;
  // The offer lies further down the list: drag the list up until it shows.
  co_await scroll_into_view(buy);
  const int64_t seeds = app.world().qty("seed_tomato");
  // The rectangle is read after the scroll, since dragging the list moves the button.
  co_await click_at(buy->global_rect().center());
  check(co_await until([&] { return app.world().qty("seed_tomato") == seeds + 1; }, 5.0), "Buy buys one packet");
  hud->close_panel();
  co_await seconds(0.3);

  // Clear a bush, then buy the saw and clear a stump.
  const std::vector<std::string> types{"bush", "stump"};
  for (const std::string& type : types) {
    if (type == "stump") {
      Json general = Json::object();
      general["shop"] = "general_store";
      GameUI::open("shop", general);
      co_await until([] { return panel_name() == "ShopPanel"; }, 3.0);
      co_await seconds(0.3);
      // A missing row or button just skips the click, and the check on the saw's quantity reports
      // it.
      if (Node* row = hud->current_panel()->body->find_child("Offer_gs_saw"))
        if (ui::Button* b = find_button(row, "Buy")) co_await click_at(b->global_rect().center());
      check(co_await until([&] { return app.world().qty("saw") > 0; }, 5.0), "the saw is bought");
      hud->close_panel();
      co_await seconds(0.3);
    }
    std::string oid;
    Cell at{-1, -1};
    for (const Json& o : jarr(app.world().farm(), "obstacles"))
      if (jstr(o, "type") == type) {
        oid = jstr(o, "id");
        at = {jint(o, "x"), jint(o, "y")};
        break;
      }
    // A failure moves on to the next type, so trouble with the bush does not keep the stump from
    // being tried.
    if (!check(!oid.empty(), "a " + type + " on the farm")) continue;
    if (!co_await use_tile(root.get(), at, type)) continue;
    const bool gone = co_await until(
        [&] {
          // The records are searched anew on each poll, and by id, since other obstacles of the
          // same type may still stand.
          for (const Json& o : jarr(app.world().farm(), "obstacles"))
            if (jstr(o, "id") == oid) return false;
          return true;
        },
        6.0);
    check(gone, "E clears the " + type);
    check(!a->obstacle_solid.contains(at), "the " + type + "'s cell is free to walk");
    co_await seconds(0.3);
    shot("cleared_" + type);
  }
}

}  // namespace tw
