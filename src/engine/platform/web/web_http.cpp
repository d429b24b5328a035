// The hosted client's requests in the browser: the page's fetch (XMLHttpRequest underneath),
// which decompresses answers by itself and sets the headers a page may not choose.
#include <emscripten/fetch.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "core/strings.hpp"
#include "networking/http_client.hpp"

namespace tw {

namespace {

// Headers that the browser sets itself and refuses from a page.
bool browser_owned(const std::string& name) {
  const std::string n = ascii_lower(name);
  return n == "host" || n == "content-length" || n == "accept-encoding" || n == "connection" ||
         n == "user-agent" || n == "origin" || n == "referer" || n == "cookie";
}

class FetchHttpClient : public HttpClient {
 public:
  ~FetchHttpClient() override {
    for (auto& [id, p] : live()) {
      if (p.owner != this) continue;
      if (p.fetch) emscripten_fetch_close(p.fetch);
      p.owner = nullptr;
    }
  }

  void start(HttpRequest request, Done done) override {
    const uint64_t id = next_id()++;
    Pending& p = live()[id];
    p.owner = this;
    p.done = std::move(done);
    p.body = std::move(request.body);
    ++_active;

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, request.method.c_str(), sizeof(attr.requestMethod) - 1);
    // Straight to the network: no cached copy in IndexedDB is read or written.
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    attr.timeoutMSecs = request.timeout > 0 ? static_cast<unsigned long>(request.timeout * 1000.0) : 0;
    std::vector<std::string> texts;
    for (const auto& [name, value] : split_header_lines(request.headers)) {
      if (browser_owned(name)) continue;
      texts.push_back(name);
      texts.push_back(value);
    }
    std::vector<const char*> headers;
    for (const std::string& t : texts) headers.push_back(t.c_str());
    headers.push_back(nullptr);
    attr.requestHeaders = headers.data();
    if (!p.body.empty()) {
      attr.requestData = p.body.data();
      attr.requestDataSize = p.body.size();
    }
    attr.userData = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    attr.onsuccess = finished;
    attr.onerror = finished;
    p.fetch = emscripten_fetch(&attr, request.url.c_str());
    if (!p.fetch) p.ready = true;  // answered "network" at the next poll
  }

  void poll() override {
    std::vector<std::pair<Done, HttpResponse>> due;
    for (auto it = live().begin(); it != live().end();) {
      Pending& p = it->second;
      if (p.owner == this && p.ready) {
        due.emplace_back(std::move(p.done), std::move(p.response));
        it = live().erase(it);
        --_active;
      } else {
        ++it;
      }
    }
    for (auto& [done, response] : due) done(std::move(response));
  }

  int active() const override { return _active; }

 private:
  struct Pending {
    FetchHttpClient* owner = nullptr;
    emscripten_fetch_t* fetch = nullptr;
    Done done;
    std::string body;  // the request's bytes stay alive until the page has sent them
    HttpResponse response;
    bool ready = false;
  };
  static std::map<uint64_t, Pending>& live() {
    static std::map<uint64_t, Pending> m;
    return m;
  }
  static uint64_t& next_id() {
    static uint64_t n = 1;
    return n;
  }

  static void finished(emscripten_fetch_t* fetch) {
    const uint64_t id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fetch->userData));
    auto it = live().find(id);
    if (it == live().end() || !it->second.owner) {
      if (it != live().end()) live().erase(it);
      emscripten_fetch_close(fetch);
      return;
    }
    Pending& p = it->second;
    HttpResponse& r = p.response;
    // Status 0: no HTTP answer (no connection, time-out, refused by the browser).
    if (fetch->status == 0) {
      r.error = "network";
    } else if (fetch->numBytes > HttpClient::MAX_BODY) {
      r.error = "network";
    } else {
      r.status = fetch->status;
      if (fetch->data && fetch->numBytes > 0) r.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    }
    p.ready = true;
    p.fetch = nullptr;
    emscripten_fetch_close(fetch);
  }

  int _active = 0;
};

}  // namespace

std::unique_ptr<HttpClient> make_http_client() { return std::make_unique<FetchHttpClient>(); }

}  // namespace tw
