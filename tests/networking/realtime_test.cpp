// The realtime channel: the websocket protocol against an in-memory socket, and the sandbox
// relay over real loopback UDP.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/scheduler.hpp"
#include "networking/realtime.hpp"
#include "networking/relay_socket.hpp"
#include "support/temp_dir.hpp"

namespace tw {
namespace {

// The far end of a socket, kept by the test after Realtime owns the socket.
struct Wire {
  // Open from the start, so the channel can send its join on the first frame without a handshake.
  WsSocket::State state = WsSocket::State::Open;
  std::vector<Json> sent;
  std::deque<std::string> inbox;
  // Returns copies in sending order, so a result stays valid when later frames make sent grow.
  std::vector<Json> of(const std::string& event) const {
    std::vector<Json> out;
    for (const Json& f : sent)
      if (f["event"] == event) out.push_back(f);
    return out;
  }
};

// Shares its Wire with the test, so the frames can still be read after Realtime has closed or
// dropped the socket.
class FakeSocket : public WsSocket {
 public:
  explicit FakeSocket(std::shared_ptr<Wire> w) : _w(std::move(w)) {}
  State state() const override { return _w->state; }
  // Nothing to fetch: the tests put messages straight into the inbox.
  void poll() override {}
  std::optional<std::string> next_message() override {
    if (_w->inbox.empty()) return std::nullopt;
    std::string m = _w->inbox.front();
    _w->inbox.pop_front();
    return m;
  }
  // A closed socket refuses the text and records nothing. An open one parses it first, and
  // Json::parse throws on bad text, so a malformed frame cannot slip through unnoticed.
  bool send_text(const std::string& t) override {
    if (_w->state != State::Open) return false;
    _w->sent.push_back(Json::parse(t));
    return true;
  }
  // Changes only the state; what was sent and what is still waiting stay readable.
  void close() override { _w->state = State::Closed; }

 private:
  std::shared_ptr<Wire> _w;
};

class WsChannel : public ::testing::Test {
 protected:
  WsChannel() {
    RealtimeHooks hooks;
    hooks.user_id = [] { return std::string("me"); };
    // This lambda is no coroutine itself. It passes the current token by value to give_token,
    // whose frame keeps the copy, and a later change to token is seen at the next request.
    hooks.valid_access_token = [this]() -> Task<std::string> { return give_token(token); };
    hooks.realtime_url = [] { return std::string("ws://127.0.0.1:1/realtime/v1/websocket"); };
    hooks.run_clock = [this] { return clock; };
    rt = std::make_unique<Realtime>("A", false, hooks,
                                    [this](const std::string&, size_t in, size_t out) -> std::unique_ptr<WsSocket> {
                                      // The two sizes Realtime must ask for: 1048576 inwards and
                                      // 262144 outwards.
                                      EXPECT_EQ(in, size_t{1} << 20);
                                      EXPECT_EQ(out, size_t{1} << 18);
                                      // Counts every opening, failed ones included. Each opening
                                      // also gets a fresh Wire, so wire is the newest socket and
                                      // its sent list starts empty.
                                      ++opened;
                                      wire = std::make_shared<Wire>();
                                      // A failed opening is a socket that is already closed, not a
                                      // null pointer.
                                      if (fail_open) wire->state = WsSocket::State::Closed;
                                      return std::make_unique<FakeSocket>(wire);
                                    },
                                    nullptr, &sched);
    rt->status_changed.connect([this](const std::string& s) { statuses.push_back(s); });
  }
  static Task<std::string> give_token(std::string t) { co_return t; }

  // The clock moves first, so that the update and the scheduler see the same time. Waiting tasks,
  // such as the token request, are resumed by the tick.
  void frame(double dt = 0.1) {
    clock += dt;
    rt->update(dt);
    sched.tick(clock);
  }
  // Answers the latest join with its own topic and ref, which tie the reply to it. A join must
  // have gone out on this wire first, because back() on an empty list is undefined.
  void reply_to_join(const std::string& status) {
    Json join = wire->of("phx_join").back();
    Json r = {{"topic", join["topic"]}, {"event", "phx_reply"}, {"ref", join["ref"]},
              {"payload", {{"status", status}, {"response", {{"reason", "nope"}}}}}};
    wire->inbox.push_back(r.dump());
    frame();
  }
  void push(const Json& f) {
    wire->inbox.push_back(f.dump());
    frame();
  }

  Scheduler sched;
  double clock = 100.0;
  std::string token = "tok1";
  bool fail_open = false;
  int opened = 0;
  std::shared_ptr<Wire> wire;
  std::vector<std::string> statuses;
  // Declared last and so destroyed first, while the scheduler, the clock and the lists its hooks
  // use still exist.
  std::unique_ptr<Realtime> rt;
};

TEST_F(WsChannel, JoinsWithTheProtocolFramesAndTracksAgain) {
  // Tracked before there is a connection: the data is kept and goes out as a presence frame once
  // the join is accepted.
  rt->track({{"name", "Ann"}, {"room", "farm"}});
  rt->connect_world("w1");
  EXPECT_EQ(rt->status(), "connecting");
  frame();
  ASSERT_EQ(wire->sent.size(), 1u);
  // Refers into sent, so it is valid only until the next frame is sent.
  const Json& join = wire->sent[0];
  EXPECT_EQ(join["ref"], "1");
  EXPECT_EQ(join["join_ref"], "1");
  EXPECT_EQ(join["topic"], "realtime:world:w1");
  EXPECT_EQ(join["payload"]["access_token"], "tok1");
  EXPECT_EQ(join["payload"]["config"]["presence"]["key"], "me");
  EXPECT_EQ(join["payload"]["config"]["private"], true);
  EXPECT_EQ(join["payload"]["config"]["broadcast"]["self"], false);
  reply_to_join("ok");
  EXPECT_TRUE(rt->is_joined());
  ASSERT_EQ(wire->of("presence").size(), 1u);
  const Json p = wire->of("presence")[0];
  EXPECT_EQ(p["payload"]["payload"]["user_id"], "me");
  EXPECT_EQ(p["join_ref"], "1");

  rt->send("pos", {{"x", 1.5}});
  const Json b = wire->of("broadcast").back();
  // The event name and data sit one level down; the outer event on the wire is "broadcast".
  EXPECT_EQ(b["payload"], Json({{"type", "broadcast"}, {"event", "pos"}, {"payload", {{"x", 1.5}}}}));
  EXPECT_EQ(rt->sent().at("pos"), 1);

  // Heartbeat at 25 s; the token frame only once the token changed.
  for (int i = 0; i < 250; ++i) frame(0.1);
  // 250 frames of 0.1 s make 25 s, enough for one heartbeat and not for two.
  EXPECT_EQ(wire->of("heartbeat").size(), 1u);
  EXPECT_EQ(wire->of("heartbeat")[0]["topic"], "phoenix");
  EXPECT_FALSE(wire->of("heartbeat")[0].contains("join_ref"));
  EXPECT_TRUE(wire->of("access_token").empty());
  token = "tok2";
  // 25.1 s cover the next period with a frame to spare. The changed token must go out once in that
  // time, not again with every frame.
  for (int i = 0; i < 251; ++i) frame(0.1);
  ASSERT_EQ(wire->of("access_token").size(), 1u);
  EXPECT_EQ(wire->of("access_token")[0]["payload"]["access_token"], "tok2");

  rt->disconnect_world();
  EXPECT_EQ(rt->status(), "idle");
  // The leave must be sent before the socket closes, as send_text refuses afterwards.
  EXPECT_EQ(wire->sent.back()["event"], "phx_leave");
}

TEST_F(WsChannel, ReferencesRiseAcrossReconnectsAndWorlds) {
  rt->connect_world("w1");
  frame();
  reply_to_join("ok");
  rt->send("a", Json::object());
  // References travel as strings but are compared as numbers, because as text "10" would sort
  // before "9".
  int64_t last = std::stoll(wire->sent.back()["ref"].get<std::string>());
  rt->connect_world("w2");
  frame();
  // connect_world opened a new socket, so index 0 is the join for w2. The count goes on from the
  // old socket instead of starting again at 1.
  EXPECT_GT(std::stoll(wire->sent[0]["ref"].get<std::string>()), last);
  EXPECT_EQ(wire->sent[0]["topic"], "realtime:world:w2");
}

TEST_F(WsChannel, BackoffWaitsOneTwoFourEightThenFifteen) {
  fail_open = true;
  rt->connect_world("w1");
  std::vector<double> waits;
  double last_open = clock;
  // The first opening happens inside connect_world and is already counted, so the loop measures
  // only the waits after it.
  int seen = opened;
  // 6000 frames of 0.01 s allow 60 s; the six waits need 1 + 2 + 4 + 8 + 15 + 15 = 45 s.
  for (int i = 0; i < 6000 && waits.size() < 6; ++i) {
    frame(0.01);
    if (opened != seen) {
      // Rounded to a tenth of a second, so a wait that ends a frame late, such as 1.01 s, still
      // counts as 1.
      waits.push_back(std::round((clock - last_open) * 10) / 10);
      last_open = clock;
      seen = opened;
    }
  }
  EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8, 15, 15}));
  EXPECT_EQ(rt->status(), "reconnecting");
  // A successful join starts the next series at 1 s.
  fail_open = false;
  // Up to 16 s, enough to reach the next opening after a wait of 15 s. That one succeeds because
  // fail_open is now off.
  for (int i = 0; i < 1600 && wire->state == WsSocket::State::Closed; ++i) frame(0.01);
  frame();
  reply_to_join("ok");
  ASSERT_TRUE(rt->is_joined());
  // An error event on the joined channel counts as a lost connection, although the socket itself
  // is still open.
  push({{"event", "phx_error"}, {"payload", Json::object()}});
  double dropped_at = clock;
  int before = opened;
  while (opened == before) frame(0.01);
  EXPECT_NEAR(clock - dropped_at, 1.0, 0.05);
}

// Only a successful join or resume starts the backoff afresh; moving to another world does not.
TEST_F(WsChannel, AnotherWorldKeepsTheBackoffUntilAJoinSucceeds) {
  fail_open = true;
  rt->connect_world("w1");
  while (opened < 3) frame(0.01);  // three attempts have failed: the next wait is 8 s
  rt->disconnect_world();
  EXPECT_EQ(rt->status(), "idle");
  // Leaves only what the move to w2 reports.
  statuses.clear();
  int before = opened;
  rt->connect_world("w2");
  // A new world is tried at once, without sitting out the wait left over from the old one.
  EXPECT_EQ(opened, before + 1);
  // The status is "reconnecting" even for a first try at w2, because no join has succeeded since
  // the failures.
  EXPECT_EQ(statuses, (std::vector<std::string>{"reconnecting"}));
  double started = clock;
  while (opened == before + 1) frame(0.01);
  // The opening for w2 was the fourth failure in a row, and the series 1, 2, 4, 8 puts 8 s after
  // the fourth.
  EXPECT_NEAR(clock - started, 8.0, 0.05);

  fail_open = false;
  while (wire->state == WsSocket::State::Closed) frame(0.01);
  frame();
  reply_to_join("ok");
  ASSERT_TRUE(rt->is_joined());
  rt->disconnect_world();
  rt->connect_world("w3");
  // The join to w2 cleared the failures, so the next world starts as a plain first connection.
  EXPECT_EQ(rt->status(), "connecting");
}

TEST_F(WsChannel, ARefusedJoinClosesUntilAskedAgain) {
  rt->connect_world("w1");
  frame();
  reply_to_join("error");
  EXPECT_EQ(rt->status(), "closed");
  int before = opened;
  // 40 s, well past the longest backoff of 15 s, so a retry in hiding would have shown itself.
  for (int i = 0; i < 400; ++i) frame(0.1);
  EXPECT_EQ(opened, before);
  // Only an explicit request gets out of "closed", and it opens a socket at once.
  rt->resume();
  EXPECT_EQ(opened, before + 1);
}

TEST_F(WsChannel, PresenceStateAndDiff) {
  rt->connect_world("w1");
  frame();
  reply_to_join("ok");
  // Three cases in one state: the player's own key, which is left out; p1 with two metas, of which
  // the last counts; and p2 with none, which is dropped.
  Json state = {{"event", "presence_state"},
                {"payload", {{"me", {{"metas", {{{"name", "Me"}}}}}},
                             {"p1", {{"metas", {{{"name", "old"}}, {{"name", "Bo"}}}}}},
                             {"p2", {{"metas", Json::array()}}}}}};
  push(state);
  EXPECT_EQ(rt->presences(), Json({{"p1", {{"name", "Bo"}}}}));
  // An update arrives as a leave and a join of the same key. The leaves must be applied before the
  // joins, or p1 would vanish here instead of becoming "Bo2".
  push({{"event", "presence_diff"},
        {"payload", {{"leaves", {{"p1", {{"metas", {{{"name", "Bo"}}}}}}}},
                     {"joins", {{"p1", {{"metas", {{{"name", "Bo2"}}}}}}}}}}});
  EXPECT_EQ(rt->presences()["p1"]["name"], "Bo2");
  // Broken frames and payloads are passed over.
  push(Json("not an object"));
  // Put in as raw text, since push() can only produce valid JSON.
  wire->inbox.push_back("{broken");
  frame();
  push({{"event", "broadcast"}, {"payload", {{"event", "x"}, {"payload", 5}}}});
  int got = 0;
  rt->broadcast.connect([&](const std::string& e, const Json&) { got += e == "y"; });
  // A good broadcast after the broken ones shows that the channel still listens.
  push({{"event", "broadcast"}, {"payload", {{"event", "y"}, {"payload", {{"k", 1}}}}}});
  EXPECT_EQ(got, 1);
}

TEST_F(WsChannel, PauseFreezesTheSocket) {
  rt->connect_world("w1");
  frame();
  reply_to_join("ok");
  size_t n = wire->sent.size();
  rt->pause();
  // 30 s, longer than the 25 s between heartbeats, and still nothing is sent.
  for (int i = 0; i < 300; ++i) frame(0.1);
  EXPECT_EQ(wire->sent.size(), n);

  // Lost while paused: nothing reopens until resume, which opens a new socket at once.
  wire->state = WsSocket::State::Closed;
  int before = opened;
  // Again 30 s, twice the longest backoff, so no retry is running during the pause.
  for (int i = 0; i < 300; ++i) frame(0.1);
  EXPECT_EQ(opened, before);
  rt->resume();
  EXPECT_EQ(opened, before + 1);
  // A resume counts as a fresh connection, not as one more try in a backoff series.
  EXPECT_EQ(rt->status(), "connecting");
  frame();
  reply_to_join("ok");
  EXPECT_TRUE(rt->is_joined());
}

// ---------------------------------------------------------------- relay

class Relay : public ::testing::Test {
 protected:
  void SetUp() override {
    key = relay_key_path(dir.string(), "world");
    // Gives each test process its own block of four ports, so that runs side by side seldom meet.
    // Process 12345 gets 20000 + 3345 * 4 = 33380; the highest possible base is 55996.
    base = 20000 + static_cast<int>(::getpid() % 9000) * 4;
  }

  // Builds an instance that uses the relay: the true flag selects it, and no websocket factory,
  // token hook or scheduler is given. All instances of a test use the same key path, so they
  // accept each other's signatures.
  std::unique_ptr<Realtime> make(const std::string& profile, const std::string& user,
                                 std::function<bool(const std::string&)> accepts = nullptr) {
    RealtimeHooks h;
    h.user_id = [user] { return user; };
    h.run_clock = [this] { return clock; };
    h.relay_accepts = std::move(accepts);
    auto r = std::make_unique<Realtime>(profile, true, h, nullptr, make_relay_factory(key));
    // Must be set before connect_world, so that every instance of the test works in the same port
    // range.
    r->udp_base_port = base;
    return r;
  }
  // Updates the listed instances in turn on one shared clock. An instance left out neither sends
  // nor reads while time goes on, which is how the tests make a peer fall silent.
  void frames(std::initializer_list<Realtime*> rts, int n = 1, double dt = 0.05) {
    for (int i = 0; i < n; ++i) {
      clock += dt;
      for (Realtime* r : rts) r->update(dt);
    }
  }

  testing::TempDir temp;
  // Copied from temp, which must therefore be declared first: members are initialised in the order
  // they are declared.
  const std::filesystem::path dir = temp.path;
  std::string key;
  int base = 0;
  double clock = 10.0;
};

TEST_F(Relay, TwoInstancesSeeEachOtherAndTheirBroadcasts) {
  auto a = make("A", "ua");
  auto b = make("B", "ub");
  a->connect_world("w1");
  b->connect_world("w1");
  // There is no server to answer, so the status is "joined" as soon as connect_world returns.
  EXPECT_EQ(a->status(), "joined");
  a->track({{"name", "Ann"}});
  b->track({{"name", "Bo"}});
  frames({a.get(), b.get()}, 3);
  EXPECT_TRUE(a->presences().contains("ub"));
  EXPECT_TRUE(b->presences().contains("ua"));
  // The user id is added by the sender; track was given only a name.
  EXPECT_EQ(b->presences()["ua"]["user_id"], "ua");

  std::vector<Json> got;
  b->broadcast.connect([&](const std::string& e, const Json& p) { got.push_back({{"e", e}, {"p", p}}); });
  a->send("pos", {{"x", 3.0}, {"n", 2.0}});
  a->local_server_broadcast("patch", {{"version", 4.0}});
  frames({a.get(), b.get()});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["p"]["n"].dump(), "2");  // whole numbers come back as integers
  EXPECT_EQ(got[1]["e"], "patch");
  // sent() counts what goes through send(), not what local_server_broadcast puts out in the
  // server's place.
  EXPECT_EQ(a->sent().count("patch"), 0u);

  // A leave drops the peer at once; a silent one goes within 7 to 9 s.
  a->disconnect_world();
  frames({b.get()});
  EXPECT_FALSE(b->presences().contains("ua"));
  auto c = make("C", "uc");
  c->connect_world("w1");
  c->track({{"name", "Cy"}});
  frames({b.get(), c.get()}, 2);
  ASSERT_TRUE(b->presences().contains("uc"));
  // From here c is no longer updated, so b hears nothing more from it. The loop gives up after 12
  // s if b never drops the peer.
  double silent_from = clock;
  while (b->presences().contains("uc") && clock - silent_from < 12) frames({b.get()});
  EXPECT_GE(clock - silent_from, 7.0);
  // A little above 9, because time moves in steps of 0.05 s and b notices the silence only during
  // an update.
  EXPECT_LE(clock - silent_from, 9.1);
}

TEST_F(Relay, APatchTooBigForADatagramBecomesAResync) {
  auto a = make("A", "ua");
  auto b = make("B", "ub");
  a->connect_world("w1");
  b->connect_world("w1");
  std::vector<Json> got;
  b->broadcast.connect([&](const std::string& e, const Json& p) { got.push_back({{"e", e}, {"p", p}}); });
  // A UDP datagram over IPv4 carries at most 65507 bytes, so 70000 letters cannot fit whatever
  // else is in the message.
  Json big = {{"by", "ua"}, {"action", "debug"}, {"version", 9}, {"patch", {{"blob", std::string(70000, 'x')}}}};
  a->local_server_broadcast("patch", big);
  frames({a.get(), b.get()});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["e"], "resync");
  // The resync keeps who acted and what they did, and drops the version and the patch itself.
  EXPECT_EQ(got[0]["p"], Json({{"by", "ua"}, {"action", "debug"}}));
}

TEST_F(Relay, ForgedAndForeignDatagramsAreIgnored) {
  // The member check: only "ub" is accepted as a sender.
  auto a = make("A", "ua", [](const std::string& u) { return u == "ub"; });
  a->connect_world("w1");
  std::vector<std::string> got;
  a->broadcast.connect([&](const std::string& e, const Json&) { got.push_back(e); });

  // A datagram without a valid tag, straight to A's port.
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(base));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Both texts are well formed and claim to come from the member "ub". The first has no signature,
  // the second one of 64 digits that does not match, so only the signature check can reject them.
  for (std::string text : {std::string(R"({"kind":"broadcast","e":"patch","p":{},"t":"w1","from":"ub"})"),
                           std::string(R"({"kind":"broadcast","e":"patch","p":{},"t":"w1","from":"ub","sig":")") +
                               std::string(64, '0') + "\"}"})
    ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  ::close(fd);
  frames({a.get()});
  EXPECT_TRUE(got.empty());

  // Properly signed, but from someone who is not a member.
  auto x = make("C", "stranger");
  // This instance reads the same key file, so its signature is valid and only relay_accepts can
  // turn it away.
  x->connect_world("w1");
  x->send("say", {{"t", "hi"}});
  auto b = make("B", "ub");
  b->connect_world("w1");
  b->send("say", {{"t", "hello"}});
  frames({a.get()});
  // Both senders used the event "say", so it is the single entry that shows the stranger's was
  // dropped.
  EXPECT_EQ(got, std::vector<std::string>{"say"});
}

TEST_F(Relay, ASimulatedDropSendsAndHearsNothingThenAnnounces) {
  auto a = make("A", "ua");
  auto b = make("B", "ub");
  a->connect_world("w1");
  b->connect_world("w1");
  a->track({{"name", "Ann"}});
  b->track({{"name", "Bo"}});
  frames({a.get(), b.get()}, 3);
  int heard = 0;
  a->broadcast.connect([&](const std::string&, const Json&) { ++heard; });
  a->simulate_drop(10);
  EXPECT_EQ(a->status(), "reconnecting");
  frames({b.get()});
  EXPECT_FALSE(b->presences().contains("ua"));  // the leave went out first
  a->send("pos", Json::object());
  // A send during the drop is not counted, because nothing went out.
  EXPECT_EQ(a->sent().count("pos"), 0u);
  b->send("pos", Json::object());
  // 20 frames of 0.5 s make up the 10 s of the drop. What b sent meanwhile is thrown away, not
  // delivered late.
  frames({a.get(), b.get()}, 20, 0.5);
  EXPECT_EQ(heard, 0);
  // Two short frames suffice for a to be joined again and for b to hear its presence, without a
  // new call to track().
  frames({a.get(), b.get()}, 2, 0.05);
  EXPECT_EQ(a->status(), "joined");
  EXPECT_TRUE(b->presences().contains("ua"));
}

TEST_F(Relay, ABusyPortIsReportedAndTheKeyIsPrivate) {
  auto a = make("A", "ua");
  a->connect_world("w1");
  auto a2 = make("A", "ua2");
  a2->connect_world("w1");  // same profile: the port is taken, it carries on
  EXPECT_EQ(a2->status(), "joined");
  struct stat st{};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  // The mask keeps just the permission bits; 0600 lets the owner read and write and gives nobody
  // else access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
}

}  // namespace
}  // namespace tw
