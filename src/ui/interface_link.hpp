#pragma once
// The program's answer to what the game side asks of the interface: it forwards each entry to
// the interface object that lives now (the toasts, the router, the HUD, the tutorial) and
// keeps the harmless answer of UiLink while that object does not exist.
#include <functional>
#include <string>

#include "world/game_services.hpp"

namespace tw {

class InterfaceLink : public UiLink {
 public:
  // Where toasts go until the notifications exist: (text, kind, icon), kind "info",
  // "success", "warning" or "error".
  std::function<void(const std::string&, const std::string&, const std::string&)> toast;

  void info(const std::string& text, const std::string& icon = "") override { send(text, "info", icon); }
  void success(const std::string& text, const std::string& icon = "") override { send(text, "success", icon); }
  void warn(const std::string& text, const std::string& icon = "") override { send(text, "warning", icon); }
  void error(const std::string& text, const std::string& icon = "") override { send(text, "error", icon); }

 private:
  void send(const std::string& text, const char* kind, const std::string& icon) {
    if (toast) toast(text, kind, icon);
  }
};

}  // namespace tw
