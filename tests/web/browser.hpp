#pragma once
// The browser build under test: the page folder served on a free loopback port by python3's
// static file server, Debian's Chromium headless with its remote debugging port, and a small
// DevTools protocol client of our own on the program's websocket (make_ws_factory).
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "networking/realtime.hpp"
#include "support/temp_dir.hpp"

namespace tw::webtest {

// The page folder (TANSY_WEB_DIR, else build-web/web under the source tree); "" when it has no
// index.html. A missing build skips the browser tests unless TANSY_WEB_REQUIRED is set.
std::string page_folder();
bool page_required();

// A child process, ended (SIGTERM, then SIGKILL) when this goes.
struct Child {
  pid_t pid = -1;
  int out_fd = -1;  // its stdout and stderr, when captured
  ~Child();
  void stop();
};

// Starts argv in a process group of its own; its stdout and stderr go to out_fd when
// `capture`, else away. False when it could not be started.
bool spawn(Child& child, const std::vector<std::string>& argv, bool capture);

// One tab: its DevTools session, what its console said, and its uncaught exceptions.
struct Tab {
  std::string target_id, session_id;
  std::vector<std::string> console;          // every console text, in order
  std::vector<std::string> console_errors;   // console.error texts
  std::vector<std::string> exceptions;       // uncaught exceptions
};

class Browser {
 public:
  Browser();
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Serves the page folder and starts Chromium; false (see error()) when either fails.
  bool start(const std::string& folder);
  const std::string& error() const { return _error; }
  // Whether start() failed because Chromium is missing or cannot run on this machine (the
  // tests then skip) rather than because of the page or the protocol.
  bool browser_unavailable() const { return _unavailable; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(_http_port) + "/"; }

  // A new tab showing base_url() + query (for example "?autotest=startup"), 1280 x 720.
  Tab* open(const std::string& query);
  void close(Tab* tab);
  // One protocol command; its "result", or null on an error answer or no answer in time.
  Json call(const std::string& method, const Json& params = Json::object(), const Tab* tab = nullptr,
            double seconds = 20.0);
  // Runs script in the tab and answers its value.
  Json evaluate(Tab* tab, const std::string& expression);
  // Reads protocol messages until cond holds or the wall-clock seconds pass.
  bool wait_for(const std::function<bool()>& cond, double seconds);
  // The first console text of the tab containing `text`, waited for.
  bool wait_console(Tab* tab, const std::string& text, double seconds);
  // The tab's picture as PNG bytes, saved under build-art/web/<name>.png; false when none came.
  bool screenshot(Tab* tab, const std::string& name);
  // Key events as a player's keyboard makes them (code as in KeyboardEvent.code).
  void key_down(Tab* tab, const std::string& code, const std::string& key);
  void key_up(Tab* tab, const std::string& code, const std::string& key);

 private:
  void pump(int wait_ms);
  void handle(const Json& message);
  Tab* tab_of(const std::string& session_id);

  Child _http, _chrome;
  std::unique_ptr<testing::TempDir> _profile;  // Chromium's profile, removed after it ends
  std::string _profile_dir, _error;
  int _http_port = 0;
  bool _unavailable = false;
  std::unique_ptr<WsSocket> _ws;
  int _next_id = 1;
  std::map<int, Json> _answers;
  std::vector<std::unique_ptr<Tab>> _tabs;
};

}  // namespace tw::webtest
