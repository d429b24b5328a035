#pragma once
// WebPlatform: what only the web page can do (its address, local storage, keep-alive requests,
// visibility, the single-tab lock). The browser build installs a WebPage that does it through
// the page's script bridge; without one every operation answers its harmless off-the-web value.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/scheduler.hpp"
#include "core/task.hpp"

namespace tw {

// How a request for a named Web Lock ended.
enum class LockAnswer { Granted, TimedOut, Unsupported };

// `text` as a JSON string literal that is safe anywhere in page script, also inside an HTML
// script element: quotes, backslashes, control characters, "<", U+2028 and U+2029 are escaped
// and bytes that are not UTF-8 become U+FFFD.
std::string js_literal(const std::string& text);

// The page side. Every text it hands to page script must go in as a JSON string literal.
class WebPage {
 public:
  virtual ~WebPage() = default;
  virtual bool desktop_browser() { return true; }
  virtual Json eval(const std::string& script) = 0;
  virtual std::string page_url(const std::vector<std::string>& drop) = 0;
  virtual std::map<std::string, std::string> query_params() = 0;
  virtual void strip_query_params(const std::vector<std::string>& names) = 0;
  virtual void navigate(const std::string& url) = 0;
  virtual void reload() = 0;
  virtual std::string store_get(const std::string& key) = 0;
  virtual void store_set(const std::string& key, const std::string& value) = 0;
  virtual void store_remove(const std::string& key) = 0;
  virtual void keepalive_post(const std::string& url, const std::vector<std::string>& header_lines,
                              const Json& body) = 0;
  virtual void on_visibility(std::function<void(bool)> on_hidden, std::function<void()> on_visible) {
    (void)on_hidden;
    (void)on_visible;
  }
  virtual void claim_tab() {}
  virtual std::string tab_state() { return "owner"; }
  virtual void take_over_tab() {}
  // Runs `step` while this page holds the Web Lock `name` (exclusive among all tabs of the
  // origin), inside the grant, and frees the lock when it returns: step(Granted). Without the
  // lock within `timeout` seconds: step(TimedOut); in a browser without Web Locks:
  // step(Unsupported). Called later from the page, never inside this call.
  virtual void run_locked(const std::string& name, double timeout, std::function<void(LockAnswer)> step) {
    (void)name;
    (void)timeout;
    step(LockAnswer::Granted);
  }
};

class WebPlatform {
 public:
  // Installs the page bridge for the rest of the run (null: off the web). Not owned.
  static void install(WebPage* page);
  static WebPage* page();

  static bool is_web();
  static bool desktop_browser();
  static Json eval(const std::string& script);
  static std::string page_url(const std::vector<std::string>& drop = {});
  static std::map<std::string, std::string> query_params();
  static void strip_query_params(const std::vector<std::string>& names);
  static void navigate(const std::string& url);
  static void reload();
  static std::string store_get(const std::string& key);
  static void store_set(const std::string& key, const std::string& value);
  static void store_remove(const std::string& key);
  static void keepalive_post(const std::string& url, const std::vector<std::string>& header_lines, const Json& body);
  static void on_visibility(std::function<void(bool)> on_hidden, std::function<void()> on_visible);
  static void claim_tab();
  static std::string tab_state();
  static void take_over_tab();
  // Waits frame by frame while the lock is "checking", at most `timeout` seconds.
  static Task<std::string> wait_tab_settled(Scheduler& sched, double timeout = 3.0);
  // Runs `step` under the page's Web Lock `name` (see WebPage::run_locked) and answers how the
  // request ended; off the web the step runs at once and the answer is Granted.
  static Task<LockAnswer> run_locked(Scheduler& sched, std::string name, double timeout, std::function<void()> step);
};

}  // namespace tw
