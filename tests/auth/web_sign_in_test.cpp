// Browser sign-in with PKCE, driven through a stand-in page.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "auth/auth.hpp"
#include "auth/crypto.hpp"
#include "auth/web_sign_in.hpp"
#include "core/config.hpp"
#include "core/web_platform.hpp"
#include "networking/net.hpp"
#include "networking/sandbox_fixture.hpp"
#include "networking/scripted_server.hpp"
#include "networking/supabase_backend.hpp"
#include "support/temp_dir.hpp"

namespace tw {
namespace {

// A page with an address (query and fragment) and local storage.
class StandInPage : public WebPage {
 public:
  // Held apart from the query so that page_url can put the address together again from whichever
  // parameters are left.
  std::string origin_path = "https://play.example/game";
  std::map<std::string, std::string> query;
  // Kept without the leading '#', so the tests assign bare text such as "error=access_denied".
  std::string fragment;
  std::map<std::string, std::string> storage;
  std::vector<std::string> navigations;

  // Scripts are matched by their full text, not run. Reading returns the fragment as a JSON
  // string, clearing empties it, and other scripts have no effect and yield a default Json.
  Json eval(const std::string& script) override {
    if (script == WebSignIn::READ_FRAGMENT_SCRIPT) return fragment;
    if (script == WebSignIn::CLEAR_FRAGMENT_SCRIPT) fragment.clear();
    return Json();
  }
  std::string page_url(const std::vector<std::string>& drop) override {
    std::string q;
    for (auto& [k, v] : query) {
      if (std::find(drop.begin(), drop.end(), k) != drop.end()) continue;
      q += (q.empty() ? "?" : "&") + k + "=" + v;
    }
    return origin_path + q;
  }
  std::map<std::string, std::string> query_params() override { return query; }
  void strip_query_params(const std::vector<std::string>& names) override {
    for (const auto& n : names) query.erase(n);
  }
  // Recording the address instead of leaving lets a test go on and compare where the browser would
  // have gone.
  void navigate(const std::string& url) override { navigations.push_back(url); }
  void reload() override {}
  // A missing key reads as an empty string, so callers see no difference between "not stored" and
  // "stored empty".
  std::string store_get(const std::string& key) override {
    auto it = storage.find(key);
    return it == storage.end() ? "" : it->second;
  }
  void store_set(const std::string& key, const std::string& value) override { storage[key] = value; }
  void store_remove(const std::string& key) override { storage.erase(key); }
  void keepalive_post(const std::string&, const std::vector<std::string>&, const Json&) override {}
};

// A task that finishes without waiting (desktop digests answer at once), run to its end.
template <class T>
T finished(Task<T> task) {
  task.start();
  // Nothing steps a scheduler here, so a task that suspended to wait for one would still be
  // unfinished and fail this check.
  EXPECT_TRUE(task.done());
  return task.result();
}

Scheduler g_sched;

class WebSignInTest : public ::testing::Test {
 protected:
  StandInPage page;
  // The platform holds a plain pointer to the fixture's page. TearDown takes it out again before
  // the page is destroyed, which also leaves the plain TEST cases without a page.
  void SetUp() override { WebPlatform::install(&page); }
  void TearDown() override { WebPlatform::install(nullptr); }
};

TEST(WebSignInCodec, ChallengeMatchesTheWorkedExampleOfRfc7636) {
  // An S256 challenge is the unpadded base64url form of the SHA-256 digest of the verifier's text,
  // not of the octets that the verifier encodes.
  EXPECT_EQ(WebSignIn::challenge_for("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // The example's verifier is the base64url of its 32 octets.
  const unsigned char octets[32] = {116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96,  125, 216, 173, 187, 186,
                                    22,  212, 37, 77, 105, 214, 191, 240, 91, 88,  5,   88,  83,  132, 141, 121};
  // The length is passed because raw octets have no terminator. 32 octets are 256 bits, which at 6
  // bits a character fill 43 characters without padding.
  EXPECT_EQ(WebSignIn::base64url(std::string(reinterpret_cast<const char*>(octets), 32)),
            "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
}

TEST(WebSignInCodec, Base64UrlAndVerifiers) {
  EXPECT_EQ(WebSignIn::base64url(""), "");
  // One, two and three input bytes give two, three and four characters, so a short last group
  // simply ends early instead of being filled up with '='.
  EXPECT_EQ(WebSignIn::base64url("f"), "Zg");
  EXPECT_EQ(WebSignIn::base64url("fo"), "Zm8");
  EXPECT_EQ(WebSignIn::base64url("foo"), "Zm9v");
  // The 24 bits split into the values 62, 63, 63, 62. These are the two places where base64url
  // differs from plain base64, with '-' for '+' and '_' for '/'.
  EXPECT_EQ(WebSignIn::base64url("\xfb\xff\xfe"), "-__-");
  std::string a = WebSignIn::new_verifier();
  std::string b = WebSignIn::new_verifier();
  // 43 characters is also the shortest verifier RFC 7636 allows.
  EXPECT_EQ(a.size(), 43u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
}

TEST(WebSignInCodec, AuthorizeAddressEncodesTheReturnAddress) {
  // The return address is a value inside another query, so its own '?', '&' and '=' must be
  // escaped. A bare "&x=" would otherwise read as a parameter of the authorize address. The space
  // becomes %20, not '+'.
  EXPECT_EQ(WebSignIn::authorize_url("https://x.supabase.co", "https://play.example/game?lang=en&x=a b", "CH"),
            "https://x.supabase.co/auth/v1/authorize?provider=google&redirect_to="
            "https%3A%2F%2Fplay.example%2Fgame%3Flang%3Den%26x%3Da%20b&code_challenge=CH&code_challenge_method=s256");
}

TEST(WebSignInCodec, OffTheWebNothingIsPendingAndNothingBegins) {
  EXPECT_EQ(WebSignIn::pending(), Json::object());
  EXPECT_EQ(finished(WebSignIn::begin(g_sched, "https://x.supabase.co")),
            Json({{"ok", false}, {"error", "google_unavailable"}}));
}

TEST_F(WebSignInTest, BeginStoresTheVerifierAndLeavesForTheAuthorizePage) {
  // A code and state left from an earlier return must not travel into the new return address,
  // while lang has to survive the round trip.
  page.query = {{"lang", "en"}, {"code", "stale"}, {"state", "s"}};
  EXPECT_EQ(finished(WebSignIn::begin(g_sched, "https://x.supabase.co")), Json({{"ok", true}}));
  std::string verifier = page.storage[WebSignIn::VERIFIER_KEY];
  ASSERT_EQ(verifier.size(), 43u);
  ASSERT_EQ(page.navigations.size(), 1u);
  // The expected address is built from the stored verifier, which ties the two together: the
  // server later accepts the exchange only if the challenge sent here belongs to the verifier kept
  // in storage.
  EXPECT_EQ(page.navigations[0], WebSignIn::authorize_url("https://x.supabase.co", "https://play.example/game?lang=en",
                                                          WebSignIn::challenge_for(verifier)));
  EXPECT_EQ(finished(WebSignIn::begin(g_sched, "")), Json({{"ok", false}, {"error", "not_configured"},
                                        {"message", "Google sign-in isn't configured in this build yet."}}));
}

TEST_F(WebSignInTest, ReadReturnTable) {
  // params is used both as the page's query and as the argument of read_return, so stripping can
  // be checked on the page after the answer is compared.
  struct Row {
    const char* name;
    std::map<std::string, std::string> params;
    const char* stored;
    bool consume;
    Json want;
  };
  std::vector<Row> rows = {
      {"nothing", {{"lang", "en"}}, "v", true, Json::object()},
      {"denied", {{"error", "access_denied"}}, "v", true,
       {{"ok", false}, {"error", "cancelled"}, {"message", "Sign-in was cancelled."}}},
      {"other error", {{"error", "server_error"}, {"error_description", "x"}}, "v", true,
       {{"ok", false}, {"error", "auth_failed"}, {"message", "We couldn't sign you in just yet. Please try again."}}},
      {"code without verifier", {{"code", "c1"}}, "", true,
       {{"ok", false}, {"error", "auth_failed"}, {"message", "That sign-in link expired. Please try again."}}},
      {"code", {{"code", "c1"}, {"state", "s"}}, "v1", true, {{"ok", true}, {"code", "c1"}, {"verifier", "v1"}}},
      {"peek", {{"code", "c1"}}, "v1", false, {{"ok", true}, {"code", "c1"}, {"verifier", "v1"}}},
  };
  for (const Row& r : rows) {
    page.storage.clear();
    // A row with no stored text leaves the key out altogether, as in a browser where no sign-in
    // was begun.
    if (*r.stored) page.storage[WebSignIn::VERIFIER_KEY] = r.stored;
    page.query = r.params;
    EXPECT_EQ(WebSignIn::read_return(r.params, r.consume), r.want) << r.name;
    // A query counts as a return when it has a code or an error. The "nothing" row has neither, so
    // no clean-up is expected of it.
    bool was_return = r.params.count("code") || r.params.count("error");
    if (r.consume && was_return) {
      // A consumed return takes state along with code or error, and the verifier goes even when
      // sign-in failed, so reloading the page cannot replay it.
      EXPECT_FALSE(page.query.count("code") || page.query.count("error") || page.query.count("state")) << r.name;
      EXPECT_FALSE(page.storage.count(WebSignIn::VERIFIER_KEY)) << r.name;
    }
  }
}

TEST_F(WebSignInTest, DeniedInTheFragmentIsCancelledAndTheAddressIsLeftClean) {
  page.query = {{"lang", "en"}};
  page.fragment = "error=access_denied&error_description=The+user+said+no";
  page.storage[WebSignIn::VERIFIER_KEY] = "v";
  // No parameters are passed in: pending finds the error in the page's fragment, then clears the
  // fragment and the verifier but leaves the unrelated lang parameter.
  Json a = WebSignIn::pending();
  EXPECT_EQ(jstr(a, "error"), "cancelled");
  EXPECT_EQ(page.fragment, "");
  EXPECT_EQ(page.query, (std::map<std::string, std::string>{{"lang", "en"}}));
  EXPECT_TRUE(page.storage.empty());
  // A fragment without "error" (say, an anchor) is none of our business.
  page.fragment = "section-2";
  EXPECT_EQ(WebSignIn::pending(), Json::object());
  EXPECT_EQ(page.fragment, "section-2");
}

TEST_F(WebSignInTest, QueryValuesWinOverTheFragment) {
  // The two errors map to different answers, access_denied to "cancelled" and server_error to
  // "auth_failed", so the result shows which source was used.
  page.query = {{"error", "access_denied"}};
  page.fragment = "error=server_error";
  EXPECT_EQ(jstr(WebSignIn::pending(), "error"), "cancelled");
}

TEST_F(WebSignInTest, AuthRedirectsThenExchangesTheReturnedCode) {
  Scheduler sched;
  test::ScriptedServer server;
  testing::TempDir dir;
  ConfigInput in;
  // An environment that reports every variable as unset keeps the machine's own settings out,
  // leaving the arguments below to point the backend at the local server.
  in.getenv = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  in.args = {"--backend=supabase", "--supabase-url=" + server.base_url(), "--supabase-anon-key=anon"};
  Config config(in);
  // Locals are destroyed in reverse order, so auth goes before net, and net before the config and
  // scheduler it was built with.
  Net net(sched, config, std::make_unique<SupabaseBackend>(sched, SupabaseOptions::from_config(config)));
  AuthOptions ao;
  ao.data_dir = dir.path;
  ao.device_id = "d";
  Auth auth(sched, config, net, ao);

  Task<Json> t = auth.sign_in_with_google();
  ASSERT_TRUE(test::run_task(sched, &server, t));
  // Leaving the page is reported as not ok, because nobody is signed in yet. The "redirecting"
  // error and the "signing_in" state tell this apart from a failure.
  EXPECT_EQ(t.result(), Json({{"ok", false}, {"error", "redirecting"}, {"message", "Opening Google..."}}));
  EXPECT_EQ(auth.state(), "signing_in");
  // Copied now so that it can be compared with the verifier posted in the second half.
  std::string verifier = page.storage[WebSignIn::VERIFIER_KEY];
  ASSERT_FALSE(verifier.empty());

  // Back from the sign-in page.
  page.query = {{"code", "the-code"}};
  server.handler = [](const test::RecordedRequest&) {
    return test::ScriptedReply::json(200, {{"access_token", "a"}, {"refresh_token", "r"}, {"user", {{"id", "u"}}}});
  };
  Task<Json> back = auth.complete_web_sign_in();
  ASSERT_TRUE(test::run_task(sched, &server, back));
  EXPECT_TRUE(jbool(back.result(), "ok"));
  EXPECT_TRUE(auth.is_signed_in());
  // One request in total shows that the redirect half sent nothing to this server and that the
  // code was exchanged once.
  ASSERT_EQ(server.requests.size(), 1u);
  EXPECT_EQ(server.requests[0].target, "/auth/v1/token?grant_type=pkce");
  // The posted verifier is the one made before the redirect, so it must have come back out of the
  // page's storage.
  EXPECT_EQ(server.requests[0].json, Json({{"auth_code", "the-code"}, {"code_verifier", verifier}}));
  EXPECT_TRUE(page.query.empty());

  // A failed return comes back as it is and leaves the state alone.
  page.query = {{"error", "access_denied"}};
  // The earlier exchange left the player signed in, which is the state that a refused second
  // return must not disturb.
  Task<Json> denied = auth.complete_web_sign_in();
  ASSERT_TRUE(test::run_task(sched, &server, denied));
  EXPECT_EQ(jstr(denied.result(), "error"), "cancelled");
  EXPECT_EQ(auth.state(), "signed_in");
}

}  // namespace
}  // namespace tw
