#pragma once
// The desktop window: SDL2 with a GLES2 context, vsync, the event pump that turns SDL events
// into engine input events, text input and the clipboard.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/device.hpp"
#include "engine/input/input_event.hpp"
#include "engine/platform/finger_slots.hpp"

namespace tw::platform {

struct WindowOptions {
  std::string title = "Tansywick";
  int width = 1280;
  int height = 720;
  bool resizable = true;
  bool vsync = true;
};

// Physical key from a USB HID usage code (SDL scancodes are those codes); Key::None if unmapped.
Key key_from_scancode(int scancode);
// Engine modifier bits from SDL's KMOD bits.
uint8_t mods_from_sdl(int sdl_mods);

class SdlWindow : public DeviceServices {
 public:
  SdlWindow() = default;
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Opens the window with a current GLES2 context. False (see error()) without a display.
  bool open(const WindowOptions& opts);
  void close();
  bool is_open() const { return _window != nullptr; }
  const std::string& error() const { return _error; }

  // Appends every pending event, translated; positions in drawable pixels.
  void poll_events(std::vector<InputEvent>& out);
  bool quit_requested() const { return _quit; }
  // Shows the frame drawn since the last swap.
  void swap();
  bool set_vsync(bool on);
  int drawable_width() const { return _draw_w; }
  int drawable_height() const { return _draw_h; }
  void set_title(const std::string& title);
  // SDL's video driver ("x11", "wayland", "offscreen", ...); "" when closed.
  std::string driver() const;

  // DeviceServices
  std::string clipboard_get() override;
  void clipboard_set(const std::string& text) override;
  void set_text_input(bool on) override;
  // The system's handler for the address (no shell in between).
  bool open_url(const std::string& url) override;
  // This program's own file started again with the arguments.
  bool start_copy(const std::vector<std::string>& args) override;

 private:
  void refresh_size();
  float sx() const;
  float sy() const;

  void* _window = nullptr;   // SDL_Window*
  void* _context = nullptr;  // SDL_GLContext
  bool _video_owned = false;
  bool _quit = false;
  int _draw_w = 0, _draw_h = 0, _win_w = 0, _win_h = 0;
  FingerSlots _fingers;
  std::string _error;
};

}  // namespace tw::platform
