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

#include <chrono>
#include <deque>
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
// A socket whose partner stops reading is cut off rather than buffered without end.
constexpr size_t kMaxQueuedFrames = 2048;

std::pair<std::string, std::string> split_target(beast::string_view target) {
  std::string t(target);
  size_t q = t.find('?');
  if (q == std::string::npos) return {t, ""};
  return {t.substr(0, q), t.substr(q + 1)};
}

}  // namespace

struct HttpServer::Impl {
  explicit Impl(Service& s) : svc(s), acceptor(ioc), ticker(ioc) {}
  Service& svc;
  asio::io_context ioc{1};
  tcp::acceptor acceptor;
  asio::steady_timer ticker;
  std::optional<asio::signal_set> signals;
  std::optional<asio::ssl::context> tls;
  int port = 0;

  awaitable<void> accept_loop();
  awaitable<void> tick_loop();
  awaitable<void> tls_session(tcp::socket socket);
  template <class Stream>
  awaitable<void> http_session(Stream stream, std::string address);
  template <class Stream>
  awaitable<void> ws_session(Stream stream, http::request<http::string_body> req);
};

namespace {

template <class Stream>
struct WsConn : std::enable_shared_from_this<WsConn<Stream>> {
  explicit WsConn(Stream&& s) : ws(std::move(s)) {}
  websocket::stream<Stream> ws;
  std::deque<std::string> queue;
  bool writing = false;
  bool gone = false;

  void send(const std::string& text) {
    if (gone) return;
    if (queue.size() >= kMaxQueuedFrames) {
      gone = true;
      beast::error_code ec;
      beast::get_lowest_layer(ws).socket().close(ec);
      return;
    }
    queue.push_back(text);
    if (!writing) write_next();
  }
  void write_next() {
    writing = true;
    ws.text(true);
    ws.async_write(asio::buffer(queue.front()), [self = this->shared_from_this()](beast::error_code ec, size_t) {
      self->queue.pop_front();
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

template <class Stream>
awaitable<void> HttpServer::Impl::ws_session(Stream stream, http::request<http::string_body> req) {
  auto conn = std::make_shared<WsConn<Stream>>(std::move(stream));
  beast::get_lowest_layer(conn->ws).expires_never();
  conn->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  conn->ws.read_message_max(svc.config().max_frame_bytes);
  beast::error_code ec;
  co_await conn->ws.async_accept(req, asio::redirect_error(use_awaitable, ec));
  if (ec) co_return;
  std::weak_ptr<WsConn<Stream>> weak = conn;
  ChannelHub::ConnId id = svc.hub().open([weak](const std::string& text) {
    if (auto c = weak.lock()) c->send(text);
  });
  beast::flat_buffer buffer;
  for (;;) {
    co_await conn->ws.async_read(buffer, asio::redirect_error(use_awaitable, ec));
    if (ec) break;
    std::string text = beast::buffers_to_string(buffer.data());
    buffer.consume(buffer.size());
    svc.hub().receive(id, text);
  }
  if (ec == websocket::error::message_too_big) log::warn("Realtime: a frame over the size limit closed its socket");
  conn->gone = true;
  svc.hub().closed(id);
}

template <class Stream>
awaitable<void> HttpServer::Impl::http_session(Stream stream, std::string address) {
  beast::error_code ec;
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(svc.config().max_body_bytes);
    parser.header_limit(16 * 1024);
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(30));
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
    if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == beast::error::timeout ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted)
      break;
    HttpResponse out;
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
      if (websocket::is_upgrade(req)) {
        auto q = parse_query(query);
        if (path != kSocketPath) {
          out = HttpResponse::json(404, Json{{"ok", false}, {"error", "not_found"}});
        } else if (q["apikey"] != svc.config().anon_key) {
          out = HttpResponse::json(401, Json{{"message", "Invalid API key"}});
        } else {
          co_await ws_session(std::move(stream), std::move(req));
          co_return;
        }
        keep_alive = false;
      } else {
        HttpRequest hr;
        hr.method = std::string(req.method_string());
        hr.path = path;
        hr.query = parse_query(query);
        for (auto& f : req) {
          std::string name(f.name_string());
          for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
          hr.headers[name] = std::string(f.value());
        }
        hr.body = std::move(req.body());
        hr.client_address = address;
        out = svc.handle(hr);
      }
    }
    http::response<http::string_body> res{static_cast<http::status>(out.status), version};
    res.set(http::field::server, "tansywick-service");
    for (auto& [k, v] : out.headers) res.set(k, v);
    res.body() = std::move(out.body);
    res.keep_alive(keep_alive);
    res.prepare_payload();
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(30));
    co_await http::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
    if (ec || !keep_alive) break;
  }
  beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_send, ec);
}

awaitable<void> HttpServer::Impl::tls_session(tcp::socket socket) {
  beast::error_code ec;
  std::string address = socket.remote_endpoint(ec).address().to_string();
  beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *tls);
  beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(30));
  co_await stream.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(use_awaitable, ec));
  if (ec) co_return;
  co_await http_session(std::move(stream), std::move(address));
}

awaitable<void> HttpServer::Impl::accept_loop() {
  for (;;) {
    beast::error_code ec;
    tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(use_awaitable, ec));
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
    if (ec) continue;
    if (tls) {
      asio::co_spawn(ioc, tls_session(std::move(socket)), asio::detached);
    } else {
      std::string address = socket.remote_endpoint(ec).address().to_string();
      asio::co_spawn(ioc, http_session(beast::tcp_stream(std::move(socket)), std::move(address)), asio::detached);
    }
  }
}

awaitable<void> HttpServer::Impl::tick_loop() {
  for (;;) {
    ticker.expires_after(std::chrono::seconds(1));
    beast::error_code ec;
    co_await ticker.async_wait(asio::redirect_error(use_awaitable, ec));
    if (ec) co_return;
    svc.tick();
  }
}

HttpServer::HttpServer(Service& service) : _impl(std::make_unique<Impl>(service)) {}
HttpServer::~HttpServer() = default;

bool HttpServer::start(std::string& error) {
  const ServiceConfig& cfg = _impl->svc.config();
  beast::error_code ec;
  auto addr = asio::ip::make_address(cfg.listen_address, ec);
  if (ec) {
    error = "bad listen address " + cfg.listen_address;
    return false;
  }
  if (!cfg.tls_cert_file.empty() || !cfg.tls_key_file.empty()) {
    _impl->tls.emplace(asio::ssl::context::tls_server);
    auto& ctx = *_impl->tls;
    ctx.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                    asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    ctx.use_certificate_chain_file(cfg.tls_cert_file, ec);
    if (!ec) ctx.use_private_key_file(cfg.tls_key_file, asio::ssl::context::pem, ec);
    if (ec) {
      error = "cannot use the TLS certificate " + cfg.tls_cert_file + " and key " + cfg.tls_key_file + ": " + ec.message();
      _impl->tls.reset();
      return false;
    }
  }
  tcp::endpoint ep(addr, static_cast<unsigned short>(cfg.port));
  auto& acc = _impl->acceptor;
  acc.open(ep.protocol(), ec);
  if (!ec) acc.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acc.bind(ep, ec);
  if (!ec) acc.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + cfg.listen_address + ":" + std::to_string(cfg.port) + ": " + ec.message();
    return false;
  }
  _impl->port = acc.local_endpoint().port();
  asio::co_spawn(_impl->ioc, _impl->accept_loop(), asio::detached);
  asio::co_spawn(_impl->ioc, _impl->tick_loop(), asio::detached);
  return true;
}

int HttpServer::port() const { return _impl->port; }

void HttpServer::run(bool handle_signals) {
  if (handle_signals) {
    _impl->signals.emplace(_impl->ioc, SIGINT, SIGTERM);
    _impl->signals->async_wait([this](const beast::error_code&, int) { stop(); });
  }
  _impl->ioc.run();
}

void HttpServer::poll() {
  if (_impl->ioc.stopped()) _impl->ioc.restart();
  _impl->ioc.poll();
}

void HttpServer::stop() {
  beast::error_code ec;
  _impl->acceptor.close(ec);
  _impl->ticker.cancel();
  _impl->ioc.stop();
}

// ---- outgoing requests ----

namespace {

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

std::pair<int, std::string> HttpServer::fetch(const std::string& method, const std::string& url,
                                              const std::string& form_body, double timeout) {
  bool tls;
  std::string rest;
  if (url.rfind("https://", 0) == 0) {
    tls = true;
    rest = url.substr(8);
  } else if (url.rfind("http://", 0) == 0) {
    tls = false;
    rest = url.substr(7);
  } else {
    return {0, ""};
  }
  size_t slash = rest.find('/');
  std::string hostport = rest.substr(0, slash);
  std::string target = slash == std::string::npos ? "/" : rest.substr(slash);
  std::string host = hostport, port = tls ? "443" : "80";
  size_t colon = hostport.rfind(':');
  if (colon != std::string::npos) {
    host = hostport.substr(0, colon);
    port = hostport.substr(colon + 1);
  }
  asio::io_context ioc;
  tcp::resolver resolver(ioc);
  beast::error_code ec;
  auto results = resolver.resolve(host, port, ec);
  if (ec) return {0, ""};
  if (!tls) {
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000)));
    stream.connect(results, ec);
    if (ec) return {0, ""};
    return exchange(ioc, stream, method, hostport, target, form_body, timeout);
  }
  asio::ssl::context ctx(asio::ssl::context::tls_client);
  ctx.set_default_verify_paths();
  ctx.set_verify_mode(asio::ssl::verify_peer);
  beast::ssl_stream<beast::tcp_stream> stream(ioc, ctx);
  if (!SSL_set_tlsext_host_name(stream.native_handle(), host.c_str())) return {0, ""};
  stream.set_verify_callback(asio::ssl::host_name_verification(host));
  beast::get_lowest_layer(stream).expires_after(std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000)));
  beast::get_lowest_layer(stream).connect(results, ec);
  if (ec) return {0, ""};
  stream.handshake(asio::ssl::stream_base::client, ec);
  if (ec) return {0, ""};
  return exchange(ioc, stream, method, hostport, target, form_body, timeout);
}

}  // namespace tw::service
