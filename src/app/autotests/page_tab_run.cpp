/*
 * Claims the tab lock, waits for its state to settle and then plays the part the query asks for.
 * With take the state must first be busy and become owner after the take-over; otherwise it must
 * be owner at once, and with wait it must later turn to replaced.
 */
#include "app/autotests/page_tab_run.hpp"

#include <map>
#include <string>

#include "app/app.hpp"
#include "core/log.hpp"
#include "core/web_platform.hpp"

namespace tw {

Task<void> PageTabRun::script() {
  const std::map<std::string, std::string> query = WebPlatform::query_params();
  // Only the value 1 switches a part on; take=0 counts the same as no take.
  auto asked = [&query](const char* name) { return query.count(name) && query.at(name) == "1"; };
  auto say = [this](const std::string& state) { log::info(scenario() + ": state " + state); };

  WebPlatform::claim_tab();
  const std::string first = co_await WebPlatform::wait_tab_settled(app.scheduler(), 3.0);
  say(first);
  if (asked("take")) {
    check(first == "busy", "another tab of the profile holds the lock (" + first + ")");
    WebPlatform::take_over_tab();
    const bool owner = co_await until([] { return WebPlatform::tab_state() == "owner"; }, 10.0);
    check(owner, "taking the game over makes this tab the owner");
  } else {
    check(first == "owner", "the first tab of its profile owns the lock (" + first + ")");
    if (asked("wait")) {
      const bool replaced = co_await until([] { return WebPlatform::tab_state() == "replaced"; }, 120.0);
      check(replaced, "a take-over in another tab replaces this one");
      // The state's name alone doesn't prove the lock was let go, so the page's own release handle
      // is looked at too.
      check(WebPlatform::eval("window.tansywickTab.release === null") == Json(true), "and this tab holds the lock no more");
    }
  }
  say(WebPlatform::tab_state());
}

}  // namespace tw
