#include "engine/platform/display.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "engine/platform/egl_headless.hpp"
#include "engine/platform/gles_renderer.hpp"

namespace tw::platform {

Display::Display() = default;
Display::~Display() { close(); }

bool Display::on_screen() const {
  if (_headless) return false;
  const std::string driver = _window.driver();
  return driver != "offscreen" && driver != "dummy";
}

bool Display::open(const WindowOptions& opts, bool headless) {
  // Opening again starts from nothing: the old renderer and context are gone before new ones are
  // made.
  close();
  if (!headless) {
    if (_window.open(opts)) {
      auto r = std::make_unique<GlesRenderer>(false);
      if (r->ok()) {
        _renderer = std::move(r);
        _headless = false;
        log::info("Window open (" + _window.driver() + " video driver)");
        return true;
      }
      _error = r->error();
      _window.close();
    } else {
      _error = _window.error();
    }
    log::info("No window (" + _error + "), drawing off-screen");
  }
  _gl = std::make_unique<HeadlessGl>();
  if (!_gl->create()) {
    _error = _gl->error();
    _gl.reset();
    return false;
  }
  auto r = std::make_unique<GlesRenderer>(true);
  if (!r->ok()) {
    _error = r->error();
    _gl.reset();
    return false;
  }
  _renderer = std::move(r);
  _headless = true;
  // The window never reports this size, so it is kept here. At least 1 each way, since
  // begin_frame() refuses an empty frame: a request of 0 x 600 becomes 1 x 600.
  _w = std::max(1, opts.width);
  _h = std::max(1, opts.height);
  return true;
}

void Display::close() {
  // The renderer's GL objects go before the context that holds them.
  _renderer.reset();
  _gl.reset();
  _window.close();
  _headless = false;
}

gfx::Renderer& Display::renderer() {
  if (_renderer) return *_renderer;
  return _null_renderer;
}

DeviceServices& Display::device() {
  if (_window.is_open()) return _window;
  return _no_device;
}

int Display::width() const { return _headless ? _w : _window.drawable_width(); }
int Display::height() const { return _headless ? _h : _window.drawable_height(); }

void Display::poll_events(std::vector<InputEvent>& out) {
  if (_window.is_open()) _window.poll_events(out);
}

bool Display::quit_requested() const { return _window.is_open() && _window.quit_requested(); }

void Display::set_output_scale(int scale) {
  if (_renderer) _renderer->set_output_scale(scale);
}

void Display::present() {
  if (_window.is_open()) _window.swap();
}

}  // namespace tw::platform
