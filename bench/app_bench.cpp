// The time from the program's start (App made and started) to the first drawn frame of the
// title screen, off-screen with the packaged data and art. Goal: under 1 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "core/log.hpp"
#include "engine/audio/audio_device.hpp"
#include "engine/engine.hpp"
#include "engine/platform/display.hpp"

namespace {

using namespace tw;
namespace fs = std::filesystem;

void BM_StartToTitleFrame(benchmark::State& state) {
  // The last argument, 0, keeps a driver already set in the environment; the dummy one is only the
  // default.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  platform::Display display;
  platform::WindowOptions window;
  window.title = "Tansywick bench";
  if (!display.open(window, true)) {
    state.SkipWithError(("no off-screen display: " + display.error()).c_str());
    return;
  }
  // set_sink hands back the sink it replaces, which is held here for the whole run and put back
  // after the loop.
  auto quiet = log::set_sink([](log::Level, const std::string&) {});
  int run = 0;
  double frames_total = 0;
  for (auto _ : state) {
    // The process id and the run number give each run a user data directory of its own, so that no
    // run starts from what the one before it saved.
    const fs::path dir = fs::temp_directory_path() / ("tansy_app_bench_" + std::to_string(::getpid()) + "_" +
                                                      std::to_string(run++));
    fs::create_directories(dir);
    // The clock starts once the directory exists, and t1 is read before the block closes, so
    // tearing down App and Engine is not counted.
    const auto t0 = std::chrono::steady_clock::now();
    {
      Engine engine;
      engine.set_device(&display.device());
      display.renderer().set_textures(&engine.textures());
      engine.set_renderer(&display.renderer());
      engine.set_viewport_size({640, 360});
      audio::SilentAudioDevice sound;
      AppOptions opts;
      opts.config.getenv = [](const std::string&) { return std::optional<std::string>(); };
      opts.user_data_dir = dir.string();
      App app(engine, sound, opts);
      app.start();
      // Frames run back to back without waiting for real time. The cap of 600 stands for 10
      // simulated seconds and ends the loop if the title never comes.
      int frames = 0;
      // The frame that changes to the title screen draws it.
      while (engine.tree().current_screen_name() != "title" && frames < 600) {
        app.frame(1.0 / 60.0);
        ++frames;
      }
      const auto t1 = std::chrono::steady_clock::now();
      state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
      frames_total += frames;
      state.PauseTiming();
    }
    // The display outlives the engine, whose texture store went with the block above, so the
    // renderer must let go of its pointer before the next run.
    display.renderer().set_textures(nullptr);
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.counters["frames"] = benchmark::Counter(frames_total / double(run));
  log::set_sink(quiet);
}
BENCHMARK(BM_StartToTitleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
