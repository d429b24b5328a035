// The hosted backend client and the desktop HTTP client against a scripted server on loopback.
#define TW_SCRIPTED_SERVER_IMPL
#include "networking/scripted_server.hpp"

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <boost/asio/ssl.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "core/web_platform.hpp"
#include "networking/http_client.hpp"
#include "networking/supabase_backend.hpp"

namespace tw {
namespace {

using test::RecordedRequest;
using test::ScriptedReply;
using test::ScriptedServer;

// Handed to the backend as its clock, which makes expiry times exact: a lifetime of 100 must give
// NOW + 100.
constexpr double NOW = 1.7e9;

// Scripted source of access tokens. Its coroutines finish without waiting for anything, so a test
// controls the outcome through the public fields and reads back how often a refresh was asked for.
class FakeTokens : public TokenProvider {
 public:
  std::string token = "tok-old";
  std::string next = "tok-new";
  bool refresh_ok = true;
  int refreshes = 0;
  Task<std::string> valid_access_token() override { co_return token; }
  // The count goes up before the outcome is known, so failed refreshes are counted too. On failure
  // the old token stays in place.
  Task<bool> force_refresh() override {
    ++refreshes;
    if (refresh_ok) token = next;
    co_return refresh_ok;
  }
  std::string current_access_token() const override { return token; }
};

// Collects log lines for as long as it lives. The sink holds a pointer to this object, so the
// destructor must put the previous sink back before the lines are gone.
struct LogCapture {
  std::vector<std::string> lines;
  log::Sink old;
  LogCapture() {
    // The level is ignored, so a secret logged at any level the logger passes on is still found.
    old = log::set_sink([this](log::Level, const std::string& m) { lines.push_back(m); });
  }
  ~LogCapture() { log::set_sink(old); }
  bool mentions(const std::string& s) const {
    for (const auto& l : lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
};

// Gives each test a fresh scheduler, server, token source and client. The client is declared last
// and so destroyed first, while the scheduler and tokens it refers to still exist.
class HostedClient : public ::testing::Test {
 protected:
  Scheduler sched;
  ScriptedServer server;
  FakeTokens tokens;
  std::unique_ptr<SupabaseBackend> backend;

  void SetUp() override { make_backend(server.base_url() + "/acct"); }
  // Builds the client anew, replacing an earlier one. Tests call it again to change the account
  // service's address; an empty one stands for a setup without that service.
  void make_backend(const std::string& api_base) {
    SupabaseOptions o;
    o.supabase_url = server.base_url();
    o.anon_key = "anon-key-123";
    o.app_version = "1.2.3";
    o.api_base_url = api_base;
    o.now = [] { return NOW; };
    backend = std::make_unique<SupabaseBackend>(sched, o);
    // Passes a plain pointer to the fixture's member. A rebuilt client needs it set again, because
    // without a token source calls answer "not_signed_in".
    backend->set_tokens(&tokens);
  }
  // Runs one task to its end with the scheduler and the server both at hand, as the client waits
  // for answers the server has to give. If the task doesn't finish, the test is marked failed and
  // a null value comes back, so that the caller's comparisons still run.
  Json run(Task<Json> t) {
    EXPECT_TRUE(test::run_task(sched, &server, t));
    return t.done() ? t.result() : Json();
  }
  Json call(const std::string& fn = "get_world_state", Json args = Json::object()) {
    return run(backend->call_fn(fn, std::move(args)));
  }
};

// Compares header lines whole, including their spelling and capitals, and not just by value. The
// function name becomes the last part of the path, and the arguments are the body itself, with no
// wrapper around them.
TEST_F(HostedClient, FunctionCallCarriesExactlyTheFourHeaderLinesAndTheArguments) {
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(200, {{"ok", true}, {"n", 3}}); };
  Json a = call("save_character", {{"p_name", "Ann"}, {"p_appearance", {{"hair", "hair_01"}}}});
  EXPECT_EQ(a, Json({{"ok", true}, {"n", 3}}));
  // Stops the test here on a wrong count, because the next line would index an empty list.
  ASSERT_EQ(server.requests.size(), 1u);
  const RecordedRequest& r = server.requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/rest/v1/rpc/save_character");
  std::vector<std::string> want = {"apikey: anon-key-123", "Authorization: Bearer tok-old",
                                   "Content-Type: application/json", "X-Client-Info: tansywick/1.2.3"};
  for (const auto& line : want)
    EXPECT_NE(std::find(r.header_lines.begin(), r.header_lines.end(), line), r.header_lines.end()) << line;
  // Announces that compressed answers are welcome; GzipAnswersAreDecompressed covers the other
  // half of that promise.
  EXPECT_EQ(r.header("accept-encoding"), "gzip");
  EXPECT_EQ(r.json, Json({{"p_name", "Ann"}, {"p_appearance", {{"hair", "hair_01"}}}}));
}

// The token source holds "tok-old" during this test, yet the sign-in must carry the client key:
// signing in may not depend on a session that exists already.
TEST_F(HostedClient, AuthRequestsUseTheClientKeyAsBearer) {
  server.handler = [](const RecordedRequest&) {
    return ScriptedReply::json(200, {{"access_token", "a"}, {"user", {{"id", "u1"}}}});
  };
  Json s = run(backend->sign_in_id_token("google", "idt", "raw"));
  EXPECT_TRUE(jbool(s, "ok"));
  ASSERT_EQ(server.requests.size(), 1u);
  EXPECT_EQ(server.requests[0].target, "/auth/v1/token?grant_type=id_token");
  EXPECT_EQ(server.requests[0].header("authorization"), "Bearer anon-key-123");
  EXPECT_EQ(server.requests[0].json, Json({{"provider", "google"}, {"id_token", "idt"}, {"nonce", "raw"}}));
  // Without a raw nonce the key is left out.
  (void)run(backend->sign_in_id_token("google", "idt", ""));
  EXPECT_FALSE(server.requests[1].json.contains("nonce"));
}

// Sets out how call_fn sorts answers. No answer or a 5xx is "network", even if the body is a valid
// object with "ok". Below that, an object with "ok" passes through unchanged whatever its status
// here, 200 or 400. Anything else becomes "server" with the status attached, so a 200 holding an
// array is an error too.
TEST_F(HostedClient, FunctionCallAnswerRules) {
  struct Row {
    const char* name;
    ScriptedReply reply;
    Json want;
  };
  // The server hangs up without sending a reply, so the client has no status to go by.
  ScriptedReply closed;
  closed.close = true;
  std::vector<Row> rows = {
      {"200 object passes", ScriptedReply::json(200, {{"ok", true}, {"x", 1}}), {{"ok", true}, {"x", 1}}},
      {"503 is network", ScriptedReply::json(503, {{"ok", false}}), {{"ok", false}, {"error", "network"}}},
      {"500 is network", ScriptedReply::text(500, "oops"), {{"ok", false}, {"error", "network"}}},
      {"404 html is server", ScriptedReply::text(404, "<html>nope</html>"),
       {{"ok", false}, {"error", "server"}, {"status", 404}}},
      {"400 with ok passes", ScriptedReply::json(400, {{"ok", false}, {"error", "bad_payload"}}),
       {{"ok", false}, {"error", "bad_payload"}}},
      {"400 without ok is server", ScriptedReply::json(400, {{"message", "bad"}}),
       {{"ok", false}, {"error", "server"}, {"status", 400}}},
      {"200 array is server", ScriptedReply::json(200, Json::array({1, 2})),
       {{"ok", false}, {"error", "server"}, {"status", 200}}},
      {"200 empty is server", ScriptedReply::text(200, "", "application/json"),
       {{"ok", false}, {"error", "server"}, {"status", 200}}},
      {"closed without answer is network", closed, {{"ok", false}, {"error", "network"}}},
  };
  for (const Row& row : rows) {
    ScriptedReply reply = row.reply;
    server.handler = [reply](const RecordedRequest&) { return reply; };
    EXPECT_EQ(call(), row.want) << row.name;
  }
  // One count for the whole table: none of these statuses may ask for a new token, which is kept
  // for 401.
  EXPECT_EQ(tokens.refreshes, 0);
}

TEST_F(HostedClient, Answer401IsRefreshedAndRetriedOnceWithTheNewToken) {
  // Answers by the token it sees, so the call can succeed only if the second request really
  // carries the new one. The path is "tok-old", 401, refresh, "tok-new", 200.
  server.handler = [](const RecordedRequest& r) {
    if (r.header("authorization") == "Bearer tok-old") return ScriptedReply::json(401, {{"message", "expired"}});
    return ScriptedReply::json(200, {{"ok", true}});
  };
  EXPECT_EQ(call(), Json({{"ok", true}}));
  EXPECT_EQ(tokens.refreshes, 1);
  ASSERT_EQ(server.requests.size(), 2u);
  EXPECT_EQ(server.requests[1].header("authorization"), "Bearer tok-new");
}

// The retry is limited to one per call. With a server that refuses every token, a further refresh
// would otherwise go round without end.
TEST_F(HostedClient, SecondAnswer401OrAFailedRefreshIsNotSignedIn) {
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(401, {{"message", "expired"}}); };
  EXPECT_EQ(call(), Json({{"ok", false}, {"error", "not_signed_in"}}));
  // The first request and its single retry, with one refresh between them.
  EXPECT_EQ(server.requests.size(), 2u);
  EXPECT_EQ(tokens.refreshes, 1);

  // Second case: the refresh itself fails. The token is put back because the first case left
  // "tok-new" behind. The total rises from 2 to 3, as this call sends one request and gives up.
  tokens.refresh_ok = false;
  tokens.token = "tok-old";
  EXPECT_EQ(call(), Json({{"ok", false}, {"error", "not_signed_in"}}));
  EXPECT_EQ(server.requests.size(), 3u);  // no retry without a new token
}

// Two ways of being signed out, an empty token and no token source at all, must end alike: the
// same error, and nothing on the wire.
TEST_F(HostedClient, WithoutATokenNothingIsSent) {
  tokens.token = "";
  EXPECT_EQ(call(), Json({{"ok", false}, {"error", "not_signed_in"}}));
  EXPECT_TRUE(server.requests.empty());
  backend->set_tokens(nullptr);
  EXPECT_EQ(call(), Json({{"ok", false}, {"error", "not_signed_in"}}));
  EXPECT_TRUE(server.requests.empty());
}

TEST_F(HostedClient, GzipAnswersAreDecompressed) {
  server.handler = [](const RecordedRequest&) {
    // A long run of one letter shrinks to a small body, so getting all 5000 characters back shows
    // that the answer was unpacked before it was parsed.
    ScriptedReply r = ScriptedReply::json(200, {{"ok", true}, {"text", std::string(5000, 'z')}});
    r.gzip = true;
    return r;
  };
  Json a = call();
  EXPECT_TRUE(jbool(a, "ok"));
  EXPECT_EQ(jstr(a, "text").size(), 5000u);
}

// This sign-in tries the password first and, when that is answered with 400, signs up with the
// same e-mail and password. The caller gets the session of whichever request worked.
TEST_F(HostedClient, PasswordSignInMakesTheAccountAfterA400) {
  server.handler = [](const RecordedRequest& r) {
    // rfind with position 0 is a prefix test, so the grant type in the query doesn't matter here.
    // Other addresses, the sign-up among them, get a session.
    if (r.target.rfind("/auth/v1/token", 0) == 0) return ScriptedReply::json(400, {{"error_code", "invalid_credentials"}});
    return ScriptedReply::json(200, {{"access_token", "a1"}, {"refresh_token", "r1"}, {"expires_in", 100},
                                     {"user", {{"id", "u9"}, {"email", "dev@x.io"}}}});
  };
  Json s = run(backend->sign_in_password("dev@x.io", "pw-123456"));
  EXPECT_EQ(jstr(s, "access_token"), "a1");
  // The reply gives only a lifetime of 100, so the expiry is counted from the injected clock.
  EXPECT_DOUBLE_EQ(jnum(s, "expires_at"), NOW + 100);
  ASSERT_EQ(server.requests.size(), 2u);
  EXPECT_EQ(server.requests[0].target, "/auth/v1/token?grant_type=password");
  EXPECT_EQ(server.requests[1].target, "/auth/v1/signup");
  EXPECT_EQ(server.requests[1].json, Json({{"email", "dev@x.io"}, {"password", "pw-123456"}}));

  // An existing account signs straight in.
  server.requests.clear();
  server.handler = [](const RecordedRequest&) {
    return ScriptedReply::json(200, {{"access_token", "a2"}, {"user", {{"id", "u9"}}}});
  };
  EXPECT_EQ(jstr(run(backend->sign_in_password("dev@x.io", "pw-123456")), "access_token"), "a2");
  // One request: a sign-in that works must not be followed by a sign-up.
  EXPECT_EQ(server.requests.size(), 1u);
}

// Checks that status and body reach email_result intact through real requests. The 429 has a plain
// text body, so there the status alone must decide. The last reply names a user but holds no
// token, which for a sign-up means the address still has to be confirmed.
TEST_F(HostedClient, EmailPathsEndToEnd) {
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(400, {{"error_code", "invalid_credentials"}}); };
  EXPECT_EQ(jstr(run(backend->sign_in_email("a@b.co", "password1")), "error"), "bad_credentials");
  server.handler = [](const RecordedRequest&) { return ScriptedReply::text(429, "slow down", "text/plain"); };
  EXPECT_EQ(jstr(run(backend->sign_in_email("a@b.co", "password1")), "error"), "too_many_attempts");
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(200, {{"id", "u1"}, {"email", "a@b.co"}}); };
  EXPECT_EQ(jstr(run(backend->sign_up_email("a@b.co", "password1")), "error"), "check_email");
  EXPECT_EQ(server.requests.back().target, "/auth/v1/signup");
}

// A refused grant and a lost connection must stay distinguishable: the first gives "auth_failed",
// the second "network", so a caller need not treat a dropped line as the end of the session.
TEST_F(HostedClient, RefreshAndExchangeSendTheirGrants) {
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(400, {{"error", "invalid_grant"}}); };
  EXPECT_EQ(run(backend->refresh("r-1")), Json({{"ok", false}, {"error", "auth_failed"}}));
  EXPECT_EQ(server.requests.back().target, "/auth/v1/token?grant_type=refresh_token");
  EXPECT_EQ(server.requests.back().json, Json({{"refresh_token", "r-1"}}));
  (void)run(backend->exchange_auth_code("c-1", "v-1"));
  EXPECT_EQ(server.requests.back().target, "/auth/v1/token?grant_type=pkce");
  EXPECT_EQ(server.requests.back().json, Json({{"auth_code", "c-1"}, {"code_verifier", "v-1"}}));
  server.handler = [](const RecordedRequest&) {
    ScriptedReply r;
    r.close = true;
    return r;
  };
  EXPECT_EQ(run(backend->refresh("r-1")), Json({{"ok", false}, {"error", "network"}}));
}

// Logout is the auth request that carries the user's own token in place of the client key, since
// it has to say which session ends. The server answers 500 on purpose: the task must still finish.
TEST_F(HostedClient, LogoutCarriesTheAccessTokenAndIsSkippedWithoutOne) {
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(500, Json::object()); };
  // A task without a result can't go through run, so it is driven directly.
  Task<void> t = backend->sign_out();
  ASSERT_TRUE(test::run_task(sched, &server, t));
  ASSERT_EQ(server.requests.size(), 1u);
  EXPECT_EQ(server.requests[0].target, "/auth/v1/logout");
  EXPECT_EQ(server.requests[0].header("authorization"), "Bearer tok-old");
  tokens.token = "";
  Task<void> t2 = backend->sign_out();
  ASSERT_TRUE(test::run_task(sched, &server, t2));
  // Still one request, because an empty token leaves no session to end on the server.
  EXPECT_EQ(server.requests.size(), 1u);
}

// The account service has its own base address and its own rules. Deleting carries the user's
// token but no client key; recovering carries no authorization, as it serves someone who can't
// sign in. Error texts from the service reach the caller unchanged.
TEST_F(HostedClient, AccountService) {
  server.handler = [](const RecordedRequest& r) {
    if (r.target == "/acct/api/account/delete") return ScriptedReply::json(200, {{"ok", true}});
    return ScriptedReply::json(200, {{"ok", false}, {"error", "no_match"}, {"message", "Nope."}});
  };
  EXPECT_EQ(run(backend->delete_account()), Json({{"ok", true}}));
  // A reference into the server's list, read in full before the next call adds another request to
  // that list.
  const RecordedRequest& del = server.requests.back();
  EXPECT_EQ(del.header("authorization"), "Bearer tok-old");
  EXPECT_EQ(del.header("apikey"), "");
  EXPECT_EQ(del.header("content-type"), "application/json");

  Json rec = run(backend->recover_account("a@b.co", "Cosy", "2000-01-02", "newpass12"));
  EXPECT_EQ(jstr(rec, "message"), "Nope.");
  const RecordedRequest& r = server.requests.back();
  EXPECT_EQ(r.target, "/acct/api/account/recover");
  EXPECT_EQ(r.header("authorization"), "");
  EXPECT_EQ(r.json, Json({{"email", "a@b.co"}, {"world_name", "Cosy"}, {"birth_date", "2000-01-02"},
                          {"new_password", "newpass12"}}));

  // An unreadable answer is "server" here, without a status, whereas call_fn reports any 5xx as
  // "network".
  server.handler = [](const RecordedRequest&) { return ScriptedReply::text(502, "<html>bad gateway</html>"); };
  EXPECT_EQ(run(backend->delete_account()), Json({{"ok", false}, {"error", "server"}}));

  // With no base address both calls must fail on their own, so the request count taken here may
  // not move.
  make_backend("");
  size_t before = server.requests.size();
  EXPECT_EQ(run(backend->delete_account()), Json({{"ok", false}, {"error", "not_configured"}}));
  EXPECT_EQ(run(backend->recover_account("a@b.co", "w", "2000-01-01", "p")),
            Json({{"ok", false}, {"error", "not_configured"}}));
  EXPECT_EQ(server.requests.size(), before);
}

// Logs should help find a failed call without giving away credentials. One function call and one
// e-mail sign-in are made, both answered with 401, so that token, client key and password have all
// been in use before the lines are searched.
TEST_F(HostedClient, LogsNameAddressAndStatusButNeverASecret) {
  LogCapture logs;
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(401, {{"error_code", "bad_jwt"}}); };
  // Keeps the function call at a single attempt, which ends in an error.
  tokens.refresh_ok = false;
  (void)call("session_ping", {{"p_session", "s"}});
  (void)run(backend->sign_in_email("a@b.co", "secret-password"));
  // Address, status and the server's error code must stand together in one line, in this order.
  EXPECT_TRUE(logs.mentions(server.base_url() + "/rest/v1/rpc/session_ping status 401 bad_jwt"));
  for (const char* secret : {"tok-old", "tok-new", "anon-key-123", "secret-password"})
    EXPECT_FALSE(logs.mentions(secret)) << secret;
}

// A browser page that records keepalive posts. Its other methods return empty or fixed values,
// present because the interface requires them.
class FakePage : public WebPage {
 public:
  std::vector<std::string> posts;
  Json eval(const std::string&) override { return Json(); }
  std::string page_url(const std::vector<std::string>&) override { return "https://game.example/play"; }
  std::map<std::string, std::string> query_params() override { return {}; }
  void strip_query_params(const std::vector<std::string>&) override {}
  void navigate(const std::string&) override {}
  void reload() override {}
  std::string store_get(const std::string&) override { return ""; }
  void store_set(const std::string&, const std::string&) override {}
  void store_remove(const std::string&) override {}
  void keepalive_post(const std::string& url, const std::vector<std::string>& lines, const Json& body) override {
    // Address, header lines and body become one string, so a single comparison also covers the
    // order of the headers. Two lines A and B are stored as "A|B|".
    std::string joined;
    for (const auto& l : lines) joined += l + "|";
    posts.push_back(url + " " + joined + " " + body.dump());
  }
};

// A keepalive has no answer to wait for. On the desktop client it must do nothing; in web mode it
// goes to the installed page, and only when a token source is set.
TEST_F(HostedClient, KeepaliveGoesThroughThePageOnlyInABrowser) {
  backend->call_fn_keepalive("session_ping", {{"p_ended", true}});
  // A few rounds give a request sent by mistake the chance to arrive, so that the empty list means
  // something.
  for (int i = 0; i < 5; ++i) server.poll();
  EXPECT_TRUE(server.requests.empty());

  FakePage page;
  // The page is a local object, so it must be taken out again before this test returns.
  WebPlatform::install(&page);
  SupabaseOptions o;
  o.supabase_url = "https://x.supabase.co";
  o.anon_key = "k";
  o.app_version = "2.0";
  o.web = true;
  SupabaseBackend web(sched, o);
  // Must leave no trace: the count of 1 below belongs to the call made after the tokens are set.
  web.call_fn_keepalive("session_ping", {{"p_ended", true}});  // no tokens yet
  web.set_tokens(&tokens);
  web.call_fn_keepalive("session_ping", {{"p_ended", true}});
  // Comes before the assertions, because a failing ASSERT returns at once and would leave a
  // pointer to a destroyed page installed.
  WebPlatform::install(nullptr);
  ASSERT_EQ(page.posts.size(), 1u);
  EXPECT_EQ(page.posts[0],
            "https://x.supabase.co/rest/v1/rpc/session_ping apikey: k|Authorization: Bearer tok-old|"
            "Content-Type: application/json|X-Client-Info: tansywick/2.0| {\"p_ended\":true}");
}

// ---- the desktop HTTP client itself ----

class DesktopHttp : public ::testing::Test {
 protected:
  Scheduler sched;
  ScriptedServer server;
  std::unique_ptr<HttpClient> client = make_http_client();

  // Sends one request and waits for its end. A task that doesn't finish marks the test as failed
  // and yields an empty response.
  HttpResponse send(HttpRequest req) {
    Task<HttpResponse> t = http_send(*client, sched, std::move(req));
    EXPECT_TRUE(test::run_task(sched, &server, t));
    return t.done() ? t.result() : HttpResponse{};
  }
};

// The server takes the request and stays silent. Status 0 stands for no HTTP answer at all, and
// the active count of 0 shows that the client has let go of the request as well.
TEST_F(DesktopHttp, TimeOutEndsAnUnansweredRequestAsNetwork) {
  server.handler = [](const RecordedRequest&) {
    ScriptedReply r;
    r.hang = true;
    return r;
  };
  HttpRequest req;
  req.url = server.base_url() + "/slow";
  req.timeout = 0.3;
  HttpResponse r = send(req);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.error, "network");
  EXPECT_EQ(client->active(), 0);
}

TEST_F(DesktopHttp, OversizedAnswersAreBrokenTransfers) {
  // A small gzip body that inflates past the cap, and a plain one past it.
  std::string huge(HttpClient::MAX_BODY + 1024, ' ');
  for (bool gz : {true, false}) {
    server.handler = [&huge, gz](const RecordedRequest&) {
      ScriptedReply r = ScriptedReply::text(200, huge, "text/plain");
      r.gzip = gz;
      return r;
    };
    HttpRequest req;
    req.url = server.base_url() + "/big";
    HttpResponse r = send(req);
    // The reply said 200, but a body cut short must not look like a success, so the status is
    // dropped too.
    EXPECT_EQ(r.status, 0) << (gz ? "gzip" : "plain");
    EXPECT_EQ(r.error, "network");
  }
}

// The callback must come from a later poll, even when the address is refused at once. Code that
// calls start can then finish its own bookkeeping before the result arrives.
TEST_F(DesktopHttp, UnusableAddressesAnswerNetworkFromAPollNeverInsideStart) {
  // In turn: a foreign scheme, no host, a user name and password in the address, and a port above
  // 65535.
  for (const char* url : {"ftp://127.0.0.1/x", "http://", "http://user:pw@127.0.0.1/", "http://127.0.0.1:99999/"}) {
    bool called = false;
    HttpRequest req;
    req.url = url;
    client->start(req, [&called](HttpResponse r) {
      called = true;
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.error, "network");
    });
    // Checked right after start and before any poll, which is the point of the test.
    EXPECT_FALSE(called) << url;
    // Twenty rounds at most, so a callback that doesn't come fails the test and doesn't hang it.
    for (int i = 0; i < 20 && !called; ++i) client->poll();
    EXPECT_TRUE(called) << url;
  }
}

// The client opens with a TLS greeting that the server can't answer in kind. It must report a
// broken transfer and not fall back to plain HTTP, which would have brought a 200.
TEST_F(DesktopHttp, HttpsToAPlainServerFailsTheHandshake) {
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(200, {{"ok", true}}); };
  HttpRequest req;
  std::string base = server.base_url();
  req.url = "https://" + base.substr(7) + "/x";
  // Bounds the wait in case the server keeps waiting for more bytes and doesn't hang up.
  req.timeout = 3.0;
  HttpResponse r = send(req);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.error, "network");
}

// A line break inside a value would start a new header on the wire. The affected line is left out
// whole, not cut at the break, so neither X-Bad nor X-Forged arrives, while the request and its
// good header still go through.
TEST_F(DesktopHttp, HeaderLinesWithLineBreaksAreNotSent) {
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(200, Json::object()); };
  HttpRequest req;
  req.url = server.base_url() + "/h";
  req.headers = {"X-Good: yes", "X-Bad: a\r\nX-Forged: 1", "no colon here"};
  HttpResponse r = send(req);
  EXPECT_EQ(r.status, 200);
  ASSERT_EQ(server.requests.size(), 1u);
  EXPECT_EQ(server.requests[0].header("x-good"), "yes");
  EXPECT_EQ(server.requests[0].header("x-forged"), "");
  EXPECT_EQ(server.requests[0].header("x-bad"), "");
}

// A TLS server with a self-signed certificate for 127.0.0.1: the client must refuse it.
struct SelfSignedTlsServer {
  // Comes first because the acceptor is built on it. Members are destroyed in reverse order, so
  // the stream and the acceptor are gone before the context they run on.
  boost::asio::io_context io;
  boost::asio::ssl::context ctx{boost::asio::ssl::context::tls_server};
  boost::asio::ip::tcp::acceptor acceptor{io};
  // Empty until a client connects; it must be a member, since it has to outlive the asynchronous
  // handshake.
  std::unique_ptr<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>> stream;
  bool accepted = false;
  // Kept apart from the result, because a false handshake_ok alone could also mean that the
  // handshake hasn't ended yet.
  bool handshake_done = false;
  bool handshake_ok = false;
  unsigned short port = 0;

  // Makes a key and certificate in memory, loads both into the TLS context, then listens and
  // prepares to accept one connection. Nothing is handled until poll is called. The handlers keep
  // a pointer to this object, so it must stay where it is.
  SelfSignedTlsServer() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // The field counts from zero, so 2 means X.509 version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from this moment for an hour, so its dates give the client no cause to refuse it.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same, and the signature is made with the certificate's own key,
    // so no chain leads from it to an authority the client knows.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    BIO* cb = BIO_new(BIO_s_mem());
    BIO* kb = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(cb, cert);
    PEM_write_bio_PrivateKey(kb, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* p = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied into a string before the
    // BIO is freed.
    long n = BIO_get_mem_data(cb, &p);
    std::string cert_pem(p, static_cast<size_t>(n));
    n = BIO_get_mem_data(kb, &p);
    std::string key_pem(p, static_cast<size_t>(n));
    BIO_free(cb);
    BIO_free(kb);
    X509_free(cert);
    EVP_PKEY_free(key);
    ctx.use_certificate_chain(boost::asio::buffer(cert_pem));
    ctx.use_private_key(boost::asio::buffer(key_pem), boost::asio::ssl::context::pem);

    // Port 0 lets the system pick a free one, which avoids clashes between test runs. The number
    // is known only after bind and is read back below.
    boost::asio::ip::tcp::endpoint ep(boost::asio::ip::make_address("127.0.0.1"), 0);
    acceptor.open(ep.protocol());
    acceptor.bind(ep);
    acceptor.listen();
    port = acceptor.local_endpoint().port();
    acceptor.async_accept([this](boost::system::error_code ec, boost::asio::ip::tcp::socket s) {
      if (ec) return;
      accepted = true;
      stream = std::make_unique<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>>(std::move(s), ctx);
      stream->async_handshake(boost::asio::ssl::stream_base::server, [this](boost::system::error_code hec) {
        handshake_done = true;
        // A client that refuses the certificate breaks off the handshake, which arrives here as an
        // error.
        handshake_ok = !hec;
      });
    });
  }
  void poll() {
    // An io_context that has run out of work stops, and poll would then do nothing until it is
    // restarted.
    if (io.stopped()) io.restart();
    io.poll();
  }
};

// This server isn't the scripted one, so the test drives both sides by hand in one loop: a round
// of server work, then a tick for the client. Neither side may block, or the other couldn't
// answer.
TEST_F(DesktopHttp, HttpsRefusesACertificateItCannotVerify) {
  SelfSignedTlsServer tls;
  HttpRequest req;
  req.url = "https://127.0.0.1:" + std::to_string(tls.port) + "/x";
  req.timeout = 5.0;
  Task<HttpResponse> t = http_send(*client, sched, req);
  t.start();
  double now = 0;
  // A limit in real time, separate from the scheduler's clock, which moves 0.016 per round
  // whatever the true duration. It keeps a stuck request from hanging the test.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!t.done() && std::chrono::steady_clock::now() < until) {
    tls.poll();
    sched.tick(now += 0.016);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(t.done());
  HttpResponse r = t.result();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.error, "network");
  // The client can be done before the server has read the refusal, so the server gets up to 50
  // more rounds to see how its handshake ended.
  for (int i = 0; i < 50 && !tls.handshake_done; ++i) {
    tls.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(tls.accepted);  // it got as far as the handshake
  EXPECT_FALSE(tls.handshake_ok);
}

// Table for splitting an address into its parts. In the refused rows the remaining columns are
// placeholders and aren't compared.
TEST(HttpUrl, Parsing) {
  struct Row {
    const char* url;
    bool ok;
    bool tls;
    const char* host;
    const char* port;
    const char* target;
  };
  // Missing ports become 443 or 80 by scheme, a fragment is cut off, and an IPv6 host loses its
  // brackets. A query straight after the host gets a slash: "?q=1" becomes "/?q=1". A port must be
  // digits throughout and lie between 1 and 65535, so "80x", 0 and 65536 are all refused.
  for (const Row& r : std::vector<Row>{
           {"https://abc.supabase.co", true, true, "abc.supabase.co", "443", "/"},
           {"http://127.0.0.1:5123/rest/v1/rpc/x?a=1#frag", true, false, "127.0.0.1", "5123", "/rest/v1/rpc/x?a=1"},
           {"https://[::1]:8443/p", true, true, "::1", "8443", "/p"},
           {"http://host?q=1", true, false, "host", "80", "/?q=1"},
           {"wss://host/", false, false, "", "", ""},
           {"http://:80/", false, false, "", "", ""},
           {"http://a b/", false, false, "", "", ""},
           {"http://host:80x/", false, false, "", "", ""},
           {"http://host:0/", false, false, "", "", ""},
           {"http://host:65536/", false, false, "", "", ""},
       }) {
    HttpUrl u;
    ASSERT_EQ(parse_http_url(r.url, u), r.ok) << r.url;
    if (!r.ok) continue;
    EXPECT_EQ(u.tls, r.tls) << r.url;
    EXPECT_EQ(u.host, r.host) << r.url;
    EXPECT_EQ(u.port, r.port) << r.url;
    EXPECT_EQ(u.target, r.target) << r.url;
  }
}

}  // namespace
}  // namespace tw
