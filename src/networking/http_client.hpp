#pragma once
// The small request interface the hosted client speaks through. The desktop build answers it
// with Boost.Beast over plain TCP or TLS (networking/native/http_*.cpp); the browser build puts
// the page's fetch behind the same interface. Everything runs on the main loop: a started
// request makes progress only while poll() is called, and its callback runs inside poll().
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/scheduler.hpp"
#include "core/task.hpp"

namespace tw {

struct HttpRequest {
  std::string method = "POST";
  std::string url;                   // "http://host[:port]/path?query" or "https://..."
  std::vector<std::string> headers;  // whole lines, "Name: value"
  std::string body;
  double timeout = 12.0;             // seconds for the whole exchange
  bool accept_gzip = true;
};

struct HttpResponse {
  int status = 0;     // 0: no HTTP answer came back
  std::string error;  // "network" when status is 0
  std::string body;   // decompressed
};

class HttpClient {
 public:
  // Answers larger than this (also after decompression) count as a broken transfer.
  static constexpr std::size_t MAX_BODY = 32u * 1024u * 1024u;

  using Done = std::function<void(HttpResponse)>;
  virtual ~HttpClient() = default;
  // Starts one exchange; `done` is called exactly once, from a later poll() (never inside
  // start()), also when the request cannot be started.
  virtual void start(HttpRequest request, Done done) = 0;
  // Lets the started exchanges make progress without blocking.
  virtual void poll() = 0;
  // Exchanges started and not yet answered.
  virtual int active() const = 0;
};

// The platform's client: Beast on desktop (networking/native), the page's fetch in the
// browser (engine/platform/web).
std::unique_ptr<HttpClient> make_http_client();

// One exchange awaited frame by frame: polls the client every frame until the answer is in.
Task<HttpResponse> http_send(HttpClient& client, Scheduler& sched, HttpRequest request);

// "scheme://host:port/target" split up; false for anything else.
struct HttpUrl {
  bool tls = false;
  std::string host;
  std::string port;
  std::string target = "/";
};
bool parse_http_url(const std::string& url, HttpUrl& out);

// Header lines split at their first ":" with both parts trimmed; lines without ":" are dropped.
std::vector<std::pair<std::string, std::string>> split_header_lines(const std::vector<std::string>& lines);

}  // namespace tw
