/*
 * Turns page operations into short scripts, evaluates them and reads the JSON answers. page_call()
 * builds the script text and run() evaluates it, so the methods in between must make their
 * arguments literals first. Results that come later take another path: add_callback() stores a
 * function under an id, the script carries that id to the page, and tw_page_event() brings it back
 * to deliver() on the current instance.
 */
#include "engine/platform/web/web_page.hpp"

#include <emscripten/emscripten.h>

#include <cstdlib>

#include "core/log.hpp"
#include "networking/http_client.hpp"

namespace tw::platform {

namespace {

BrowserPage* g_instance = nullptr;

EM_JS(char*, tw_js_eval, (const char* script, int length), { return tansywickPage.evalToHeap(script, length); });

// The answer is a heap buffer that has to be freed here, after parsing. No answer and unparsable
// text both become a null Json, so callers check the type of what they get instead of handling an
// error.
Json run(const std::string& script) {
  char* answer = tw_js_eval(script.data(), static_cast<int>(script.size()));
  if (!answer) return Json();
  Json value;
  if (!parse_json(answer, value)) value = Json();
  std::free(answer);
  return value;
}

std::string literal_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + js_literal(items[i]);
  return out + "]";
}

}  // namespace

// Arguments go in as they stand: storeGet with the literal "k" gives tansywickPage.storeGet("k"),
// while a bare k would be read as a variable name.
std::string page_call(const std::string& function, const std::vector<std::string>& literal_args) {
  std::string s = "tansywickPage." + function + "(";
  for (size_t i = 0; i < literal_args.size(); ++i) s += (i ? "," : "") + literal_args[i];
  return s + ")";
}

BrowserPage::BrowserPage() { g_instance = this; }
// A newer bridge may have taken the slot since, so an older one clears it only while it is still
// its own.
BrowserPage::~BrowserPage() {
  if (g_instance == this) g_instance = nullptr;
}
BrowserPage* BrowserPage::instance() { return g_instance; }

// Asks the page once and keeps the result; an answer that is not a boolean is stored as 0 and not
// asked for again.
bool BrowserPage::desktop_browser() {
  if (_desktop < 0) {
    Json v = run(page_call("desktopBrowser", {}));
    _desktop = v.is_boolean() && v.get<bool>() ? 1 : 0;
  }
  return _desktop == 1;
}

Json BrowserPage::eval_call(const std::string& script) { return run(script); }

Json BrowserPage::eval(const std::string& script) {
  // The indirect form of eval runs the script in the global scope, not in the scope of the
  // function evaluating it.
  return run("(0, eval)(" + js_literal(script) + ")");
}

std::string BrowserPage::page_url(const std::vector<std::string>& drop) {
  Json v = run(page_call("pageUrl", {literal_list(drop)}));
  return v.is_object() ? jstr(v, "url") : std::string();
}

std::map<std::string, std::string> BrowserPage::query_params() {
  std::map<std::string, std::string> out;
  Json v = run(page_call("queryParams", {}));
  if (!v.is_object()) return out;
  for (auto& [k, val] : v.items())
    if (val.is_string()) out[k] = val.get<std::string>();
  return out;
}

void BrowserPage::strip_query_params(const std::vector<std::string>& names) {
  run(page_call("stripQueryParams", {literal_list(names)}));
}

void BrowserPage::navigate(const std::string& url) { run(page_call("navigate", {js_literal(url)})); }
void BrowserPage::reload() { run(page_call("reload", {})); }
void BrowserPage::open_url(const std::string& url) { run(page_call("openUrl", {js_literal(url)})); }

std::string BrowserPage::store_get(const std::string& key) {
  Json v = run(page_call("storeGet", {js_literal(key)}));
  return v.is_string() ? v.get<std::string>() : std::string();
}

void BrowserPage::store_set(const std::string& key, const std::string& value) {
  run(page_call("storeSet", {js_literal(key), js_literal(value)}));
}

void BrowserPage::store_remove(const std::string& key) { run(page_call("storeRemove", {js_literal(key)})); }

void BrowserPage::keepalive_post(const std::string& url, const std::vector<std::string>& header_lines,
                                 const Json& body) {
  // An array of [name, value] pairs keeps the order and any repeated names, which an object would
  // not.
  std::string headers = "[";
  bool first = true;
  for (const auto& [name, value] : split_header_lines(header_lines)) {
    headers += std::string(first ? "" : ",") + "[" + js_literal(name) + "," + js_literal(value) + "]";
    first = false;
  }
  headers += "]";
  // With the replace handler, invalid UTF-8 in the body is substituted; the default handler would
  // throw.
  const std::string text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  run(page_call("keepalivePost", {js_literal(url), headers, js_literal(text)}));
}

void BrowserPage::on_visibility(std::function<void(bool)> on_hidden, std::function<void()> on_visible) {
  // Both callbacks are kept, since a page can be hidden and shown many times.
  int hidden = add_callback(
      [on_hidden](const Json& closing) {
        if (on_hidden) on_hidden(closing.is_boolean() && closing.get<bool>());
      },
      true);
  int visible = add_callback(
      [on_visible](const Json&) {
        if (on_visible) on_visible();
      },
      true);
  run(page_call("onVisibility", {std::to_string(hidden), std::to_string(visible)}));
}

void BrowserPage::claim_tab() { run(page_call("claimTab", {js_literal(tab_lock_name())})); }

std::string BrowserPage::tab_state() {
  Json v = run(page_call("tabState", {}));
  // Without a string answer this tab counts as the owner.
  return v.is_string() ? v.get<std::string>() : std::string("owner");
}

void BrowserPage::take_over_tab() { run(page_call("takeOverTab", {})); }

void BrowserPage::run_locked(const std::string& name, double timeout, std::function<void(LockAnswer)> step) {
  int id = add_callback(
      [step](const Json& v) {
        // Anything but the two known words, even a value that is no string, counts as TimedOut.
        const std::string answer = v.is_string() ? v.get<std::string>() : std::string();
        step(answer == "granted" ? LockAnswer::Granted
                                 : answer == "unsupported" ? LockAnswer::Unsupported : LockAnswer::TimedOut);
      },
      false);
  // Seconds become whole milliseconds: 1.5 gives 1500, and zero or less gives 0.
  const long ms = static_cast<long>(timeout > 0 ? timeout * 1000.0 : 0.0);
  run(page_call("runLocked", {js_literal(name), std::to_string(ms), std::to_string(id)}));
}

int BrowserPage::add_callback(std::function<void(const Json&)> fn, bool kept) {
  int id = _next_id++;
  _callbacks[id] = Callback{std::move(fn), kept};
  return id;
}

void BrowserPage::deliver(int id, const Json& value) {
  auto it = _callbacks.find(id);
  if (it == _callbacks.end()) return;
  if (it->second.kept) {
    it->second.fn(value);
    return;
  }
  // The entry is erased before the call, so a second delivery of this id finds nothing, and the
  // function can add callbacks or cause further deliveries without relying on an erased entry.
  std::function<void(const Json&)> fn = std::move(it->second.fn);
  _callbacks.erase(it);
  fn(value);
}

}  // namespace tw::platform

extern "C" EMSCRIPTEN_KEEPALIVE void tw_page_event(int id, const char* json) {
  tw::platform::BrowserPage* page = tw::platform::BrowserPage::instance();
  if (!page || !json) return;
  tw::Json value;
  // Unreadable JSON is still delivered, as null, so a one-shot callback gets an answer and leaves
  // the map.
  if (!tw::parse_json(json, value)) value = tw::Json();
  page->deliver(id, value);
}
