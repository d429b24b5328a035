/*
 * Draws a short animated test scene through the real display and renderer, and can save its last
 * frame as a PNG. The exit status covers opening the display and writing the capture; how the
 * picture looks is not checked.
 */
#include "engine/platform/smoke.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include "core/log.hpp"
#include "engine/gfx/draw_list.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/platform/display.hpp"

namespace tw::platform {

namespace {
// The picture depends only on the frame number and size, not on a clock: t grows by 1/30 per
// frame, so the square has turned one radian at frame 30.
void draw_scene(gfx::DrawList& dl, gfx::TextureId checker, int frame, int w, int h) {
  using namespace gfx;
  const float t = float(frame) / 30.0f;
  dl.clear();
  dl.rect({20, 20, float(w) - 40, float(h) - 40}, Color::rgba8(90, 140, 80));
  dl.quad(checker, {0, 0, 8, 8}, Rect{40, 40, 128, 128});
  Transform2D xf = Transform2D::translation(float(w) / 2, float(h) / 2) * Transform2D::rotation(t);
  dl.rect({-32, -32, 64, 64}, xf, Color{1.0f, 0.8f, 0.3f, 0.9f});
  dl.rect({float(w) / 2 - 48 + 40 * std::sin(t), float(h) / 2 - 48, 96, 96}, Color{0.3f, 0.3f, 1.0f, 0.6f},
          BlendMode::Additive);
  // The strip spans the full width but should show only in the left half, which makes a scissor
  // fault visible.
  dl.push_scissor({0, 0, w / 2, h});
  dl.rect({0, float(h) - 60, float(w), 40}, Color::rgba8(250, 240, 220));
  dl.pop_scissor();
}

gfx::Image checker_image() {
  gfx::Image img(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Halving the coordinates makes squares two pixels wide: (1, 1) gives 0 and is dark, (2, 0)
      // gives 1 and is light.
      bool dark = ((x / 2) + (y / 2)) % 2 == 0;
      img.set_pixel(x, y, dark ? 60 : 230, dark ? 40 : 200, dark ? 30 : 160);
    }
  return img;
}
}  // namespace

int run_platform_smoke(int frames, const std::string& capture_path) {
  // The renderer is handed a pointer to this cache, so it is declared before the display and
  // destroyed after it.
  gfx::TextureCache cache;
  const gfx::TextureId checker = cache.create(checker_image(), "checker").id;
  gfx::DrawList dl;
  gfx::Image last;

  Display display;
  WindowOptions opts;
  opts.title = "Tansywick platform check";
  opts.width = 640;
  opts.height = 360;
  if (!display.open(opts)) {
    log::error("Platform check: nothing to draw on: " + display.error());
    return 1;
  }
  gfx::Renderer& renderer = display.renderer();
  renderer.set_textures(&cache);
  std::vector<InputEvent> events;
  int drawn = 0;
  for (int f = 0; f < frames && !display.quit_requested(); ++f) {
    events.clear();
    display.poll_events(events);
    const int w = display.width(), h = display.height();
    renderer.begin_frame(w, h, gfx::Color::rgba8(30, 40, 60));
    draw_scene(dl, checker, f, w, h);
    renderer.submit(dl);
    renderer.end_frame();
    // Read before presenting: a swapped back buffer holds nothing reliable.
    if (f == frames - 1 && !capture_path.empty()) renderer.read_pixels(last);
    display.present();
    ++drawn;
  }
  log::info("Platform check: drew " + std::to_string(drawn) + " frames " +
            (display.on_screen() ? "in a window" : "off-screen"));
  if (!capture_path.empty()) {
    // last is filled only by the final planned frame. After an early quit or with zero frames it
    // is still the default image, which valid() is there to catch.
    if (!last.valid() || !gfx::save_png(last, capture_path)) {
      log::error("Platform check: could not write " + capture_path);
      return 1;
    }
  }
  return 0;
}

}  // namespace tw::platform
