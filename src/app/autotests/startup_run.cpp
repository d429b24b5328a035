/*
 * Checks that the game data is loaded, sends the router to the title screen, and lets it draw for
 * half a second before the screenshot and the frame count.
 */
#include "app/autotests/startup_run.hpp"

#include "app/app.hpp"
#include "core/game_data.hpp"
#include "engine/engine.hpp"
#include "ui/router.hpp"

namespace tw {

Task<void> StartupRun::script() {
  check(app.data().items.size() > 0, "the game data is loaded");
  app.router().go("title");
  const bool titled = co_await until([this] { return app.engine().tree().current_screen_name() == "title"; }, 5.0);
  check(titled, "the title screen opens");
  co_await seconds(0.5);
  shot("first_scene");
  check(app.engine().frame() > 10, "frames are drawn");
}

}  // namespace tw
