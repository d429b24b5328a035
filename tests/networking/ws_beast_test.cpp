// The realtime channel over a real websocket against a small scripted channel server on
// 127.0.0.1.
#include <gtest/gtest.h>

#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "core/scheduler.hpp"
#include "networking/realtime.hpp"
#include "networking/ws_client.hpp"

namespace tw {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

// Accepts one client at a time; answers joins with "ok" and records every frame.
class ChannelServer {
 public:
  // The acceptor is bound and listening when the constructor returns, so port() can be used at
  // once; the queued accept completes only during poll().
  ChannelServer() : _acceptor(_io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) { accept(); }
  int port() const { return _acceptor.local_endpoint().port(); }
  void poll() {
    if (_io.stopped()) _io.restart();
    _io.poll();
  }
  // Drops the frame when no client is connected. Beast allows one write at a time per stream, so
  // the call that finds the queue empty starts writing and flush() works through whatever is added
  // meanwhile.
  void send(const Json& frame) {
    if (!_ws) return;
    _out.push_back(frame.dump());
    if (_out.size() == 1) flush();
  }
  // Closes the TCP socket without a websocket closing handshake, so the client meets a broken
  // connection. The accept handler does not queue another accept itself, hence the call at the
  // end.
  void drop_client() {
    beast::error_code ec;
    if (_ws) beast::get_lowest_layer(*_ws).socket().close(ec);
    _ws.reset();
    _out.clear();
    accept();
  }

  std::vector<Json> frames;
  int accepted = 0;

 private:
  void accept() {
    _acceptor.async_accept([this](beast::error_code ec, tcp::socket s) {
      if (ec) return;
      // Set once TCP connects, before the websocket upgrade; `accepted` counts only clients whose
      // upgrade succeeded.
      _ws = std::make_shared<websocket::stream<beast::tcp_stream>>(std::move(s));
      auto ws = _ws;
      ws->async_accept([this, ws](beast::error_code e2) {
        if (e2) return;
        ++accepted;
        read(ws);
      });
    });
  }
  void read(std::shared_ptr<websocket::stream<beast::tcp_stream>> ws) {
    ws->async_read(_buf, [this, ws](beast::error_code ec, size_t) {
      if (ec) return;
      Json f = Json::parse(beast::buffers_to_string(_buf.data()));
      // Empties the buffer so that the next message does not get appended to this one.
      _buf.consume(_buf.size());
      frames.push_back(f);
      if (f["event"] == "phx_join")
        send({{"topic", f["topic"]}, {"event", "phx_reply"}, {"ref", f["ref"]}, {"payload", {{"status", "ok"}}}});
      read(ws);
    });
  }
  void flush() {
    auto ws = _ws;
    ws->text(true);
    ws->async_write(asio::buffer(_out.front()), [this, ws](beast::error_code ec, size_t) {
      // A write may complete after drop_client() has replaced or reset the stream; its result must
      // not pop a frame from the queue of the next client.
      if (ec || ws != _ws) return;
      _out.pop_front();
      if (!_out.empty()) flush();
    });
  }

  asio::io_context _io;
  tcp::acceptor _acceptor;
  std::shared_ptr<websocket::stream<beast::tcp_stream>> _ws;
  beast::flat_buffer _buf;
  // The front string is the buffer of the write in progress. A deque leaves existing elements in
  // place on push_back, so that buffer stays valid while frames are added.
  std::deque<std::string> _out;
};

Task<std::string> token() { co_return std::string("tok"); }

TEST(RealtimeWebsocket, JoinsBroadcastsAndReconnectsOverARealSocket) {
  ChannelServer server;
  Scheduler sched;
  double clock = 0.0;
  RealtimeHooks hooks;
  hooks.user_id = [] { return std::string("me"); };
  hooks.valid_access_token = [] { return token(); };
  const std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/realtime/v1/websocket?apikey=k&vsn=1.0.0";
  hooks.realtime_url = [url] { return url; };
  hooks.run_clock = [&] { return clock; };
  Realtime rt("A", false, hooks, make_ws_factory(), nullptr, &sched);
  std::vector<std::string> got;
  rt.broadcast.connect([&](const std::string& e, const Json&) { got.push_back(e); });

  // A pass is 0.02 s of client time but roughly a millisecond of real time: 300 passes cover 6 s
  // of backoff in a fraction of that.
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      clock += 0.02;
      rt.update(0.02);
      sched.tick(clock);
      server.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let the kernel move bytes
    }
  };
  rt.connect_world("w9");
  for (int i = 0; i < 2000 && !rt.is_joined(); ++i) run(1);
  ASSERT_TRUE(rt.is_joined()) << rt.status() << " frames " << server.frames.size() << " accepted " << server.accepted;
  ASSERT_FALSE(server.frames.empty());
  EXPECT_EQ(server.frames[0]["event"], "phx_join");
  EXPECT_EQ(server.frames[0]["ref"], "1");
  EXPECT_EQ(server.frames[0]["topic"], "realtime:world:w9");

  server.send({{"topic", "realtime:world:w9"}, {"event", "broadcast"},
               {"payload", {{"type", "broadcast"}, {"event", "emote"}, {"payload", {{"e", "wave"}}}}}});
  rt.send("say", {{"t", "hi"}});
  for (int i = 0; i < 200 && got.empty(); ++i) run(1);
  EXPECT_EQ(got, std::vector<std::string>{"emote"});
  // The loop above stops as soon as the emote arrives, so a few more passes give the outgoing
  // "say" time to reach the server's record.
  run(5);
  EXPECT_EQ(server.frames.back()["event"], "broadcast");

  // The server drops us: the client reconnects after its first backoff step and joins again.
  server.drop_client();
  // Waits for the second connection first, because is_joined() may still report the old join just
  // after the drop.
  for (int i = 0; i < 300 && server.accepted < 2; ++i) run(1);
  for (int i = 0; i < 300 && !rt.is_joined(); ++i) run(1);
  EXPECT_EQ(server.accepted, 2);
  EXPECT_TRUE(rt.is_joined());
  // Refs travel as text, hence the conversion. The newest one must be past 1, the ref of the first
  // join.
  EXPECT_GT(std::stoi(server.frames.back()["ref"].get<std::string>()), 1);
}

// Two kinds of failure: an address the factory cannot use gives null at once, while a well-formed
// one gives a socket whose failure shows up as Closed after some polling.
TEST(RealtimeWebsocket, BadAddressesOpenNothing) {
  WsFactory f = make_ws_factory();
  EXPECT_EQ(f("http://127.0.0.1:1/x", 1, 1), nullptr);
  EXPECT_EQ(f("garbage", 1, 1), nullptr);
  auto s = f("ws://127.0.0.1:1/x", 1, 1);  // nothing listens there
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 2000 && s->state() != WsSocket::State::Closed; ++i) {
    s->poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(s->state(), WsSocket::State::Closed);
}

}  // namespace
}  // namespace tw
