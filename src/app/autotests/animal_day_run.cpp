/*
 * Plays a day with animals through the real interface: buys a hen and a dog in town, cares for
 * them, carries the hen out of its pen and back, collects an egg and waits for a fox at night. The
 * steps build on one another, so the script returns early where a failed step leaves the next ones
 * nothing to work on. Input is aimed at world positions turned into screen points just before use,
 * because the view and the dog move. The helpers reach the world through _root, which script()
 * sets once the scene is open. Developer operations stand in for earning coins, building the
 * fence, choosing the weather and waiting for time to pass.
 */
#include "app/autotests/animal_day_run.hpp"

#include <cmath>
#include <vector>

#include "animals/animal_node.hpp"
#include "animals/animal_pen.hpp"
#include "animals/fox_visitor.hpp"
#include "app/app.hpp"
#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "engine/scene/scene_tree.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/interface_link.hpp"
#include "ui/panels/game_panel.hpp"
#include "ui/widgets/button.hpp"
#include "world/area_dressing.hpp"
#include "world/area_view.hpp"
#include "world/fence_gate.hpp"
#include "world/world_root.hpp"

namespace tw {

namespace {

struct Side {
  Cell step;  // from the board to where the player stands
  Key face;   // the key that turns the player toward the board
};
// Listed by preference: use_board() takes the first side whose cell can be reached. y grows
// downward, so {0, 1} is the cell below the board, from which Up faces it.
const Side kSides[] = {{{0, 1}, Key::Up}, {{-1, 0}, Key::D}, {{1, 0}, Key::A}, {{0, -1}, Key::Down}};

GamePanel* panel() {
  GameUI* h = GameUI::instance.get();
  return h ? h->current_panel() : nullptr;
}

std::string panel_name() {
  GamePanel* p = panel();
  return p ? p->name() : "";
}

// A branch queued for deletion is skipped whole, so a button on its way out is not returned in
// place of a live one with the same name.
ui::Button* find_button(Node* n, const std::string& name) {
  if (!n || n->is_queued_for_deletion()) return nullptr;
  if (auto* b = dynamic_cast<ui::Button*>(n); b && n->name() == name) return b;
  for (const auto& c : n->children())
    if (ui::Button* b = find_button(c.get(), name)) return b;
  return nullptr;
}

// Null both when no panel is open and when the open one has no such button, so callers have a
// single case to check.
ui::Button* panel_button(const std::string& name) {
  GamePanel* p = panel();
  return p ? find_button(p->body, name) : nullptr;
}

// Reads the area's definition and takes the first entry with this action; {-1, -1} means there is
// none. The area must not be null.
Cell board_cell(const AreaView* a, const std::string& action) {
  for (const Json& b : jarr(a->def.raw, "interactables"))
    if (jstr(b, "action") == action) return {jint(b, "x"), jint(b, "y")};
  return {-1, -1};
}

// A developer tool operation with its one value.
Json dev_op(const std::string& op, const std::string& key, Json value) {
  // dev_op("add_coins", "amount", 2000) gives {"op": "add_coins", "amount": 2000}.
  Json j = Json::object();
  j["op"] = op;
  j[key] = std::move(value);
  return j;
}

// An empty id means the world holds no such animal yet, which is what the waits after a purchase
// test for.
std::string first_of(const World& w, const std::string& species) {
  for (const Json& a : w.animals())
    if (jstr(a, "species") == species) return jstr(a, "id");
  return "";
}

}  // namespace

AnimalNode* AnimalDayRun::pen_animal(const std::string& id) const {
  AnimalPen* pen = area() ? area()->pen : nullptr;
  return pen ? pen->node(id) : nullptr;
}

// Finds the dog by its group and not by its id, so it answers the first live one; the run relies
// on there being a single dog.
AnimalNode* AnimalDayRun::dog() const {
  SceneTree* t = tree();
  for (Node* n : t ? t->nodes_in_group("pet_dog") : std::vector<Node*>{})
    if (auto* a = dynamic_cast<AnimalNode*>(n); a && !a->is_queued_for_deletion()) return a;
  return nullptr;
}

// A missing player or node counts as very far away, so a "closer than" test fails instead of
// reading through null.
float AnimalDayRun::from_player(const Node2D* n) const {
  PlayerCharacter* p = _root ? _root->player() : nullptr;
  return p && n ? p->global_position().distance_to(n->global_position()) : 1e9f;
}

bool AnimalDayRun::on_open_screen(Vec2 world) const {
  const Vec2 vp = app.engine().viewport_size();
  // On a view of 1280 by 720 the open part runs between x 24 and 1256 and between y 80 and 620,
  // borders excluded.
  const Vec2 at = app.engine().world_to_screen(world);
  // Clear of the HUD's pills at the top and its bar at the bottom.
  return at.x > 24 && at.y > 80 && at.x < vp.x - 24 && at.y < vp.y - 100;
}

// Waits for the dog to move off the target, four seconds at most, and then goes on regardless, so
// callers must cope with a dog's panel opening. The dog is tapped above its position, so the
// distance is measured from 12 px below the target: for a tap at (100, 100), a dog standing at
// (100, 115) is 3 px away and still in the way.
Task<void> AnimalDayRun::clear_of_dog(Vec2 world) {
  // The dog keeps close to the player, and a click on it opens its panel.
  co_await until(
      [&] {
        AnimalNode* d = dog();
        return !d || d->global_position().distance_to(world + Vec2{0, 12}) > 24.0f;
      },
      4.0);
}

// The screen point is worked out after the wait, since the view can shift while the dog moves off.
Task<void> AnimalDayRun::tap_world(Vec2 world) {
  co_await clear_of_dog(world);
  co_await tap_at(app.engine().world_to_screen(world));
}

Task<Json> AnimalDayRun::debug(Json payload) { co_return co_await app.net().action("debug", std::move(payload), true); }

AreaView* AnimalDayRun::area() const { return _root ? _root->area() : nullptr; }

// Repeats short attempts until the player is within 4 px of the cell's point or time runs out. A
// target on the open screen is clicked, leaving the route to the game; one outside it is
// approached by the keys until it comes into view. The player is fetched anew after waits, because
// it can be gone by then.
Task<bool> AnimalDayRun::walk_to(Cell cell, double timeout) {
  const Vec2 spot = AreaView::tile_to_world(cell);
  const double end = app.run_time() + timeout;
  while (app.run_time() < end) {
    PlayerCharacter* p = _root ? _root->player() : nullptr;
    if (!p) co_return false;
    if (p->position().distance_to(spot) <= 4.0f) co_return true;
    // Something the click found instead of the ground (a pet in the way): closed again.
    if (app.ui_link().modal_open()) {
      co_await press(Key::Escape);
      co_await seconds(0.3);
    }
    if (on_open_screen(spot)) {
      const Vec2 from = p->position();
      co_await clear_of_dog(spot);
      co_await click_at(app.engine().world_to_screen(spot));
      // The frames inside click_at() have passed by now, so an empty path means the walk is over
      // or never began.
      co_await until([&] { return !_root->player() || _root->player()->path().empty(); }, 12.0);
      co_await frames(2);
      PlayerCharacter* q = _root->player();
      if (q && q->position().distance_to(spot) > 4.0f) {
        // The click found no way there (or something on the screen took it): a few steps by the keys.
        const Vec2 d = spot - q->position();
        // Corrects along the axis with the longer way to go: with 20 px left to the right and 4 px
        // down, only Right is held.
        const std::vector<Key> keys{std::fabs(d.x) > std::fabs(d.y) ? (d.x > 0 ? Key::Right : Key::Left)
                                                                    : (d.y > 0 ? Key::Down : Key::Up)};
        // If the click moved the player less than 1 px, it did nothing, and 0.4 s of walking gets
        // away from the spot that blocked it. After a real walk only a small rest remains, and 0.1
        // s avoids overshooting it.
        co_await hold(keys, q->position().distance_to(from) < 1.0f ? 0.4 : 0.1);
      }
    } else {
      const Vec2 d = spot - p->position();
      std::vector<Key> keys;
      // An axis within 8 px counts as lined up, so the player does not swing back and forth across
      // it while the other axis still has a way to go.
      if (std::fabs(d.x) > 8.0f) keys.push_back(d.x > 0 ? Key::Right : Key::Left);
      if (std::fabs(d.y) > 8.0f) keys.push_back(d.y > 0 ? Key::Down : Key::Up);
      co_await hold(keys, 0.25);
    }
  }
  // The last attempt can arrive just as the time runs out, so the position is looked at once more.
  PlayerCharacter* p = _root ? _root->player() : nullptr;
  co_return p && p->position().distance_to(spot) <= 4.0f;
}

// True means only that the player got there and E was pressed; what E brought about is for the
// caller to check.
Task<bool> AnimalDayRun::use_from(Cell stand, Key face, const std::string& what) {
  if (!check(co_await walk_to(stand), what + ": the player walks there")) co_return false;
  const std::vector<Key> keys{face};
  // Just long enough to turn the player toward the target without walking it off the cell.
  co_await hold(keys, 0.05);
  co_await seconds(0.3);
  co_await press(Key::E);
  co_await seconds(0.2);
  co_return true;
}

// Stands on a reachable cell next to the board and taps the board itself. True says that the tap
// was sent, not that a panel opened, so callers wait for the panel or for the change in the world.
Task<bool> AnimalDayRun::use_board(Cell board, const std::string& what) {
  AreaView* a = area();
  if (!a) co_return false;
  const Side* side = nullptr;
  for (const Side& s : kSides)
    if (!side && a->reachable().contains(board + s.step)) side = &s;
  if (!check(side != nullptr, what + ": there is ground beside it")) co_return false;
  if (!check(co_await walk_to(board + side->step), what + ": the player walks there")) co_return false;
  // A tap on the board itself: E would use whatever is nearest, and the dog is never far.
  co_await tap_world(AreaView::tile_to_world(board));
  co_await seconds(0.4);
  co_return true;
}

// The walk to the exit is not checked by itself, since arriving in the other area is what counts.
// The key is held in bites of 0.2 s with the area tested between them; one long hold would carry
// the player on through the new area. area() is tested before _root is used, as it is null without
// one.
Task<bool> AnimalDayRun::leave_for(const std::string& to, Cell near_exit, Key toward) {
  co_await walk_to(near_exit);
  const std::vector<Key> keys{toward};
  const double end = app.run_time() + 15.0;
  while (app.run_time() < end && !(area() && area()->key == to && !_root->travelling())) co_await hold(keys, 0.2);
  const bool there = co_await until([&] { return area() && area()->key == to && !_root->travelling(); }, 10.0);
  co_await seconds(0.5);
  co_return check(there, "the way leads to the " + to);
}

// Starts from a clean screen by closing whatever panel is open, then goes by way of the trough's
// list to the animal's own panel. It can therefore be called again after each piece of care, which
// leaves no panel open.
Task<bool> AnimalDayRun::care_panel(const std::string& id) {
  if (panel()) {
    co_await press(Key::Escape);
    co_await until([] { return panel() == nullptr; }, 3.0);
  }
  const Cell trough = board_cell(area(), "trough");
  bool listed = false;
  // Four tries that alternate between the trough's cell and the one to its right: with the trough
  // at x 20 the taps go to 20, 21, 20 and 21. Any panel other than the list is closed before the
  // next try.
  for (int64_t i = 0; i < 4 && !listed; ++i) {
    // The dog in front of the trough takes the tap: its panel is closed and the other end tried.
    if (!co_await use_board({trough.x + i % 2, trough.y}, "the water trough")) co_return false;
    listed = co_await until([] { return panel_name() == "AnimalListPanel"; }, 4.0);
    if (!listed && panel()) {
      co_await press(Key::Escape);
      co_await until([] { return panel() == nullptr; }, 3.0);
      co_await seconds(1.0);
    }
  }
  if (!check(listed, "the trough opens its animal list")) co_return false;
  co_await seconds(0.3);
  // The list's buttons carry the animal's id in their names, so the right row is found even when
  // two animals share a name.
  ui::Button* b = panel_button("Care_" + id);
  if (!check(b != nullptr, "the trough lists the animal with \"Care\"")) co_return false;
  co_await click_at(b->global_rect().center());
  const bool open = co_await until([] { return panel_name() == "AnimalPanel"; }, 3.0);
  co_await seconds(0.3);
  co_return check(open, "\"Care\" opens the animal's care panel");
}

// Needs the animal's panel open already, so callers run care_panel() or tap the animal first. The
// panel going away is the signal to move on; the effect on the animal, the can or the bag is
// checked separately by the caller.
Task<bool> AnimalDayRun::care(const std::string& button, const std::string& what) {
  ui::Button* b = panel_button(button);
  if (!check(b != nullptr && !b->disabled(), what + ": the button is there and enabled")) co_return false;
  co_await click_at(b->global_rect().center());
  co_return check(co_await until([] { return panel() == nullptr; }, 8.0), what + ": the panel hides, the work is done");
}

// The button is named "Buy" whatever the offer, so the offer's row is found first and the search
// stays inside it. True means the click was made; the caller watches the world for the goods.
Task<bool> AnimalDayRun::buy(const std::string& offer, const std::string& what) {
  GamePanel* p = panel();
  Node* row = p ? p->body->find_child("Offer_" + offer) : nullptr;
  ui::Button* b = row ? find_button(row, "Buy") : nullptr;
  if (!check(b != nullptr && !b->disabled(), "the general store offers " + what)) co_return false;
  // Has to come before the rect is read: a row below the shown part would otherwise be clicked at
  // a point outside the list.
  co_await scroll_into_view(b);
  co_await click_at(b->global_rect().center());
  co_await seconds(0.3);
  co_return true;
}

// The tap goes out before the state is looked at, so the gate must stand the other way when this
// is called.
Task<bool> AnimalDayRun::toggle_gate(bool open) {
  FenceGate* gate = area() && area()->dressing ? area()->dressing->gate() : nullptr;
  if (!check(gate != nullptr, "the pen has its gate")) co_return false;
  const Cell at = gate->cell();
  // Two cells to the left of the gate, outside the pen, so the player does not stand in the gate's
  // own cell when it closes.
  co_await walk_to({at.x - 2, at.y});
  bool done = false;
  for (int i = 0; i < 4 && !done; ++i) {
    // A tap on the gate uses it even with a hen in the arms (E would put the hen down).
    co_await tap_world(AreaView::tile_to_world(at));
    // The default is the opposite of what is wanted, so a farm without the field counts as not
    // done yet and the wait goes on.
    done = co_await until([&] { return jbool(app.world().farm(), "gate_open", !open) == open; }, 6.0);
    if (!done && panel()) {
      co_await press(Key::Escape);
      co_await until([] { return panel() == nullptr; }, 3.0);
    }
  }
  co_return check(done, open ? "the gate opens" : "the gate closes");
}

// The player must be carrying the animal. The gate is opened, the animal put down from inside the
// gateway, and the gate closed again from outside. The answer is about the animal alone; a gate
// that does not close counts as its own failed check.
Task<bool> AnimalDayRun::put_in_pen(const std::string& id) {
  if (!co_await toggle_gate(true)) co_return false;
  co_await seconds(0.3);
  FenceGate* gate = area()->dressing->gate();
  const Cell at = gate ? gate->cell() : Cell{23, 4};
  // E puts the animal down in the cell the player faces. From the gate's cell, facing right, that
  // is one further on: with the gate at (23, 4) the hen's home becomes (24, 4).
  const Cell inside{at.x + 1, at.y};
  if (!co_await use_from(at, Key::D, "the open gate")) co_return false;
  const bool placed = co_await until(
      [&] {
        const Json& a = app.world().animal(id);
        return jint(a, "home_x", -1) == inside.x && jint(a, "home_y", -1) == inside.y;
      },
      6.0);
  check(placed, "E puts the hen down inside the pen");
  const std::string name = jstr(app.world().animal(id), "name");
  check(co_await until([&] { return shows(name + " is back in the pen.", true); }, 4.0),
        "the toast says \"" + name + " is back in the pen.\"");
  co_await seconds(0.3);
  shot("in_the_pen");
  // The player steps back out the way it came, or it would still be standing in the gateway when
  // the gate is tapped.
  co_await walk_to({at.x - 2, at.y});
  co_await toggle_gate(false);
  co_return placed;
}

Task<void> AnimalDayRun::script() {
  if (!co_await found_new_world()) co_return;
  check(jbool(co_await debug(dev_op("add_coins", "amount", 2000)), "ok"), "the developer tool adds coins");
  check(jbool(co_await debug(dev_op("add_feature", "feature", "fence")), "ok"),
        "the developer tool builds the pen's fence");
  Json dry = dev_op("set_weather", "weather", "sunny");
  dry["seconds"] = 86400;
  check(jbool(co_await debug(dry), "ok"), "the developer tool keeps the sky dry");

  Ref<WorldRoot> root(app.open_world_scene());
  // area(), from_player() and the walking helpers read _root, so it is set before the first wait
  // that uses them.
  _root = root.get();
  if (!check(co_await until([&] { return GameUI::instance && root && root->player() && area(); }, 5.0),
             "the world opens"))
    co_return;
  root->travel("farm", "default");
  if (!check(co_await until([&] { return root && !root->travelling() && area() && area()->key == "farm"; }, 5.0),
             "on the farm"))
    co_return;
  co_await seconds(0.5);
  // The player knows the way around: the tutorial is skipped.
  if (shows("Skip")) co_await click_text("Skip");

  // To town by the east road, to the general store's counter.
  if (!co_await leave_for("town", {33, 11}, Key::Right)) co_return;
  if (!co_await use_board(board_cell(area(), "shop"), "the general store's counter")) co_return;
  if (!check(co_await until([] { return panel_name() == "ShopPanel"; }, 4.0), "the counter opens the general store"))
    co_return;
  co_await seconds(0.3);
  shot("general_store");
  // The count before buying serves twice: one bag more proves the purchase, and being back at this
  // number after the hen is fed proves that feeding used exactly one.
  const int64_t feed = app.world().qty("chicken_feed");
  co_await buy("gs_chicken_feed", "chicken feed");
  check(co_await until([&] { return app.world().qty("chicken_feed") == feed + 1; }, 5.0), "Buy buys a bag of feed");
  co_await buy("gs_dog_food", "dog food");
  check(co_await until([&] { return app.world().qty("dog_food") > 0; }, 5.0), "Buy buys a tin of dog food");
  co_await buy("gs_chicken", "a hen");
  // The first hen in the world is taken for the bought one, so the new world must start without
  // any; the same goes for the dog.
  check(co_await until([&] { return !first_of(app.world(), "chicken").empty(); }, 5.0), "Buy brings a hen home");
  co_await buy("gs_dog", "a dog");
  check(co_await until([&] { return !first_of(app.world(), "dog").empty(); }, 5.0), "Buy brings a dog home");
  const std::string hen = first_of(app.world(), "chicken");
  const std::string dog_id = first_of(app.world(), "dog");
  if (!check(!hen.empty() && !dog_id.empty(), "the hen and the dog are in the world")) co_return;
  const std::string name = jstr(app.world().animal(hen), "name");
  co_await press(Key::Escape);
  co_await until([] { return panel() == nullptr; }, 3.0);
  if (!co_await leave_for("farm", {1, 12}, Key::Left)) co_return;
  co_await seconds(1.0);

  // The hen pecks about in the pen with a badge for what it needs; the dog follows the player.
  check(co_await until([&] { return pen_animal(hen) != nullptr; }, 3.0), "the hen is in the farm's pen");
  if (AnimalNode* h = pen_animal(hen)) {
    check(area()->pen->rect.has_point(h->position()), "the hen stands inside the pen");
    check(!h->badge_icon().empty(), "the hungry, thirsty hen shows a badge (" + h->badge_icon() + ")");
  }
  check(co_await until([&] { return dog() != nullptr; }, 3.0), "the dog is on the farm");
  co_await walk_to({20, 11});
  check(co_await until([&] { return from_player(dog()) < 90.0f; }, 15.0), "the dog follows the player");
  co_await walk_to({21, 8});
  check(co_await until([&] { return from_player(dog()) < 90.0f; }, 15.0), "the dog keeps up across the farm");
  co_await seconds(1.0);
  shot("farm_with_animals");

  // A tap on the dog opens its care panel; the dog is fed there.
  bool dog_panel = false;
  for (int i = 0; i < 6 && !dog_panel; ++i) {
    // Only where no button of the HUD lies over the dog.
    co_await until([&] { return dog() && on_open_screen(dog()->global_position() - Vec2{0, 8}); }, 4.0);
    // The position is read again because the dog keeps moving during the wait. A miss or a wrong
    // panel only costs one of the six tries.
    if (AnimalNode* d = dog()) co_await tap_at(app.engine().world_to_screen(d->global_position() - Vec2{0, 8}));
    dog_panel = co_await until([] { return panel_name() == "AnimalPanel"; }, 3.0);
    if (!dog_panel && panel()) {
      co_await press(Key::Escape);
      co_await until([] { return panel() == nullptr; }, 3.0);
    }
  }
  if (check(dog_panel, "a tap on the dog opens its care panel")) {
    co_await seconds(0.3);
    const std::string dog_name = jstr(app.world().animal(dog_id), "name");
    check(shows(dog_name + " the dog"), "the panel is the dog's");
    check(panel_button("Collect") == nullptr && panel_button("PickUp") == nullptr,
          "a pet offers neither Collect nor Pick up");
    shot("dog_panel");
    if (co_await care("Feed", "Feed the dog"))
      check(co_await until([&] { return jget(app.world().animal(dog_id), "fed_at").is_number(); }, 4.0),
            "the dog is fed");
  }

  // The new hen goes into the pen: picked up from its care panel, carried through the gate.
  if (!co_await care_panel(hen)) co_return;
  check(shows(name + " the chicken"), "the care panel names the hen");
  check(shows("Hungry: feed to start the next egg"), "a new hen is hungry");
  shot("care_panel");
  if (!co_await care("PickUp", "Pick up")) co_return;
  check(root->player()->carrying_animal == hen, "the player carries the hen");
  co_await seconds(0.3);
  shot("carrying");
  if (!co_await put_in_pen(hen)) co_return;

  // Feed, water, pet.
  if (co_await care_panel(hen) && co_await care("Feed", "Feed"))
    check(co_await until([&] { return jget(app.world().animal(hen), "fed_at").is_number(); }, 4.0) &&
              app.world().qty("chicken_feed") == feed,
          "Feed feeds the hen one bag of feed");
  // A new player can start with water in the can, so the well is visited only when it is empty.
  if (jint(app.world().me(), "water") <= 0) {
    co_await use_board(board_cell(area(), "well"), "the well");
    check(co_await until([&] { return jint(app.world().me(), "water") > 0; }, 5.0), "the can is filled at the well");
  }
  // Taken after any filling, so that watering must lower it by exactly one.
  const int64_t can = jint(app.world().me(), "water");
  if (co_await care_panel(hen)) {
    check(shows("Thirsty: needs water before the egg is ready"), "a fed hen waits for water");
    if (co_await care("Water", "Water"))
      check(co_await until([&] { return jint(app.world().me(), "water") == can - 1; }, 4.0),
            "Water waters the hen from the can");
  }
  if (co_await care_panel(hen) && co_await care("Pet", "Pet"))
    check(co_await until([&] { return shows(name + " loved that.", true); }, 4.0), "the hen loved the petting");
  co_await seconds(0.5);
  shot("cared_for");

  // Time moves on until the egg is laid; Collect puts it in the bag.
  const AnimalDefinition* chicken = app.data().animals.find("chicken");
  // A fifth more than the production time plus a minute, so the egg is surely due: 7200 s gives
  // 8640 + 60 = 8700. The jump comes after feeding and watering, because the egg needs both.
  const int64_t laying = int64_t(double(chicken ? chicken->production_seconds : 7200) * 1.2) + 60;
  check(jbool(co_await debug(dev_op("advance_time", "seconds", laying)), "ok"), "the developer tool moves time on");
  // Counted before collecting and compared with "more than", so the check holds however many eggs
  // one collection gives.
  const int64_t eggs = app.world().qty("egg");
  if (co_await care_panel(hen)) {
    check(shows("Ready to collect egg!"), "the care panel says the egg is ready");
    shot("egg_ready");
    if (co_await care("Collect", "Collect"))
      check(co_await until([&] { return app.world().qty("egg") > eggs; }, 4.0), "Collect puts the egg in the bag");
  }

  // Carried out onto the grass and back into the pen.
  if (!co_await care_panel(hen) || !co_await care("PickUp", "Pick up")) co_return;
  // The player stands on (21, 9) and faces right, so E sets the hen down on (22, 9).
  const Cell grass{22, 9};
  co_await use_from({grass.x - 1, grass.y}, Key::D, "the grass beside the trough");
  check(co_await until(
            [&] {
              const Json& a = app.world().animal(hen);
              return jint(a, "home_x", -1) == grass.x && jint(a, "home_y", -1) == grass.y;
            },
            6.0),
        "E puts the hen down on the grass");
  check(root->player()->carrying_animal.empty(), "the player's arms are free");
  co_await seconds(0.5);
  shot("hen_on_the_grass");
  if (!co_await care_panel(hen) || !co_await care("PickUp", "Pick up")) co_return;
  co_await put_in_pen(hen);

  // Night falls over the pen, early, so the night is long enough for the fox.
  const GameTime now = app.clock().game_time();
  const double day = app.data().cfg("clock.real_seconds_per_game_day", 1800.0);
  // The target is 21:05, minute 1265 of the day, and day / 1440 is the number of real seconds in a
  // game minute. At 15:05 with a day of 1800 s, 360 minutes are left, which is 450 s.
  double to_night = (21.0 * 60.0 + 5.0 - now.minutes) * day / 1440.0;
  // Past 21:05 the way leads to the next evening: at 22:05 the result is -75 s, and a day of 1800
  // s makes it 1725.
  if (to_night < 0) to_night += day;
  check(jbool(co_await debug(dev_op("advance_time", "seconds", int64_t(to_night))), "ok"),
        "the hour moves on to the night");
  check(co_await until([&] { return app.clock().is_night(); }, 5.0), "the clock shows the night");
  // Below the pen, where the hen and a fox by the pen's far side are in view.
  co_await walk_to({29, 9});
  co_await seconds(2.0);
  shot("pen_at_night");

  // A fox comes by the pen at night now and then; the dog runs after it and it flees.
  AnimalPen* pen = area()->pen;
  // Waits at most 8.5 game hours for the fox, which is 637.5 s for a day of 1800 s and so fits
  // within the scenario's time limit.
  const double night_left = 8.5 * day / 24.0;
  // The pen's pointer is kept across all the waits for the fox, so the player must stay on the
  // farm until the chase is over.
  const bool fox = co_await until([&] { return pen && pen->chase_fox.get() != nullptr; }, night_left);
  if (!check(fox, "a fox comes by the pen in the night")) co_return;
  co_await seconds(0.5);
  shot("fox_by_the_pen");
  // Both ends are tested in the same frame: the dog has a target and the fox is still there, since
  // a fox already gone would leave nothing to check below.
  const bool chased =
      co_await until([&] { return dog() && dog()->chase_target.get() != nullptr && pen->chase_fox.get(); }, 5.0);
  check(chased, "the dog runs after the fox");
  check(pen->chase_fox.get() && pen->chase_fox->fleeing(), "the fox flees");
  shot("fox_chase");
  check(co_await until([&] { return pen->chase_fox.get() == nullptr; }, 30.0), "the fox runs off the edge of the farm");
  check(co_await until([&] { return dog() && dog()->chase_target.get() == nullptr; }, 3.0),
        "the dog gives up the chase");
  // The hen stays awake a few seconds after anyone came close (the clock's seconds, not the
  // run's); with the player away it sleeps.
  check(co_await until(
            [&] {
              // The node is looked up anew each frame, and sleep counts only with the player
              // beyond the waking distance. Nothing moves the player after the night began, so the
              // place it walked to below the pen must be far enough from the hen.
              AnimalNode* h = pen_animal(hen);
              return h && from_player(h) > AnimalNode::WAKE_DISTANCE && h->asleep();
            },
            240.0),
        "the hen sleeps at night (" + std::to_string(from_player(pen_animal(hen))) + " px from the player)");
  shot("hen_asleep");
}

}  // namespace tw
