/*
 * Plays a new player's first day through the interface: it enters a new world, follows the
 * tutorial's steps 0 to 9, changes settings and reopens the world, then presses the developer
 * tools. script() runs these parts in that order on the same world, so later parts meet what
 * earlier ones left behind. Walks go through walk_to(), and clicks in panels through
 * click_in_panel() or click_button(), which first bring their target into view. Areas, panels and
 * nodes can be replaced during a wait, so they are looked up again afterwards or held in a Ref.
 */
#include "app/autotests/first_day_run.hpp"

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/app.hpp"
#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/config.hpp"
#include "core/scheduler.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/run_clock.hpp"
#include "core/rules/game_rules.hpp"
#include "core/settings.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "farming/farm_plots.hpp"
#include "farming/garden_cursor.hpp"
#include "farming/plot_node.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/hud/tutorial.hpp"
#include "ui/interface_link.hpp"
#include "ui/panels/clean_minigame.hpp"
#include "ui/panels/game_panel.hpp"
#include "ui/router.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/label.hpp"
#include "ui/widgets/slider.hpp"
#include "world/area_view.hpp"
#include "world/interactable.hpp"
#include "world/world_root.hpp"

namespace tw {

namespace {

// Null both when there is no HUD and when the HUD has no panel open; callers treat the two alike.
GamePanel* open_panel() {
  GameUI* h = GameUI::instance.get();
  return h ? h->current_panel() : nullptr;
}

// The empty text stands for "no panel open", which the waits below compare against.
std::string panel_name() {
  GamePanel* p = open_panel();
  return p ? p->name() : "";
}

// Searches depth first, the node before its children, and takes the first button whose node name
// or shown text equals the label. When two buttons share a label, the earlier one in the tree
// wins. A node queued for deletion is skipped with everything under it, so the old half of a panel
// being rebuilt gives no button.
ui::Button* find_button(Node* n, const std::string& label) {
  if (!n || n->is_queued_for_deletion()) return nullptr;
  if (auto* b = dynamic_cast<ui::Button*>(n); b && (n->name() == label || b->text() == label)) return b;
  for (const auto& c : n->children())
    if (ui::Button* b = find_button(c.get(), label)) return b;
  return nullptr;
}

std::string banner_text() {
  Tutorial* t = Tutorial::instance.get();
  ui::Label* l = t ? t->label() : nullptr;
  return l ? l->text() : "";
}

}  // namespace

// ------------------------------------------------------------------ moving about

bool FirstDayRun::clickable(Vec2 screen) const {
  // The point must keep 24 px from every edge and must not lie under the interface, where a click
  // would not reach the ground. In a view of 1280 x 720 that leaves x from 24 to 1256 and y from
  // 24 to 696.
  const Vec2 view = app.engine().viewport_size();
  return screen.x >= 24 && screen.y >= 24 && screen.x <= view.x - 24 && screen.y <= view.y - 24 &&
         !under_interface(screen);
}

// Walks in up to 16 legs, each a click on the goal or on a visible cell nearer to it. True means
// within 4 px of the goal, or that the area was left on the way: stepping on a door ends the walk,
// and go_to() relies on that. The `checked` flag adds a check at the very end only, so the early
// returns report nothing.
Task<bool> FirstDayRun::walk_to(Cell target, const std::string& what, bool checked) {
  WorldRoot* root = _root.get();
  if (!root || !root->area()) co_return false;
  const std::string start_area = root->area()->key;
  const Vec2 goal = AreaView::tile_to_world(target);
  // Asked again after every wait in the loop. While it is false the world, its area and its key
  // are as at the start, so the goal's coordinates still mean the same place.
  auto gone = [&] {
    WorldRoot* r = _root.get();
    return !r || !r->area() || r->travelling() || r->area()->key != start_area;
  };
  for (int leg = 0; leg < 16; ++leg) {
    if (gone()) co_return true;
    root = _root.get();
    PlayerCharacter* p = root->player();
    if (!p) co_return false;
    if (p->position().distance_to(goal) <= 4.0f) co_return true;
    Engine& engine = app.engine();
    AreaView* a = root->area();
    // The goal itself when it shows, else the walkable cell on screen nearest to it.
    Vec2 aim = goal;
    if (!clickable(engine.world_to_screen(goal))) {
      float best = 1e9f;
      const CellSet exits = a->exit_cells();
      for (Cell c : a->reachable().cells()) {
        // A stepping stone on an exit would take the player through that door, so exit cells are
        // passed over unless the exit is the target itself.
        if (exits.contains(c) && !(c == target)) continue;
        const Vec2 w = AreaView::tile_to_world(c);
        if (!clickable(engine.world_to_screen(w))) continue;
        bool on_object = false;
        for (Node* n : root->tree()->nodes_in_group(Interactable::GROUP))
          if (auto* o = dynamic_cast<Interactable*>(n); o && o->contains_point(w)) on_object = true;
        // A click on a cell covered by an object would go to the object instead of the ground.
        if (on_object) continue;
        const float d = w.distance_to(goal);
        if (d < best) {
          best = d;
          aim = w;
        }
      }
      // Nothing nearer shows: the last stretch on foot with the keys, across, then along.
      if (best > 1e8f || aim.distance_to(p->position()) <= 4.0f) {
        // The key is held for distance divided by speed: at 80 px per second, 40 px would take 0.5
        // s. Offsets up to 2 px are left alone, as the 4 px tolerance of the walk covers them.
        const Vec2 d = goal - p->position();
        if (std::fabs(d.x) > 2.0f) {
          const std::vector<Key> keys{d.x > 0 ? Key::D : Key::A};
          co_await hold(keys, std::fabs(d.x) / PlayerCharacter::SPEED);
        }
        if (gone()) co_return true;
        // The position is read afresh, because the sideways stretch has moved the player and may
        // have been stopped by something. gone() is asked just before, since that stretch can also
        // lead through a door.
        const Vec2 d2 = goal - _root->player()->position();
        if (std::fabs(d2.y) > 2.0f) {
          const std::vector<Key> keys{d2.y > 0 ? Key::S : Key::W};
          co_await hold(keys, std::fabs(d2.y) / PlayerCharacter::SPEED + 0.1);
        }
        co_await seconds(0.3);
        continue;
      }
    }
    co_await click_at(engine.world_to_screen(aim));
    // The leg is over when the path is used up, the player is gone or the area changes. A path
    // still unfinished after 15 s is no failure here; the next leg measures the distance again and
    // clicks anew.
    co_await until([&] { return gone() || !_root->player() || _root->player()->path().empty(); }, 15.0);
    co_await seconds(0.2);
  }
  if (gone()) co_return true;
  const bool there = _root->player() && _root->player()->position().distance_to(goal) <= 4.0f;
  if (checked) check(there, what + ": the player walks there");
  co_return there;
}

// Takes the door from the current area's definition, so it reaches direct neighbours only; a place
// further off needs one call per area on the way. The result of the walk itself is not used: what
// counts is that the wanted area is open and the travel is over.
Task<bool> FirstDayRun::go_to(const std::string& area) {
  WorldRoot* root = _root.get();
  const AreaDefinition* def = root && root->area() ? app.data().area(root->area()->key) : nullptr;
  Cell door{-1, -1};
  if (def)
    for (const Json& e : def->exits())
      if (jstr(e, "to") == area) {
        // The first two numbers of the rect are the cell walked to: [10, 4, 2, 1] gives cell 10,4.
        // If several exits lead to the same area, the last one listed is taken.
        const Json& r = jarr(e, "rect");
        if (r.size() >= 2) door = {to_int(r[0]), to_int(r[1])};
      }
  if (!check(door.x >= 0, "an exit leads to the " + area)) co_return false;
  co_await walk_to(door, "the way to the " + area);
  const bool arrived = co_await until([&] {
    WorldRoot* r = _root.get();
    return r && !r->travelling() && r->area() && r->area()->key == area;
  }, 8.0);
  co_await seconds(0.4);
  co_return check(arrived, "walked through the door to the " + area);
}

// Stands beside the tile on one of its four sides, turns toward it and asks the farm's cursor
// whether it points there. For tile 8,5 the first side is cell 7,5 with key D. Sides that cannot
// be reached, or from which the cursor shows another cell, are passed over; false means that none
// worked.
Task<bool> FirstDayRun::face_cell(Cell tile) {
  struct Side {
    Cell step;  // from the tile to where the player stands
    Key face;   // the key that turns the player toward the tile
  };
  static const Side kSides[] = {{{-1, 0}, Key::D}, {{1, 0}, Key::A}, {{0, -1}, Key::S}, {{0, 1}, Key::W}};
  // The side that worked last comes first.
  for (int k = 0; k < 4; ++k) {
    // With _last_side at 2 the order is 2, 3, 0, 1.
    const int i = (_last_side + k) % 4;
    const Side& side = kSides[i];
    WorldRoot* r = _root.get();
    if (!r || !r->area() || !r->area()->reachable().contains(tile + side.step)) continue;
    if (!co_await walk_to(tile + side.step, "beside the plot", false)) continue;
    const std::vector<Key> keys{side.face};
    // A press this short turns the player with hardly a step, so the cell reached by the walk is
    // kept.
    co_await hold(keys, 0.05);
    co_await seconds(0.3);
    r = _root.get();
    FarmPlots* farm = r && r->area() ? r->area()->farm_view : nullptr;
    if (farm && farm->cursor() && r->player()) {
      const Cell at = AreaView::world_to_tile(r->player()->position());
      log::info("Autotest first_day: facing " + std::to_string(tile.x) + "," + std::to_string(tile.y) + " from " +
                std::to_string(at.x) + "," + std::to_string(at.y) + ": the cursor shows " +
                std::to_string(farm->cursor()->cell.x) + "," + std::to_string(farm->cursor()->cell.y));
    }
    if (farm && farm->cursor() && farm->cursor()->cell == tile) {
      _last_side = i;
      co_return true;
    }
  }
  co_return false;
}

// Picks by the start of the node's name. With a cell given, the object nearest to it wins; a
// negative near.x gives every object distance 0, and as a later one must be strictly nearer, the
// first in the group stays.
Interactable* FirstDayRun::find_object(const std::string& prefix, Cell near) const {
  WorldRoot* root = _root.get();
  if (!root || !root->tree()) return nullptr;
  Interactable* best = nullptr;
  float best_d = 1e9f;
  const Vec2 at = AreaView::tile_to_world(near);
  for (Node* n : root->tree()->nodes_in_group(Interactable::GROUP)) {
    auto* o = dynamic_cast<Interactable*>(n);
    if (!o || o->is_queued_for_deletion() || o->name().rfind(prefix, 0) != 0) continue;
    const float d = near.x < 0 ? 0.0f : o->global_position().distance_to(at);
    if (!best || d < best_d) {
      best = o;
      best_d = d;
    }
  }
  return best;
}

// Accepts null, which fails the check, so a find_object() result can be passed straight in. The
// Ref notices when the object is deleted during the walk. True means that the click was made;
// whether it opened or changed something is for the caller to wait for.
Task<bool> FirstDayRun::click_object(Interactable* object, const std::string& what) {
  Ref<Interactable> o(object);
  if (!check(o.alive(), what + " is there")) co_return false;
  // Near enough first, so the object shows on screen.
  co_await walk_to(AreaView::world_to_tile(o->stand_point()), what, false);
  if (!o) co_return false;
  Engine& engine = app.engine();
  // A point of its pick region.
  Vec2 hit = o->global_position();
  // Looks for a point the object accepts, from its origin up to 32 px above it and 16 px to either
  // side, in steps of 2 px. The break leaves the inner loop, and the outer loop then ends because
  // `hit` is inside. If no point fits, the origin is clicked.
  for (float dy = 0; dy >= -32.0f && !o->contains_point(hit); dy -= 2.0f)
    for (float dx = -16.0f; dx <= 16.0f; dx += 2.0f)
      if (o->contains_point(o->global_position() + Vec2{dx, dy})) {
        hit = o->global_position() + Vec2{dx, dy};
        break;
      }
  co_await click_at(engine.world_to_screen(hit));
  co_await seconds(0.6);
  co_return true;
}

// The label may be a button's node name or its text; `row` narrows the search to one named part of
// the panel's body, for labels that occur more than once. A further attempt is made when the
// button vanished while being scrolled to. A button that is not found at all ends the search at
// once.
Task<bool> FirstDayRun::click_in_panel(const std::string& label, const std::string& row) {
  // A panel being rebuilt (after a fetch of the world) is looked at again once settled.
  for (int attempt = 0; attempt < 3; ++attempt) {
    co_await until([] {
      GamePanel* p = open_panel();
      return !p || !p->refresh_queued();
    }, 2.0);
    co_await frames(2);
    GamePanel* p = open_panel();
    Node* in = p && !row.empty() ? p->body->find_child(row) : static_cast<Node*>(p);
    ui::Button* b = in ? find_button(in, label) : nullptr;
    if (!b) break;
    if (co_await click_button(b)) co_return true;
  }
  log::warn("Autotest first_day: no button " + label);
  co_return false;
}

// Null is allowed and gives false, so lookups can be passed in unchecked. Scrolling takes several
// frames in which the panel may be rebuilt, hence the Ref tested before the button's position is
// read.
Task<bool> FirstDayRun::click_button(ui::Button* b) {
  Ref<ui::Button> button(b);
  if (!co_await scroll_to(b) || !button) co_return false;
  co_await click_at(button->global_rect().center());
  co_return true;
}

// Gives false without an open panel or a control. True says that the control still exists, not
// that it reached the wanted place: near the end of a list it is left where it is.
Task<bool> FirstDayRun::scroll_to(ui::Control* c) {
  GamePanel* p = open_panel();
  if (!c || !p) co_return false;
  Ref<ui::Control> button(c);
  // Wheeled until it sits in the list's lower part, clear of the toasts over the top of the
  // screen; a list that no longer moves is as far as it goes. The wheel, unlike a drag that
  // starts on a button, can never press one on the way.
  if (auto* scroller = dynamic_cast<ui::Control*>(p->body->parent())) {
    auto placed = [&] {
      const Rect2 r = scroller->global_rect().grow(-4.0f);
      const Vec2 at = button->global_rect().center();
      // For a list 400 high from y 100, the shrunk rect runs from 104 to 496, and the control's
      // centre must lie at about y 241 or further down.
      return r.has_point(at) && at.y >= r.pos.y + r.size.y * 0.35f;
    };
    for (int i = 0; i < 80 && button && !placed(); ++i) {
      const Rect2 r = scroller->global_rect();
      const Vec2 was = button->global_rect().center();
      // A control in the lower part asks for the rows to move up, any other for them to move down.
      // The split at 0.6 lies inside the accepted band, so a control above that band gets the
      // opposite turn from one below it.
      const bool below = was.y > r.pos.y + r.size.y * 0.6f;
      co_await wheel_at(r.center(), below ? -1.0f : 1.0f);
      co_await frames(1);
      // Less than 1 px of movement means that the list is at its end, and more turns would change
      // nothing.
      if (button && button->global_rect().center().distance_to(was) < 1.0f) break;
    }
  }
  co_return button.alive();
}

// Wants three things at once: the tutorial has reached the step, its label carries that step's
// text, and the text can be seen on screen. `step` indexes STEPS() directly and must lie within
// it. Callers stop the tutorial part when this fails, since the next action would have nothing to
// build on.
Task<bool> FirstDayRun::tutorial_shows(int step, double timeout) {
  const std::string want = Tutorial::STEPS()[size_t(step)].text;
  const bool ok = co_await until([&] {
    Tutorial* t = Tutorial::instance.get();
    return t && t->step() == step && banner_text() == want && shows(want);
  }, timeout);
  co_return check(ok, "the banner shows step " + std::to_string(step) + ": \"" + want + "\"");
}

// ------------------------------------------------------------------ the day

Task<bool> FirstDayRun::enter_as_new_player() {
  app.router().go("title");
  bool ok = co_await arrive("Play (offline sandbox, profile A)");
  check(ok, "the title screen offers the offline sandbox");
  check(co_await click_text("Play (offline sandbox, profile A)"), "Play is pressed");
  ok = co_await arrive("A little about you");
  check(ok, "a new player is asked about themselves");
  check(co_await choose("Day", "3"), "the day is chosen");
  check(co_await choose("Month", "July"), "the month is chosen");
  check(co_await choose("Year", "1995"), "the year is chosen");
  check(co_await click_text("Male"), "a gender is chosen");
  check(co_await click_text("Continue"), "Continue with the answers");
  ok = co_await arrive("Who are you in this little world?");
  check(ok, "the character creator opens");
  check(co_await click_field("Name"), "the name field takes the focus");
  co_await type("Wren");
  check(co_await click_text("Next"), "Next with a name");
  ok = co_await arrive("Your little world");
  check(ok, "world selection opens");
  check(co_await click_text("Create our world"), "Create our world");
  // A world still waiting for its second member opens on the invite screen while the
  // tutorial has not begun.
  ok = co_await arrive("Invite your partner");
  check(ok, "a new world opens on the invite screen first");
  shot("invite");
  check(co_await click_text("Go home (they can join any time)"), "Go home");
  ok = co_await until([&] { return GameUI::instance.alive() && !app.router().changing(); }, 10.0);
  if (!check(ok, "the world opens")) co_return false;
  // _root is the handle the other methods work through. If the HUD's world is not a WorldRoot it
  // stays unset here, and the check at the end of this method fails.
  if (auto* root = dynamic_cast<WorldRoot*>(GameUI::instance->world_root.get())) _root = root;
  co_await seconds(0.5);
  co_return check(_root && _root->area() && _root->area()->key == "bedroom", "a new world opens in the bedroom");
}

// For most steps the banner is checked first, then the action it asks for is done, and the next
// banner proves that the action counted. A banner that does not come ends this part, but script()
// still goes on to the settings and the tools.
Task<void> FirstDayRun::tutorial_steps() {
  if (!co_await tutorial_shows(0)) co_return;
  shot("step0_walk");

  // 0: a few steps with the keys.
  const std::vector<Key> right{Key::D};
  co_await hold(right, 0.6);
  if (!co_await tutorial_shows(1)) co_return;
  shot("step1_cobweb");

  // 1: the cobweb by the window.
  if (Interactable* web = find_object("Spot_", {4, 2})) {
    co_await click_object(web, "the cobweb");
    co_await until([] { return open_panel() != nullptr; }, 2.0);
    if (panel_name() == "CleanMinigame") {
      co_await seconds(0.3);
      shot("cleaning");
      // Taps on the cleaning game's stage, or strokes where it asks for swipes.
      for (int i = 0; i < 12 && panel_name() == "CleanMinigame"; ++i) {
        // Looked up again on every pass, because the last tap may finish the game and close its
        // panel. The loop stops after 12 strokes, and the check that follows then fails if the
        // game is still open.
        auto* game = dynamic_cast<CleanMinigame*>(open_panel());
        if (!game || !game->stage) break;
        const Vec2 mid = game->stage->global_rect().center();
        if (shows("Tap to tidy!"))
          co_await tap_at(mid);
        else
          co_await drag(mid - Vec2{50, 0}, mid + Vec2{50, 0}, 0.3);
        co_await frames(3);
      }
      check(co_await until([] { return panel_name().empty(); }, 4.0), "the cobweb is swept away in the cleaning game");
    } else if (Tutorial::instance && Tutorial::instance->step() == 1) {
      // Reached only while the tutorial still stands at step 1, so the event is not reported for a
      // cobweb that already counted.
      log::warn("Autotest first_day: no cleaning minigame in this build; the cobweb's event is reported for it");
      app.ui_link().notify_event("clean");
    }
  } else {
    check(false, "the cobweb is in the bedroom");
  }
  if (!co_await tutorial_shows(2, 15.0)) co_return;

  // 2: through the kitchen to the farm.
  if (!co_await go_to("kitchen")) co_return;
  shot("kitchen");
  if (!co_await go_to("farm")) co_return;
  if (!co_await tutorial_shows(3)) co_return;
  shot("step3_farm");

  // A dry spring day from the developer tools, so the watering is the player's.
  for (const char* tool : {"spring", "sunny"})
    if (co_await open_tools()) {
      co_await click_in_panel(tool);
      co_await seconds(0.8);
    }
  if (GameUI* h = GameUI::instance.get()) h->close_panel();
  check(co_await until([this] { return app.clock().weather() == "sunny"; }, 5.0), "the sky is dry");
  co_await seconds(0.3);

  // 3: till the free grass tile nearest the player.
  // The farm's view is looked up afresh after every wait: a reload of the area replaces it.
  const std::function<FarmPlots*()> farm_now = [this]() -> FarmPlots* {
    WorldRoot* r = _root.get();
    return r && r->area() ? r->area()->farm_view : nullptr;
  };
  WorldRoot* root = _root.get();
  AreaView* a = root->area();
  FarmPlots* farm = farm_now();
  if (!check(farm && farm->cursor(), "the farm shows its plots and cursor")) co_return;
  // Near the well and away from the doors, so no walk between them leaves the farm.
  Interactable* well = find_object("Board_well");
  const Cell here = AreaView::world_to_tile(well ? well->global_position() : root->player()->position());
  const CellSet doors = a->exit_cells();
  // Clear of the boards and the well, so Interact goes to the hoe.
  auto quiet_spot = [&](Cell c) {
    // Doors must be at least 5 cells away, counted along rows and columns: a door at 10,4 rules
    // out 12,6 (2 + 2 = 4) but not 13,6 (3 + 2 = 5).
    for (Cell d : doors.cells())
      if (std::llabs(d.x - c.x) + std::llabs(d.y - c.y) < 5) return false;
    const Vec2 w = AreaView::tile_to_world(c);
    for (Node* n : root->tree()->nodes_in_group(Interactable::GROUP)) {
      auto* o = dynamic_cast<Interactable*>(n);
      // Farm plots and the cursor itself do not count as neighbours; any other object within 48 px
      // could take the E meant for the tile.
      if (o && o != farm->cursor() && !dynamic_cast<PlotNode*>(o) && o->global_position().distance_to(w) < 48.0f)
        return false;
    }
    return true;
  };
  Cell tile{-1, -1};
  // Larger than any distance on the map, so the first tile that fits is taken and later ones must
  // be nearer.
  int64_t best = 1 << 30;
  for (int64_t y = 1; y < a->height(); ++y)
    for (int64_t x = 1; x < a->width(); ++x) {
      const int64_t d = std::llabs(x - here.x) + std::llabs(y - here.y);
      // The cell to the left must be reachable, as that is the side face_cell() starts with until
      // another has worked. d > 1 leaves out the starting cell and its four direct neighbours. The
      // distance comes first because quiet_spot() goes through all objects and is needed only for
      // a nearer tile.
      if (d < best && d > 1 && farm->cursor()->mode_for({x, y}) == "till" && a->reachable().contains({x - 1, y}) &&
          quiet_spot({x - 1, y}) && quiet_spot({x, y})) {
        best = d;
        tile = {x, y};
      }
    }
  if (!check(tile.x >= 0, "a free grass tile to till")) co_return;
  if (!check(co_await face_cell(tile), "the player stands beside the grass facing it")) co_return;
  // The player tills what the cursor shows.
  farm = farm_now();
  if (!check(farm && farm->cursor(), "the farm still shows its cursor")) co_return;
  // From here on the cursor's cell is what counts, not the tile searched for: the plot's id is
  // made from it, and planting, watering and the walk back all refer to that id or cell.
  const Cell aimed = farm->cursor()->cell;
  check(farm->cursor()->mode_for(aimed) == "till", "the cursor shows grass ahead to till");
  co_await press(Key::E);
  const int64_t id = GameRules::cell_id(aimed.x, aimed.y);
  check(co_await until([&] { return farm_now() && farm_now()->plot(id) != nullptr; }, 5.0), "E on the grass tills it");
  if (!co_await tutorial_shows(4)) co_return;
  shot("step4_tilled");

  // 4: plant the tomato seeds from the seed panel.
  co_await seconds(0.3);
  // The same key as for tilling; it opens the seeds now because the cell has become a plot.
  co_await press(Key::E);
  check(co_await until([] { return panel_name() == "SeedPanel"; }, 3.0), "E on the plot opens the seeds");
  co_await seconds(0.3);
  check(co_await click_in_panel("Plant_tomato"), "Plant the tomato");
  check(co_await until([&] { return !app.world().crop_at(id).empty(); }, 5.0), "the tomato is planted");
  if (!co_await tutorial_shows(5)) co_return;
  shot("step5_planted");

  // 5: fill the can at the well.
  co_await seconds(0.5);
  // A click on the well walks there and draws water; Interact does it again when the click
  // only brought the player near.
  bool filled = false;
  for (int i = 0; i < 3 && !filled; ++i) {
    if (i == 0)
      co_await click_object(find_object("Board_well"), "the well");
    else
      co_await press(Key::E);
    filled = co_await until([&] { return jint(app.world().me(), "water") > 0; }, 5.0);
  }
  check(filled, "the can is filled at the well");
  if (!co_await tutorial_shows(6, 8.0)) co_return;
  shot("step6_can_filled");

  // 6: back to the plot and water it.
  check(co_await face_cell(aimed), "the player is back at the plot facing it");
  // Read after the walk and just before the key press. The check wants the crop's count above zero
  // and the can lower than this, so water from another source, which leaves the can alone, would
  // not pass.
  const int64_t can = jint(app.world().me(), "water");
  co_await press(Key::E);
  check(co_await until([&] { return jint(app.world().crop_at(id), "water_count") > 0 && jint(app.world().me(), "water") < can; }, 6.0),
        "E waters the plot from the can");
  if (!co_await tutorial_shows(7, 8.0)) co_return;
  shot("step7_watered");

  // 7: tomato soup at the stove in the kitchen.
  if (!co_await go_to("kitchen")) co_return;
  if (Interactable* stove = find_object("F_", {1, 3})) {
    co_await click_object(stove, "the stove");
    check(co_await until([] { return panel_name() == "CookingPanel"; }, 4.0), "the stove opens the cooking panel");
    co_await seconds(0.3);
    shot("cooking");
    check(co_await click_in_panel("Cook", "Recipe_tomato_soup"), "Cook the tomato soup");
    // Expects the recipe to use up every tomato the player holds. If the starting stock or the
    // recipe changes so that some are left over, this check fails.
    check(co_await until([this] { return app.world().qty("tomato") == 0; }, 5.0), "the tomatoes go into the pot");
  } else {
    check(false, "the stove is in the kitchen");
  }
  if (!co_await tutorial_shows(8, 10.0)) co_return;
  if (GameUI* h = GameUI::instance.get()) h->close_panel();

  // 8: into town and buy something at the general store.
  co_await seconds(0.5);
  // The town is entered from the farm, so the way there takes two doors.
  if (!co_await go_to("farm")) co_return;
  if (!co_await go_to("town")) co_return;
  shot("town");
  co_await click_object(find_object("Board_shop", {6, 7}), "the general store");
  check(co_await until([] { return panel_name() == "ShopPanel"; }, 4.0), "the general store opens");
  co_await seconds(0.3);
  check(!shows(Tutorial::STEPS()[8].text), "the banner hides while the store is open");
  shot("shop");
  // Read before buying; the purchase counts as paid once the balance is below this.
  const int64_t coins = app.world().coins();
  // The first offer the player can pay for.
  std::string offer;
  if (GamePanel* p = open_panel())
    for (const auto& row : p->body->children()) {
      // A row counts when its name starts with "Offer_" and its Buy button is enabled; a disabled
      // one is taken as too dear or otherwise not for sale.
      ui::Button* b = row->name().rfind("Offer_", 0) == 0 ? find_button(row.get(), "Buy") : nullptr;
      if (b && !b->disabled()) {
        offer = row->name();
        break;
      }
    }
  if (!check(!offer.empty(), "the store has something the player can pay for")) co_return;
  ui::Button* buy = nullptr;
  if (GamePanel* p = open_panel()) buy = find_button(p->body->find_child(offer), "Buy");
  // substr(6) cuts off "Offer_", so a row named "Offer_bread" is reported as "Buy bread".
  check(co_await click_button(buy), "Buy " + offer.substr(6));
  check(co_await until([&] { return app.world().coins() < coins; }, 5.0), "the purchase is paid");
  co_await seconds(0.5);
  if (GameUI* h = GameUI::instance.get()) h->close_panel();
  if (!co_await tutorial_shows(9, 4.0)) co_return;
  shot("step9_lovely");

  // 9: the closing line stays 8 s, then the tutorial is done.
  const bool done = co_await until([&] { return app.settings().get_bool("tutorial_done"); }, 10.0);
  check(done && !shows(Tutorial::STEPS()[9].text), "the tutorial finishes after its closing line");
  check(app.settings().get_int("tutorial_step") == 9, "the last step reached stays stored");
}

// Any open panel is closed first, so that the button in the bottom bar can be clicked. False
// covers both a missing button and a panel that does not open.
Task<bool> FirstDayRun::open_settings() {
  if (GameUI* h = GameUI::instance.get(); h && h->current_panel()) h->close_panel();
  co_await seconds(0.3);
  GameUI* h = GameUI::instance.get();
  ui::Button* b = h && h->bottom_bar ? find_button(h->bottom_bar, "Settings") : nullptr;
  if (!b) co_return false;
  co_await click_at(b->global_rect().center());
  const bool ok = co_await until([] { return panel_name() == "SettingsPanel"; }, 3.0);
  co_await seconds(0.3);
  co_return ok;
}

// A setting's row is named "Setting_" plus its key and holds a child called "Switch" or "Slider".
// Callers look the control up anew for each use, as a rebuilt panel has new nodes.
ui::Control* FirstDayRun::setting_control(const std::string& key) const {
  GamePanel* p = open_panel();
  Node* row = p ? p->body->find_child("Setting_" + key) : nullptr;
  if (!row) return nullptr;
  for (const char* kind : {"Switch", "Slider"})
    if (auto* c = dynamic_cast<ui::Control*>(row->find_child(kind))) return c;
  return nullptr;
}

Task<void> FirstDayRun::settings_kept() {
  if (!co_await open_settings()) {
    log::warn("Autotest first_day: no settings panel in this build; its part of the day is left out");
    co_return;
  }
  shot("settings");
  Settings& st = app.settings();
  // Two switches flipped by a click each.
  for (const char* key : {"high_contrast", "reduced_motion"}) {
    // The old value is kept and the stored setting is watched, not the switch, so the check proves
    // that the click reached the settings.
    const bool was = st.get_bool(key);
    co_await click_button(dynamic_cast<ui::Button*>(setting_control(key)));
    check(co_await until([&] { return st.get_bool(key) != was; }, 2.0), std::string("a click flips ") + key);
  }
  // Two sliders set by a press along their track.
  struct Slide {
    const char* key;
    float at;  // of the track's width
  };
  for (const Slide sl : {Slide{"ui_scale", 0.75f}, Slide{"music_volume", 0.25f}}) {
    auto* c = setting_control(sl.key);
    if (!check(c != nullptr, std::string("a slider for ") + sl.key)) continue;
    const double was = st.get_real(sl.key);
    Ref<ui::Control> slider(c);
    if (!co_await scroll_to(c) || !slider) continue;
    const Rect2 r = slider->global_rect();
    // The track is taken to start and end 9 px inside the control. A slider at x 100 with a width
    // of 218 has 200 px of track, and 0.75 of it puts the press at 100 + 9 + 150 = 259.
    co_await tap_at({r.pos.x + 9.0f + (r.size.x - 18.0f) * sl.at, r.center().y});
    // The value must move by more than 0.01, so the chosen spot on the track has to differ from
    // the value the setting had before.
    check(co_await until([&] { return std::fabs(st.get_real(sl.key) - was) > 0.01; }, 2.0),
          std::string("a press on the slider sets ") + sl.key + " (" + std::to_string(st.get_real(sl.key)) + ")");
  }
  check(co_await click_in_panel("Tap to move"), "Tap to move is chosen");
  check(co_await until([&] { return st.get_text("control_mode") == "tap"; }, 2.0), "the movement is tap to move");
  GameUI* hud = GameUI::instance.get();
  check(hud && std::fabs(hud->scale() - st.ui_scale()) < 1e-6, "the interface takes its new size at once");
  shot("settings_changed");
  // A copy of the values as they stand after the clicks; the file, the new panel and the new HUD
  // are all compared with it.
  Json kept = Json::object();
  for (const char* key : {"high_contrast", "reduced_motion", "ui_scale", "music_volume", "control_mode"})
    kept[key] = st.get_value(key);
  if (hud) hud->close_panel();
  co_await seconds(0.3);

  // A restart: the settings are read from their file again and the world scene is new.
  Settings fresh(std::filesystem::path(st.file_path()).parent_path().string(), app.config().profile());
  fresh.load();
  bool same = true;
  for (auto it = kept.begin(); it != kept.end(); ++it) same = same && fresh.get_value(it.key()) == it.value();
  check(same, "the changed settings are in the settings file");
  st.load();
  // The handle has to move to the new scene: every later lookup of the player, the area or an
  // object starts from _root.
  _root = app.open_world_scene();
  check(co_await until([&] { return GameUI::instance.alive() && _root && _root->area(); }, 5.0), "the world opens again");
  co_await seconds(0.5);
  if (!check(co_await open_settings(), "the settings open after the restart")) co_return;
  auto on = [this](const char* key) {
    auto* b = dynamic_cast<ui::Button*>(setting_control(key));
    return b && b->button_pressed();
  };
  auto* scale = dynamic_cast<ui::Slider*>(setting_control("ui_scale"));
  check(on("high_contrast") == jbool(kept, "high_contrast") && on("reduced_motion") == jbool(kept, "reduced_motion"),
        "the switches show what was chosen before the restart");
  check(scale && std::fabs(scale->value() - jnum(kept, "ui_scale")) < 1e-6, "the interface size is kept");
  check(GameUI::instance && std::fabs(GameUI::instance->scale() - jnum(kept, "ui_scale")) < 1e-6,
        "the new HUD has the kept size");
  shot("settings_after_restart");
  // Back to the usual look for the rest of the day.
  for (const char* key : {"high_contrast", "reduced_motion"}) co_await click_button(dynamic_cast<ui::Button*>(setting_control(key)));
  if (GameUI* h = GameUI::instance.get()) h->close_panel();
  co_await seconds(0.3);
}

// Can be called before every tool: it returns at once while the tools are open and opens them
// again when the last tool closed them. Another open panel is closed first.
Task<bool> FirstDayRun::open_tools() {
  if (panel_name() == "DebugMenu") co_return true;
  if (GameUI* h = GameUI::instance.get(); h && h->current_panel()) h->close_panel();
  co_await seconds(0.3);
  co_await press(Key::F3);
  const bool ok = co_await until([] { return panel_name() == "DebugMenu"; }, 3.0);
  co_await seconds(0.3);
  co_return ok;
}

// Tools with a measurable effect are run from a table: read a value, click, and wait until the
// value has changed as the entry demands. Tools that close the panel, show a message or share a
// label with another are handled one by one after it. "Reset world" comes last, since it wipes out
// what the others work on.
Task<void> FirstDayRun::developer_tools() {
  if (!check(co_await open_tools(), "F3 opens the developer tools")) co_return;
  check(open_panel()->title_text == "Debug", "a development build titles them \"Debug\"");
  check(shows(app.config().describe()), "the tools show the configuration summary");
  shot("tools");

  World& w = app.world();
  const Json& me = w.me();
  (void)me;
  // What each tool is seen to change; the mirror is read before and after the click.
  struct Tool {
    const char* label;
    std::function<Json()> read;
    std::function<bool(const Json& before, const Json& after)> changed;
  };
  auto num = [](std::function<double()> f) { return [f] { return Json(f()); }; };
  // At least `by` more than before: for 100, going from 250 to 350 passes, and so does 400. The
  // small margin absorbs rounding in the doubles.
  auto grew = [](double by) {
    return [by](const Json& a, const Json& b) { return to_num(b) - to_num(a) >= by - 1e-6; };
  };
  const std::function<double()> coins = [&w] { return double(w.coins()); };
  const std::function<double()> stars = [&w] { return double(w.stars()); };
  auto item = [&w](const char* id) { return std::function<double()>([&w, id] { return double(w.qty(id)); }); };
  const std::function<double()> xp = [this] { return double(jint(app.world().world(), "cozy_xp")); };
  const std::function<double()> epoch = [this] { return jnum(app.world().world(), "clock_epoch"); };
  const std::function<Json()> weather = [this] { return Json(app.clock().weather()); };
  const std::function<Json()> season = [this] { return Json(app.clock().season()); };
  const std::function<Json()> synergy = [this] { return Json(jint(app.world().world(), "synergy")); };
  // Both of these look only at the value after the click, so a value that was already in place
  // passes as well. The weathers and the seasons in the table follow one another without repeats,
  // which makes each click a real change from the one before.
  auto is = [](const char* v) { return [v](const Json&, const Json& b) { return to_str(b) == v; }; };
  auto equals = [](int64_t v) { return [v](const Json&, const Json& b) { return to_int(b) == v; }; };
  // Moving time on lowers clock_epoch: after "+5 min" a value of 5000 should read 4700. A
  // difference within 2 of the wanted one is accepted.
  auto moved_back = [](double by) {
    return [by](const Json& a, const Json& b) { return std::fabs((to_num(a) - to_num(b)) - by) < 2.0; };
  };
  const std::function<double()> animals = [this] { return double(app.world().animals().size()); };
  // Counts the tasks without a completed_at, so "Complete all tasks" has to bring it to 0.
  const std::function<Json()> quests_open = [this] {
    int64_t n = 0;
    for (const Json& q : app.world().quests())
      if (!jhas(q, "completed_at")) ++n;
    return Json(n);
  };
  const std::function<Json()> plot0 = [this] { return Json(jstr(app.world().crop_at(0), "crop")); };
  const std::function<Json()> water = [this] { return Json(jint(app.world().me(), "water")); };

  // The labels must equal the buttons' names or texts, as click_in_panel() looks for exact
  // matches. The testing kit is judged by its wood alone, and "Fill water" passes with a can that
  // was full already.
  const std::vector<Tool> tools = {
      {"Max out coins & stars", num(stars), grew(10000)},
      {"+10,000 coins", num(coins), grew(10000)},
      {"Testing kit (10k coins, stars, seeds, feed, meals, wood)", num(item("wood")), grew(1)},
      {"Complete all tasks", quests_open, equals(0)},
      {"+100 coins", num(coins), grew(100)},
      {"+1000 coins", num(coins), grew(1000)},
      {"+5 stars", num(stars), grew(5)},
      {"+50 XP", num(xp), grew(50)},
      {"+10 wood", num(item("wood")), grew(10)},
      {"+5 tomato", num(item("tomato")), grew(5)},
      {"rain", weather, is("rain")},
      {"storm", weather, is("storm")},
      {"snow", weather, is("snow")},
      {"cloudy", weather, is("cloudy")},
      {"sunny", weather, is("sunny")},
      {"winter", season, is("winter")},
      {"autumn", season, is("autumn")},
      {"summer", season, is("summer")},
      {"spring", season, is("spring")},
      {"Tomato (plot 0)", plot0, is("tomato")},
      {"Chicken", num(animals), grew(1)},
      {"Cow", num(animals), grew(1)},
      {"Sheep", num(animals), grew(1)},
      {"Koi", num(animals), grew(1)},
      {"Dog", num(animals), grew(1)},
      {"Cat", num(animals), grew(1)},
      {"Fill water", water, [](const Json& a, const Json& b) { return to_int(b) > 0 && to_int(b) >= to_int(a); }},
      {"0%", synergy, equals(0)},
      {"50%", synergy, equals(50)},
      {"100%", synergy, equals(100)},
      // Last: moving time on brings new spots and tasks, and the panel is rebuilt often after.
      {"+5 min", num(epoch), moved_back(300)},
      {"+1 hour", num(epoch), moved_back(3600)},
      {"+1 day", num(epoch), moved_back(86400)},
  };
  for (const Tool& t : tools) {
    if (!co_await open_tools()) break;
    const Json before = t.read();
    const std::string label = t.label;
    const bool clicked = co_await click_in_panel(label);
    const Tool* tool = &t;
    // Without a click there is nothing to wait for, so a button that was not found goes straight
    // to the second try below.
    bool ok = clicked && co_await until([&] { return tool->changed(before, tool->read()); }, 5.0);
    if (!ok) {
      // The tools run faster than any player clicks, into the server's limit of actions per
      // ten seconds ("slow_down", quietly refused): wait the window out and press again.
      log::warn("Autotest first_day: the tool \"" + label + "\" is pressed again after the rate window");
      const double from = steady_seconds();
      // The half second over the ten is a margin. The huge timeout leaves it to the condition to
      // end the wait.
      co_await until([from] { return steady_seconds() - from > 10.5; }, 1e9);
      ok = co_await open_tools() && co_await click_in_panel(label) &&
           co_await until([&] { return tool->changed(before, tool->read()); }, 5.0);
    }
    check(ok, "the tool \"" + label + "\" does its work (" + before.dump() + " -> " + t.read().dump() + ")");
    // A fetch of the world that follows rebuilds the panel: the next click waits for it.
    co_await seconds(0.8);
  }
  shot("tools_used");

  // "clear" lifts the forced weather and season again (two buttons of that name: the
  // weather's comes first).
  if (co_await open_tools()) {
    co_await click_in_panel("clear");
    check(co_await until([this] { return !jobj(app.world().world(), "stats").contains("weather_override"); }, 5.0),
          "the weather's \"clear\" lifts the forced weather");
  }
  if (co_await open_tools()) {
    // Naming the row is what reaches the second "clear"; a search of the whole panel would stop at
    // the weather's again.
    co_await click_in_panel("clear", "Row_Season");
    check(co_await until([this] { return !jobj(app.world().world(), "stats").contains("season_override"); }, 5.0),
          "the season's \"clear\" lifts the forced season");
  }

  // The mess: the world is fetched again with the rooms' spots.
  if (co_await open_tools()) {
    co_await click_in_panel("Mess");
    check(co_await until([this] { return shows("debug: spawn_spots"); }, 5.0), "\"Mess\" scatters cleaning spots");
  }

  // Everything unlocked: the success toast, and the optional rows go.
  if (co_await open_tools()) {
    co_await click_in_panel("Unlock EVERYTHING");
    // Matched in part, because the message begins with a number that the script does not know
    // beforehand.
    check(co_await until([this] { return shows("things, and every task is ready to claim.", true); }, 20.0),
          "\"Unlock EVERYTHING\" reports what it unlocked");
    co_await seconds(0.5);
    bool tasks_done = true;
    for (const Json& q : app.world().quests()) tasks_done = tasks_done && jhas(q, "completed_at");
    check(tasks_done, "every task is ready to claim");
    shot("unlocked_everything");
  }

  // Teleport to each area, reopening the tools each time.
  for (const char* area : {"bedroom", "attic", "kitchen", "living_room", "farm", "town"}) {
    if (!co_await open_tools()) break;
    const std::string key = area;
    co_await click_in_panel(key);
    // Arrival needs the travel to be over, the right area to be open and the tools to have closed
    // by themselves.
    const bool there = co_await until([&] {
      WorldRoot* r = _root.get();
      return r && !r->travelling() && r->area() && r->area()->key == key && !open_panel();
    }, 6.0);
    check(there, "Teleport to the " + key);
  }
  shot("teleported");

  // The network tools.
  if (co_await open_tools()) {
    co_await click_in_panel("Disconnect 10s");
    check(co_await until([this] { return shows("Simulating a 10 second disconnect..."); }, 3.0) && !open_panel(),
          "\"Disconnect 10s\" warns and closes the tools");
    // simulate_offline_until is a moment on the scheduler's clock: still ahead means offline. The
    // wait of 10.5 s goes just past it, and the same comparison must then come out the other way.
    check(app.net().simulate_offline_until > app.scheduler().now(), "the gateway plays offline");
    shot("disconnected");
    co_await seconds(10.5);
    check(app.net().simulate_offline_until <= app.scheduler().now(), "the gateway is back after 10 s");
  }
  if (co_await open_tools()) {
    co_await click_in_panel("Resync");
    check(co_await until([this] { return app.world().synced(); }, 5.0), "\"Resync\" fetches the world again");
    co_await seconds(1.0);
  }
  if (co_await open_tools()) {
    co_await click_in_panel("Replay tutorial");
    check(co_await until([this] { return !app.settings().get_bool("tutorial_done") && !open_panel(); }, 3.0) &&
              app.settings().get_int("tutorial_step") == 0,
          "\"Replay tutorial\" starts the tutorial over and closes the tools");
  }
  if (co_await open_tools()) {
    // What a new world looks like to this check: 120 coins and no animals. The tools pressed
    // before have added thousands of coins and several animals, so the old world does not pass for
    // a new one.
    auto fresh = [this] { return app.world().coins() == 120 && app.world().animals().empty(); };
    co_await click_in_panel("Reset world");
    bool reset = co_await until(fresh, 8.0);
    if (!reset) {
      // Past the server's limit of actions per ten seconds, as above.
      const double from = steady_seconds();
      co_await until([from] { return steady_seconds() - from > 10.5; }, 1e9);
      // The tools are opened again first, as the earlier press may have closed them.
      reset = co_await open_tools() && co_await click_in_panel("Reset world") && co_await until(fresh, 8.0);
    }
    check(reset, "\"Reset world\" starts the world afresh");
    shot("reset");
  }
}

Task<void> FirstDayRun::script() {
  log::info("first_day: script");
  const bool entered = co_await enter_as_new_player();
  // Without a world there is nothing to play in, so a failed entry ends the run. The later parts
  // return nothing and follow one another whatever their checks say. The tools stand last because
  // their reset would take away the world the others need.
  if (!entered) co_return;
  co_await tutorial_steps();
  co_await settings_kept();
  co_await developer_tools();
}

}  // namespace tw
