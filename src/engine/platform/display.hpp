#pragma once
// Somewhere to draw: a desktop window when there is a display, else an off-screen GL context
// of the same size. The program's main loop and the platform check share it.
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/renderer.hpp"
#include "engine/input/device.hpp"
#include "engine/input/input_event.hpp"
#include "engine/platform/sdl_window.hpp"

namespace tw::platform {

class HeadlessGl;
class GlesRenderer;

class Display {
 public:
  Display();
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // A window unless headless is asked for or no window opens; then off-screen. False (see
  // error()) when neither gives a working renderer.
  bool open(const WindowOptions& opts, bool headless = false);
  void close();
  bool is_open() const { return _renderer != nullptr; }
  bool headless() const { return _headless; }
  // A window the player can see: SDL's offscreen and dummy drivers open windows nobody sees.
  bool on_screen() const;
  const std::string& error() const { return _error; }

  gfx::Renderer& renderer();
  // The window's clipboard and text input, or the no-op device when headless.
  DeviceServices& device();
  int width() const;
  int height() const;
  // Window events, translated; nothing when headless.
  void poll_events(std::vector<InputEvent>& out);
  bool quit_requested() const;
  // Each drawn pixel as scale x scale window pixels (windows only).
  void set_output_scale(int scale);
  // Shows the frame (swap); nothing when headless.
  void present();

 private:
  SdlWindow _window;
  std::unique_ptr<HeadlessGl> _gl;
  std::unique_ptr<GlesRenderer> _renderer;
  DeviceServices _no_device;
  gfx::RecordingRenderer _null_renderer;  // answers renderer() before open
  bool _headless = false;
  int _w = 0, _h = 0;
  std::string _error;
};

}  // namespace tw::platform
