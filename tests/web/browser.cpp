/*
 * Runs the page under test in two child processes, a static file server and headless Chromium, and
 * drives Chromium with JSON messages over one websocket. No thread reads that socket: messages
 * arrive only while wait_for() loops, calling pump(), which hands each parsed message to handle().
 * An answer is filed under its command's id, where call() picks it up; an event goes to the tab
 * with its session id. So a tab's console and exception lists grow only during some wait or
 * command. start() must have succeeded before the waits or pump() are used, as they go straight to
 * the socket.
 */
#include "web/browser.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "auth/crypto.hpp"
#include "networking/ws_client.hpp"

namespace tw::webtest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string page_folder() {
  const char* env = std::getenv("TANSY_WEB_DIR");
  std::string dir = env && *env ? env : std::string(TANSY_SOURCE_DIR) + "/build-web/web";
  return fs::exists(dir + "/index.html") ? dir : std::string();
}

// Unset, empty and "0" all mean not required; any other value, even "no", means required.
bool page_required() {
  const char* env = std::getenv("TANSY_WEB_REQUIRED");
  return env && *env && std::string(env) != "0";
}

Child::~Child() { stop(); }

// May be called again, as the destructor does: pid and out_fd go back to -1, so a second call
// finds nothing to end or close.
void Child::stop() {
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    // Up to 50 looks, 20 ms apart, give the child about a second to end by itself. waitpid answers
    // 0 while it still runs, and its pid once it has ended and been reaped.
    for (int i = 0; i < 50; ++i) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  if (out_fd >= 0) ::close(out_fd);
  out_fd = -1;
}

// True means that the fork worked, not that the program ran: when execvp cannot start it, the
// child ends with status 127 and the caller notices by other signs.
bool spawn(Child& child, const std::vector<std::string>& argv, bool capture) {
  int fds[2] = {-1, -1};
  if (capture && ::pipe(fds) != 0) return false;
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::setpgid(0, 0);
    int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(capture ? fds[1] : null_fd, 1);
    ::dup2(capture ? fds[1] : null_fd, 2);
    // execvp wants a null-terminated array of pointers; these point into argv's strings, which
    // stay alive in the child's copy of memory.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  child.pid = pid;
  // The parent gives up its write end, or a read from out_fd would never report the end of output
  // after the child is gone.
  if (capture) {
    ::close(fds[1]);
    child.out_fd = fds[0];
  }
  return true;
}

namespace {

// Walks PATH entry by entry. For "/usr/bin:/bin" it tries 0 to 8, then 9 to 13, and start becomes
// 14, past the size of 13, which ends the loop. Empty entries are skipped.
bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}


}  // namespace

Browser::Browser() = default;

// Chromium has to be stopped here: members are destroyed in reverse order, so _profile would
// otherwise remove the folder before _chrome's destructor ended the process using it.
Browser::~Browser() {
  _ws.reset();
  _chrome.stop();
  _http.stop();
}

bool Browser::start(const std::string& folder) {
  if (!on_path("chromium")) {
    _unavailable = true;
    _error = "Chromium is not installed (Debian package chromium; tools/deps.sh installs it)";
    return false;
  }
  // The static file server picks a free port itself and says which.
  if (!spawn(_http, {"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder}, true)) {
    _error = "python3 did not start";
    return false;
  }
  // Collects everything read so far, since one read may bring only part of the line; it also fills
  // the error text when no port is found.
  std::string said;
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until && _http_port == 0;) {
    pollfd p{_http.out_fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    ssize_t n = ::read(_http.out_fd, buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, size_t(n));
    // The space after the number shows that it is complete. With " port 43" nothing is taken yet;
    // with " port 43121 (" the number starts 6 characters on and gives 43121.
    size_t at = said.find(" port ");
    if (at != std::string::npos && said.find(' ', at + 6) != std::string::npos) _http_port = std::atoi(said.c_str() + at + 6);
  }
  if (_http_port <= 0) {
    _error = "the static file server gave no port: " + said;
    return false;
  }
  // Its request log is not read: keep the pipe from filling up.
  ::fcntl(_http.out_fd, F_SETFL, O_NONBLOCK);

  _profile = std::make_unique<testing::TempDir>();
  _profile_dir = _profile->path.string();
  std::vector<std::string> argv = {"chromium", "--headless", "--disable-gpu", "--disable-background-networking",
                                   "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic",
                                   "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required",
                                   "--user-data-dir=" + _profile_dir, "--remote-debugging-port=0",
                                   "--remote-debugging-address=127.0.0.1", "--window-size=1280,720", "about:blank"};
  // Chromium's own sandbox cannot start as root; anyone else keeps it.
  if (::geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
  if (!spawn(_chrome, argv, false)) {
    _error = "chromium did not start";
    return false;
  }
  // Chromium writes its debugging port and browser path to this file once it listens.
  std::string port, path;
  for (auto until = Clock::now() + std::chrono::seconds(30); Clock::now() < until;) {
    std::ifstream f(_profile_dir + "/DevToolsActivePort");
    if (f && std::getline(f, port) && std::getline(f, path) && !port.empty() && !path.empty()) break;
    // The port line may have been read without the path line. Clearing it lets an empty port after
    // the loop mean that time ran out.
    port.clear();
    if (::waitpid(_chrome.pid, nullptr, WNOHANG) == _chrome.pid) {
      // waitpid has already reaped the process, so stop() must not signal this pid, which the
      // system may give to another.
      _chrome.pid = -1;
      _unavailable = true;
      _error = "Chromium cannot run on this machine: it ended at start";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (port.empty()) {
    _unavailable = true;
    _error = "Chromium cannot run on this machine: it opened no debugging port in 30 s";
    return false;
  }
  _ws = make_ws_factory()("ws://127.0.0.1:" + port + path, 64u << 20, 1u << 20);
  if (!_ws || !wait_for([this] { return _ws->state() != WsSocket::State::Connecting; }, 10.0) ||
      _ws->state() != WsSocket::State::Open) {
    _error = "the debugging socket did not open";
    return false;
  }
  return true;
}

void Browser::pump(int wait_ms) {
  _ws->poll();
  bool any = false;
  while (auto m = _ws->next_message()) {
    any = true;
    Json message;
    if (parse_json(*m, message)) handle(message);
  }
  if (!any && wait_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
}

// open() keeps no tab with an empty session id, so an empty id finds none.
Tab* Browser::tab_of(const std::string& session_id) {
  for (auto& t : _tabs)
    if (t->session_id == session_id) return t.get();
  return nullptr;
}

void Browser::handle(const Json& message) {
  if (message.contains("id")) {
    _answers[message["id"].get<int>()] = message;
    return;
  }
  Tab* tab = tab_of(jstr(message, "sessionId"));
  if (!tab) return;
  const std::string method = jstr(message, "method");
  const Json& params = jobj(message, "params");
  if (method == "Runtime.consoleAPICalled") {
    std::string text;
    for (const Json& a : jarr(params, "args")) {
      // Strings go in without quotes and other values as JSON, so console.log("n", 3) becomes "n
      // 3".
      if (!text.empty()) text += " ";
      const Json& v = jget(a, "value");
      text += v.is_string() ? v.get<std::string>() : v.dump();
    }
    tab->console.push_back(text);
    if (jstr(params, "type") == "error") tab->console_errors.push_back(text);
  } else if (method == "Runtime.exceptionThrown") {
    const Json& d = jobj(params, "exceptionDetails");
    tab->exceptions.push_back(jstr(d, "text") + " " + jstr(jobj(d, "exception"), "description"));
  }
}

// Tests cond before the clock, so a condition that already holds costs no wait. cond may itself
// call evaluate(), whose nested wait reads the same socket. A cond that is never true makes a
// pause during which messages are still read.
bool Browser::wait_for(const std::function<bool()>& cond, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (!cond()) {
    if (Clock::now() > until) return false;
    pump(5);
  }
  return true;
}

Json Browser::call(const std::string& method, const Json& params, const Tab* tab, double seconds) {
  if (!_ws) return Json();
  // Ids are not reused, so an answer that comes after its call gave up cannot be taken for a later
  // one's.
  const int id = _next_id++;
  Json m = {{"id", id}, {"method", method}, {"params", params}};
  if (tab) m["sessionId"] = tab->session_id;
  _ws->send_text(m.dump());
  if (!wait_for([&] { return _answers.count(id) > 0; }, seconds)) {
    _error = method + ": no answer in time";
    return Json();
  }
  Json answer = std::move(_answers[id]);
  _answers.erase(id);
  if (answer.contains("error")) {
    _error = method + ": " + answer["error"].dump();
    return Json();
  }
  // A success without a result gives an empty object, which keeps null for failure.
  return answer.contains("result") ? answer["result"] : Json::object();
}

// _tabs owns the tab through a unique_ptr, so the returned pointer stays valid as more tabs open,
// until the Browser goes.
Tab* Browser::open(const std::string& query) {
  Json made = call("Target.createTarget", {{"url", "about:blank"}});
  if (!made.is_object()) return nullptr;
  auto tab = std::make_unique<Tab>();
  tab->target_id = jstr(made, "targetId");
  Json attached = call("Target.attachToTarget", {{"targetId", tab->target_id}, {"flatten", true}});
  tab->session_id = jstr(attached, "sessionId");
  if (tab->session_id.empty()) return nullptr;
  Tab* t = tab.get();
  // The tab must be listed before Runtime.enable, because handle() drops events whose session it
  // does not know.
  _tabs.push_back(std::move(tab));
  // Listening starts before the page loads, so nothing it says is missed.
  call("Runtime.enable", Json::object(), t);
  call("Page.enable", Json::object(), t);
  // A scale factor of 1 makes one page unit one picture pixel, so screenshots come out at exactly
  // 1280 x 720.
  call("Emulation.setDeviceMetricsOverride",
       {{"width", 1280}, {"height", 720}, {"deviceScaleFactor", 1}, {"mobile", false}}, t);
  call("Page.navigate", {{"url", base_url() + query}}, t);
  return t;
}

// The Tab stays in _tabs, so its console and exceptions can still be read after closing.
void Browser::close(Tab* tab) {
  if (!tab) return;
  call("Target.closeTarget", {{"targetId", tab->target_id}});
}

Json Browser::evaluate(Tab* tab, const std::string& expression) {
  Json r = call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, tab);
  return jget(jobj(r, "result"), "value");
}

// Searches from the first line each time, so text printed before the call counts too.
bool Browser::wait_console(Tab* tab, const std::string& text, double seconds) {
  return wait_for(
      [&] {
        for (const std::string& line : tab->console)
          if (line.find(text) != std::string::npos) return true;
        return false;
      },
      seconds);
}

bool Browser::screenshot(Tab* tab, const std::string& name) {
  Json shot = call("Page.captureScreenshot", {{"format", "png"}}, tab);
  std::string png;
  if (!crypto::from_base64(jstr(shot, "data"), png) || png.empty()) return false;
  const fs::path dir = fs::path(TANSY_SOURCE_DIR) / "build-art" / "web";
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::ofstream(dir / (name + ".png"), std::ios::binary) << png;
  return true;
}

// A one-character key such as "d" is sent as keyDown with its text, so it also types; a named key
// such as "ArrowDown" goes as rawKeyDown with no text.
void Browser::key_down(Tab* tab, const std::string& code, const std::string& key) {
  call("Input.dispatchKeyEvent", {{"type", key.size() == 1 ? "keyDown" : "rawKeyDown"}, {"code", code}, {"key", key},
                                  {"text", key.size() == 1 ? key : ""}}, tab);
}

void Browser::key_up(Tab* tab, const std::string& code, const std::string& key) {
  call("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"code", code}, {"key", key}}, tab);
}

}  // namespace tw::webtest
