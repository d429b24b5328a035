/*
 * Passes toasts, hints and character data on to the notifications and the router, with an empty or
 * false answer when they are absent. The four toast methods share send, which turns to the plain
 * toast function without notifications and drops the text when that is unset too.
 */
#include "ui/interface_link.hpp"

#include "ui/notify.hpp"
#include "ui/router.hpp"

namespace tw {

void InterfaceLink::send(const std::string& text, const char* kind, const std::string& icon) {
  if (notify)
    notify->toast(text, kind, icon);
  else if (toast)
    toast(text, kind, icon);
}

void InterfaceLink::info(const std::string& text, const std::string& icon) { send(text, "info", icon); }
void InterfaceLink::success(const std::string& text, const std::string& icon) { send(text, "success", icon); }
void InterfaceLink::warn(const std::string& text, const std::string& icon) { send(text, "warning", icon); }
void InterfaceLink::error(const std::string& text, const std::string& icon) { send(text, "error", icon); }

bool InterfaceLink::hint(const std::string& key, const std::string& text, const std::string& icon,
                         double every_hours, bool as_warning) {
  // Unlike send, a hint has no fallback to the toast function; false tells the caller it was not
  // shown.
  if (!notify) return false;
  return notify->hint(key, text, icon.empty() ? "info" : icon, every_hours, as_warning);
}

void InterfaceLink::mark_hint(const std::string& key) {
  if (notify) notify->mark_hint(key);
}

Json InterfaceLink::character() const {
  // An empty character is answered like a missing router, with a null value.
  if (!router || router->character.empty()) return Json();
  return router->character;
}

Json InterfaceLink::away_items() const { return router ? router->away_items : Json::array(); }

void InterfaceLink::clear_away_items() {
  if (router) router->away_items = Json::array();
}

bool InterfaceLink::tester() const { return router && router->tester; }

}  // namespace tw
