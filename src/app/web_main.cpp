// The browser program: the page bridge installed before anything reads the configuration, the
// per-user data folder kept in the page's storage, the canvas with WebGL, the page's OpenAL,
// and the main loop on the browser's animation frames.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/app.hpp"
#include "app/autotests.hpp"
#include "app/autotests/page_bridge_run.hpp"
#include "app/autotests/page_hosted_run.hpp"
#include "app/autotests/page_keys_run.hpp"
#include "app/autotests/page_sandbox_run.hpp"
#include "app/autotests/page_tab_run.hpp"
#include "app/view_scale.hpp"
#include "auth/crypto.hpp"
#include "core/log.hpp"
#include "core/user_dir.hpp"
#include "core/web_platform.hpp"
#include "engine/engine.hpp"
#include "engine/platform/gles_renderer.hpp"
#include "engine/platform/openal_device.hpp"
#include "engine/platform/web/web_canvas.hpp"
#include "engine/platform/web/web_crypto.hpp"
#include "engine/platform/web/web_page.hpp"
#include "engine/platform/web/web_storage.hpp"

namespace {

// Everything lives for the page's life: the browser calls back into it after main returns.
struct WebProgram {
  tw::platform::BrowserPage page;
  tw::platform::BrowserCrypto crypto{page};
  tw::platform::WebCanvas canvas{page};
  std::unique_ptr<tw::platform::GlesRenderer> renderer;
  tw::Engine engine;
  std::unique_ptr<tw::audio::AudioDevice> sound;
  std::unique_ptr<tw::App> app;
  std::vector<tw::InputEvent> events;
  int scale = 1;
  double last_ms = 0.0;

  void fit_view() {
    scale = tw::pixel_scale(canvas.width(), canvas.height());
    renderer->set_output_scale(scale);
    engine.set_viewport_size({float(canvas.width() / scale), float(canvas.height() / scale)});
  }
};

void step(void* arg) {
  auto* p = static_cast<WebProgram*>(arg);
  p->events.clear();
  p->canvas.poll_events(p->events);
  for (tw::InputEvent& ev : p->events) {
    if (ev.type == tw::InputEvent::Type::WindowResize) p->fit_view();
    p->engine.push_input(tw::scaled_event(std::move(ev), float(p->scale)));
  }
  const double start = emscripten_get_now();
  const double dt = p->last_ms > 0 ? (start - p->last_ms) / 1000.0 : 1.0 / 60.0;
  p->last_ms = start;
  // A stall (a tab in the background, a breakpoint) must not jump the game ahead.
  p->app->frame(std::min(dt, 0.1));
  // The page's own timing, for the benchmark: when the first frame was drawn and the work of each.
  EM_ASM({ tansywickPage.timing.frame($0, $1); }, start, emscripten_get_now() - start);
  if (p->app->finished()) {
    emscripten_cancel_main_loop();
    EM_ASM({ tansywickPage.timing.ended($0); }, p->app->exit_code());
  }
}

}  // namespace

int main() {
  auto* p = new WebProgram();
  tw::WebPlatform::install(&p->page);
  tw::crypto::install_page_crypto(&p->crypto);
  tw::log::set_sink([p](tw::log::Level level, const std::string& msg) {
    const char* fn = level == tw::log::Level::Info ? "log" : level == tw::log::Level::Warning ? "warn" : "error";
    (void)p->page.eval_call(std::string("console.") + fn + "(" + tw::js_literal(msg) + ")");
  });
  if (!tw::platform::mount_page_storage(tw::user_data_dir()))
    tw::log::warn("This browser keeps no local storage for the page: nothing is kept after it closes");

  if (!p->canvas.open()) {
    tw::log::error("Nothing to draw on: " + p->canvas.error());
    return 1;
  }
  p->renderer = std::make_unique<tw::platform::GlesRenderer>(false);
  if (!p->renderer->ok()) {
    tw::log::error("Nothing to draw on: " + p->renderer->error());
    return 1;
  }
  p->engine.set_device(&p->canvas);
  p->renderer->set_textures(&p->engine.textures());
  p->engine.set_renderer(p->renderer.get());
  p->sound = tw::platform::open_audio_device();

  tw::register_autotests();
  // The page bridge's own checks, the page's keys, the tab lock, the shared sandbox and hosted play need a page: only the browser build has them.
  tw::App::register_autotest("page_bridge",
                             [](tw::App& app) { return std::make_unique<tw::PageBridgeRun>(app, "page_bridge"); });
  tw::App::register_autotest("page_hosted",
                             [](tw::App& app) { return std::make_unique<tw::PageHostedRun>(app, "page_hosted"); });
  tw::App::register_autotest("page_keys",
                             [](tw::App& app) { return std::make_unique<tw::PageKeysRun>(app, "page_keys"); });
  tw::App::register_autotest("page_sandbox",
                             [](tw::App& app) { return std::make_unique<tw::PageSandboxRun>(app, "page_sandbox"); });
  tw::App::register_autotest("page_tab",
                             [](tw::App& app) { return std::make_unique<tw::PageTabRun>(app, "page_tab"); });
  tw::AppOptions opts;
  opts.config = tw::ConfigInput::from_process(0, nullptr);
  p->app = std::make_unique<tw::App>(p->engine, *p->sound, opts);
  p->page.set_profile(p->app->config().profile());
  p->fit_view();
  if (!p->app->start()) {
    EM_ASM({ tansywickPage.timing.ended($0); }, p->app->exit_code());
    return p->app->exit_code();
  }
  emscripten_set_main_loop_arg(step, p, 0, false);
  return 0;
}
