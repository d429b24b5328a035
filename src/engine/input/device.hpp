#pragma once
// Device facilities the platform may or may not have. The base class is the "absent" form:
// every call is a harmless no-op, so logic and tests never need a real device.
#include <string>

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
  virtual void show_virtual_keyboard(bool /*show*/) {}
  // Turns on text input events (and the on-screen keyboard where there is one).
  virtual void set_text_input(bool /*on*/) {}
  // Shows an address outside the game (the browser opens a new tab); nothing where there is none.
  virtual void open_url(const std::string& /*url*/) {}

 private:
  std::string _clipboard;  // a process-local clipboard stands in when there is none
};

}  // namespace tw
