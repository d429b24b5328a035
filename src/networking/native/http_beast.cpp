// Desktop HTTP(S) client on Boost.Beast, driven by polling one io_context from the main loop.
// TLS always verifies the server's certificate against the system trust store and the host
// name; there is no switch to turn that off.
#include <utility>  // before Asio: it needs std::exchange

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/ssl.h>
#include <zlib.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/log.hpp"
#include "core/strings.hpp"
#include "networking/http_client.hpp"

namespace tw {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// gzip (or zlib-wrapped deflate) to plain bytes, refusing output beyond `cap`.
bool inflate_body(const std::string& in, std::string& out, std::size_t cap) {
  // Succeeds only when zlib reaches the end of its stream: empty, cut-off or damaged input returns
  // false, and `out` may then hold partial data that the caller must not use.
  z_stream zs{};
  // 15 + 32: accept both gzip and zlib headers.
  if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;
  out.clear();
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  char chunk[16384];
  int rc = Z_OK;
  // Each pass unpacks at most one 16384-byte chunk, so 40000 bytes arrive as 16384, 16384 and
  // 7232. The cap is tested after each append, so `out` overshoots it by at most one chunk before
  // a small input that expands hugely is refused.
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof(chunk);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(chunk, sizeof(chunk) - zs.avail_out);
    if (out.size() > cap) {
      rc = Z_DATA_ERROR;
      break;
    }
    // A full chunk (`avail_out` 0) may mean that zlib still holds output, so used-up input counts
    // as a cut-off stream only when the chunk has room left.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
      rc = Z_DATA_ERROR;  // input ended before the stream did
      break;
    }
  }
  inflateEnd(&zs);
  return rc == Z_STREAM_END;
}

class BeastHttpClient;

// One request from look-up to callback: resolve, connect, TLS handshake if needed, write, read,
// answer. Each pending handler holds a shared_ptr to the exchange, which keeps it alive without an
// owner in the client. Every path ends in complete(), where `_finished` lets only the first
// outcome through.
class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(asio::io_context& io, ssl::context& tls_ctx, HttpUrl url, HttpRequest req, HttpClient::Done done,
           int* active)
      : _url(std::move(url)),
        _req(std::move(req)),
        _done(std::move(done)),
        _active(active),
        _resolver(io),
        _timer(io) {
    // Exactly one of `_tls` and `_plain` is set, for the whole life of the exchange; lowest(),
    // write() and read() rely on that.
    if (_url.tls)
      _tls = std::make_unique<beast::ssl_stream<beast::tcp_stream>>(io, tls_ctx);
    else
      _plain = std::make_unique<beast::tcp_stream>(io);
    _parser.body_limit(HttpClient::MAX_BODY);
  }

  // Needs a shared_ptr owner already in place, because shared_from_this() throws without one; it
  // therefore cannot be called from the constructor.
  void run() {
    build_request();
    auto self = shared_from_this();
    // This one timer covers look-up, connect, handshake and transfer together: a timeout of 12.0
    // gives 12000 ms in total, not per stage.
    _timer.expires_after(std::chrono::milliseconds(static_cast<long>(_req.timeout * 1000.0)));
    _timer.async_wait([self](beast::error_code ec) {
      // complete() cancels the timer, which lands here. If the timer had already fired and its
      // handler was queued, the code is success instead, and `_finished` stops the second outcome.
      if (ec == asio::error::operation_aborted) return;
      self->finish_network("time-out");
    });
    // An address literal needs no look-up (and so no resolver thread inside Asio).
    beast::error_code literal_ec;
    asio::ip::address literal = asio::ip::make_address(_url.host, literal_ec);
    if (!literal_ec) {
      tcp::endpoint ep(literal, static_cast<unsigned short>(std::stoi(_url.port)));
      lowest().async_connect(ep, [self](beast::error_code ec) { self->connected(ec); });
      return;
    }
    _resolver.async_resolve(_url.host, _url.port, [self](beast::error_code ec, tcp::resolver::results_type r) {
      if (ec) return self->finish_network("resolve");
      self->connect(r);
    });
  }

 private:
  beast::tcp_stream& lowest() { return _tls ? beast::get_lowest_layer(*_tls) : *_plain; }

  void build_request() {
    http::verb verb = http::string_to_verb(_req.method);
    // A method Beast does not recognise goes out as POST. The match is case-sensitive, so "get"
    // becomes POST too.
    _request.method(verb == http::verb::unknown ? http::verb::post : verb);
    _request.target(_url.target);
    _request.version(11);
    bool default_port = (_url.tls && _url.port == "443") || (!_url.tls && _url.port == "80");
    // An IPv6 literal needs brackets to keep its colons apart from the port's: host "::1" with
    // port "8080" gives "[::1]:8080". The port is left out when it is the scheme's default.
    std::string host = _url.host.find(':') != std::string::npos ? "[" + _url.host + "]" : _url.host;
    _request.set(http::field::host, default_port ? host : host + ":" + _url.port);
    for (auto& [name, value] : split_header_lines(_req.headers)) {
      // A line break inside a header would let a value forge further headers.
      if (name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
        continue;
      // set() replaces an earlier field of the same name, so the last of repeated lines wins, and
      // a caller's Host line overrides the one built above.
      _request.set(name, value);
    }
    if (_req.accept_gzip) _request.set(http::field::accept_encoding, "gzip");
    _request.body() = _req.body;
    // Derives Content-Length from the body, so it must come after the body is assigned.
    _request.prepare_payload();
  }

  void connect(const tcp::resolver::results_type& results) {
    auto self = shared_from_this();
    // Tries the resolved addresses in turn until one accepts; connected() sees an error only when
    // none did.
    lowest().async_connect(results, [self](beast::error_code ec, const tcp::endpoint&) { self->connected(ec); });
  }

  void connected(beast::error_code ec) {
    if (ec) return finish_network("connect");
    // A request goes out in one write: Nagle's wait would only delay it.
    beast::error_code nodelay_ec;
    lowest().socket().set_option(tcp::no_delay(true), nodelay_ec);
    if (_tls) {
      handshake();
    } else {
      write();
    }
  }

  void handshake() {
    // Server name for virtual hosts (never an address literal), and the name the certificate must carry.
    beast::error_code literal_ec;
    (void)asio::ip::make_address(_url.host, literal_ec);
    if (literal_ec && !SSL_set_tlsext_host_name(_tls->native_handle(), _url.host.c_str())) return finish_network("tls");
    // Both verify settings must be in place before the handshake starts, since the certificate is
    // checked during it.
    _tls->set_verify_mode(ssl::verify_peer);
    _tls->set_verify_callback(ssl::host_name_verification(_url.host));
    auto self = shared_from_this();
    _tls->async_handshake(ssl::stream_base::client, [self](beast::error_code ec) {
      if (ec) return self->finish_network("tls");
      self->write();
    });
  }

  template <class Stream>
  void write_on(Stream& s) {
    auto self = shared_from_this();
    // Beast keeps only a reference to the message until the write ends, which is why `_request` is
    // a member and not a local.
    http::async_write(s, _request, [self](beast::error_code ec, std::size_t) {
      if (ec) return self->finish_network("write");
      self->read();
    });
  }
  void write() {
    if (_tls)
      write_on(*_tls);
    else
      write_on(*_plain);
  }

  template <class Stream>
  void read_on(Stream& s) {
    auto self = shared_from_this();
    // The handler runs once the whole message is parsed, so a connection lost midway gives
    // "network" and never a partial body.
    http::async_read(s, _buffer, _parser, [self](beast::error_code ec, std::size_t) {
      if (ec) return self->finish_network("read");
      self->finish_answer();
    });
  }
  void read() {
    if (_tls)
      read_on(*_tls);
    else
      read_on(*_plain);
  }

  // Any HTTP status counts as an answer: a 404 or 500 arrives with its status and body and an
  // empty `error`.
  void finish_answer() {
    auto& msg = _parser.get();
    // Beast 1.74 skips its body limit when the header and the whole body arrive in one read.
    if (msg.body().size() > HttpClient::MAX_BODY) return finish_network("too large");
    HttpResponse r;
    r.status = static_cast<int>(msg.result_int());
    std::string encoding = ascii_lower(std::string(msg[http::field::content_encoding]));
    // Any other encoding value, a list such as "gzip, br" included, leaves the body as received.
    if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
      if (!inflate_body(msg.body(), r.body, HttpClient::MAX_BODY)) return finish_network("decode");
    } else {
      r.body = std::move(msg.body());
    }
    complete(std::move(r));
  }

  void finish_network(const char* stage) {
    // Checked before logging, so operations aborted by complete() do not log a second ending.
    if (_finished) return;
    log::info(std::string("HTTP exchange ended without an answer (") + stage + ")");
    HttpResponse r;
    r.error = "network";
    complete(std::move(r));
  }

  // `_finished` is set before the cancels and the close, because those make pending handlers run
  // later with an error. The socket is closed each time, so no connection is reused.
  void complete(HttpResponse r) {
    if (_finished) return;
    _finished = true;
    _timer.cancel();
    _resolver.cancel();
    beast::error_code ignored;
    lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
    lowest().socket().close(ignored);
    // Lowered before the callback, so code inside `done` already sees this exchange gone from
    // active() and may start another.
    --*_active;
    HttpClient::Done done = std::move(_done);
    if (done) done(std::move(r));
  }

  HttpUrl _url;
  HttpRequest _req;
  HttpClient::Done _done;
  // Points at the client's counter, so the client must still exist whenever a handler runs;
  // handlers run only inside its poll().
  int* _active;
  tcp::resolver _resolver;
  asio::steady_timer _timer;
  std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> _tls;
  std::unique_ptr<beast::tcp_stream> _plain;
  http::request<http::string_body> _request;
  // An upper limit, not an allocation: 64 KiB beyond the largest body leaves room for the header.
  beast::flat_buffer _buffer{HttpClient::MAX_BODY + 65536};
  http::response_parser<http::string_body> _parser;
  bool _finished = false;
};

class BeastHttpClient : public HttpClient {
 public:
  BeastHttpClient() : _tls_ctx(ssl::context::tls_client) {
    beast::error_code ec;
    _tls_ctx.set_default_verify_paths(ec);
    // Only a warning: verification stays on, so without trusted roots HTTPS exchanges end at the
    // "tls" stage while plain HTTP still works.
    if (ec) log::warn("HTTPS: the system's certificate store could not be loaded");
    _tls_ctx.set_verify_mode(ssl::verify_peer);
  }

  void start(HttpRequest request, Done done) override {
    // Counted before the URL is parsed, so both paths below owe exactly one decrement, made just
    // before the callback.
    ++_active;
    HttpUrl url;
    if (!parse_http_url(request.url, url)) {
      // Answered from the next poll, never from inside start().
      int* active = &_active;
      asio::post(_io, [done = std::move(done), active]() {
        --*active;
        HttpResponse r;
        r.error = "network";
        if (done) done(std::move(r));
      });
      return;
    }
    auto ex = std::make_shared<Exchange>(_io, _tls_ctx, std::move(url), std::move(request), std::move(done), &_active);
    // Posting defers even the first step to poll(), so an immediate failure cannot call `done`
    // inside start().
    asio::post(_io, [ex]() { ex->run(); });
  }

  void poll() override {
    // An io_context that runs out of work stops, and would then ignore newly posted exchanges
    // until restarted.
    if (_io.stopped()) _io.restart();
    _io.poll();
  }

  int active() const override { return _active; }

 private:
  // The TLS context first: the io_context, destroyed before it, frees every exchange.
  ssl::context _tls_ctx;
  asio::io_context _io;
  int _active = 0;
};

}  // namespace

std::unique_ptr<HttpClient> make_http_client() { return std::make_unique<BeastHttpClient>(); }

}  // namespace tw
