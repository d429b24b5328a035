#pragma once
// The page bridge of the browser build: every WebPage operation as a short script that calls
// the page's tansywickPage object (page_bridge.js), with each text inside it a JSON string
// literal. Answers come back as the script's value, in JSON; later events (visibility, a
// granted Web Lock, WebCrypto results) come back through callbacks kept by id.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/web_platform.hpp"

namespace tw::platform {

class BrowserPage : public WebPage {
 public:
  BrowserPage();
  ~BrowserPage() override;
  BrowserPage(const BrowserPage&) = delete;
  BrowserPage& operator=(const BrowserPage&) = delete;

  bool desktop_browser() override;
  Json eval(const std::string& script) override;
  std::string page_url(const std::vector<std::string>& drop) override;
  std::map<std::string, std::string> query_params() override;
  void strip_query_params(const std::vector<std::string>& names) override;
  void navigate(const std::string& url) override;
  void reload() override;
  std::string store_get(const std::string& key) override;
  void store_set(const std::string& key, const std::string& value) override;
  void store_remove(const std::string& key) override;
  void keepalive_post(const std::string& url, const std::vector<std::string>& header_lines,
                      const Json& body) override;
  void on_visibility(std::function<void(bool)> on_hidden, std::function<void()> on_visible) override;
  void claim_tab() override;
  std::string tab_state() override;
  void take_over_tab() override;
  void run_locked(const std::string& name, double timeout, std::function<void(LockAnswer)> step) override;

  // The single-tab lock is per profile letter: "tansywick-play-" + the letter.
  void set_profile(const std::string& letter) { _profile = letter; }
  std::string tab_lock_name() const { return "tansywick-play-" + _profile; }

  // Runs a script built by page_call (its texts already literals) and answers its value.
  Json eval_call(const std::string& script);

  // A new tab showing `url`.
  void open_url(const std::string& url);

  // A callback the page may call once (kept = false) or any number of times; its id goes
  // into the script that hands it to the page.
  int add_callback(std::function<void(const Json&)> fn, bool kept);
  // Called by the page (through the exported entry point).
  void deliver(int id, const Json& value);

  // The one installed bridge; null before one exists.
  static BrowserPage* instance();

 private:
  struct Callback {
    std::function<void(const Json&)> fn;
    bool kept = false;
  };
  std::map<int, Callback> _callbacks;
  int _next_id = 1;
  int _desktop = -1;  // unknown until first asked
  std::string _profile = "A";
};

// Page script text: "tansywickPage." + call, each argument already a JSON literal.
std::string page_call(const std::string& function, const std::vector<std::string>& literal_args);

}  // namespace tw::platform
