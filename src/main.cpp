// Desktop entry point: reads the configuration and the game data, says what it is running
// on, and hands over to the engine.
#include <cstring>
#include <string>

#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "engine/platform/smoke.hpp"

int main(int argc, char** argv) {
  tw::Config config(tw::ConfigInput::from_process(argc, argv));
  tw::GameData data;
  data.load_all();
  tw::log::info("Tansywick " + config.app_version());
  tw::log::info(config.describe());
  for (int i = 1; i < argc; ++i) {
    // A few frames through the real window and renderer, for checking a machine's set-up.
    if (std::strcmp(argv[i], "--engine-demo") == 0) return tw::platform::run_platform_smoke(120);
  }
  return 0;
}
