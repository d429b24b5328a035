// Auth: the sign-in paths, the sealed session file and token refreshes, against the sandbox and
// against the hosted client talking to a scripted server on loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/auth.hpp"
#include "core/config.hpp"
#include "core/game_data.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"
#include "networking/sandbox_fixture.hpp"
#include "networking/scripted_server.hpp"
#include "networking/supabase_backend.hpp"
#include "support/temp_dir.hpp"

namespace tw {
namespace {

using test::RecordedRequest;
using test::ScriptedReply;
using test::ScriptedServer;

// Fixed clock for the hosted tests. Auth and the hosted backend both read it through the fixture,
// so an expiry can be compared exactly: a token good for 3600 seconds expires at NOW + 3600,
// however long the test takes.
constexpr double NOW = 1.7e9;

// The environment lookup answers nothing for every name, so variables set on the machine running
// the tests cannot change the configuration. What is not given in `args` falls back to the
// defaults of Config.
Config make_config(const std::vector<std::string>& args, bool dev = true) {
  ConfigInput in;
  in.getenv = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  in.args = args;
  in.dev_build = dev;
  return Config(in);
}

// Builds the answer the scripted service gives to a sign-in or a refresh. `expires_in` counts
// seconds from the moment of the answer and may be negative, which is how a test obtains a token
// that has already run out.
Json session_body(const std::string& access, const std::string& refresh, double expires_in,
                  const std::string& user = "user-1") {
  return {{"access_token", access}, {"refresh_token", refresh}, {"expires_in", expires_in},
          {"user", {{"id", user}, {"email", "ann@example.com"}, {"app_metadata", {{"provider", "email"}}}}}};
}

// A missing file reads as an empty string. A test that looks for text that must be absent should
// therefore also check that the bytes are not empty, or it would pass with no file at all.
std::string read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Keeps the permission bits and drops the file type bits. A missing file gives -1, which equals no
// mode, so a comparison with 0600 also proves that the file is there.
int mode_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 0777);
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Fixture for Auth on the hosted client. The directory, the scripted server, the clock and `env`
// live as long as the test, while config, net and auth can be rebuilt on top of them. Calling
// make() again therefore acts as a restart of the program that finds the files the previous run
// left.
class HostedAuth : public ::testing::Test {
 protected:
  Scheduler sched;
  ScriptedServer server;
  testing::TempDir dir;
  double now = NOW;
  std::map<std::string, std::string> env;
  std::unique_ptr<Config> config;
  std::unique_ptr<Net> net;
  std::unique_ptr<Auth> auth;
  std::vector<std::string> states;

  void SetUp() override { make(); }

  std::vector<std::string> hosted_args(const std::string& url, const std::string& profile = "A") {
    return {"--backend=supabase", "--supabase-url=" + url, "--supabase-anon-key=anon", "--profile=" + profile};
  }
  // Builds or rebuilds the program's objects; empty `args` means the hosted backend at the
  // scripted server. Auth is dropped before Net, and Net before Config, because each was built on
  // references to the next. The recorded states are emptied and the listener is connected after
  // Auth is constructed, so `states` holds what happened since this start.
  void make(std::vector<std::string> args = {}, const std::string& device = "device-1", bool dev = true) {
    if (args.empty()) args = hosted_args(server.base_url());
    auth.reset();
    net.reset();
    config = std::make_unique<Config>(make_config(args, dev));
    std::unique_ptr<BackendImpl> impl;
    if (config->is_local()) {
      // The plain base backend is enough here, since the sandbox case checks whether a stored
      // session is taken up and makes no backend calls of its own.
      impl = std::make_unique<BackendImpl>();
    } else {
      SupabaseOptions o = SupabaseOptions::from_config(*config);
      o.now = [this] { return now; };
      impl = std::make_unique<SupabaseBackend>(sched, o);
    }
    net = std::make_unique<Net>(sched, *config, std::move(impl));
    AuthOptions ao;
    ao.data_dir = dir.path;
    ao.device_id = device;
    ao.now = [this] { return now; };
    // The map is looked up at the time of the call, so a test can set a variable after make() and
    // Auth sees it the next time it asks.
    ao.getenv = [this](const std::string& k) -> std::optional<std::string> {
      auto it = env.find(k);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    auth = std::make_unique<Auth>(sched, *config, *net, ao);
    states.clear();
    auth->state_changed.connect([this](const std::string& s) { states.push_back(s); });
  }
  template <class T>
  T run(Task<T> t) {
    // EXPECT is used because the ASSERT macros return without a value and so cannot be used in a
    // function that returns one. A task that does not finish is reported here, and result() is
    // still read afterwards.
    EXPECT_TRUE(test::run_task(sched, &server, t));
    return t.result();
  }
  std::string session_path(const std::string& profile = "A") { return dir.file("session_" + profile + ".dat"); }

  // Signs in by e-mail with a token that runs out in `expires_in` seconds.
  void sign_in(double expires_in, const std::string& access = "acc-1", const std::string& refresh = "ref-1") {
    // The handler captures by value because it stays installed after this function has returned,
    // and it keeps answering until the test sets another one.
    server.handler = [=](const RecordedRequest&) { return ScriptedReply::json(200, session_body(access, refresh, expires_in)); };
    Json a = run(auth->sign_in_email("ann@example.com", "password1", false));
    // A failed ASSERT leaves this helper but not the test that called it, so the test's own checks
    // still run after it.
    ASSERT_TRUE(jbool(a, "ok")) << a.dump();
    // The sign-in's own request is forgotten, so the indexes and counts in the tests start with
    // the first request after it.
    server.requests.clear();
  }
};

TEST(AuthChecks, EmailAndPasswordTable) {
  auto repeat = [](const std::string& part, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += part;
    return out;
  };
  struct Row {
    std::string email;
    std::string password;
    const char* want;
    // Expected cleaned address. Null means it is not compared, which spares the long rows from
    // spelling it out.
    const char* cleaned;
  };
  // The length rows sit on both sides of the limit. "@example.com" is 12 characters, so 243
  // letters before it make 255 and are refused, while 242 make 254 and pass. The row with twelve
  // two-byte letters has 230 + 12 + 12 = 254 characters but 266 bytes, so it passes only if
  // characters are counted. The seven-letter password of 14 bytes shows the same for the minimum
  // of eight.
  std::vector<Row> rows = {
      {"a@b.c", "password", "", "a@b.c"},  // five characters, the shortest that passes
      {"  Ann.Lee@Example.COM \t", "password", "", "ann.lee@example.com"},
      {"annexample.com", "password", "bad_email", ""},
      {"@example.com", "password", "bad_email", ""},
      {"ann@.com", "password", "bad_email", ""},
      {"ann@example", "password", "bad_email", ""},
      {"ann lee@example.com", "password", "bad_email", ""},
      {"ann@exa\tmple.com", "password", "bad_email", ""},
      {std::string(243, 'a') + "@example.com", "password", "bad_email", ""},  // 255 characters
      {std::string(242, 'a') + "@example.com", "password", "", nullptr},       // 254 characters
      {std::string(230, 'a') + repeat("\xc3\xa9", 12) + "@example.com", "password", "", nullptr},  // 254 characters, 266 bytes
      {"a@b.c", "1234567", "weak_password", "a@b.c"},
      {"a@b.c", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "weak_password", "a@b.c"},  // 7 letters, 14 bytes
      {"a@b.c", "12345678", "", "a@b.c"},
  };
  for (const Row& r : rows) {
    std::string cleaned;
    EXPECT_EQ(Auth::check_credentials(r.email, r.password, cleaned), r.want) << r.email;
    // The cleaned address is not compared when the address itself was refused. It is compared for
    // a weak password, so the address must be cleaned even when the password then fails.
    if (r.cleaned && std::string(r.want) != "bad_email") {
      EXPECT_EQ(cleaned, r.cleaned) << r.email;
    }
  }
}

// The credentials are checked before the state moves. Not even "signing_in" is announced, so a
// listener sees nothing of a refused attempt, and the same holds for signing in and for creating
// an account.
TEST_F(HostedAuth, RefusalsSendNothingAndLeaveTheState) {
  Json a = run(auth->sign_in_email("ann@example.com", "1234567", false));
  EXPECT_EQ(a, Json({{"ok", false}, {"error", "weak_password"}}));
  a = run(auth->sign_in_email("ann@", "password1", true));
  EXPECT_EQ(a, Json({{"ok", false}, {"error", "bad_email"}}));
  EXPECT_TRUE(server.requests.empty());
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(auth->state(), "signed_out");
}

TEST_F(HostedAuth, EmailSignInSendsTheCleanedAddressAndStoresTheSession) {
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(200, session_body("acc", "ref", 3600)); };
  Json a = run(auth->sign_in_email("  Ann@Example.COM ", "password1", false));
  ASSERT_TRUE(jbool(a, "ok"));
  EXPECT_EQ(server.requests[0].json, Json({{"email", "ann@example.com"}, {"password", "password1"}}));
  EXPECT_EQ(states, (std::vector<std::string>{"signing_in", "signed_in"}));
  EXPECT_TRUE(auth->is_signed_in());
  EXPECT_EQ(auth->user_id(), "user-1");
  EXPECT_EQ(auth->provider(), "email");
  EXPECT_DOUBLE_EQ(auth->expires_at(), NOW + 3600);

  // The file is sealed and owner-only, and so is its key.
  std::string bytes = read_bytes(session_path());
  // Guards the two searches below, which an empty or missing file would pass.
  EXPECT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find("acc"), std::string::npos);
  EXPECT_EQ(bytes.find("user-1"), std::string::npos);
  EXPECT_EQ(mode_of(session_path()), 0600);
  EXPECT_EQ(mode_of(dir.file("session.key")), 0600);
  // The key is stored as 32 raw bytes, which is 256 bits, with no header or text encoding around
  // it.
  EXPECT_EQ(read_bytes(dir.file("session.key")).size(), 32u);

  // Creating an account goes to the sign-up address; a failure signs out.
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(422, {{"error_code", "user_already_exists"}}); };
  a = run(auth->sign_in_email("ann@example.com", "password1", true));
  EXPECT_EQ(jstr(a, "error"), "email_taken");
  EXPECT_EQ(server.requests.back().target, "/auth/v1/signup");
  EXPECT_EQ(auth->state(), "signed_out");
}

TEST_F(HostedAuth, StartedAgainTheStoredSessionIsLoadedAndRestored) {
  sign_in(3600);
  make();
  // Constructing Auth already reads the tokens and the user from the file, but the state stays
  // "signed_out" until restore() has run.
  EXPECT_EQ(auth->state(), "signed_out");
  EXPECT_EQ(auth->refresh_token(), "ref-1");
  EXPECT_EQ(auth->user_id(), "user-1");
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(200, session_body("acc-2", "ref-2", 3600)); };
  EXPECT_TRUE(run(auth->restore()));
  EXPECT_EQ(states, (std::vector<std::string>{"signing_in", "signed_in"}));
  EXPECT_EQ(auth->access_token(), "acc-2");
  ASSERT_EQ(server.requests.size(), 1u);
  // The stored token still had an hour to run, yet restore() exchanged the refresh token for a new
  // session instead of resuming on the old one.
  EXPECT_EQ(server.requests[0].json, Json({{"refresh_token", "ref-1"}}));
}

// The cases run in order on one directory and each inherits the files of the one before. The first
// four leave the good file untouched, and the later ones write what they need. The case without a
// key comes last because it removes the key that the good file was sealed under.
TEST_F(HostedAuth, SessionFilesThatDoNotBelongAreIgnoredAndLeftInPlace) {
  sign_in(3600);
  std::string good = read_bytes(session_path());
  std::string path = session_path();
  auto write = [&](const std::string& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
  };
  struct Case {
    const char* name;
    std::function<void()> setup;
  };
  std::string base = server.base_url();
  std::vector<Case> cases = {
      {"sandbox mode", [&] { make({"--backend=local"}); }},
      {"another address", [&] { make(hosted_args("http://127.0.0.1:1")); }},
      {"another device", [&] { make({}, "device-2"); }},
      {"another profile", [&] {
         // The file is a faithful copy under the other profile's name, so the refusal shows that
         // the profile is bound into the contents and not merely into the file name.
         write(session_path("B"), good);
         make(hosted_args(base, "B"));
       }},
      {"a changed byte", [&] {
         std::string bad = good;
         // Flips a single bit in the middle of the file, which must be enough to have the whole
         // file refused.
         bad[bad.size() / 2] ^= 0x01;
         write(path, bad);
         make();
       }},
      {"truncated", [&] {
         write(path, good.substr(0, good.size() - 5));
         make();
       }},
      {"empty", [&] {
         write(path, "");
         make();
       }},
      {"not ours at all", [&] {
         write(path, "{\"refresh_token\": \"x\", \"backend\": \"supabase\"}");
         make();
       }},
      {"key file missing", [&] {
         // Puts the good bytes back first, so that the missing key is the one thing wrong in this
         // case.
         write(path, good);
         std::filesystem::remove(dir.file("session.key"));
         make();
       }},
  };
  for (const Case& c : cases) {
    c.setup();
    EXPECT_EQ(auth->refresh_token(), "") << c.name;
    EXPECT_EQ(auth->user_id(), "") << c.name;
    EXPECT_EQ(auth->state(), "signed_out") << c.name;
    EXPECT_FALSE(run(auth->restore())) << c.name;
    // Refusing a file must not delete it: after a switch back to the matching backend, address or
    // device it may be usable again. For profile B this looks at the file of profile A.
    EXPECT_TRUE(exists(path)) << c.name;
  }
  // sign_in() emptied the list, so this covers the loads and the restores of every case: with no
  // usable session there is nothing to send.
  EXPECT_TRUE(server.requests.empty());
}

TEST_F(HostedAuth, ARewrittenKeyFileStillNeverOpensAnOldFile) {
  sign_in(3600);
  std::filesystem::remove(dir.file("session.key"));
  {
    // The enclosing block closes the stream, so the bytes are on disk before make() reads them.
    // Five bytes cannot be a key, which has 32.
    std::ofstream f(dir.file("session.key"), std::ios::binary);
    f << "short";
  }
  make();
  EXPECT_EQ(auth->refresh_token(), "");
  // Signing in again replaces the unusable key and the next start opens the new file.
  sign_in(3600, "acc-9", "ref-9");
  make();
  EXPECT_EQ(auth->refresh_token(), "ref-9");
}

TEST_F(HostedAuth, TokenThatExpiredAnHourAgoIsRefreshedOnceBeforeTheCall) {
  sign_in(-3600);
  // rfind with position 0 matches only at the start of the target, so this is a prefix test. Token
  // requests get a new session and anything else gets a plain success.
  server.handler = [](const RecordedRequest& r) {
    if (r.target.rfind("/auth/v1/token", 0) == 0) return ScriptedReply::json(200, session_body("acc-new", "ref-new", 3600));
    return ScriptedReply::json(200, {{"ok", true}});
  };
  // Goes straight to the backend, so the refresh has to come from the backend asking Auth for a
  // valid token before it sends the call.
  Json a = run(net->impl().call_fn("get_world_state", Json::object()));
  EXPECT_TRUE(jbool(a, "ok"));
  ASSERT_EQ(server.requests.size(), 2u);
  EXPECT_EQ(server.requests[0].target, "/auth/v1/token?grant_type=refresh_token");
  EXPECT_EQ(server.requests[1].header("authorization"), "Bearer acc-new");
  EXPECT_EQ(auth->refresh_token(), "ref-new");
}

// With 30 seconds left both calls find the token due for a refresh. Starting both before the
// server is run makes them overlap, so the second has to wait for the refresh already under way. A
// second refresh would send the same refresh token again, which a service that replaces it on use
// may refuse.
TEST_F(HostedAuth, TwoCallsThatFindTheTokenExpiringShareOneRefresh) {
  sign_in(30);  // inside the 60 s margin
  server.handler = [](const RecordedRequest& r) {
    if (r.target.rfind("/auth/v1/token", 0) == 0) return ScriptedReply::json(200, session_body("acc-new", "ref-new", 3600));
    return ScriptedReply::json(200, {{"ok", true}});
  };
  Task<Json> a = net->impl().call_fn("get_world_state", Json::object());
  Task<Json> b = net->impl().call_fn("session_ping", Json::object());
  a.start();
  b.start();
  EXPECT_TRUE(auth->refreshing());
  ASSERT_TRUE(test::run_task(sched, &server, a));
  ASSERT_TRUE(test::run_task(sched, &server, b));
  EXPECT_TRUE(jbool(a.result(), "ok"));
  EXPECT_TRUE(jbool(b.result(), "ok"));
  // One refresh and two calls; the loop below checks that both calls carried the new token, so
  // neither went out with the old one while the refresh was running.
  EXPECT_EQ(server.count("/auth/v1/token"), 1);
  EXPECT_EQ(server.count("/rest/v1/rpc/"), 2);
  for (const auto& r : server.requests)
    if (r.target.rfind("/rest/", 0) == 0) {
      EXPECT_EQ(r.header("authorization"), "Bearer acc-new");
    }
}

TEST_F(HostedAuth, RefreshFailingForLackOfNetworkKeepsTokensAndFile) {
  sign_in(3600);
  server.handler = [](const RecordedRequest&) {
    ScriptedReply r;
    // Drops the connection without an answer, which is how a lost network looks to the client.
    r.close = true;
    return r;
  };
  // False here means only that no new token was obtained. The checks below show that the session
  // stays signed in.
  EXPECT_FALSE(run(auth->force_refresh()));
  EXPECT_EQ(auth->access_token(), "acc-1");
  EXPECT_EQ(auth->refresh_token(), "ref-1");
  EXPECT_EQ(auth->state(), "signed_in");
  EXPECT_TRUE(exists(session_path()));

  // Started again without a network: the gateway still reads online (no call has told it
  // otherwise yet), and the refresh that got no answer resumes on the held tokens.
  make();
  ASSERT_TRUE(net->online());
  states.clear();
  EXPECT_TRUE(run(auth->restore()));
  EXPECT_EQ(states, (std::vector<std::string>{"signing_in", "signed_in"}));
  EXPECT_EQ(auth->access_token(), "acc-1");
  EXPECT_EQ(auth->refresh_token(), "ref-1");
  EXPECT_TRUE(exists(session_path()));

  // Once the gateway has found the network gone, the held tokens carry on.
  net->simulate_offline();
  // The call is what lets the gateway notice the loss, and the assertion after it makes sure
  // restore() starts from the offline state.
  EXPECT_EQ(jstr(run(net->call_rpc("get_world_state")), "error"), "network");
  ASSERT_FALSE(net->online());
  states.clear();
  EXPECT_TRUE(run(auth->restore()));
  EXPECT_EQ(states, (std::vector<std::string>{"signing_in", "signed_in"}));
  EXPECT_EQ(auth->access_token(), "acc-1");
}

// A proxy's 502/504 or the service's own 500/503 says nothing about the refresh token.
TEST_F(HostedAuth, RefreshAnsweredWithAServerErrorKeepsTheSessionAndIsRetriedLater) {
  struct Case {
    const char* name;
    ScriptedReply reply;
  } cases[] = {
      {"service error", ScriptedReply::json(500, {{"message", "internal error"}})},
      {"proxy page", ScriptedReply::text(502, "<html>Bad Gateway</html>")},
      {"unavailable", ScriptedReply::json(503, {{"error", "unavailable"}})},
      {"proxy time-out without a body", ScriptedReply::text(504, "")},
  };
  for (const Case& c : cases) {
    make();
    sign_in(30);  // inside the refresh margin
    server.handler = [&](const RecordedRequest&) { return c.reply; };
    // The refresh fails, but the old token still has 30 seconds to run, so it is handed out
    // instead of an empty string.
    EXPECT_EQ(run(auth->valid_access_token()), "acc-1") << c.name;
    EXPECT_EQ(auth->state(), "signed_in") << c.name;
    EXPECT_EQ(auth->refresh_token(), "ref-1") << c.name;
    EXPECT_TRUE(exists(session_path())) << c.name;

    // A start during the outage resumes on the held tokens.
    make();
    EXPECT_TRUE(run(auth->restore())) << c.name;
    EXPECT_EQ(auth->user_id(), "user-1") << c.name;

    // The next call that needs the token refreshes again, and the service is back.
    server.handler = [](const RecordedRequest&) { return ScriptedReply::json(200, session_body("acc-new", "ref-new", 3600)); };
    EXPECT_EQ(run(auth->valid_access_token()), "acc-new") << c.name;
    EXPECT_EQ(auth->refresh_token(), "ref-new") << c.name;
    // sign_in() emptied the list, so the three are the failed refresh for valid_access_token(),
    // the failed one in restore(), and the one that succeeded once the service was back.
    EXPECT_EQ(server.count("/auth/v1/token"), 3) << c.name;
  }
}

// A 400 that names the refresh token is a verdict on the session, unlike a dropped connection or a
// 5xx answer. Tokens, user and file all go, and a later request for a token gives an empty string.
TEST_F(HostedAuth, RefreshRefusedSignsOutAndDeletesTheFile) {
  sign_in(3600);
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(400, {{"error_code", "refresh_token_not_found"}}); };
  EXPECT_FALSE(run(auth->force_refresh()));
  EXPECT_EQ(auth->state(), "signed_out");
  EXPECT_EQ(auth->access_token(), "");
  EXPECT_EQ(auth->user_id(), "");
  EXPECT_FALSE(exists(session_path()));
  EXPECT_EQ(run(auth->valid_access_token()), "");
}

// With nothing stored, restore() returns false without announcing any state. With a stored session
// that the service refuses, it announces the attempt and then the sign-out, and deletes the file.
TEST_F(HostedAuth, RestoreThatCannotResumeSignsOut) {
  EXPECT_FALSE(run(auth->restore()));  // nothing stored
  EXPECT_TRUE(states.empty());
  sign_in(3600);
  make();
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(400, {{"error", "invalid_grant"}}); };
  EXPECT_FALSE(run(auth->restore()));
  EXPECT_EQ(states, (std::vector<std::string>{"signing_in", "signed_out"}));
  EXPECT_FALSE(exists(session_path()));
}

TEST_F(HostedAuth, SignOutTellsTheServiceThenClears) {
  sign_in(3600);
  server.handler = [](const RecordedRequest&) { return ScriptedReply::text(204, "", "text/plain"); };
  Task<void> t = auth->sign_out();
  ASSERT_TRUE(test::run_task(sched, &server, t));
  ASSERT_EQ(server.requests.size(), 1u);
  EXPECT_EQ(server.requests[0].target, "/auth/v1/logout");
  // The logout request has to carry the access token, so it is sent while the token is still held
  // and the session is cleared afterwards.
  EXPECT_EQ(server.requests[0].header("authorization"), "Bearer acc-1");
  EXPECT_EQ(auth->state(), "signed_out");
  EXPECT_FALSE(auth->is_signed_in());
  EXPECT_FALSE(exists(session_path()));
}

TEST_F(HostedAuth, FinishingKeepsFieldsTheAnswerLeavesOut) {
  sign_in(3600);
  // A refresh answer without a refresh token or user keeps the held ones.
  server.handler = [](const RecordedRequest&) { return ScriptedReply::json(200, {{"access_token", "acc-2"}}); };
  EXPECT_TRUE(run(auth->force_refresh()));
  EXPECT_EQ(auth->access_token(), "acc-2");
  EXPECT_EQ(auth->refresh_token(), "ref-1");
  EXPECT_EQ(auth->user_id(), "user-1");
  EXPECT_EQ(auth->email(), "ann@example.com");
}

TEST_F(HostedAuth, GoogleOnDesktopWithoutThePlugInIsUnavailable) {
  // This refusal passes through "signing_in" and back to "signed_out", whereas refused e-mail
  // credentials leave the state alone.
  Json a = run(auth->sign_in_with_google());
  EXPECT_EQ(jstr(a, "error"), "google_unavailable");
  EXPECT_EQ(jstr(a, "message"),
            "Sign in with Google is available in the Android app. On desktop, use the development sign-in.");
  EXPECT_EQ(states, (std::vector<std::string>{"signing_in", "signed_out"}));
  EXPECT_TRUE(server.requests.empty());
  EXPECT_EQ(run(auth->complete_web_sign_in()), Json::object());
}

TEST_F(HostedAuth, DevelopmentAccountIsMadeOnceAndKeptOwnerOnly) {
  // Sign-in is refused on every run, so each sign_in_dev() makes two requests: the attempt, then
  // the creation of the account with the same credentials. The three runs below therefore begin at
  // requests 0, 2 and 4.
  server.handler = [](const RecordedRequest& r) {
    if (r.target.rfind("/auth/v1/token", 0) == 0) return ScriptedReply::json(400, {{"error_code", "invalid_credentials"}});
    return ScriptedReply::json(200, session_body("acc", "ref", 3600, "dev-user"));
  };
  Json a = run(auth->sign_in_dev());
  ASSERT_TRUE(jbool(a, "ok")) << a.dump();
  ASSERT_EQ(server.requests.size(), 2u);
  Json first = server.requests[0].json;
  EXPECT_EQ(server.requests[1].json, first);
  std::string password = jstr(first, "password");
  EXPECT_GE(password.size(), 16u);
  std::string file = dir.file("dev_accounts.json");
  EXPECT_EQ(mode_of(file), 0600);

  // The next run signs in to the same account.
  make();
  (void)run(auth->sign_in_dev());
  EXPECT_EQ(server.requests[2].json, first);

  // Configured settings win, and are not written anywhere.
  env["TANSYWICK_DEV_EMAIL_A"] = "me@dev.io";
  env["TANSYWICK_DEV_PASSWORD_A"] = "from-env-123";
  (void)run(auth->sign_in_dev());
  EXPECT_EQ(server.requests[4].json, Json({{"email", "me@dev.io"}, {"password", "from-env-123"}}));
  EXPECT_EQ(read_bytes(file).find("from-env-123"), std::string::npos);
}

// The build flag is checked before anything else happens, so no account is made up, no file is
// written and no request is sent.
TEST_F(HostedAuth, DevelopmentSignInOutsideDevelopmentBuildsIsNotAvailable) {
  make({}, "device-1", false);
  EXPECT_EQ(run(auth->sign_in_dev()), Json({{"ok", false}, {"error", "not_available"}}));
  EXPECT_TRUE(server.requests.empty());
  EXPECT_FALSE(exists(dir.file("dev_accounts.json")));
}

// ---- the sandbox ----

class SandboxAuth : public ::testing::Test {
 protected:
  Scheduler sched;
  testing::TempDir dir;
  GameData data;
  std::unique_ptr<Config> config;
  std::unique_ptr<Net> net;
  std::unique_ptr<Auth> auth;
  LocalBackend* local = nullptr;

  // The game data is loaded once and outlives the rebuilds, so a test can call make() again to
  // restart on the same directory.
  void SetUp() override {
    sandbox_test::load(data);
    make();
  }
  void make() {
    auth.reset();
    net.reset();
    config = std::make_unique<Config>(make_config({"--backend=local"}));
    LocalBackendOptions o = LocalBackendOptions::from_config(*config, &sched);
    o.data_dir = dir.path;
    o.latency_ms = 0;
    auto impl = std::make_unique<LocalBackend>(data, o);
    local = impl.get();
    net = std::make_unique<Net>(sched, *config, std::move(impl));
    AuthOptions ao;
    ao.data_dir = dir.path;
    ao.device_id = "device-1";
    auth = std::make_unique<Auth>(sched, *config, *net, ao);
  }
  template <class T>
  T run(Task<T> t) {
    // There is no server to run alongside the task, hence the null pointer.
    EXPECT_TRUE(test::run_task(sched, nullptr, t));
    return t.result();
  }
};

TEST_F(SandboxAuth, GoogleSignInThenAFreshStartResumesTheSession) {
  Json a = run(auth->sign_in_with_google());
  ASSERT_TRUE(jbool(a, "ok")) << a.dump();
  EXPECT_TRUE(auth->is_signed_in());
  std::string user = auth->user_id();
  EXPECT_FALSE(user.empty());
  // The sandbox host now knows who is calling.
  EXPECT_NE(jstr(run(net->call_rpc("session_start", Json::object())), "error"), "not_signed_in");

  make();
  EXPECT_FALSE(auth->is_signed_in());
  EXPECT_TRUE(run(auth->restore()));
  EXPECT_TRUE(auth->is_signed_in());
  EXPECT_EQ(auth->user_id(), user);

  // Switched to the hosted backend, the sandbox's session is not taken up.
  Config hosted = make_config({"--backend=supabase", "--supabase-url=https://x.supabase.co", "--supabase-anon-key=k"});
  Net hosted_net(sched, hosted, std::make_unique<SupabaseBackend>(sched, SupabaseOptions::from_config(hosted)));
  AuthOptions ao;
  ao.data_dir = dir.path;
  ao.device_id = "device-1";
  // Directory, device and profile are the same as before, so the backend is what keeps the session
  // out. The constructor reads the file, so the result shows without running a task, and the file
  // is left for a later return to the sandbox.
  Auth other(sched, hosted, hosted_net, ao);
  EXPECT_EQ(other.refresh_token(), "");
  EXPECT_EQ(other.user_id(), "");
  EXPECT_TRUE(std::filesystem::exists(dir.file("session_A.dat")));
}

TEST_F(SandboxAuth, DevelopmentSignInIgnoresCredentials) {
  Json a = run(auth->sign_in_dev());
  EXPECT_TRUE(jbool(a, "ok"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("dev_accounts.json")));
  EXPECT_EQ(run(auth->complete_web_sign_in()), Json::object());
}

}  // namespace
}  // namespace tw
