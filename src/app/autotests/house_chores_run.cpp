/*
 * Walks a newcomer through the home's chores by taps and held keys: two messes cleaned, a nap,
 * then a seat in the kitchen. clean() plays whichever gesture the opened game asks for, and the
 * small getters read the area, game and resting state afresh on each poll. The order matters for
 * the bed, because its mess has to go before a tap on the same cell means sleep.
 */
#include "app/autotests/house_chores_run.hpp"

#include "app/app.hpp"
#include "characters/player_character.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "house/furniture_node.hpp"
#include "house/room_objects.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/clean_minigame.hpp"
#include "world/area_view.hpp"
#include "world/world_root.hpp"

namespace tw {

AreaView* HouseChoresRun::area() const { return _root ? _root->area() : nullptr; }

// A game that is already closing counts as none, so waits on this end when the closing starts.
CleanMinigame* HouseChoresRun::game() const {
  GameUI* h = GameUI::instance.get();
  auto* g = h ? dynamic_cast<CleanMinigame*>(h->current_panel()) : nullptr;
  return g && !g->closing() ? g : nullptr;
}

bool HouseChoresRun::room_has_spot(const std::string& type) const {
  const AreaView* a = area();
  if (!a) return false;
  for (const Json& s : jarr(jobj(app.world().rooms(), a->key), "spots"))
    if (jstr(s, "type") == type) return true;
  return false;
}

// Empty while the player is up or not there yet; otherwise the kind of rest, such as "sleep" or
// "sit".
std::string HouseChoresRun::resting() const {
  PlayerCharacter* p = _root ? _root->player() : nullptr;
  return p ? p->is_resting() : std::string();
}

Task<void> HouseChoresRun::tap_cell(Cell cell) {
  co_await tap_at(app.engine().world_to_screen(AreaView::tile_to_world(cell)));
}

Task<bool> HouseChoresRun::arrive(const std::string& key, double timeout) {
  // The area is looked up on each poll, because it changes during the trip.
  const bool ok = co_await until([this, &key] { return area() && area()->key == key && !_root->travelling(); }, timeout);
  co_await seconds(0.4);
  co_return ok;
}

Task<bool> HouseChoresRun::clean(Cell cell, const std::string& type, const std::string& title) {
  co_await tap_cell(cell);
  if (!check(co_await until([this] { return game() != nullptr; }, 10.0), "the " + type + " opens the cleaning game"))
    co_return false;
  CleanMinigame* g = game();
  check(g->title_text == title, "the game is titled \"" + title + "\"");
  check(shows(CleanMinigame::hint_for(g->gesture)), "the game says how to clean");
  const Rect2 stage = g->stage->global_rect();
  const Vec2 mid = stage.pos + stage.size * 0.5f;
  int moves = 0;
  // The game is fetched again for each test, as it may close during any wait. The cap of 12 moves
  // ends the loop when the game never reports being done.
  while (game() && !game()->_done && moves < 12) {
    if (game()->gesture == "tap") {
      co_await tap_at(mid);
    } else {
      // Quick strokes: the win shows before the game closes a quarter second later.
      co_await drag(mid - Vec2{50, 0}, mid + Vec2{50, 0}, 0.1);
    }
    co_await frames(2);
    if (++moves == 2) shot(type + "_halfway");
  }
  check(shows("Sparkling!"), "the game ends \"Sparkling!\"");
  shot(type + "_sparkling");
  // Both must hold: the panel has closed and the room's record no longer lists the mess.
  const bool gone = co_await until([this, &type] { return !game() && !room_has_spot(type); }, 5.0);
  co_return check(gone, "the " + type + " is cleaned away");
}

Task<void> HouseChoresRun::script() {
  if (!co_await found_new_world()) co_return;
  check(app.world().qty("broom") >= 1, "a new home comes with a broom");
  _root = app.open_world_scene();
  if (!check(co_await arrive("bedroom", 8.0), "a newcomer wakes in the bedroom")) co_return;
  // The banner is optional: when it does not show within 2 seconds, nothing fails.
  if (co_await until([this] { return shows("Skip"); }, 2.0)) check(co_await click_text("Skip"), "the first steps are skipped");
  shot("bedroom");

  co_await clean({4, 2}, "cobweb", "Cobweb");
  // The bed's own mess comes first: using the bed makes it.
  co_await clean({2, 4}, "messy_bed", "Messy bed");

  // The same cell that opened the cleaning game now reaches the bed itself.
  co_await tap_cell({2, 4});
  const bool asleep = co_await until([this] { return resting() == "sleep"; }, 10.0);
  check(asleep, "the made bed takes a nap");
  FurnitureNode* bed = nullptr;
  if (AreaView* a = area(); a && a->room_objects)
    for (const auto& [id, ref] : a->room_objects->nodes)
      if (FurnitureNode* n = ref.get(); n && n->fdef && n->fdef->bed) bed = n;
  co_await seconds(0.5);
  check(bed && bed->quilt() != nullptr, "the quilt covers the sleeper");
  shot("asleep");
  const std::vector<Key> down{Key::Down};
  co_await hold(down, 0.3);
  check(co_await until([this] { return resting().empty(); }, 3.0), "a step gets the player up");

  // A seat at the kitchen table.
  co_await tap_cell({5, 8});
  co_await until([this] { return _root->player() && _root->player()->path().empty(); }, 10.0);
  // Short holds let the loop stop soon after the area changes; 20 of 0.15 seconds give at most
  // about 3 seconds of walking.
  for (int i = 0; i < 20 && area() && area()->key != "kitchen"; ++i) co_await hold(down, 0.15);
  if (!check(co_await arrive("kitchen"), "the bedroom door leads to the kitchen")) co_return;
  co_await tap_cell({4, 5});
  check(co_await until([this] { return resting() == "sit"; }, 10.0), "the kitchen chair seats the player");
  shot("seated");
}

}  // namespace tw
