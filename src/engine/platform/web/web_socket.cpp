// The realtime channel's socket in the browser: the page's WebSocket.
#include <emscripten/websocket.h>

#include <deque>
#include <memory>
#include <string>

#include "core/log.hpp"
#include "networking/ws_client.hpp"

namespace tw {

namespace {

// The page pushes events into the static handlers, which change _state and fill _inbox; the owner
// pulls with state() and next_message(), so poll() has nothing to do. The handlers hold a raw
// pointer to this object, so it must stay at one address until the destructor deletes the socket.
// _state only moves forward, from Connecting through Open to Closed.
class PageWsSocket : public WsSocket {
 public:
  PageWsSocket(const std::string& url, size_t inbound) : _inbound(inbound) {
    EmscriptenWebSocketCreateAttributes attr;
    emscripten_websocket_init_create_attributes(&attr);
    attr.url = url.c_str();
    attr.protocols = nullptr;
    attr.createOnMainThread = EM_TRUE;
    _ws = emscripten_websocket_new(&attr);
    // A failed creation leaves a Closed object with handle 0, which send_text(), close() and the
    // destructor all check for.
    if (_ws <= 0) {
      _ws = 0;
      _state = State::Closed;
      return;
    }
    emscripten_websocket_set_onopen_callback(_ws, this, on_open);
    emscripten_websocket_set_onmessage_callback(_ws, this, on_message);
    emscripten_websocket_set_onerror_callback(_ws, this, on_error);
    emscripten_websocket_set_onclose_callback(_ws, this, on_close);
  }
  ~PageWsSocket() override {
    close();
    // Deleting also drops the page's handlers, so nothing calls back into this object.
    if (_ws) emscripten_websocket_delete(_ws);
  }

  State state() const override { return _state; }
  void poll() override {}
  // Does not look at _state, so messages queued before a close can still be read after it.
  std::optional<std::string> next_message() override {
    if (_inbox.empty()) return std::nullopt;
    std::string m = std::move(_inbox.front());
    _inbox.pop_front();
    return m;
  }
  bool send_text(const std::string& text) override {
    if (_state != State::Open || !_ws) return false;
    return emscripten_websocket_send_utf8_text(_ws, text.c_str()) == EMSCRIPTEN_RESULT_SUCCESS;
  }
  void close() override {
    if (_state == State::Closed) return;
    // Set before the page is asked to close, so a repeated call returns early and on_message()
    // drops whatever still arrives. Code 1000 is the protocol's normal closure.
    _state = State::Closed;
    if (_ws) emscripten_websocket_close(_ws, 1000, "");
  }

 private:
  static EM_BOOL on_open(int, const EmscriptenWebSocketOpenEvent*, void* self) {
    auto* s = static_cast<PageWsSocket*>(self);
    // An open event that arrives after close() must not bring the socket back to Open.
    if (s->_state == State::Connecting) s->_state = State::Open;
    return EM_TRUE;
  }
  static EM_BOOL on_message(int, const EmscriptenWebSocketMessageEvent* e, void* self) {
    auto* s = static_cast<PageWsSocket*>(self);
    if (!e->isText || s->_state != State::Open) return EM_TRUE;
    // Text arrives with its terminating zero counted.
    const size_t n = e->numBytes > 0 ? e->numBytes - 1 : 0;
    // The limit applies to the text without its zero: "hello" comes as 6 bytes, n is 5, and a
    // limit of 5 accepts it. One byte more ends the whole connection, not just that message.
    if (n > s->_inbound) {
      log::warn("Realtime socket closed (a message over the size limit)");
      s->close();
      return EM_TRUE;
    }
    s->_inbox.emplace_back(reinterpret_cast<const char*>(e->data), n);
    return EM_TRUE;
  }
  static EM_BOOL on_error(int, const EmscriptenWebSocketErrorEvent*, void* self) {
    static_cast<PageWsSocket*>(self)->_state = State::Closed;
    return EM_TRUE;
  }
  static EM_BOOL on_close(int, const EmscriptenWebSocketCloseEvent*, void* self) {
    static_cast<PageWsSocket*>(self)->_state = State::Closed;
    return EM_TRUE;
  }

  EMSCRIPTEN_WEBSOCKET_T _ws = 0;
  State _state = State::Connecting;
  size_t _inbound;
  std::deque<std::string> _inbox;
};

}  // namespace

WsFactory make_ws_factory() {
  return [](const std::string& url, size_t inbound, size_t) -> std::unique_ptr<WsSocket> {
    // rfind with position 0 tests the prefix only, in lower case. Other addresses give a null
    // socket, whereas a failed connection gives a socket in state Closed.
    if (url.rfind("ws://", 0) != 0 && url.rfind("wss://", 0) != 0) {
      log::warn("Realtime: not a websocket address");
      return nullptr;
    }
    return std::make_unique<PageWsSocket>(url, inbound);
  };
}

}  // namespace tw
