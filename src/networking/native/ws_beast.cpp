// Desktop websocket client on Boost.Beast, plain or TLS, driven by polling its io_context from
// the main loop.
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "core/log.hpp"
#include "networking/http_client.hpp"
#include "networking/ws_client.hpp"

namespace tw {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

// Used twice: once for the TCP connect and any TLS handshake together, then afresh for the
// websocket handshake.
constexpr auto kHandshakeTimeout = std::chrono::seconds(12);

// One connection. Shared so that callbacks still running after close() find it alive.
template <class Stream>
class Conn : public std::enable_shared_from_this<Conn<Stream>> {
 public:
  Conn(asio::io_context& io, Stream&& ws, HttpUrl url, size_t inbound, size_t outbound)
      : _io(io), _resolver(io), _ws(std::move(ws)), _url(std::move(url)) {
    // A message above this limit makes the read fail, which closes the connection.
    _ws.read_message_max(inbound);
    _ws.write_buffer_bytes(std::max<size_t>(outbound, 8));  // Beast's smallest write buffer
    websocket::stream_base::timeout t{};
    t.handshake_timeout = kHandshakeTimeout;
    t.idle_timeout = websocket::stream_base::none();
    t.keep_alive_pings = false;  // the channel's own heartbeat keeps it alive
    _ws.set_option(t);
  }

  // Must be called once a shared_ptr owns the object, as shared_from_this throws before that;
  // hence it is not part of the constructor. Each step starts the next from its callback, and each
  // callback holds a reference that keeps the connection alive.
  void start() {
    auto self = this->shared_from_this();
    _resolver.async_resolve(_url.host, _url.port, [self](beast::error_code ec, tcp::resolver::results_type r) {
      if (ec) return self->fail("resolve");
      // This deadline is not renewed after the connect, so it also limits the TLS handshake.
      beast::get_lowest_layer(self->_ws).expires_after(kHandshakeTimeout);
      beast::get_lowest_layer(self->_ws).async_connect(r, [self](beast::error_code ec2, tcp::endpoint) {
        if (ec2) return self->fail("connect");
        // Small frames (patches, presence) must leave at once, not wait for an ack.
        beast::error_code nodelay_ec;
        beast::get_lowest_layer(self->_ws).socket().set_option(tcp::no_delay(true), nodelay_ec);
        self->after_connect();
      });
    });
  }

  void after_connect();

  void handshake() {
    auto self = this->shared_from_this();
    // The websocket stream has its own handshake timeout, and Beast wants the TCP stream's timer
    // off so that the two don't interfere.
    beast::get_lowest_layer(_ws).expires_never();
    _ws.async_handshake(_url.host, _url.target, [self](beast::error_code ec) {
      if (ec) return self->fail("handshake");
      // Has to be set before flush(), which does nothing in any other state.
      self->state = WsSocket::State::Open;
      self->read();
      self->flush();
    });
  }

  // Keeps exactly one read pending, as each completed read starts the next; the first error ends
  // the chain through fail().
  void read() {
    auto self = this->shared_from_this();
    _ws.async_read(_buf, [self](beast::error_code ec, size_t) {
      if (ec) return self->fail("read");
      self->inbox.push_back(beast::buffers_to_string(self->_buf.data()));
      // async_read appends to the buffer, so without this a message "cd" after "ab" would arrive
      // as "abcd".
      self->_buf.consume(self->_buf.size());
      self->read();
    });
  }

  // True means the text was copied into the queue, not that it was sent. Before the handshake is
  // done the text is refused, not kept for later.
  bool send(const std::string& text) {
    if (state != WsSocket::State::Open) return false;
    _outbox.push_back(text);
    if (!_writing) flush();
    return true;
  }

  // Beast allows one write at a time, so _writing guards the stream and each completed write
  // starts the next. The text must stay put while it is being written: push_back on a deque
  // doesn't move existing elements, and the front is popped only on completion.
  void flush() {
    if (_writing || _outbox.empty() || state != WsSocket::State::Open) return;
    _writing = true;
    _ws.text(true);
    auto self = this->shared_from_this();
    _ws.async_write(asio::buffer(_outbox.front()), [self](beast::error_code ec, size_t) {
      self->_writing = false;
      if (ec) return self->fail("write");
      self->_outbox.pop_front();
      self->flush();
    });
  }

  void close() {
    if (state == WsSocket::State::Closed) return;
    // Set before the socket is closed: pending operations then end with an error, and their fail()
    // finds the state Closed and logs nothing.
    state = WsSocket::State::Closed;
    beast::error_code ec;
    beast::get_lowest_layer(_ws).socket().close(ec);
  }

  void fail(const char* step) {
    if (state != WsSocket::State::Closed) log::warn(std::string("Realtime socket closed (") + step + ") for " + _url.host);
    close();
  }

  WsSocket::State state = WsSocket::State::Connecting;
  std::deque<std::string> inbox;

 private:
  asio::io_context& _io;
  tcp::resolver _resolver;
  Stream _ws;
  HttpUrl _url;
  beast::flat_buffer _buf;
  std::deque<std::string> _outbox;
  bool _writing = false;
};

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Both specializations must stand before BeastWsSocket, whose use of Conn would otherwise
// instantiate the template first.
template <>
void Conn<PlainWs>::after_connect() {
  handshake();
}

template <>
void Conn<TlsWs>::after_connect() {
  auto self = shared_from_this();
  auto& tls = _ws.next_layer();
  // Names the host in the TLS greeting, so a server with several certificates can pick the right
  // one.
  if (!SSL_set_tlsext_host_name(tls.native_handle(), _url.host.c_str())) return fail("tls");
  tls.set_verify_mode(ssl::verify_peer);
  // A valid chain alone would accept a certificate issued for another host; this also checks the
  // name.
  tls.set_verify_callback(ssl::host_name_verification(_url.host));
  tls.async_handshake(ssl::stream_base::client, [self](beast::error_code ec) {
    if (ec) return self->fail("tls");
    self->handshake();
  });
}

// Exactly one of _plain and _tls is set, by the constructor, and the other methods rely on it.
// Callbacks run only inside poll(), so state and inbox change only there or in a direct call,
// without locks.
class BeastWsSocket : public WsSocket {
 public:
  BeastWsSocket(const HttpUrl& url, size_t inbound, size_t outbound) : _tls_ctx(ssl::context::tls_client) {
    if (url.tls) {
      beast::error_code ec;
      _tls_ctx.set_default_verify_paths(ec);
      _tls_ctx.set_verify_mode(ssl::verify_peer);
      _tls = std::make_shared<Conn<TlsWs>>(_io, TlsWs(_io, _tls_ctx), url, inbound, outbound);
      _tls->start();
    } else {
      _plain = std::make_shared<Conn<PlainWs>>(_io, PlainWs(_io), url, inbound, outbound);
      _plain->start();
    }
  }
  ~BeastWsSocket() override {
    close();
    _io.stop();
  }

  State state() const override { return _plain ? _plain->state : _tls->state; }
  void poll() override {
    // An io_context stops itself when it runs out of work, and poll() would then return at once
    // without running anything new.
    if (_io.stopped()) _io.restart();
    _io.poll();
  }
  // Hands out messages in order of arrival, including those still in the inbox after the
  // connection has closed.
  std::optional<std::string> next_message() override {
    auto& box = _plain ? _plain->inbox : _tls->inbox;
    if (box.empty()) return std::nullopt;
    std::string m = std::move(box.front());
    box.pop_front();
    return m;
  }
  bool send_text(const std::string& text) override { return _plain ? _plain->send(text) : _tls->send(text); }
  void close() override {
    if (_plain) _plain->close();
    if (_tls) _tls->close();
  }

 private:
  // Members are destroyed from the bottom up: the connection pointers go first, then the
  // io_context with the pending callbacks that may hold the last reference, then the TLS context.
  ssl::context _tls_ctx;
  asio::io_context _io;
  std::shared_ptr<Conn<PlainWs>> _plain;
  std::shared_ptr<Conn<TlsWs>> _tls;
};

}  // namespace

WsFactory make_ws_factory() {
  return [](const std::string& address, size_t inbound, size_t outbound) -> std::unique_ptr<WsSocket> {
    // The channel address is ws:// or wss://; the URL reader knows the http forms.
    std::string as_http;
    // The scheme must stand at the very start and in lower case; anything else leaves as_http
    // empty and yields a null socket.
    if (address.rfind("wss://", 0) == 0)
      as_http = "https://" + address.substr(6);
    else if (address.rfind("ws://", 0) == 0)
      as_http = "http://" + address.substr(5);
    HttpUrl url;
    if (as_http.empty() || !parse_http_url(as_http, url)) {
      log::warn("Realtime: not a websocket address");
      return nullptr;
    }
    return std::make_unique<BeastWsSocket>(url, inbound, outbound);
  };
}

}  // namespace tw
