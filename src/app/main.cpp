// The desktop program: a window (or an off-screen context when there is no display), the
// sound device, and the main loop that steps the program once a frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/autotests.hpp"
#include "app/view_scale.hpp"
#include "core/config.hpp"
#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/platform/display.hpp"
#include "engine/platform/openal_device.hpp"
#include "engine/platform/smoke.hpp"

namespace {

const char* const kHelp =
    "Usage: tansywick [--key=value ...]\n"
    "\n"
    "Starts the game. Without a hosted backend it plays on the offline sandbox.\n"
    "\n"
    "Options (each also read from TANSYWICK_<KEY> and config/app.env):\n"
    "  --profile=A          the local player (A or B on one machine)\n"
    "  --sandbox=world      the offline sandbox file's name\n"
    "  --backend=local      local or supabase (unset: hosted when its URL and key are set)\n"
    "  --supabase-url=URL   the hosted backend\n"
    "  --supabase-anon-key=KEY\n"
    "  --api-base-url=URL\n"
    "  --auth-providers=google,email\n"
    "  --dev-auth=email     development builds: sign in without a provider\n"
    "  --autojoin=1         development builds: join the invite code left by the first player\n"
    "  --autotest=NAME      play a scripted run and exit with its result\n"
    "  --engine-demo        draw a few frames through the window and renderer, then exit\n"
    "  --version            print the version and exit\n"
    "  --help               print this and exit\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // These three options act as soon as they are met, before any configuration is read or window
    // opened, so --help and --version work without a display. When several are given, the first on
    // the command line wins.
    if (std::strcmp(argv[i], "--engine-demo") == 0) return tw::platform::run_platform_smoke(120);
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tansywick %s (protocol %d, %s build)\n", tw::ConfigInput().app_version.c_str(), tw::Config::PROTOCOL,
                  tw::build_is_dev() ? "development" : "release");
      return 0;
    }
  }

  tw::AppOptions opts;
  opts.config = tw::ConfigInput::from_process(argc, argv);

  // Declared before the engine and the app, and so destroyed after them: the engine keeps using
  // the display's device and renderer through the pointers set below.
  tw::platform::Display display;
  tw::platform::WindowOptions window;
  window.title = "Tansywick";
  if (!display.open(window)) {
    tw::log::error("Nothing to draw on: " + display.error());
    return 1;
  }
  tw::Engine engine;
  engine.set_device(&display.device());
  // The link goes both ways: the renderer gets the engine's textures, and the engine gets the
  // renderer to draw with.
  display.renderer().set_textures(&engine.textures());
  engine.set_renderer(&display.renderer());

  auto sound = tw::platform::open_audio_device();
  // Done before the app exists, so the scripted runs are in place when one is asked for by name.
  tw::register_autotests();
  tw::App app(engine, *sound, opts);

  int scale = tw::pixel_scale(display.width(), display.height());
  // Works out the scale and the view from the display's present size. 1920 x 1080 gives scale 3
  // and a view of 640 x 360; 1366 x 768 gives scale 2 and 683 x 384, so a larger surface may show
  // more than the base view. It writes to the outer scale, which the event loop reads too.
  auto fit_view = [&] {
    scale = tw::pixel_scale(display.width(), display.height());
    display.set_output_scale(scale);
    engine.set_viewport_size({float(display.width() / scale), float(display.height() / scale)});
  };
  fit_view();
  if (!app.start()) return app.exit_code();

  // A window is paced by its vertical sync; off-screen, a scripted run goes as fast as it can
  // with even frames, and anything else keeps to 60 frames a second.
  const bool scripted = !app.config().autotest().empty();
  const double frame_seconds = 1.0 / 60.0;
  auto last = std::chrono::steady_clock::now();
  std::vector<tw::InputEvent> events;
  while (!app.finished()) {
    events.clear();
    display.poll_events(events);
    for (tw::InputEvent& ev : events) {
      // The refit comes first, so the resize event itself is already converted with the new scale:
      // a resize to 1920 x 1080 reaches the engine as 640 x 360.
      if (ev.type == tw::InputEvent::Type::WindowResize) fit_view();
      engine.push_input(tw::scaled_event(std::move(ev), float(scale)));
    }
    // Closing is a request to the app; the loop keeps stepping frames until the app says it has
    // finished.
    if (display.quit_requested()) app.close();

    const auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    if (display.headless()) {
      // Sleeps for what is left of the frame: after 5 ms of work, about 11.7 ms. The clock is then
      // read again, so the sleep is not counted in the next frame's time.
      if (!scripted && dt < frame_seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(frame_seconds - dt));
        last = std::chrono::steady_clock::now();
      }
      // Off-screen, each step is exactly 1/60 s whatever the real time was, so a scripted run
      // moves the game on evenly at any speed.
      dt = frame_seconds;
    }
    // A stall (a breakpoint, a slow disk) must not jump the game ahead.
    app.frame(std::min(dt, 0.1));
    display.present();
  }
  return app.exit_code();
}
