/*
 * Checks the bridge between the program and its browser page from both sides: calls go in through
 * WebPlatform, and eval reads what the page itself then holds. script() checks the address first,
 * then awaits the string, tab lock, crypto and Web Lock checks one after another, and ends with
 * the page events and files. The address query steers the run: files chooses whether this page
 * writes or reads the shared file, and token ties the two pages together. The checks share the
 * page's globals and storage, so the replaced fetch and the altered tab state are put back before
 * later steps.
 */
#include "app/autotests/page_bridge_run.hpp"

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "auth/crypto.hpp"
#include "auth/web_sign_in.hpp"
#include "core/paths.hpp"
#include "core/user_dir.hpp"
#include "core/web_platform.hpp"

namespace tw {

namespace {

// Texts that break script or HTML when pasted raw: each must come back unchanged.
std::vector<std::string> awkward_texts() {
  // U+2028 and U+2029, written here as UTF-8 bytes, used to end a line inside JavaScript string
  // literals. The text with a nul passes its length, 3 + 1 + 6 = 10, because the constructor would
  // otherwise stop at "nul". The sprout lies outside the basic plane, so it takes two UTF-16 units
  // in the page.
  return {"plain", "say \"hi\" and 'bye'", "back\\slash \\\" \\\\", "</script><script>alert(1)</script>",
          "line\xE2\x80\xA8separator", "para\xE2\x80\xA9separator", std::string("nul\0inside", 10),
          "tab\tnew\nline\r", "\xF0\x9F\x8C\xB1 sprout", "${not_a_template}`"};
}

// Origin and path leave out both query and fragment, so the expected address can be built on top;
// an answer that is not a string becomes empty.
std::string page_origin_path() {
  Json v = WebPlatform::eval("location.origin + location.pathname");
  return v.is_string() ? v.get<std::string>() : std::string();
}

// Binary mode keeps the bytes as stored. A file that cannot be opened reads as empty, so the
// comparison in check_files() fails.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

Task<void> PageBridgeRun::script() {
  check(WebPlatform::is_web(), "the page bridge is installed");

  // The address without the sign-in return's code and state, and without its fragment.
  const std::map<std::string, std::string> query = WebPlatform::query_params();
  // count() goes before at(), which would throw on a missing parameter instead of letting the
  // check fail.
  check(query.count("code") && query.at("code") == "c1" && query.count("lang") && query.at("lang") == "fr",
        "the page's query parameters are read");
  const std::string token = query.count("token") ? query.at("token") : std::string();
  // The expected address is rebuilt in a fixed order, autotest, lang, files, token, so the page
  // has to be opened with them in that order; files and token may be absent.
  check(WebPlatform::page_url({"code", "state"}) ==
            page_origin_path() + "?autotest=" + scenario() + "&lang=fr" +
                (query.count("files") ? "&files=" + query.at("files") : "") + (token.empty() ? "" : "&token=" + token),
        "page_url drops code and state and the fragment, keeping the rest in order");
  check(WebPlatform::store_get("tansywick.never_written") == "", "a key never written reads as empty");

  co_await check_strings();
  co_await check_tab_lock();
  co_await check_crypto();
  co_await check_web_lock();
  check_page_events();
  check_files();
}

void PageBridgeRun::check_page_events() {
  // The keepalive request as the page's fetch receives it (a stand-in fetch records it).
  (void)WebPlatform::eval(
      "window.__fetches = []; window.__fetch = window.fetch; window.fetch = function (url, o) {"
      " __fetches.push({url: url, method: o.method, headers: o.headers, body: o.body, keepalive: o.keepalive});"
      " return Promise.resolve(new Response('')); }");
  const std::string url = "https://api.example/rpc/ping?a=\"b\"</script>";
  // The header lines cover three cases: a plain one, one with stray spaces and a second colon, and
  // one without a colon. The second must split at its first colon and be trimmed to "X-Check" and
  // "a:b"; the third must be dropped, leaving two pairs.
  WebPlatform::keepalive_post(url, {"Content-Type: application/json", " X-Check :  a:b ", "no colon here"},
                              Json{{"note", "it's \"quoted\" \xE2\x80\xA8"}});
  // One script both restores the real fetch and answers the recorded calls, since eval gives the
  // value of the last expression.
  const Json sent = WebPlatform::eval("window.fetch = window.__fetch; __fetches");
  check(sent.is_array() && sent.size() == 1 && jstr(sent[0], "url") == url && jstr(sent[0], "method") == "POST" &&
            jbool(sent[0], "keepalive") &&
            jget(sent[0], "headers") == Json::array({Json::array({"Content-Type", "application/json"}),
                                                    Json::array({"X-Check", "a:b"})}) &&
            jstr(sent[0], "body") == Json{{"note", "it's \"quoted\" \xE2\x80\xA8"}}.dump(),
        "keepalive_post sends the address, the split header lines and the body as JSON, with keepalive");

  // Visibility: shown again, hidden, and the page being left, each to its callback.
  auto seen = std::make_shared<std::vector<std::string>>();
  // The list is shared with the callbacks because they can still be called after this function has
  // returned.
  WebPlatform::on_visibility([seen](bool closing) { seen->push_back(closing ? "closing" : "hidden"); },
                             [seen] { seen->push_back("visible"); });
  (void)WebPlatform::eval(
      "document.dispatchEvent(new Event('visibilitychange'));"
      "Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});"
      "document.dispatchEvent(new Event('visibilitychange'));"
      "delete document.visibilityState;"
      "window.dispatchEvent(new Event('pagehide'));");
  // dispatchEvent runs its listeners before returning, so the list is complete by now. The middle
  // entry comes from an own property that shadows the document's visibilityState; deleting it
  // uncovers the real value again.
  check(*seen == std::vector<std::string>{"visible", "hidden", "closing"},
        "visibility changes and leaving the page reach their callbacks");
}

Task<void> PageBridgeRun::check_strings() {
  // Each comparison adds 0 or 1, so a counter equals the number of texts only if every one of them
  // came through.
  int same_stored = 0, same_raw = 0, same_eval = 0, same_key = 0;
  const std::vector<std::string> texts = awkward_texts();
  for (const std::string& s : texts) {
    WebPlatform::store_set("tansywick.check", s);
    same_stored += WebPlatform::store_get("tansywick.check") == s;
    // What the page itself holds, read without the bridge's own reader.
    same_raw += WebPlatform::eval("localStorage.getItem('tansywick.check')") == Json(s);
    // The parentheses make the script a lone expression, whose value is the string the page parsed
    // from the literal.
    same_eval += WebPlatform::eval("(" + js_literal(s) + ")") == Json(s);
    WebPlatform::store_set("tansywick.key " + s, "v");
    same_key += WebPlatform::store_get("tansywick.key " + s) == "v";
    // Each text makes a key of its own, so it is removed inside the loop and none stay in the
    // page's storage.
    WebPlatform::store_remove("tansywick.key " + s);
  }
  const int n = int(texts.size());
  check(same_stored == n, "awkward texts round-trip through store_set and store_get");
  check(same_raw == n, "the page stores them unchanged");
  check(same_eval == n, "they round-trip as script literals");
  check(same_key == n, "awkward keys work as keys");
  WebPlatform::store_remove("tansywick.check");
  check(WebPlatform::store_get("tansywick.check") == "", "store_remove deletes");
  // An address handed to the page arrives whole, and a script's failure answers null.
  check(WebPlatform::eval("(function(){ throw new Error('x'); })()").is_null(), "a failing script answers null");
  // Nothing here is awaited, so this statement is what makes the function a coroutine and lets it
  // return a Task.
  co_return;
}

Task<void> PageBridgeRun::check_tab_lock() {
  Scheduler& sched = app.scheduler();
  WebPlatform::claim_tab();
  const std::string first = co_await WebPlatform::wait_tab_settled(sched, 3.0);
  check(first == "owner", "the only tab of its profile owns the lock (" + first + ")");
  (void)WebPlatform::eval("window.tansywickTab.mark = 7");
  WebPlatform::claim_tab();
  // The mark was set on the page's lock object after the first claim. Had the second claim built a
  // new object, the mark would be gone, so reading 7 shows the first is still in use.
  check(WebPlatform::eval("window.tansywickTab.mark") == Json(7) && WebPlatform::tab_state() == "owner",
        "a second claim_tab changes nothing");
  // The script yields the channel's name only when release is a function and false otherwise, so
  // one comparison covers both.
  check(WebPlatform::eval("typeof tansywickTab.release === 'function' && tansywickTab.channel.name") ==
            Json("tansywick-play-" + app.config().profile()),
        "the lock and its channel are named after the profile");

  // A state stuck at "checking" (an owner frozen in the background): the wait gives up.
  (void)WebPlatform::eval("window.tansywickTab.state = 'checking'");
  const double before = app.run_time();
  // With the state forced to "checking" nothing settles it, so the wait must run its full half
  // second and answer the state as it stands. The state is set back to "owner" afterwards.
  const std::string stuck = co_await WebPlatform::wait_tab_settled(sched, 0.5);
  check(stuck == "checking" && app.run_time() - before >= 0.5, "wait_tab_settled gives up after its timeout");
  (void)WebPlatform::eval("window.tansywickTab.state = 'owner'");
}

Task<void> PageBridgeRun::check_crypto() {
  Scheduler& sched = app.scheduler();
  // The verifier and the challenge expected below are the RFC's own example pair, so the result is
  // held against an outside answer.
  const std::string challenge = co_await WebSignIn::challenge_async(sched, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  check(challenge == "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", "WebCrypto's SHA-256 gives RFC 7636's challenge");
  // The length is given because of the nul in the middle: 8 + 1 + 5 = 14 bytes. Sealing must carry
  // the bytes after it too.
  const std::string plain = std::string("session \0 text", 14);
  crypto::Sealed sealed = co_await crypto::page_seal(sched, "bound", plain);
  // GCM adds no padding, so the sealed size is exactly the IV, the 14 bytes and the tag.
  check(sealed.ok && sealed.bytes.size() == crypto::GCM_IV_BYTES + plain.size() + crypto::GCM_TAG_BYTES &&
            sealed.bytes.find("session") == std::string::npos,
        "the page seals under its own key");
  crypto::Sealed opened = co_await crypto::page_open(sched, "bound", sealed.bytes);
  check(opened.ok && opened.bytes == plain, "and opens what it sealed");
  // The bound data is authenticated but not stored as text to compare, so opening with "other"
  // fails on the tag and ok is false.
  crypto::Sealed wrong = co_await crypto::page_open(sched, "other", sealed.bytes);
  check(!wrong.ok, "other bound data does not open it");
  // The key never reaches the program: it is a non-extractable key object in IndexedDB.
  (void)WebPlatform::eval(
      "indexedDB.open('tansywick-keys').onsuccess = function (e) {"
      " var get = e.target.result.transaction('keys').objectStore('keys').get('session');"
      " get.onsuccess = function () { window.__keyInfo = {extractable: get.result.extractable,"
      " type: get.result.type, algorithm: get.result.algorithm.name}; }; }");
  // IndexedDB answers through callbacks after eval has returned, so the page leaves its answer in
  // a global that is polled here. It is asked after sealing, which uses the key.
  const bool found = co_await until([] { return WebPlatform::eval("!!window.__keyInfo") == Json(true); }, 5.0);
  check(found && WebPlatform::eval("window.__keyInfo") ==
                     Json({{"extractable", false}, {"type", "secret"}, {"algorithm", "AES-GCM"}}),
        "the browser keeps the key as a non-extractable AES-GCM key");
}

Task<void> PageBridgeRun::check_web_lock() {
  Scheduler& sched = app.scheduler();
  bool ran = false;
  std::function<void()> step = [&ran] { ran = true; };
  LockAnswer got = co_await WebPlatform::run_locked(sched, "tansywick-check", 2.0, step);
  check(got == LockAnswer::Granted && ran, "a step runs inside a granted Web Lock");
  (void)WebPlatform::eval(
      "navigator.locks.request('tansywick-check', function () {"
      " return new Promise(function (r) { window.__release = r; }); })");
  // The page grants lock requests asynchronously, so two frames pass before the lock counts as
  // held. It stays held until __release settles the promise its callback returned.
  co_await frames(2);
  // Cleared so that the check below speaks only of the second attempt; the first one left it true.
  ran = false;
  got = co_await WebPlatform::run_locked(sched, "tansywick-check", 0.3, step);
  check(got == LockAnswer::TimedOut && !ran, "a lock held elsewhere times out and the step does not run");
  (void)WebPlatform::eval("window.__release()");
}

// Without a files parameter, neither branch runs and nothing is checked here, so the page can also
// be opened alone.
void PageBridgeRun::check_files() {
  // The mounted folder is the per-user one (scripted runs otherwise play on a temporary one).
  const std::string dir = default_user_data_dir();
  const std::map<std::string, std::string> query = WebPlatform::query_params();
  const std::string mode = query.count("files") ? query.at("files") : std::string();
  const std::string token = query.count("token") ? query.at("token") : std::string();
  const std::string path = dir + "/shared_check.txt";
  if (mode == "write") {
    // The token makes the text particular to this pair of pages, so a file left by a run with
    // another token does not pass. The read branch builds the same text and must change with it.
    const std::string text = "written by the first page " + token;
    check(write_text_file_atomic(path, text), "a file is written in the per-user folder");
    // Looked up straight after the write, with no frame in between, because a second page may read
    // as soon as this one is done. Matching part of the key avoids relying on how the storage
    // names its entries.
    check(WebPlatform::eval("localStorage.length > 0 && Object.keys(localStorage).some(function (k) {"
                            " return k.indexOf('shared_check.txt') >= 0; })") == Json(true),
          "the file is in the page's storage at once");
  } else if (mode == "read") {
    check(read_file(path) == "written by the first page " + token, "a second page reads the first page's file");
  }
}

}  // namespace tw
