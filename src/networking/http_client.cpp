/*
 * Splits a web address into its parts, turns header lines into name and value pairs, and wraps the
 * callback-based client as an awaitable task. The parser fills `out` only on success, so a refused
 * address leaves it untouched.
 */
#include "networking/http_client.hpp"
#include "core/strings.hpp"

#include <string>
#include <optional>

namespace tw {

namespace {

// The limit of five digits keeps the later std::stol in range. An empty text fails, so a colon
// with no port after it is refused.
bool all_digits(const std::string& s) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool parse_http_url(const std::string& url, HttpUrl& out) {
  HttpUrl u;
  std::string rest;
  if (url.rfind("https://", 0) == 0) {
    u.tls = true;
    rest = url.substr(8);
  } else if (url.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else {
    return false;
  }
  // A query or fragment may follow the host without a slash: "host?q=1" gives the target "/?q=1",
  // and "host#top" gives "/".
  size_t slash = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, slash);
  if (slash != std::string::npos) {
    u.target = rest.substr(slash);
    size_t hash = u.target.find('#');
    if (hash != std::string::npos) u.target.resize(hash);
    if (u.target.empty() || u.target[0] != '/') u.target = "/" + u.target;
  }
  // Credentials in the address are not something this client sends.
  if (authority.empty() || authority.find('@') != std::string::npos) return false;
  // Brackets enclose an IPv6 literal, whose own colons would be mistaken for the port separator.
  // The host is stored without them.
  if (authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    u.host = authority.substr(1, close - 1);
    std::string tail = authority.substr(close + 1);
    if (!tail.empty()) {
      if (tail[0] != ':' || !all_digits(tail.substr(1))) return false;
      u.port = tail.substr(1);
    }
  } else {
    size_t colon = authority.rfind(':');
    if (colon != std::string::npos) {
      u.host = authority.substr(0, colon);
      u.port = authority.substr(colon + 1);
      if (!all_digits(u.port)) return false;
    } else {
      u.host = authority;
    }
  }
  if (u.host.empty()) return false;
  for (char c : u.host)
    if (c <= ' ' || c == '/' || c == '\\' || c == 0x7f) return false;
  if (u.port.empty()) u.port = u.tls ? "443" : "80";
  long port = std::stol(u.port);
  // Five digits still allow 65536 to 99999, which are no ports.
  if (port < 1 || port > 65535) return false;
  out = u;
  return true;
}

std::vector<std::pair<std::string, std::string>> split_header_lines(const std::vector<std::string>& lines) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& line : lines) {
    // Only the first colon separates, so a value may contain more of them. Repeated names stay
    // separate pairs in their order.
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = ascii_trim(line.substr(0, colon), " \t\r\n");
    if (name.empty()) continue;
    out.emplace_back(name, ascii_trim(line.substr(colon + 1), " \t\r\n"));
  }
  return out;
}

// The client and the scheduler are held by reference and must outlive the task.
Task<HttpResponse> http_send(HttpClient& client, Scheduler& sched, HttpRequest request) {
  // Shared with the callback, which may outlive this frame if the waiter is destroyed.
  auto result = std::make_shared<std::optional<HttpResponse>>();
  client.start(std::move(request), [result](HttpResponse r) { *result = std::move(r); });
  while (true) {
    // Polling before the wait lets a response that is already there return without losing a frame.
    client.poll();
    if (*result) break;
    co_await sched.next_frame();
  }
  co_return std::move(**result);
}

}  // namespace tw
