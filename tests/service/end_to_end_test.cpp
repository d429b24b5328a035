/*
 * Drives a running service over real sockets, first with two clients that share a world and then
 * with hand-written requests. The EndToEnd tests start the service with their settings, sign in,
 * and then pump one scheduler until a condition holds or the wait runs out. Answers come back
 * through await, while pushes from the partner are counted per event name, so a test compares
 * counts taken before and after an action. The raw helpers skip the clients to send bytes that
 * these would not produce. The last test starts its own service with a certificate and talks to it
 * through command line programs.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "networking/http_client.hpp"
#include "process_fixture.hpp"

namespace tw::service::test {
namespace {

// Presences are keyed by user id, so this asks whether c currently sees that user on its channel.
bool has_presence_of(const Client& c, const std::string& user) { return c.rt->presences().contains(user); }

TEST_F(EndToEnd, ACoupleSharesAWorldWithPresenceAndPatches) {
  start();
  std::string wid = couple_up();
  // A is on the channel when B joins.
  EXPECT_TRUE(pump_until([&] { return a->heard_count("resync") > 0; })) << "A heard no resync";
  // A must already be listening here, or B's arrival could pass before A has a channel to hear it
  // on.
  b->rt->connect_world(wid);
  ASSERT_TRUE(pump_until([&] { return b->rt->is_joined(); })) << b->rt->status();
  EXPECT_TRUE(pump_until([&] {
    return has_presence_of(*a, b->auth->user_id()) && has_presence_of(*b, a->auth->user_id());
  })) << "presence";
  EXPECT_TRUE(a->partner->online);
  a->resyncs = 0;

  // A run of actions by both; each side's mirror follows its own answers and the partner's patches.
  struct Step {
    Client* who;
    const char* action;
    Json payload;
  };
  // The turns alternate between actions with and without a payload, and A acts twice around B's,
  // so both directions of the broadcast are used.
  std::vector<Step> steps = {{a.get(), "fetch_water", Json::object()},
                             {b.get(), "note", Json{{"text", "Good morning!"}}},
                             {a.get(), "note", Json{{"text", "Carrots today?"}}},
                             {b.get(), "fetch_water", Json::object()},
                             {a.get(), "note", Json{{"text", "See you at the pond"}}}};
  for (auto& st : steps) {
    Client* other = st.who == a.get() ? b.get() : a.get();
    // Counted before the action goes out, because the patch may reach the partner before the actor
    // has its answer. A count taken later could already include it, and the wait below would then
    // run out.
    int before = other->heard_count("patch");
    Json r = await(st.who->net->action(st.action, st.payload, true));
    EXPECT_TRUE(jbool(r, "ok")) << st.action << " " << r.dump();
    EXPECT_TRUE(pump_until([&] { return other->heard_count("patch") > before; })) << st.action;
  }
  for (Client* c : {a.get(), b.get()}) {
    // The fresh state from the service is the measure: a mirror that missed or misapplied one
    // patch differs from it in version, farm or inventory.
    Json fresh = await(c->net->get_world_state());
    ASSERT_TRUE(jbool(fresh, "ok"));
    const Json& s = jobj(fresh, "state");
    // The expected version is the world's state_version, or the wallet's when the world carries
    // none.
    EXPECT_EQ(c->world.version(), jint(jobj(s, "world"), "state_version", jint(jobj(s, "wallet"), "state_version")))
        << c->profile;
    EXPECT_EQ(c->world.farm(), jget(s, "farm")) << c->profile;
    EXPECT_EQ(c->world.inventory(), jget(s, "inventory")) << c->profile;
  }

  // A repeated request id is answered from the log and broadcast once only.
  int before = b->heard_count("patch");
  // Both calls send the same p_request_id, which is what marks the second as a repeat; the same
  // note under a new id would be a new action.
  Json args = Json{{"p_action", "note"}, {"p_payload", Json{{"text", "Once only"}}},
                   {"p_request_id", "4f1c2b8e-0d3a-4c55-9a51-2f7f1d9e6a10"}};
  Json first = await(a->net->impl().call_fn("game_action", args));
  Json second = await(a->net->impl().call_fn("game_action", args));
  EXPECT_TRUE(jbool(first, "ok")) << first.dump();
  EXPECT_TRUE(jbool(second, "replayed"));
  // An unwanted second patch gives no event to wait for, so the test lets a full second pass
  // before it compares the count with before + 1.
  pump(1.0);
  EXPECT_EQ(b->heard_count("patch"), before + 1);
  EXPECT_TRUE(service.alive());
}

TEST_F(EndToEnd, TheSafeFormsHoldOverTheWire) {
  start();
  std::string wid = couple_up();
  b->rt->connect_world(wid);
  ASSERT_TRUE(pump_until([&] { return b->rt->is_joined() && has_presence_of(*a, b->auth->user_id()); }));
  // B forges a patch and claims A's id in its presence; then says something ordinary.
  b->rt->send("patch", Json{{"by", a->auth->user_id()}, {"version", 99}, {"patch", Json{{"wallet", Json::object()}}}});
  b->rt->track(Json{{"user_id", a->auth->user_id()}, {"room", "kitchen"}});
  b->rt->send("say", Json{{"t", "hello"}, {"f", true}});
  // B sends this after the forged patch and the presence on the same connection, so it serves as a
  // marker: once A hears it, the earlier messages have had their turn and a patch count of 0 means
  // something.
  ASSERT_TRUE(pump_until([&] { return a->heard_count("say") > 0; }));
  EXPECT_EQ(a->heard_count("patch"), 0) << "a forged patch reached A";
  // The false user_id is replaced by B's own, while the harmless room field passes through
  // unchanged.
  EXPECT_EQ(jstr(a->rt->presences()[b->auth->user_id()], "user_id"), b->auth->user_id());
  EXPECT_EQ(jstr(a->rt->presences()[b->auth->user_id()], "room"), "kitchen");

  // After A unlinks B, B's channel closes for good and B's resync finds no world.
  Json r = await(a->net->unlink_partner());
  ASSERT_TRUE(jbool(r, "ok")) << r.dump();
  EXPECT_TRUE(pump_until([&] { return b->rt->status() == "closed"; }, 15.0)) << b->rt->status();
  Json s = await(b->net->get_world_state());
  EXPECT_TRUE(jbool(s, "ok"));
  // Having no world is a successful answer with a null state, not an error, so ok and the state
  // are checked apart.
  EXPECT_TRUE(jget(s, "state").is_null());
  EXPECT_TRUE(pump_until([&] { return !has_presence_of(*a, b->auth->user_id()); }));
}

TEST_F(EndToEnd, ShortTokensRefreshOnceAndASpentTokenSignsOut) {
  // With a lifetime of 30 s a token is inside the 60 s refresh margin from the moment it is
  // issued, so calls that need a session refresh first. The zero grace leaves no time in which a
  // replaced refresh token is still accepted.
  start({{"ACCESS_TOKEN_TTL", "30"}, {"REFRESH_RETRY_GRACE", "0"}});
  Json s = await(a->auth->sign_in_email("ann@example.com", "password1", true));
  ASSERT_TRUE(jbool(s, "ok")) << s.dump();
  std::string first_refresh = a->auth->refresh_token();
  // The token runs out within 60 s, so the two calls wait for one refresh between them.
  std::optional<Json> r1, r2;
  // The client and the result slot are passed as parameters, not captured. A coroutine keeps its
  // parameters in its own frame, but captures live in the lambda object, which is gone at the end
  // of this statement while the task still runs.
  sched.spawn([](Client* c, std::optional<Json>* o) -> Task<void> { *o = co_await c->net->session_start(); }(a.get(), &r1));
  sched.spawn([](Client* c, std::optional<Json>* o) -> Task<void> { *o = co_await c->net->session_start(); }(a.get(), &r2));
  ASSERT_TRUE(pump_until([&] { return r1 && r2; }, 20.0));
  EXPECT_TRUE(jbool(*r1, "ok")) << r1->dump();
  EXPECT_TRUE(jbool(*r2, "ok")) << r2->dump();
  // A changed token shows that a refresh took place and that the client stored the replacement.
  EXPECT_NE(a->auth->refresh_token(), first_refresh);
  EXPECT_EQ(a->auth->state(), "signed_in");
  // Someone replays the replaced token: the session is revoked and the client signs out.
  auto http = make_http_client();
  tw::HttpRequest rq;
  // The request is built by hand because the client itself no longer holds the first refresh token
  // and could not send it.
  rq.url = service.url() + "/auth/v1/token?grant_type=refresh_token";
  rq.headers = {"apikey: tansywick-public-key", "Content-Type: application/json"};
  rq.body = Json{{"refresh_token", first_refresh}}.dump();
  auto res = await(http_send(*http, sched, rq));
  EXPECT_EQ(res.status, 400);
  // The current access token also had at most 30 s, so this call must refresh again. The revoked
  // session refuses that, and the client drops to signed_out.
  Json after = await(a->net->session_start());
  EXPECT_EQ(jstr(after, "error"), "not_signed_in") << after.dump();
  EXPECT_EQ(a->auth->state(), "signed_out");
}

// Raw requests the real clients never send.
std::string raw_exchange(int port, const std::string& bytes, bool read_answer = true) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string out;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      // send may take just part of the bytes, hence the loop. The service may also answer and
      // close before a large body is through; MSG_NOSIGNAL turns that into an error return instead
      // of a signal that would end the test program, and the answer can still be read.
      ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    char buf[4096];
    ssize_t n;
    while (read_answer && (n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// Connection: close makes the service end the connection after its answer, which is how
// raw_exchange knows it has everything. Without it each read would last until the 5 s timeout.
std::string post_text(const std::string& path, const std::string& body, bool with_key = true) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
         (with_key ? "apikey: tansywick-public-key\r\n" : "") + "Content-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(EndToEnd, BadInputGetsClearAnswersAndTheServiceKeepsServing) {
  start();
  Json s = await(a->auth->sign_in_email("ann@example.com", "password1", true));
  ASSERT_TRUE(jbool(s, "ok"));
  std::string bearer = "Authorization: Bearer " + a->auth->access_token() + "\r\n";
  // Puts the header right after the request line: the first line break is found and its two
  // characters are stepped over. The request is taken by value, so the caller's text stays as it
  // was.
  auto with_bearer = [&](std::string req) { return req.insert(req.find("\r\n") + 2, bearer); };
  struct Case {
    const char* name;
    std::string request;
    const char* status;
    const char* body_has;
  } cases[] = {
      {"not json", with_bearer(post_text("/rest/v1/rpc/session_start", "hello")), "400", "bad_payload"},
      {"oversized", with_bearer(post_text("/rest/v1/rpc/session_start", std::string(200000, ' '))), "413", "bad_payload"},
      {"unknown path", post_text("/rest/v1/nothing", "{}"), "404", "not_found"},
      {"no apikey", with_bearer(post_text("/rest/v1/rpc/session_start", "{}", false)), "401", "Invalid API key"},
      {"garbage", "NOT HTTP AT ALL\r\n\r\n", "400", ""},
  };
  for (auto& c : cases) {
    std::string answer = raw_exchange(service.port, c.request);
    // "HTTP/1.1 " is 9 characters and the status 3, so the first 12 hold both. An empty answer
    // gives an empty string and fails the comparison without throwing.
    EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << c.name << ": " << answer.substr(0, 200);
    EXPECT_NE(answer.find(c.body_has), std::string::npos) << c.name;
  }
  // A client that goes away in the middle of its request.
  std::string half = with_bearer(post_text("/rest/v1/rpc/save_character", R"({"p_name": "Ann", "p_appearance": {}})"));
  // The Content-Length still counts the full body, so the service is left waiting for 10 bytes
  // that never come when the socket closes.
  raw_exchange(service.port, half.substr(0, half.size() - 10), false);
  // Malformed frames on the realtime socket get an answer and leave the socket open.
  auto ws = make_ws_factory()(service.url().replace(0, 4, "ws") + "/realtime/v1/websocket?apikey=tansywick-public-key&vsn=1.0.0",
                              1 << 20, 1 << 18);
  ASSERT_TRUE(ws);
  ASSERT_TRUE(pump_until([&] {
    // This socket belongs to the test and not to a client, so the condition has to poll it for its
    // state to move on.
    ws->poll();
    return ws->state() != WsSocket::State::Connecting;
  }));
  ASSERT_EQ(ws->state(), WsSocket::State::Open);
  ws->send_text("{{{ not json");
  // The heartbeat follows the bad frame on the same socket. Its answer with ref 7, arriving
  // second, proves that the socket outlived the bad frame.
  ws->send_text(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"7"})");
  std::vector<Json> got;
  ASSERT_TRUE(pump_until([&] {
    ws->poll();
    while (auto m = ws->next_message()) {
      Json f;
      if (parse_json(*m, f)) got.push_back(f);
    }
    return got.size() >= 2;
  }));
  EXPECT_EQ(jstr(got[0], "event"), "system");
  EXPECT_EQ(jstr(got[1], "ref"), "7");
  // A socket without the key is refused.
  auto nokey = make_ws_factory()(service.url().replace(0, 4, "ws") + "/realtime/v1/websocket?vsn=1.0.0", 1 << 20, 1 << 18);
  pump_until([&] {
    // A refusal may show as no socket at all or as one that ends up Closed, so both are accepted
    // and the pointer is tested before use.
    if (nokey) nokey->poll();
    return !nokey || nokey->state() != WsSocket::State::Connecting;
  });
  EXPECT_TRUE(!nokey || nokey->state() == WsSocket::State::Closed);
  // Nothing was lost, and the service still answers.
  EXPECT_TRUE(service.alive());
  Json r = await(a->net->save_character("Ann", Json::object()));
  EXPECT_TRUE(jbool(r, "ok")) << r.dump();
}

}  // namespace
}  // namespace tw::service::test

namespace tw::service::test {
namespace {

// Returns what the command wrote to standard output. The exit status is dropped, so callers judge
// by the text, and a command that cannot be started gives an empty string.
std::string run_command(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(ServiceTls, ServesHttpsWithTheConfiguredCertificate) {
  if (run_command("command -v openssl >/dev/null && command -v curl >/dev/null && echo yes").find("yes") ==
      std::string::npos)
    GTEST_SKIP() << "needs the openssl and curl programs";
  testing::TempDir temp;
  const std::string dir = temp.path;
  // The certificate signs itself, so the same file can later serve curl as its authority. -nodes
  // leaves the key without a passphrase, which the service would have no one to ask for.
  run_command("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + dir +
              "/key.pem -out " + dir + "/cert.pem 2>/dev/null");
  ServiceProcess svc;
  ASSERT_TRUE(svc.start({{"TLS_CERT_FILE", dir + "/cert.pem"}, {"TLS_KEY_FILE", dir + "/key.pem"}}));
  std::string url = "https://127.0.0.1:" + std::to_string(svc.port);
  std::string answer = run_command("curl -s --max-time 5 --cacert " + dir + "/cert.pem " + url + "/health");
  EXPECT_EQ(answer, R"({"ok":true})");
  // Plain HTTP on the TLS port gets nothing.
  std::string plain = run_command("curl -s --max-time 5 http://127.0.0.1:" + std::to_string(svc.port) + "/health");
  EXPECT_EQ(plain.find("\"ok\""), std::string::npos);
  EXPECT_TRUE(svc.alive());
  // A certificate that cannot be read stops the start with a message.
  ServiceProcess broken;
  // The key file is the good one from above, so the missing certificate is the one thing that can
  // stop this start.
  EXPECT_FALSE(broken.start({{"TLS_CERT_FILE", dir + "/missing.pem"}, {"TLS_KEY_FILE", dir + "/key.pem"}}));
}

}  // namespace
}  // namespace tw::service::test
