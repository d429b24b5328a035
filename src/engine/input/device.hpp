#pragma once
// Device facilities the platform may or may not have. The base class is the "absent" form:
// every call is a harmless no-op, so logic and tests never need a real device.
#include <string>
#include <vector>

namespace tw {

class DeviceServices {
 public:
  virtual ~DeviceServices() = default;

  virtual std::string clipboard_get() { return _clipboard; }
  virtual void clipboard_set(const std::string& text) { _clipboard = text; }
  // Handheld vibration; nothing on desktops.
  virtual void vibrate(int /*milliseconds*/) {}
  virtual bool is_handheld() const { return false; }
  // Height in window pixels of the on-screen keyboard while shown, else 0.
  virtual int virtual_keyboard_height() const { return 0; }
  // The window's height in pixels; 0 when unknown (then taken as the view's height).
  virtual int window_height() const { return 0; }
  virtual void show_virtual_keyboard(bool /*show*/) {}
  // Turns on text input events (and the on-screen keyboard where there is one).
  virtual void set_text_input(bool /*on*/) {}
  // Opens a web address in the system's browser (in a browser, a new tab); false when there
  // is none to open it.
  virtual bool open_url(const std::string& /*url*/) { return false; }
  // Starts another copy of this program with these arguments (development: a second local
  // player); false where that cannot be done.
  virtual bool start_copy(const std::vector<std::string>& /*args*/) { return false; }

 private:
  std::string _clipboard;  // a process-local clipboard stands in when there is none
};

}  // namespace tw
