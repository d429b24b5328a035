/*
 * Founds a world and goes through the areas in the order of kAreas, travelling to each, checking
 * the scene and camera, then walking once by a held key and once by a click. The key walk comes
 * first, so the click walk starts from wherever it left the player. Targets and directions are
 * computed from the area's solid, exit and reachable cells, so no positions are written down here.
 * A failed trip skips that area and the run goes on to the next.
 */
#include "app/autotests/world_walk_run.hpp"

#include <cmath>
#include <functional>
#include <vector>

#include "app/app.hpp"
#include "auth/auth.hpp"
#include "characters/layered_character.hpp"
#include "characters/player_character.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/widgets/control.hpp"
#include "world/area_view.hpp"
#include "world/camera_rig.hpp"
#include "world/interactable.hpp"
#include "world/world_root.hpp"

namespace tw {

namespace {

// Every packaged area, in the order the house opens onto the farm and the farm onto the rest.
const std::vector<std::string> kAreas = {"bedroom", "kitchen", "living_room", "attic", "farm",
                                         "greenhouse", "town", "forest", "lake"};

struct Dir {
  Key key;
  Cell step;
  const char* name;
};
const Dir kDirs[] = {{Key::D, {1, 0}, "right (D)"},
                     {Key::Down, {0, 1}, "down (Down arrow)"},
                     {Key::A, {-1, 0}, "left (A)"},
                     {Key::Up, {0, -1}, "up (Up arrow)"}};

// Whether the straight line between two points crosses a solid cell.
bool line_blocked(AreaView* a, Vec2 from, Vec2 to) {
  const float len = from.distance_to(to);
  // Samples the line every 4 units: one of 100 units is tested at 26 points.
  for (float t = 0; t <= len; t += 4.0f)
    if (a->is_solid(AreaView::world_to_tile(from + (to - from) * (t / len)))) return true;
  return false;
}

}  // namespace

Task<void> WorldWalkRun::script() {
  // A new player's way in: signed in to the sandbox, a character made, a world founded.
  if (!co_await found_new_world()) co_return;

  Ref<WorldRoot> root(app.open_world_scene());
  co_await frames(3);
  if (!check(root && root->area() && root->player(), "the world scene shows an area with the player")) co_return;
  check(root->area()->key == "bedroom", "a new world opens in the bedroom");
  const Json& look = jget(app.world().me(), "appearance");
  check(look.is_object() && root->player()->character->appearance() == look,
        "the player wears the saved character's look");

  for (size_t i = 0; i < kAreas.size(); ++i) {
    const std::string& key = kAreas[i];
    if (!root) co_return;
    // The first area is normally open already, so it needs no travel.
    if (root->area()->key != key) {
      root->travel(key, "default");
      const bool arrived = co_await until([&] { return root && !root->travelling() && root->area() && root->area()->key == key; }, 5.0);
      if (!check(arrived, "travelled to " + key)) continue;
    }
    co_await seconds(0.3);
    // Fetched anew for each area, since travelling puts another area in the scene.
    AreaView* a = root->area();
    PlayerCharacter* p = root->player();
    check(a->name() == "Area_" + key && p->area() == a && a->entities->is_ancestor_of(p),
          key + ": the area is drawn from its data with the player in it");
    const Rect2 b = a->bounds();
    const Vec2 cam = root->cam()->global_position();
    check(cam.x >= b.pos.x && cam.y >= b.pos.y && cam.x <= b.end().x && cam.y <= b.end().y,
          key + ": the camera looks inside the area");
    // The index picks the key to try first, so the areas don't all test the same one.
    co_await walk_by_keys(root.get(), int(i));
    // The scene may have gone during the walk; root is a Ref and shows that.
    if (!root) co_return;
    co_await walk_by_click(root.get());
    if (!root) co_return;
    shot(key);
  }
}

Task<void> WorldWalkRun::walk_by_keys(WorldRoot* root, int first) {
  AreaView* a = root->area();
  PlayerCharacter* p = root->player();
  const std::string key = a->key;
  // A direction with two free cells ahead, neither of them an exit (which would carry the
  // player away); each area starts looking from another key.
  const Cell here = AreaView::world_to_tile(p->position());
  const CellSet exits = a->exit_cells();
  auto open = [&](Cell c) { return !a->is_solid(c) && !exits.contains(c); };
  const Dir* dir = nullptr;
  // Tries all four directions from a different start, wrapping round: greenhouse has index 5, and
  // 5 % 4 = 1 starts with Down, then A, Up and D.
  for (int k = 0; k < 4 && !dir; ++k) {
    const Dir& d = kDirs[(first + k) % 4];
    if (open(here + d.step) && open(here + d.step + d.step)) dir = &d;
  }
  if (!check(dir != nullptr, key + ": there is room to walk from the spawn")) co_return;
  const Vec2 before = p->position();
  const std::vector<Key> keys{dir->key};
  co_await hold(keys, 0.35);
  if (!root) co_return;
  const Vec2 moved = root->player()->position() - before;
  // Only movement along the chosen direction counts: for Up, step {0, -1}, a move of {2, -24}
  // gives 24.
  const float along = moved.x * float(dir->step.x) + moved.y * float(dir->step.y);
  check(along > 15.0f, key + ": holding " + std::string(dir->name) + " walks that way (" + std::to_string(int(along)) + " px)");
}

// Scores each reachable cell, clicks the best one and follows the walk to its end. Cells are
// dropped when they are exits, lie on an interactable, are too near the screen's edge or under the
// interface, or are more than 160 units away.
Task<void> WorldWalkRun::walk_by_click(WorldRoot* root) {
  AreaView* a = root->area();
  PlayerCharacter* p = root->player();
  const std::string key = a->key;
  Engine& engine = app.engine();
  const Vec2 view = engine.viewport_size();
  const CellSet exits = a->exit_cells();
  const Vec2 from = p->position();

  // A walkable spot on screen, not on an exit, as far as possible; one behind something solid
  // wins, so the walk must go around it.
  Vec2 best;
  float best_score = -1.0f;
  for (Cell c : a->reachable().cells()) {
    if (exits.contains(c)) continue;
    const Vec2 w = AreaView::tile_to_world(c);
    // A click on a board walks to it and uses it instead.
    bool on_object = false;
    for (Node* n : root->tree()->nodes_in_group(Interactable::GROUP))
      if (auto* o = dynamic_cast<Interactable*>(n); o && o->contains_point(w)) on_object = true;
    if (on_object) continue;
    const Vec2 s = engine.world_to_screen(w);
    if (s.x < 24 || s.y < 24 || s.x > view.x - 24 || s.y > view.y - 24 || under_interface(s)) continue;
    const float d = w.distance_to(from);
    // Bounds the straight distance, which keeps the walk short enough for the 20 seconds it is
    // given below.
    if (d > 160.0f) continue;
    // The bonus outweighs any distance allowed here: a cell 40 units away behind a wall scores
    // 1040 and beats a clear one at 160.
    const float score = d + (line_blocked(a, from, w) ? 1000.0f : 0.0f);
    if (score > best_score) {
      best_score = score;
      best = w;
    }
  }
  // The score is still -1 when no cell passed the filters.
  if (!check(best_score > 0.0f, key + ": a walkable spot shows on screen")) co_return;
  // A clear line scores 160 at most, so 1000 or more means that the straight way is blocked.
  const bool around = best_score >= 1000.0f;

  co_await click_at(engine.world_to_screen(best));
  if (!root) co_return;
  // A short walk may be over by the time the click returns, so standing at the spot counts as well
  // as having a path.
  check(!root->player()->path().empty() || root->player()->position().distance_to(best) <= 3.5f,
        key + ": a click on the ground starts a walk");
  // An empty path only says that the walk ended, perhaps given up halfway; the distance below
  // tells whether it arrived.
  const bool ended = co_await until([&] { return !root || root->player()->path().empty(); }, 20.0);
  if (!root) co_return;
  const float off = root->player()->position().distance_to(best);
  check(ended && off <= 3.5f, key + ": the walk ends where the click was" + std::string(around ? ", around what is solid" : "") +
                                  " (" + std::to_string(int(std::lround(off))) + " px off)");
}

}  // namespace tw
