#pragma once
// The page's canvas: a WebGL 1 context (the drawing buffer kept, so a screenshot of the page
// shows the last frame), the keyboard by key position, mouse and touch, the canvas following
// the window's size, and the device services a page has (clipboard, text input, a new tab).
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/input/device.hpp"
#include "engine/input/input_event.hpp"
#include "engine/platform/finger_slots.hpp"

namespace tw::platform {

class BrowserPage;

class WebCanvas : public DeviceServices {
 public:
  explicit WebCanvas(BrowserPage& page, std::string selector = "#canvas");
  ~WebCanvas() override;
  WebCanvas(const WebCanvas&) = delete;
  WebCanvas& operator=(const WebCanvas&) = delete;

  // Makes the WebGL context current and listens to the page; false (see error()) without WebGL.
  bool open();
  const std::string& error() const { return _error; }

  // Every event since the last call, positions in drawing-buffer pixels.
  void poll_events(std::vector<InputEvent>& out);
  int width() const { return _w; }
  int height() const { return _h; }
  // Sizes the drawing buffer to the canvas's shown size times the screen's pixel ratio.
  void fit();

  // DeviceServices
  std::string clipboard_get() override;
  void clipboard_set(const std::string& text) override;
  void vibrate(int milliseconds) override;
  bool is_handheld() const override;
  int virtual_keyboard_height() const override;
  void show_virtual_keyboard(bool show) override;
  void set_text_input(bool on) override;
  bool open_url(const std::string& url) override;

  // Event handlers (called from the page's callbacks).
  bool on_key(int type, const void* event);
  bool on_mouse(int type, const void* event);
  bool on_wheel(const void* event);
  bool on_touch(int type, const void* event);
  void on_resize();
  void on_focus(bool gained);
  void on_visibility(bool hidden);
  void on_text(const std::string& text);

 private:
  void first_gesture();
  Vec2 to_pixels(double css_x, double css_y) const;

  BrowserPage& _page;
  std::string _selector;
  std::string _error;
  int _context = 0;
  int _w = 0, _h = 0;
  double _ratio = 1.0;
  bool _text_on = false;
  bool _keyboard_shown = false;
  bool _gesture_seen = false;
  std::vector<InputEvent> _events;
  FingerSlots _fingers;
  std::unordered_map<long, Vec2> _last_touch;
  Vec2 _last_mouse;
};

}  // namespace tw::platform
