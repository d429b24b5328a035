/*
 * Serves the service over HTTP and WebSocket, with or without TLS, and makes its outgoing web
 * requests. Starting opens the listener and spawns the accept and tick coroutines, which make
 * progress only while run() or poll() drives the shared io_context. An accepted socket passes
 * through an optional TLS handshake into a loop that hands requests to the Service, or becomes a
 * realtime socket tied to the channel hub. A connection slot travels with it and is given back
 * when its last holder goes. The connection counts and socket queues have no locks, so one thread
 * at a time may drive the context.
 */
#include <utility>

#include "service/http_server.hpp"

#include <boost/asio.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <optional>

#include "core/log.hpp"

namespace tw::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

namespace {

constexpr const char* kSocketPath = "/realtime/v1/websocket";
constexpr const char* kServerName = "tansywick-service";
// A socket whose reader falls this far behind is closed rather than buffered for.
constexpr size_t kMaxQueuedFrames = 2048;
constexpr size_t kMaxQueuedBytes = 1 << 20;

// Failures of accept that say the process is out of descriptors (or memory for them): the
// listening socket stays readable, so accepting again at once would only spin.
bool out_of_descriptors(const beast::error_code& ec) {
  int v = ec.value();
  // The same number means something else in another error category, so the category is checked as
  // well.
  return ec.category() == boost::system::system_category() &&
         (v == EMFILE || v == ENFILE || v == ENOBUFS || v == ENOMEM);
}

std::string peer_address(const tcp::socket& socket) {
  beast::error_code ec;
  auto ep = socket.remote_endpoint(ec);
  if (ec) return "";
  std::string out, text = ep.address().to_string();
  return normalise_address(text, out) ? out : text;
}

// Splits at the first "?": "/a?x=1?y" gives "/a" and "x=1?y".
std::pair<std::string, std::string> split_target(beast::string_view target) {
  std::string t(target);
  size_t q = t.find('?');
  if (q == std::string::npos) return {t, ""};
  return {t.substr(0, q), t.substr(q + 1)};
}

}  // namespace

struct HttpServer::Impl {
  explicit Impl(Service& s) : svc(s), acceptor(ioc), ticker(ioc), accept_pause(ioc) {}
  Service& svc;
  // The acceptor and timers below are built on this context, so it has to be declared ahead of
  // them.
  asio::io_context ioc{1};
  tcp::acceptor acceptor;
  asio::steady_timer ticker;
  asio::steady_timer accept_pause;
  std::optional<asio::signal_set> signals;
  // Empty means plain HTTP; accept_loop() chooses the kind of session by it.
  std::optional<asio::ssl::context> tls;
  int port = 0;
  // Open connections by client address: sockets by their peer, unless the peer is a trusted
  // proxy; realtime sockets through a proxy by the address it forwards for.
  std::map<std::string, int> open_by_address;
  // When a refusal was last logged for an address, which limits that warning to about one a minute
  // for each.
  std::map<std::string, std::chrono::steady_clock::time_point> refusal_logged;
  uint64_t next_socket = 0;

  // Compares plain text, so the configured addresses have to be in the canonical form that
  // peer_address() gives.
  bool trusted(const std::string& address) const {
    const auto& t = svc.config().trusted_proxies;
    return std::find(t.begin(), t.end(), address) != t.end();
  }
  // One more connection from `address`, unless it already has the most allowed; the slot is
  // given back when the returned holder goes.
  std::shared_ptr<void> take_slot(const std::string& address);

  awaitable<void> accept_loop();
  awaitable<void> tick_loop();
  awaitable<void> tls_session(tcp::socket socket, std::shared_ptr<void> slot);
  template <class Stream>
  awaitable<void> http_session(Stream stream, std::string peer, std::shared_ptr<void> slot);
  template <class Stream>
  awaitable<void> ws_session(Stream stream, http::request<http::string_body> req, std::string client);
  awaitable<void> fetch(std::string url, double timeout, std::function<void(int, std::string)> done);
};

std::shared_ptr<void> HttpServer::Impl::take_slot(const std::string& address) {
  // Creates the entry with 0 for a new address. With a limit of 32, the 32nd connection finds 31
  // and is let in, and the 33rd finds 32 and is refused.
  int& n = open_by_address[address];
  if (n >= svc.config().max_connections_per_address) {
    // A count of 0 can be refused only when the limit is 0 or less; the entry just made is then
    // taken out again.
    if (n == 0) open_by_address.erase(address);
    auto now = std::chrono::steady_clock::now();
    auto& last = refusal_logged[address];
    if (now - last > std::chrono::minutes(1)) {
      last = now;
      log::warn("Connection limit: " + address + " has " + std::to_string(svc.config().max_connections_per_address) +
                " connections open; further ones are closed");
    }
    return nullptr;
  }
  ++n;
  // The pointer serves only to make the holder non-null. The deleter does not free it but lowers
  // the count, once, when the last copy of the holder goes.
  return std::shared_ptr<void>(static_cast<void*>(this), [this, address](void*) {
    auto it = open_by_address.find(address);
    if (it != open_by_address.end() && --it->second <= 0) open_by_address.erase(it);
  });
}

namespace {

// One realtime socket and its outgoing frames. Beast allows one write at a time on a stream, so
// send() queues and write_next() writes the front frame, starting the next from its completion
// handler.
template <class Stream>
struct WsConn : std::enable_shared_from_this<WsConn<Stream>> {
  explicit WsConn(Stream&& s) : ws(std::move(s)) {}
  websocket::stream<Stream> ws;
  // The front frame is the one being written and stays here until its handler runs, because the
  // write refers to its memory. Adding to the back of a deque leaves that memory in place.
  std::deque<std::string> queue;
  size_t queued_bytes = 0;  // of the frames after the one being written
  bool writing = false;
  bool gone = false;
  bool too_slow = false;

  void send(const std::string& text) {
    if (gone) return;
    // An empty queue skips the limits, so a single frame is sent whatever its size.
    if (!queue.empty() && (queue.size() >= kMaxQueuedFrames || queued_bytes + text.size() > kMaxQueuedBytes)) {
      gone = true;
      too_slow = true;
      beast::error_code ec;
      // Closing the socket makes the pending read in ws_session() fail, and that ends the session
      // and tells the hub.
      beast::get_lowest_layer(ws).socket().close(ec);
      return;
    }
    // Counts only frames that have to wait. Sending 10 bytes and then 20 gives 20; when the first
    // is written, the second becomes the front and the count returns to 0.
    if (!queue.empty()) queued_bytes += text.size();
    queue.push_back(text);
    if (!writing) write_next();
  }
  void write_next() {
    writing = true;
    ws.text(true);
    // The handler holds a shared pointer, so the connection lives until the write ends even if the
    // session is over by then.
    ws.async_write(asio::buffer(queue.front()), [self = this->shared_from_this()](beast::error_code ec, size_t) {
      self->queue.pop_front();
      if (!self->queue.empty()) self->queued_bytes -= self->queue.front().size();
      // After a failed write the rest of the queue is left unsent, and `gone` makes send() drop
      // what still comes.
      if (ec) {
        self->writing = false;
        self->gone = true;
        return;
      }
      if (self->queue.empty()) self->writing = false;
      else self->write_next();
    });
  }
};

}  // namespace

// Runs one realtime socket from the upgrade to its end: texts read go to the hub, and texts from
// the hub go out through WsConn::send().
template <class Stream>
awaitable<void> HttpServer::Impl::ws_session(Stream stream, http::request<http::string_body> req,
                                             std::string client) {
  auto conn = std::make_shared<WsConn<Stream>>(std::move(stream));
  // The 30-second limit set for the HTTP request would otherwise still run and cut the socket off.
  // The WebSocket layer's own timeouts take over.
  beast::get_lowest_layer(conn->ws).expires_never();
  conn->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  conn->ws.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& res) { res.set(http::field::server, kServerName); }));
  conn->ws.read_message_max(svc.config().max_frame_bytes);
  beast::error_code ec;
  // The upgrade request was already read by http_session(), so it is passed in instead of being
  // read from the stream.
  co_await conn->ws.async_accept(req, asio::redirect_error(use_awaitable, ec));
  if (ec) co_return;
  std::weak_ptr<WsConn<Stream>> weak = conn;
  // The hub gets a weak pointer, so it does not keep a finished connection alive, and a text that
  // comes too late is dropped.
  ChannelHub::ConnId id = svc.hub().open([weak](const std::string& text) {
    if (auto c = weak.lock()) c->send(text);
  });
  auto opened = std::chrono::steady_clock::now();
  log::info("Realtime: socket " + std::to_string(id) + " opened from " + client + " (" +
            std::to_string(svc.hub().connection_count()) + " open)");
  beast::flat_buffer buffer;
  for (;;) {
    co_await conn->ws.async_read(buffer, asio::redirect_error(use_awaitable, ec));
    if (ec) break;
    std::string text = beast::buffers_to_string(buffer.data());
    // The buffer is emptied before the next read, which would otherwise append its frame to this
    // one.
    buffer.consume(buffer.size());
    svc.hub().receive(id, text);
  }
  // The slow reader is tested first, because send() closing the socket shows up here as an
  // ordinary read error.
  std::string why = conn->too_slow                               ? "it stopped reading"
                    : ec == websocket::error::message_too_big    ? "a frame over the size limit"
                    : ec == websocket::error::closed             ? "closed by the client"
                                                                 : ec.message();
  // Set before the hub is told, so anything the hub still sends to this socket while closing it is
  // dropped.
  conn->gone = true;
  svc.hub().closed(id);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
  log::info("Realtime: socket " + std::to_string(id) + " closed (" + why + ") after " +
            std::to_string(static_cast<int64_t>(secs)) + " s");
}

// Answers requests on one connection until either side ends it. `slot` is a parameter so that it
// stays held for as long as this coroutine lives, including the time spent in ws_session().
template <class Stream>
awaitable<void> HttpServer::Impl::http_session(Stream stream, std::string peer, std::shared_ptr<void> slot) {
  beast::error_code ec;
  // Kept across requests, because a read can already take in the start of the next one.
  beast::flat_buffer buffer;
  for (;;) {
    // A parser serves one message, so each request gets a new one with its own limits.
    http::request_parser<http::string_body> parser;
    parser.body_limit(svc.config().max_body_bytes);
    parser.header_limit(16 * 1024);
    // Covers the wait for the request as well as reading it, so an idle kept-alive connection also
    // ends after 30 seconds.
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(30));
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
    // Here the client has gone or run out of time, so no answer is written. Other errors get a 413
    // or 400 below.
    if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == beast::error::timeout ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted)
      break;
    HttpResponse out;
    // Stays false after a failed read: the rest of the bad request may still be in the stream, and
    // the next one could not be found in it.
    bool keep_alive = false;
    unsigned version = 11;
    http::request<http::string_body> req;
    if (ec == http::error::body_limit) {
      out = HttpResponse::json(413, Json{{"ok", false}, {"error", "bad_payload"}, {"detail", "body too large"}});
    } else if (ec) {
      out = HttpResponse::json(400, Json{{"ok", false}, {"error", "bad_request"}});
    } else {
      req = parser.release();
      keep_alive = req.keep_alive();
      version = req.version();
      auto [path, query] = split_target(req.target());
      std::string forwarded;
      // The header may come several times. The values are joined in order, so "a" and "b, c"
      // become "a,b, c" and forwarded_client() can walk them as one list from the right.
      auto range = req.equal_range("X-Forwarded-For");
      for (auto f = range.first; f != range.second; ++f)
        forwarded += (forwarded.empty() ? "" : ",") + std::string(f->value());
      std::string client = forwarded_client(peer, forwarded, svc.config().trusted_proxies);
      if (websocket::is_upgrade(req)) {
        auto q = parse_query(query);
        // Through a proxy the realtime socket counts for the client it serves.
        std::shared_ptr<void> client_slot = client != peer ? take_slot(client) : slot;
        if (path != kSocketPath) {
          out = HttpResponse::json(404, Json{{"ok", false}, {"error", "not_found"}});
        } else if (q["apikey"] != svc.config().anon_key) {
          out = HttpResponse::json(401, Json{{"message", "Invalid API key"}});
        } else if (!client_slot) {
          out = HttpResponse::json(429, Json{{"message", "Too many connections"}});
        } else {
          // Awaited rather than spawned, so `slot` and `client_slot` stay held until the realtime
          // socket ends. The stream has been moved away, so nothing after this may touch it.
          co_await ws_session(std::move(stream), std::move(req), client);
          co_return;
        }
        // A refused upgrade gets its answer and then the connection closes.
        keep_alive = false;
      } else {
        HttpRequest hr;
        hr.method = std::string(req.method_string());
        hr.path = path;
        hr.query = parse_query(query);
        for (auto& f : req) {
          // Names are lower-cased so that a lookup needs one spelling. When a header is repeated,
          // its last value stays.
          std::string name(f.name_string());
          for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
          hr.headers[name] = std::string(f.value());
        }
        // The address has been worked out above; without this header the service is left with
        // `client_address` alone.
        hr.headers.erase("x-forwarded-for");
        hr.body = std::move(req.body());
        hr.client_address = client;
        // Runs on the thread that drives the context, so other sockets wait until it returns.
        out = svc.handle(hr);
      }
    }
    http::response<http::string_body> res{static_cast<http::status>(out.status), version};
    res.set(http::field::server, kServerName);
    for (auto& [k, v] : out.headers) res.set(k, v);
    res.body() = std::move(out.body);
    res.keep_alive(keep_alive);
    // Sets Content-Length from the body, so it has to come after the body is in place.
    res.prepare_payload();
    // The write gets 30 seconds of its own, whatever the reading and handling took.
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(30));
    co_await http::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
    if (ec || !keep_alive) break;
  }
  // Ends the sending side, so the client sees the end of the stream after the last answer. The
  // socket itself closes when the stream is destroyed.
  beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_send, ec);
}

// Does the handshake in its own coroutine, so a slow client does not hold up accept_loop(). If the
// handshake fails, returning gives the slot back.
awaitable<void> HttpServer::Impl::tls_session(tcp::socket socket, std::shared_ptr<void> slot) {
  beast::error_code ec;
  // Read now, because the socket is moved into the stream on the next line.
  std::string address = peer_address(socket);
  beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *tls);
  beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(30));
  co_await stream.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(use_awaitable, ec));
  if (ec) co_return;
  co_await http_session(std::move(stream), std::move(address), std::move(slot));
}

awaitable<void> HttpServer::Impl::accept_loop() {
  auto pause = std::chrono::milliseconds(0);
  for (;;) {
    beast::error_code ec;
    tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(use_awaitable, ec));
    // stop() closes the acceptor, which ends the loop here or after the pause below.
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
    if (ec) {
      // Waits before the next try, longer each time up to a second, instead of spinning on a
      // listening socket that stays readable.
      bool first = pause.count() == 0;
      // The waits go 20, 40, 80, 160, 320, 640 and then 1000 ms. Only the first failure in a row
      // is logged, and the next success sets the pause back to 0.
      pause = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(1000),
                                                  first ? std::chrono::milliseconds(20) : pause * 2);
      if (first) {
        log::warn(out_of_descriptors(ec) ? "Out of file descriptors (" + ec.message() + "): new connections wait"
                                         : "Accepting a connection failed: " + ec.message());
      }
      accept_pause.expires_after(pause);
      co_await accept_pause.async_wait(asio::redirect_error(use_awaitable, ec));
      if (!acceptor.is_open()) co_return;
      continue;
    }
    if (pause.count() > 0) {
      log::info("Accepting connections again");
      pause = std::chrono::milliseconds(0);
    }
    // Patches and answers are small frames that should leave at once.
    socket.set_option(tcp::no_delay(true), ec);
    std::string peer = peer_address(socket);
    // A trusted proxy gets a holder that counts nothing, since it carries many clients. It is
    // still non-null, so null keeps its one meaning of refused.
    std::shared_ptr<void> slot = trusted(peer) ? std::make_shared<int>(0) : take_slot(peer);
    if (!slot) {
      // Closed without an HTTP answer, before any handshake or session is started for it.
      socket.close(ec);
      continue;
    }
    if (tls) {
      asio::co_spawn(ioc, tls_session(std::move(socket), std::move(slot)), asio::detached);
    } else {
      asio::co_spawn(ioc, http_session(beast::tcp_stream(std::move(socket)), std::move(peer), std::move(slot)),
                     asio::detached);
    }
  }
}

awaitable<void> HttpServer::Impl::tick_loop() {
  for (;;) {
    // Set again after each tick has finished, so ticks do not overlap, and a long one delays the
    // next instead of being followed by several at once.
    ticker.expires_after(std::chrono::seconds(1));
    beast::error_code ec;
    co_await ticker.async_wait(asio::redirect_error(use_awaitable, ec));
    if (ec) co_return;
    svc.tick();
  }
}

HttpServer::HttpServer(Service& service) : _impl(std::make_unique<Impl>(service)) {}
HttpServer::~HttpServer() = default;

// Sets up TLS if asked for, opens the listening socket and spawns the two loops. False with a
// message when a step fails; the loops are spawned only once listening works, and they do nothing
// until run() or poll() is called.
bool HttpServer::start(std::string& error) {
  const ServiceConfig& cfg = _impl->svc.config();
  beast::error_code ec;
  // make_address() takes numeric addresses only, so the name "localhost" is turned into one first.
  auto addr = asio::ip::make_address(cfg.listen_address == "localhost" ? "127.0.0.1" : cfg.listen_address, ec);
  if (ec) {
    error = "bad listen address " + cfg.listen_address;
    return false;
  }
  // One of the two files is enough to ask for TLS. The other is then reported as not set, instead
  // of the service falling back to plain HTTP.
  if (!cfg.tls_cert_file.empty() || !cfg.tls_key_file.empty()) {
    for (const auto& [what, file] : {std::pair<const char*, std::string>{"certificate", cfg.tls_cert_file},
                                     std::pair<const char*, std::string>{"key", cfg.tls_key_file}}) {
      // Opened here first so that the message can say which file is missing or unreadable.
      std::ifstream in(file);
      if (file.empty() || !in) {
        error = std::string("cannot read the TLS ") + what + " file " + (file.empty() ? "(not set)" : file);
        return false;
      }
    }
    _impl->tls.emplace(asio::ssl::context::tls_server);
    auto& ctx = *_impl->tls;
    ctx.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                    asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    ctx.use_certificate_chain_file(cfg.tls_cert_file, ec);
    if (!ec) ctx.use_private_key_file(cfg.tls_key_file, asio::ssl::context::pem, ec);
    if (ec) {
      error = "cannot use the TLS certificate " + cfg.tls_cert_file + " and key " + cfg.tls_key_file + ": " + ec.message();
      // Leaves no half-built context behind, since a set `tls` means that TLS is in use.
      _impl->tls.reset();
      return false;
    }
  }
  tcp::endpoint ep(addr, static_cast<unsigned short>(cfg.port));
  auto& acc = _impl->acceptor;
  acc.open(ep.protocol(), ec);
  // Lets the service bind its port again soon after a restart, while old connections still linger.
  // Each step runs only if the last one worked, so `ec` holds the first failure.
  if (!ec) acc.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acc.bind(ep, ec);
  if (!ec) acc.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + cfg.listen_address + ":" + std::to_string(cfg.port) + ": " + ec.message();
    return false;
  }
  // Read back from the socket, because a configured port of 0 lets the system choose one.
  _impl->port = acc.local_endpoint().port();
  if (!_impl->tls && !addr.is_loopback())
    log::warn("Plain HTTP on " + cfg.listen_address + ", which is not a loopback address: passwords and tokens "
              "cross the network unencrypted. Set tls_cert_file and tls_key_file, or listen on 127.0.0.1 "
              "behind a TLS proxy.");
  asio::co_spawn(_impl->ioc, _impl->accept_loop(), asio::detached);
  asio::co_spawn(_impl->ioc, _impl->tick_loop(), asio::detached);
  return true;
}

int HttpServer::port() const { return _impl->port; }

// Blocks until stop() is called, or with `handle_signals` until SIGINT or SIGTERM arrives.
void HttpServer::run(bool handle_signals) {
  if (handle_signals) {
    _impl->signals.emplace(_impl->ioc, SIGINT, SIGTERM);
    _impl->signals->async_wait([this](const beast::error_code&, int) { stop(); });
  }
  _impl->ioc.run();
}

// Runs whatever is ready and returns without waiting, for a caller with its own loop. A stopped
// context runs nothing until it is restarted.
void HttpServer::poll() {
  if (_impl->ioc.stopped()) _impl->ioc.restart();
  _impl->ioc.poll();
}

// Ends the accept and tick loops and makes run() return without waiting for open sessions to
// finish. The acceptor and timers are not thread-safe, so this belongs on the thread that drives
// the context.
void HttpServer::stop() {
  beast::error_code ec;
  _impl->acceptor.close(ec);
  _impl->ticker.cancel();
  _impl->accept_pause.cancel();
  _impl->ioc.stop();
}

// ---- outgoing requests ----

namespace {

// Sends one request on a connected stream and waits for the answer by running `ioc` for at most
// `timeout` seconds. Gives the status and body, or 0 and an empty body on any failure. The
// handlers refer to locals here, so the caller must not run `ioc` again afterwards.
template <class Stream>
std::pair<int, std::string> exchange(asio::io_context& ioc, Stream& stream, const std::string& method,
                                     const std::string& host, const std::string& target,
                                     const std::string& body, double timeout) {
  http::request<http::string_body> req{method == "GET" ? http::verb::get : http::verb::post, target, 11};
  req.set(http::field::host, host);
  req.set(http::field::user_agent, "tansywick-service");
  if (method != "GET") {
    req.set(http::field::content_type, "application/x-www-form-urlencoded");
    req.body() = body;
  }
  req.prepare_payload();
  http::response_parser<http::string_body> parser;
  parser.body_limit(1 << 20);
  beast::flat_buffer buffer;
  int status = 0;
  std::string out;
  // Starts as a timeout, so it still says so when the time is up before either handler has
  // finished.
  beast::error_code result = asio::error::timed_out;
  http::async_write(stream, req, [&](beast::error_code ec, size_t) {
    if (ec) {
      result = ec;
      return;
    }
    http::async_read(stream, buffer, parser, [&](beast::error_code ec2, size_t) {
      result = ec2;
      if (!ec2) {
        status = static_cast<int>(parser.get().result_int());
        out = parser.get().body();
      }
    });
  });
  ioc.run_for(std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000)));
  if (result) return {0, ""};
  return {status, out};
}

}  // namespace

namespace {

struct UrlParts {
  bool tls = false;
  std::string host, port, hostport, target;
};

// Splits an http or https address and refuses other schemes and an empty host. After an https
// scheme, "h:8443/keys" gives host "h", port "8443", hostport "h:8443" and target "/keys". Without
// a port it is 443 or 80, and without a path the target is "/".
bool split_url(const std::string& url, UrlParts& u) {
  std::string rest;
  if (url.rfind("https://", 0) == 0) {
    u.tls = true;
    rest = url.substr(8);
  } else if (url.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else {
    return false;
  }
  size_t slash = rest.find('/');
  // Kept whole for the Host header, which has to name a port that is not the default; connecting
  // needs host and port apart.
  u.hostport = rest.substr(0, slash);
  u.target = slash == std::string::npos ? "/" : rest.substr(slash);
  u.host = u.hostport;
  u.port = u.tls ? "443" : "80";
  size_t colon = u.hostport.rfind(':');
  if (colon != std::string::npos) {
    u.host = u.hostport.substr(0, colon);
    u.port = u.hostport.substr(colon + 1);
  }
  return !u.host.empty();
}

// Checks the server's certificate chain against the system's trusted authorities. Whether the
// certificate is for the right host is a separate check, which both fetch functions add.
asio::ssl::context client_tls() {
  asio::ssl::context ctx(asio::ssl::context::tls_client);
  ctx.set_default_verify_paths();
  ctx.set_verify_mode(asio::ssl::verify_peer);
  return ctx;
}

}  // namespace

std::pair<int, std::string> HttpServer::fetch(const std::string& method, const std::string& url,
                                              const std::string& form_body, double timeout) {
  UrlParts u;
  if (!split_url(url, u)) return {0, ""};
  // A context of its own, so this blocking call runs none of the server's handlers while it waits.
  asio::io_context ioc;
  tcp::resolver resolver(ioc);
  beast::error_code ec;
  auto results = resolver.resolve(u.host, u.port, ec);
  if (ec) return {0, ""};
  if (!u.tls) {
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000)));
    stream.connect(results, ec);
    if (ec) return {0, ""};
    stream.socket().set_option(tcp::no_delay(true), ec);
    return exchange(ioc, stream, method, u.hostport, u.target, form_body, timeout);
  }
  asio::ssl::context ctx = client_tls();
  beast::ssl_stream<beast::tcp_stream> stream(ioc, ctx);
  // Names the host in the handshake, so that a server with several certificates can send the
  // matching one.
  if (!SSL_set_tlsext_host_name(stream.native_handle(), u.host.c_str())) return {0, ""};
  stream.set_verify_callback(asio::ssl::host_name_verification(u.host));
  beast::get_lowest_layer(stream).expires_after(std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000)));
  beast::get_lowest_layer(stream).connect(results, ec);
  if (ec) return {0, ""};
  beast::get_lowest_layer(stream).socket().set_option(tcp::no_delay(true), ec);
  stream.handshake(asio::ssl::stream_base::client, ec);
  if (ec) return {0, ""};
  return exchange(ioc, stream, method, u.hostport, u.target, form_body, timeout);
}

// Fetches with GET on the server's own context, without blocking it. The parameters are taken by
// value because the coroutine outlives the call that started it.
awaitable<void> HttpServer::Impl::fetch(std::string url, double timeout, std::function<void(int, std::string)> done) {
  // `done` runs exactly once: with the answer, or when the time is up, whichever is first.
  auto pending = std::make_shared<std::function<void(int, std::string)>>(std::move(done));
  auto finish = [pending](int status, std::string body) {
    if (!*pending) return;
    // Emptied before the call, so a second finish(), even one made from inside `done`, finds
    // nothing to run.
    auto f = std::move(*pending);
    *pending = nullptr;
    f(status, std::move(body));
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000));
  // A timer of its own is needed because the stream's deadline does not cover the name lookup.
  auto timer = std::make_shared<asio::steady_timer>(ioc, deadline);
  timer->async_wait([finish](const beast::error_code& ec) {
    // A cancelled wait comes with an error and reports nothing.
    if (!ec) finish(0, "");
  });
  UrlParts u;
  if (!split_url(url, u)) {
    finish(0, "");
    timer->cancel();
    co_return;
  }
  beast::error_code ec;
  tcp::resolver resolver(ioc);
  auto results = co_await resolver.async_resolve(u.host, u.port, asio::redirect_error(use_awaitable, ec));
  // The time may have run out during the lookup. `done` has then already run, finish() does
  // nothing, and no connection is opened.
  if (ec || !*pending) {
    finish(0, "");
    timer->cancel();
    co_return;
  }
  http::request<http::string_body> req{http::verb::get, u.target, 11};
  req.set(http::field::host, u.hostport);
  req.set(http::field::user_agent, kServerName);
  http::response_parser<http::string_body> parser;
  parser.body_limit(1 << 20);
  beast::flat_buffer buffer;
  if (!u.tls) {
    beast::tcp_stream stream(ioc);
    // The same deadline as the timer, so the connection is given up when the answer is no longer
    // wanted.
    stream.expires_at(deadline);
    co_await stream.async_connect(results, asio::redirect_error(use_awaitable, ec));
    if (!ec) stream.socket().set_option(tcp::no_delay(true), ec);
    if (!ec) co_await http::async_write(stream, req, asio::redirect_error(use_awaitable, ec));
    if (!ec) co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
  } else {
    asio::ssl::context ctx = client_tls();
    beast::ssl_stream<beast::tcp_stream> stream(ioc, ctx);
    // Recorded as an error instead of returning, so that this case also reaches finish() and the
    // timer's cancel at the end.
    if (!SSL_set_tlsext_host_name(stream.native_handle(), u.host.c_str())) ec = asio::error::invalid_argument;
    stream.set_verify_callback(asio::ssl::host_name_verification(u.host));
    beast::get_lowest_layer(stream).expires_at(deadline);
    if (!ec) co_await beast::get_lowest_layer(stream).async_connect(results, asio::redirect_error(use_awaitable, ec));
    if (!ec) beast::get_lowest_layer(stream).socket().set_option(tcp::no_delay(true), ec);
    if (!ec) co_await stream.async_handshake(asio::ssl::stream_base::client, asio::redirect_error(use_awaitable, ec));
    if (!ec) co_await http::async_write(stream, req, asio::redirect_error(use_awaitable, ec));
    if (!ec) co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
  }
  // A response with any status counts as an answer; 0 stands for no complete response.
  if (ec) finish(0, "");
  else finish(static_cast<int>(parser.get().result_int()), parser.get().body());
  timer->cancel();
}

// Returns without waiting for the answer. `done` is called on the thread that drives the server's
// context, so it can use the same state as the request handlers without a lock.
void HttpServer::fetch_async(const std::string& url, double timeout, std::function<void(int, std::string)> done) {
  asio::co_spawn(_impl->ioc, _impl->fetch(url, timeout, std::move(done)), asio::detached);
}

}  // namespace tw::service
