/*
 * Founds a world, picks a direction with room to walk, logs the key for it and then only watches
 * the player's position. The run sends no key itself: the log line is the signal for whoever
 * drives the page to press, so it comes after the starting position is taken. Passing the walk
 * check is followed by a wait for the player to stand still.
 */
#include "app/autotests/page_keys_run.hpp"

#include <string>

#include "app/app.hpp"
#include "auth/auth.hpp"
#include "characters/player_character.hpp"
#include "core/log.hpp"
#include "core/world.hpp"
#include "networking/net.hpp"
#include "world/area_view.hpp"
#include "world/world_root.hpp"

namespace tw {

namespace {

struct Dir {
  const char* code;
  Cell step;
};
// The order is the order of preference. Cells count downwards in y, so ArrowDown is {0, 1}.
const Dir kDirs[] = {{"KeyD", {1, 0}}, {"ArrowDown", {0, 1}}, {"KeyA", {-1, 0}}, {"ArrowUp", {0, -1}}};

}  // namespace

Task<void> PageKeysRun::script() {
  if (!co_await found_new_world()) co_return;

  Ref<WorldRoot> root(app.open_world_scene());
  co_await frames(3);
  if (!check(root && root->area() && root->player(), "the world scene shows an area with the player")) co_return;

  AreaView* a = root->area();
  const Cell here = AreaView::world_to_tile(root->player()->position());
  const Dir* dir = nullptr;
  for (const Dir& d : kDirs)
    if (!dir && !a->is_solid(here + d.step) && !a->is_solid(here + d.step + d.step)) dir = &d;
  if (!check(dir != nullptr, "there is room to walk from the spawn")) co_return;

  const Vec2 before = root->player()->position();
  log::info(scenario() + ": press " + dir->code);
  // Projects the movement on the chosen direction, so drifting sideways adds nothing: for KeyA,
  // step {-1, 0}, a move of {-20, 3} gives 20.
  auto along = [&] {
    const Vec2 moved = root->player()->position() - before;
    return moved.x * float(dir->step.x) + moved.y * float(dir->step.y);
  };
  // The scene may go away during the wait, so root is tested before along() uses it.
  const bool walked = co_await until([&] { return root && along() > 15.0f; }, 30.0);
  if (!check(walked, std::string("holding ") + dir->code + " in the page walks that way")) co_return;

  // Let go: the player comes to rest (the same place over half a second).
  Vec2 last = root->player()->position();
  int still = 0;
  const bool stopped = co_await until(
      [&] {
        if (!root) return false;
        const Vec2 now = root->player()->position();
        // One poll with a move of 0.01 or more sets the count back to 0, so only 30 still polls in
        // a row count as rest.
        still = now.distance_to(last) < 0.01f ? still + 1 : 0;
        last = now;
        return still >= 30;
      },
      30.0);
  check(stopped, "letting the key go stops the walk");
  shot("walked");
}

}  // namespace tw
