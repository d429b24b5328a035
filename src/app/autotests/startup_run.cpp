#include "app/autotests/startup_run.hpp"

#include "app/app.hpp"
#include "core/game_data.hpp"
#include "engine/engine.hpp"

namespace tw {

Task<void> StartupRun::script() {
  check(app.engine().root()->get_node("Start") != nullptr, "the first scene is open");
  check(app.data().items.size() > 0, "the game data is loaded");
  co_await seconds(0.5);
  shot("first_scene");
  check(app.engine().frame() > 10, "frames are drawn");
}

}  // namespace tw
