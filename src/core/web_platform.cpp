/*
 * Forwards page operations to one installed bridge held in a global pointer, and answers a fixed
 * neutral value when there is none, such as an empty string, a null Json or the tab state "owner".
 * The two coroutines build on that: one polls the tab state frame by frame, the other turns the
 * bridge's lock callback into an awaitable answer. Being lazy tasks, they first look at the
 * pointer when they start running, not when they are called.
 */
#include "core/web_platform.hpp"

#include <memory>

namespace tw {

namespace {
WebPage* g_page = nullptr;
}

std::string js_literal(const std::string& text) {
  // The dump adds the surrounding quotes and leaves non-ASCII characters as raw UTF-8, which is
  // why the loop below matches bytes.
  std::string s = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '<') {
      // Written this way, a closing script tag inside the text cannot end the HTML element, while
      // script still reads the same character.
      out += "\\u003c";
    } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

void WebPlatform::install(WebPage* page) { g_page = page; }
WebPage* WebPlatform::page() { return g_page; }

bool WebPlatform::is_web() { return g_page != nullptr; }
bool WebPlatform::desktop_browser() { return g_page ? g_page->desktop_browser() : false; }
Json WebPlatform::eval(const std::string& script) { return g_page ? g_page->eval(script) : Json(); }
std::string WebPlatform::page_url(const std::vector<std::string>& drop) { return g_page ? g_page->page_url(drop) : ""; }
std::map<std::string, std::string> WebPlatform::query_params() {
  return g_page ? g_page->query_params() : std::map<std::string, std::string>{};
}
void WebPlatform::strip_query_params(const std::vector<std::string>& names) {
  if (g_page) g_page->strip_query_params(names);
}
void WebPlatform::navigate(const std::string& url) {
  if (g_page) g_page->navigate(url);
}
void WebPlatform::reload() {
  if (g_page) g_page->reload();
}
std::string WebPlatform::store_get(const std::string& key) { return g_page ? g_page->store_get(key) : ""; }
void WebPlatform::store_set(const std::string& key, const std::string& value) {
  if (g_page) g_page->store_set(key, value);
}
void WebPlatform::store_remove(const std::string& key) {
  if (g_page) g_page->store_remove(key);
}
void WebPlatform::keepalive_post(const std::string& url, const std::vector<std::string>& header_lines,
                                 const Json& body) {
  if (g_page) g_page->keepalive_post(url, header_lines, body);
}
void WebPlatform::on_visibility(std::function<void(bool)> on_hidden, std::function<void()> on_visible) {
  if (g_page) g_page->on_visibility(std::move(on_hidden), std::move(on_visible));
}
void WebPlatform::claim_tab() {
  if (g_page) g_page->claim_tab();
}
std::string WebPlatform::tab_state() { return g_page ? g_page->tab_state() : "owner"; }
void WebPlatform::take_over_tab() {
  if (g_page) g_page->take_over_tab();
}

Task<std::string> WebPlatform::wait_tab_settled(Scheduler& sched, double timeout) {
  if (!g_page) co_return "owner";
  // At the deadline the wait simply ends, so the answer can still be "checking".
  double until = sched.now() + timeout;
  while (tab_state() == "checking" && sched.now() < until) co_await sched.next_frame();
  co_return tab_state();
}

Task<LockAnswer> WebPlatform::run_locked(Scheduler& sched, std::string name, double timeout,
                                         std::function<void()> step) {
  if (!g_page) {
    step();
    co_return LockAnswer::Granted;
  }
  Completion<LockAnswer> done(&sched);
  // The step outlives nothing: a waiter that is gone by the time of the grant skips it.
  auto alive = std::make_shared<bool>(true);
  // The strong pointer lives in the coroutine frame; destroying the Task frees it, and a later
  // callback then finds this one expired.
  std::weak_ptr<bool> waiting = alive;
  g_page->run_locked(name, timeout, [done, step = std::move(step), waiting](LockAnswer answer) mutable {
    if (waiting.expired()) return;
    // The step runs before the answer is set, so the awaiting caller carries on only once it has
    // finished; any other answer leaves it unrun.
    if (answer == LockAnswer::Granted) step();
    done.set(answer);
  });
  co_return co_await done;
}

}  // namespace tw
