/*
 * Accepts loopback connections, turns each request into a RecordedRequest, passes it to the test's
 * handler and writes the ScriptedReply back, one request per connection. The port is fixed once
 * the constructor returns, but sockets make progress only inside poll(), so a test sets the
 * handler, gives base_url() to the client and then drives both sides from one loop, such as
 * run_task(). The Boost and zlib code sits behind Impl and the macro, so other includers see just
 * the plain types.
 */
#pragma once
// A scripted HTTP server on 127.0.0.1 (an ephemeral port) for the hosted-client tests: it records
// every request and answers what the test's handler says. Polled from the test's frame loop,
// like the client, so everything stays on one thread.
//
// Exactly one test file defines TW_SCRIPTED_SERVER_IMPL before including this header; that file
// alone compiles Beast.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "core/scheduler.hpp"
#include "core/task.hpp"

namespace tw::test {

struct RecordedRequest {
  std::string method;
  std::string target;
  // Keeps order, spelling and repeated headers; the map below holds just the last value of a
  // repeated name.
  std::vector<std::string> header_lines;       // "Name: value", as received
  std::map<std::string, std::string> headers;  // lower-case name -> value
  std::string body;
  Json json;  // the body parsed, null when it is not JSON

  // Expects the name in lower case already. A missing header and one with an empty value both give
  // an empty string.
  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// `hang` is tested first, then `close`; when either is set, the status, body and type are not
// used.
struct ScriptedReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  bool gzip = false;   // send the body gzip-compressed with Content-Encoding: gzip
  bool hang = false;   // never answer (the client's time-out ends it)
  bool close = false;  // close the connection without an answer

  static ScriptedReply json(int status, const Json& body) {
    ScriptedReply r;
    r.status = status;
    r.body = body.dump();
    return r;
  }
  static ScriptedReply text(int status, const std::string& body, const std::string& type = "text/html") {
    ScriptedReply r;
    r.status = status;
    r.body = body;
    r.content_type = type;
    return r;
  }
};

class ScriptedServer {
 public:
  using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

  ScriptedServer();
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string base_url() const;
  void poll();

  // Runs inside poll(). When left empty, requests are answered with status 200 and an empty JSON
  // object.
  Handler handler;
  // A request is stored before the handler runs, so a handler that calls count() sees the current
  // request included.
  std::vector<RecordedRequest> requests;

  // Requests whose target begins with `prefix`.
  int count(const std::string& prefix) const {
    // rfind with position 0 can match only at the start, so the prefix "/a" counts "/a/b" and
    // "/ab" but not "/b/a".
    int n = 0;
    for (const auto& r : requests)
      if (r.target.rfind(prefix, 0) == 0) ++n;
    return n;
  }

 private:
  // Incomplete here, which is why the destructor is defined further down, where unique_ptr can see
  // the full type.
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

// Runs a task to its end: ticks the scheduler a frame at a time and polls the server, for at
// most `wall_seconds` of real time. Answers whether the task finished.
template <class T>
bool run_task(Scheduler& sched, ScriptedServer* server, Task<T>& task, double wall_seconds = 20.0) {
  task.start();
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wall_seconds);
  // Scheduler time advances 1/60 per pass however long the pass really took. With sleeps of 200
  // microseconds, one real second can cover up to about 5000 passes, or 83 units of scheduler
  // time, so long waits inside a task finish quickly.
  double t = sched.now();
  while (!task.done()) {
    if (server) server->poll();
    t += 1.0 / 60.0;
    sched.tick(t);
    // Checked before the deadline, so a task that finishes on the last tick still counts as
    // finished.
    if (task.done()) break;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace tw::test

#ifdef TW_SCRIPTED_SERVER_IMPL
#include <utility>  // before Asio

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <zlib.h>

namespace tw::test {

namespace server_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Compresses in one call. Adding 16 to the 15 window bits makes zlib write a gzip wrapper instead
// of a zlib one.
inline std::string gzip_bytes(const std::string& in) {
  z_stream zs{};
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case size, so a single Z_FINISH call has room to complete; the
  // string is cut to the real length afterwards.
  std::string out(deflateBound(&zs, static_cast<uLong>(in.size())) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// One connection. The pending read or write holds a shared_ptr to it, so it lives until its last
// handler has run and the socket then closes with it. It has to be created through make_shared,
// because start() calls shared_from_this().
struct Session : std::enable_shared_from_this<Session> {
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  http::request<http::string_body> req;
  http::response<http::string_body> res;
  ScriptedServer* owner;
  std::vector<std::shared_ptr<Session>>* parked;

  Session(tcp::socket s, ScriptedServer* o, std::vector<std::shared_ptr<Session>>* p)
      : stream(std::move(s)), owner(o), parked(p) {}

  void start() {
    auto self = shared_from_this();
    http::async_read(stream, buffer, req, [self](beast::error_code ec, std::size_t) {
      if (ec) return;
      self->answer();
    });
  }

  void answer() {
    RecordedRequest r;
    r.method = std::string(req.method_string());
    r.target = std::string(req.target());
    for (const auto& f : req) {
      std::string name(f.name_string());
      std::string value(f.value());
      r.header_lines.push_back(name + ": " + value);
      std::string lname = name;
      for (char& c : lname)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      r.headers[lname] = value;
    }
    r.body = req.body();
    Json parsed;
    if (parse_json(r.body, parsed)) r.json = parsed;
    // Recorded first, then passed by reference into the vector, so the handler's argument stays
    // valid until `requests` grows.
    owner->requests.push_back(r);
    ScriptedReply reply = owner->handler ? owner->handler(owner->requests.back()) : ScriptedReply::json(200, Json::object());
    if (reply.hang) {
      // Without this reference the session would die as the read handler returns, and the client
      // would see a closed connection instead of silence.
      parked->push_back(shared_from_this());
      return;
    }
    if (reply.close) {
      beast::error_code ignored;
      stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
      stream.socket().close(ignored);
      return;
    }
    res.version(11);
    res.result(static_cast<unsigned>(reply.status));
    res.set(http::field::content_type, reply.content_type);
    if (reply.gzip) {
      res.set(http::field::content_encoding, "gzip");
      res.body() = gzip_bytes(reply.body);
    } else {
      res.body() = reply.body;
    }
    res.keep_alive(false);
    // Sets Content-Length from the body, so it has to come after the body is final, compressed or
    // not.
    res.prepare_payload();
    auto self = shared_from_this();
    // `res` is a member because the write needs it to stay alive until completion; `self` sees to
    // that.
    http::async_write(stream, res, [self](beast::error_code, std::size_t) {
      beast::error_code ignored;
      self->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
  }
};

}  // namespace server_detail

// `io` comes first because the acceptor and the parked streams use it; members are destroyed in
// reverse order, so it also goes last.
struct ScriptedServer::Impl {
  server_detail::asio::io_context io;
  server_detail::tcp::acceptor acceptor{io};
  std::vector<std::shared_ptr<server_detail::Session>> parked;
  ScriptedServer* owner = nullptr;
  unsigned short port = 0;

  void accept() {
    acceptor.async_accept([this](boost::beast::error_code ec, server_detail::tcp::socket s) {
      if (!ec) std::make_shared<server_detail::Session>(std::move(s), owner, &parked)->start();
      // Queues the next accept even after a failed one; closing the acceptor ends the chain.
      if (acceptor.is_open()) accept();
    });
  }
};

ScriptedServer::ScriptedServer() : _impl(std::make_unique<Impl>()) {
  namespace sd = server_detail;
  _impl->owner = this;
  // Port 0 lets the system choose a free port, which is read back after the bind.
  sd::tcp::endpoint ep(sd::asio::ip::make_address("127.0.0.1"), 0);
  _impl->acceptor.open(ep.protocol());
  _impl->acceptor.set_option(sd::asio::socket_base::reuse_address(true));
  _impl->acceptor.bind(ep);
  _impl->acceptor.listen();
  _impl->port = _impl->acceptor.local_endpoint().port();
  _impl->accept();
}

ScriptedServer::~ScriptedServer() {
  boost::beast::error_code ignored;
  _impl->acceptor.close(ignored);
  // Drops the connections held open for `hang` replies, which closes their sockets.
  _impl->parked.clear();
}

std::string ScriptedServer::base_url() const { return "http://127.0.0.1:" + std::to_string(_impl->port); }

void ScriptedServer::poll() {
  // A context that has run out of work stays stopped and runs no handlers until it is restarted.
  if (_impl->io.stopped()) _impl->io.restart();
  _impl->io.poll();
}

}  // namespace tw::test
#endif
