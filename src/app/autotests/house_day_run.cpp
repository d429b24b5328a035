/*
 * Plays a day of home improvement: decorating the bedroom, cleaning, sleeping, storing an item in
 * the attic and moving the barn. The developer ops first supply the items and buildings that later
 * stages use, and everything after that is done with taps, clicks, drags and keys. Each step is
 * confirmed twice where it can be, in the decorating controller's mode, cell and validity and in
 * the saved records of app.world(). The decorating steps lean on the table's position left by the
 * step before, so their order is fixed.
 */
#include "app/autotests/house_day_run.hpp"

#include "app/app.hpp"
#include "characters/player_character.hpp"
#include "core/rules/game_rules.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "networking/net.hpp"
#include "ui/hud/decor_controller.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/clean_minigame.hpp"
#include "ui/panels/game_panel.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/label.hpp"
#include "world/area_view.hpp"
#include "world/world_root.hpp"

namespace tw {

namespace {

// These ids also build the names of controls, such as Slot_coffee_table, Style_floor_checker and
// Bag_floor_checker.
const char* const TABLE = "coffee_table";
const char* const FLOOR = "floor_checker";
const char* const WALL = "wall_mint";

// The first visible control named so (or a button reading so) under n.
ui::Control* visible_named(Node* n, const std::string& name) {
  // A hidden node ends the search of its whole branch, so a control inside a hidden parent is not
  // found even if its own flag says visible.
  if (auto* item = dynamic_cast<CanvasItem*>(n); item && !item->visible()) return nullptr;
  auto* c = dynamic_cast<ui::Control*>(n);
  auto* b = dynamic_cast<ui::Button*>(n);
  // The name may match any control, but the text only a button. One queued for deletion is passed
  // over, since a click on it would go to a control about to vanish.
  if (c && (n->name() == name || (b && b->text() == name)) && !n->is_queued_for_deletion()) return c;
  for (const auto& ch : n->children())
    if (ui::Control* c = visible_named(ch.get(), name)) return c;
  return nullptr;
}

std::string panel_name() {
  GameUI* h = GameUI::instance.get();
  GamePanel* p = h ? h->current_panel() : nullptr;
  return p ? p->name() : "";
}

}  // namespace

AreaView* HouseDayRun::area() const { return _root ? _root->area() : nullptr; }

// Tells whether a world point lies well inside the view, with a wider margin at the bottom. In a
// view of 1280 by 720 the point must fall between 16 and 1264 across and between 40 and 620 down.
bool HouseDayRun::on_screen(Vec2 world) const {
  const Vec2 p = app.engine().world_to_screen(world);
  const Vec2 size = app.engine().viewport_size();
  return p.x > 16 && p.y > 40 && p.x < size.x - 16 && p.y < size.y - 100;
}

DecorController* HouseDayRun::decor() const { return GameUI::decor_controller(); }

// The pointer leads into the world's records, which may change while the run waits. Callers of
// this and of placed() therefore read the fields they need before their next await.
const Json* HouseDayRun::spot(const std::string& room, const std::string& type) const {
  for (const Json& sp : jarr(jobj(app.world().rooms(), room), "spots"))
    if (jstr(sp, "type") == type) return &sp;
  return nullptr;
}

// Finds one particular mess, so that another of the same type in the room cannot stand in for it.
const Json* HouseDayRun::spot_id(const std::string& room, const std::string& id) const {
  for (const Json& sp : jarr(jobj(app.world().rooms(), room), "spots"))
    if (jstr(sp, "id") == id) return &sp;
  return nullptr;
}

// Gives the first object of the type. The table steps rely on this, with a single coffee table
// handed out for the day.
const Json* HouseDayRun::placed(const std::string& room, const std::string& type) const {
  for (const Json& o : app.world().room_objects(room))
    if (jstr(o, "type") == type) return &o;
  return nullptr;
}

Task<Json> HouseDayRun::debug(Json payload) { co_return co_await app.net().action("debug", std::move(payload), true); }

// The cell is turned into a screen point at the moment of the tap, so it has to be in view by
// then.
Task<void> HouseDayRun::tap_cell(Cell cell) {
  co_await tap_at(app.engine().world_to_screen(AreaView::tile_to_world(cell)));
}

// True means that a control was found and clicked, not that the click had its effect. The two
// frames afterwards let the interface react, which is why callers can read the controller's state
// straight away.
Task<bool> HouseDayRun::click_named(const std::string& name, double timeout) {
  ui::Control* found = nullptr;
  co_await until(
      [&] {
        GameUI* h = GameUI::instance.get();
        found = h && h->root ? visible_named(h->root, name) : nullptr;
        return found != nullptr;
      },
      timeout);
  if (!found) co_return false;
  co_await click_at(found->global_rect().center());
  co_await frames(2);
  co_return true;
}

// The short pause comes after a timeout too; it gives the new area a moment to settle before the
// next tap.
Task<bool> HouseDayRun::arrive(const std::string& key, double timeout) {
  const bool ok = co_await until([this, &key] { return area() && area()->key == key && !_root->travelling(); }, timeout);
  co_await seconds(0.4);
  co_return ok;
}

// Taps to reach the cell before the exit, then walks the rest with the key in short holds until
// the area changes. Twenty holds of 0.15 seconds make about 3 seconds at most, and arrive() gives
// the verdict.
Task<bool> HouseDayRun::leave_by(Cell from, Key key, const std::string& to) {
  co_await tap_cell(from);
  co_await until([this] { return _root->player() && _root->player()->path().empty(); }, 10.0);
  const std::vector<Key> keys{key};
  for (int i = 0; i < 20 && area() && area()->key != to; ++i) co_await hold(keys, 0.15);
  co_return co_await arrive(to);
}

Task<void> HouseDayRun::script() {
  if (!co_await found_new_world()) co_return;
  const std::vector<std::string> items{TABLE, FLOOR, WALL};
  for (const std::string& item : items) {
    // Exactly one of each is given, and the later checks count on it: the bag holds no table once
    // it is placed and one again after it is put away.
    Json give = {{"op", "give_item"}, {"item", item}, {"qty", 1}};
    check(jbool(co_await debug(give), "ok"), "the developer tool gives a " + item);
  }
  // The second floor is needed for the climb to the attic, the barn for the move at the end.
  const std::vector<std::string> features{"second_floor", "barn"};
  for (const std::string& feature : features) {
    Json build = {{"op", "add_feature"}, {"feature", feature}};
    check(jbool(co_await debug(build), "ok"), "the developer tool builds the " + feature);
  }
  _root = app.open_world_scene();
  if (!check(co_await arrive("bedroom", 8.0), "a newcomer wakes in the bedroom")) co_return;
  // This day is not the first steps' walk: the player skips the banner.
  if (co_await until([this] { return shows("Skip"); }, 2.0)) check(co_await click_text("Skip"), "the first steps are skipped");

  // Decorate: the key H starts the mode with its bar.
  co_await press(Key::H);
  if (!check(co_await until([] { return GameUI::decorating(); }, 3.0), "H starts decorating")) co_return;
  check(shows("Decorating: tap furniture to move it, or add something new."), "the bar tells how to decorate");
  shot("decorating");

  // Place: the picker lists the table; the ghost follows a tap.
  if (!check(co_await click_text("Add item"), "the bar offers \"Add item\"")) co_return;
  check(co_await until([] { return panel_name() == "DecorPickerPanel"; }, 3.0), "Add item opens the decor picker");
  check(shows("Tap something to place it in the bedroom."), "the picker speaks of the bedroom");
  if (!check(co_await click_named(std::string("Slot_") + TABLE), "the picker shows the coffee table")) co_return;
  check(co_await until([this] { return decor() && decor()->mode == "placing"; }, 3.0), "the table becomes a ghost");
  co_await tap_cell({7, 6});
  co_await frames(2);
  // The controller's cell is the ghost's top left corner, not the tapped tile. Here the tap at (7,
  // 6) puts it one column to the left, at (6, 6), and on the same row.
  check(decor()->cell == (Cell{6, 6}), "the tapped tile is the ghost's bottom centre");
  check(decor()->valid && shows("Coffee Table"), "the ghost is green and named in the bar");
  shot("ghost_valid");
  if (!check(co_await click_text("Place"), "the bar offers \"Place\"")) co_return;
  check(co_await until([this] { return placed("bedroom", TABLE) != nullptr; }, 5.0), "Place puts the table in the room");
  // The next tap needs the idle mode: there it picks furniture up, while during placing it would
  // only shift the ghost.
  check(co_await until([this] { return decor()->mode == "idle"; }, 3.0), "and the mode is idle again");
  check(app.world().qty(TABLE) == 0, "the table has left the bag");

  // Move it one cell to the right by the nudge.
  co_await tap_cell({6, 6});
  check(co_await until([this] { return decor()->mode == "moving"; }, 3.0), "a tap on the table picks it up");
  check(co_await click_named("NudgeRight"), "the bar offers the nudges");
  check(decor()->cell == (Cell{7, 6}), "the nudge moves the ghost a cell");
  check(co_await click_text("Move here"), "the bar offers \"Move here\"");
  // The saved x has to go from 6 to 7; the ghost's own position would not prove that the move was
  // kept.
  check(co_await until([this] { const Json* t = placed("bedroom", TABLE); return t && jint(*t, "x") == 7; }, 5.0),
        "Move here moves the table");

  // Turn it.
  co_await seconds(0.3);
  // The table now starts at column 7, so the taps from here on aim there.
  co_await tap_cell({7, 6});
  check(co_await until([this] { return decor()->mode == "moving"; }, 3.0), "the table is picked up again");
  check(co_await click_named("Rotate"), "a table that turns offers \"Rotate\"");
  check(decor()->rot == 1 && decor()->valid, "the ghost turns and stays green");
  check(co_await click_text("Move here"), "Move here again");
  check(co_await until([this] { const Json* t = placed("bedroom", TABLE); return t && jint(*t, "rot") == 1; }, 5.0),
        "the table stands turned");
  co_await seconds(0.3);
  shot("turned");

  // A refused spot: onto the bed.
  co_await tap_cell({7, 6});
  check(co_await until([this] { return decor()->mode == "moving"; }, 3.0), "the table is picked up once more");
  co_await tap_cell({2, 4});
  co_await frames(2);
  // The reason is checked as well as the refusal, so a ghost turned down for something else does
  // not pass.
  check(!decor()->valid && decor()->error == "space_taken", "the ghost over the bed is red");
  check(shows("Coffee Table  •  Something is already in that spot. Try another place."), "the bar names the reason");
  auto* move_here = dynamic_cast<ui::Button*>(visible_text("Move here"));
  // The cast gives null when the text found is not a button, and the check then fails instead of
  // reading through it.
  check(move_here && move_here->disabled(), "Move here is disabled");
  shot("ghost_invalid");
  check(co_await click_named("Cancel"), "the bar offers Cancel");
  check(decor()->mode == "idle", "Cancel drops the ghost");

  // Put it away.
  co_await tap_cell({7, 6});
  // Cancel left the table where it stood, so the same tile picks it up again.
  check(co_await until([this] { return decor()->mode == "moving"; }, 3.0), "the table is picked up to put away");
  check(co_await click_named("PutAway"), "the bar offers \"Put away\"");
  // Both sides of the exchange are awaited: the room's record is gone and the bag is back to one.
  check(co_await until([this] { return placed("bedroom", TABLE) == nullptr && app.world().qty(TABLE) == 1; }, 5.0),
        "Put away brings the table back to the bag");

  // Floor and wallpaper.
  check(co_await click_text("Floor & walls"), "the bar offers \"Floor & walls\"");
  check(co_await until([] { return panel_name() == "DecorPickerPanel"; }, 3.0), "the styles open");
  check(shows("FLOORS") && shows("WALLPAPER"), "floors and wallpapers are listed");
  check(co_await click_named(std::string("Style_") + FLOOR), "the checker floor is offered");
  // The bag has to keep the floor after it is laid, since the chest stage later stores that same
  // item.
  check(co_await until([this] { return jstr(jobj(app.world().rooms(), "bedroom"), "floor") == FLOOR; }, 5.0),
        "the floor is laid");
  check(co_await click_named(std::string("Style_") + WALL), "the mint wallpaper is offered");
  check(co_await until([this] { return jstr(jobj(app.world().rooms(), "bedroom"), "wall") == WALL; }, 5.0),
        "the wallpaper is hung");
  co_await seconds(0.4);
  shot("styles");
  co_await press(Key::Escape);
  co_await until([] { return panel_name().empty(); }, 3.0);
  check(co_await click_text("Done"), "the bar offers \"Done\"");
  check(!GameUI::decorating(), "Done ends decorating");
  co_await seconds(0.4);
  shot("bedroom_done");

  // Sweep the cobweb with the broom: five taps in the cleaning game.
  const Json* web = spot("bedroom", "cobweb");
  if (check(web != nullptr, "a cobweb hangs in the bedroom")) {
    // The id is copied now because the record it comes from disappears when the web is swept.
    const std::string id = jstr(*web, "id");
    co_await tap_cell({jint(*web, "x"), jint(*web, "y")});
    if (check(co_await until([] { return panel_name() == "CleanMinigame"; }, 10.0), "the cobweb opens the cleaning game")) {
      co_await seconds(0.3);
      check(shows("Tap to tidy!"), "the game asks for taps");
      auto* game = dynamic_cast<CleanMinigame*>(GameUI::instance->current_panel());
      const Vec2 mid = game && game->stage ? game->stage->global_rect().center() : Vec2{};
      // Four taps leave the game one short of its end, so the screenshot catches it still open;
      // the fifth tap wins.
      for (int i = 0; i < 4; ++i) {
        co_await tap_at(mid);
        co_await frames(3);
      }
      shot("cleaning");
      co_await tap_at(mid);
      check(co_await until([&] { return spot_id("bedroom", id) == nullptr; }, 6.0), "five taps sweep the cobweb away");
      check(co_await until([] { return panel_name().empty(); }, 3.0), "the game closes once won");
    }
  }

  // The messy bed is made by three swipes before the bed takes a sleeper.
  const Json* bed = placed("bedroom", "bed_double");
  if (check(bed != nullptr, "the bedroom has its bed")) {
    // The tap goes one row below the bed's recorded cell: a bed recorded at (2, 3) is tapped at
    // (2, 4).
    const Cell bed_at{jint(*bed, "x"), jint(*bed, "y") + 1};
    // With a mess on it, a tap on the bed opens the cleaning game instead of a nap. Without one
    // this part is skipped and the sleep is tried directly.
    if (spot("bedroom", "messy_bed")) {
      co_await tap_cell(bed_at);
      if (check(co_await until([] { return panel_name() == "CleanMinigame"; }, 10.0), "the messy bed opens the cleaning game")) {
        co_await seconds(0.3);
        auto* game = dynamic_cast<CleanMinigame*>(GameUI::instance->current_panel());
        const Rect2 r = game && game->stage ? game->stage->global_rect() : Rect2{};
        const Vec2 from{r.pos.x + 10, r.pos.y + r.size.y / 2}, to{r.pos.x + r.size.x - 10, from.y};
        // The strokes alternate, left to right on the first and third and back on the second, so
        // each starts where the last one ended. The loop also stops once the game has closed.
        for (int i = 0; i < 3 && panel_name() == "CleanMinigame"; ++i) co_await drag(i % 2 ? to : from, i % 2 ? from : to, 0.3);
        check(co_await until([&] { return spot("bedroom", "messy_bed") == nullptr; }, 6.0), "swipes make the bed");
        co_await until([] { return panel_name().empty(); }, 3.0);
      }
    }
    co_await seconds(0.3);
    co_await tap_cell(bed_at);
    PlayerCharacter* me = _root->player();
    check(co_await until([&] { return me->is_resting() == "sleep"; }, 10.0), "a tap on the bed lays the player down to sleep");
    co_await seconds(0.6);
    shot("asleep");
    co_await press(Key::E);
    check(co_await until([&] { return me->is_resting().empty(); }, 3.0), "E wakes the player");
  }

  // The attic's chest: store the floor (near the top of the list) and take it back.
  if (check(co_await leave_by({9, 3}, Key::Up, "attic"), "the stairs lead to the attic")) {
    co_await tap_cell({2, 4});
    co_await until([this] { return _root->player() && _root->player()->path().empty(); }, 10.0);
    const std::vector<Key> up{Key::Up};
    // A brief press turns the player up toward the chest, and the E below uses it.
    co_await hold(up, 0.05);
    co_await seconds(0.3);
    co_await press(Key::E);
    if (check(co_await until([] { return panel_name() == "StoragePanel"; }, 8.0), "the chest opens the storage panel")) {
      check(shows("IN THE CHEST") && shows("IN YOUR BAG"), "the panel shows the chest and the bag");
      const int64_t had = app.world().qty(FLOOR);
      ui::Control* store = nullptr;
      // The button is looked for inside the floor's own row, as other rows may also offer "Store
      // 1".
      if (GameUI* h = GameUI::instance.get(); h && h->current_panel())
        if (Node* row = h->current_panel()->body->find_child(std::string("Bag_") + FLOOR)) store = visible_named(row, "Store 1");
      if (check(store != nullptr, "the bag's floor can be stored")) {
        co_await click_at(store->global_rect().center());
        // The chest must hold exactly one, so this counts on no such floor being in it beforehand.
        check(co_await until([&] { return app.world().qty(FLOOR) == had - 1 && jint(app.world().storage(), FLOOR) == 1; }, 5.0),
              "Store 1 puts it in the chest");
        co_await seconds(0.3);
        shot("chest");
        check(co_await click_text("Take 1"), "the chest offers \"Take 1\"");
        check(co_await until([&] { return app.world().qty(FLOOR) == had; }, 5.0), "Take 1 takes it back");
      }
      co_await press(Key::Escape);
      co_await until([] { return panel_name().empty(); }, 3.0);
    }
    check(co_await leave_by({9, 6}, Key::Down, "bedroom"), "the stairs lead back down");
  }

  // A farm building moves, after a rest on a kitchen chair.
  check(co_await leave_by({5, 8}, Key::Down, "kitchen"), "the bedroom door leads to the kitchen");
  if (const Json* chair = placed("kitchen", "wooden_chair"); check(chair != nullptr, "the kitchen has its chairs")) {
    co_await tap_cell({jint(*chair, "x"), jint(*chair, "y")});
    PlayerCharacter* me = _root->player();
    check(co_await until([&] { return me->is_resting() == "sit"; }, 10.0), "a tap on a chair sits the player down");
    co_await seconds(0.5);
    shot("seated");
  }
  if (!check(co_await leave_by({6, 8}, Key::Down, "farm"), "the kitchen door leads to the farm")) co_return;
  // Walk toward the barn until it is in view.
  Json entry = Json::object();
  for (const Json& fs : jarr(area()->def.raw, "feature_structures"))
    if (jstr(fs, "feature") == "barn") entry = fs;
  // The origin is worked out anew on each call from the area's definition and the saved building
  // positions. That lets the same helper give the starting place now and confirm the move at the
  // end.
  auto barn_at = [&] { return GameRules::building_origin(entry, app.world().building_pos()); };
  const Cell barn = barn_at();
  const Vec2 target = AreaView::tile_to_world({barn.x + 2, barn.y + 5});
  // Tests two opposite corners, with one more column on the left for the cell the barn will move
  // into. For a barn of 4 by 3 at (20, 10) these are (19, 10) and (23, 12).
  auto in_view = [&] {
    return on_screen(AreaView::tile_to_world({barn.x - 1, barn.y})) &&
           on_screen(AreaView::tile_to_world({barn.x + jint(entry, "w", 1), barn.y + jint(entry, "h", 1) - 1}));
  };
  for (int i = 0; i < 12 && !in_view(); ++i) {
    const Vec2 from = _root->player()->position();
    // Each tap goes at most 96 units ahead, which keeps it near the player and on screen. A target
    // 250 units away takes steps of 96, 96 and 58.
    const Vec2 step = from + (target - from).limit_length(96.0f);
    co_await tap_at(app.engine().world_to_screen(step));
    co_await until([this] { return _root->player()->path().empty(); }, 6.0);
  }
  check(in_view(), "the barn is in view");
  co_await press(Key::H);
  check(co_await until([] { return GameUI::decorating(); }, 3.0), "H starts decorating on the farm");
  check(shows("Decorating: tap furniture or a building to move it, or add something new."), "buildings may move here");
  co_await tap_cell({barn.x, barn.y});
  if (!check(co_await until([this] { return decor()->mode == "building"; }, 3.0), "a tap on the barn picks it up"))
    co_return;
  // The tapped tile becomes the bottom centre: one cell to the left of where it stands.
  co_await tap_cell({barn.x + jint(entry, "w", 1) / 2 - 1, barn.y + jint(entry, "h", 1) - 1});
  co_await frames(2);
  // The cell is copied before "Move here" is clicked, so the later comparisons do not depend on
  // what the controller holds once the move is done.
  const Cell to = decor()->cell;
  check(decor()->valid, "the barn's ghost one cell over is green (it may slide over its own place)");
  shot("building_ghost");
  check(co_await click_text("Move here"), "the bar offers \"Move here\" for the barn");
  check(to == (Cell{barn.x - 1, barn.y}), "the ghost stands one cell to the left");
  // Compares the saved position with the ghost's, which shows that the move reached the records
  // and not just the view.
  check(co_await until([&] { return barn_at() == to; }, 5.0), "the barn stands in its new place");
  co_await seconds(0.6);
  shot("building_moved");
  check(co_await click_text("Done"), "Done on the farm");
}

}  // namespace tw
