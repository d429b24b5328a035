// Google sign-in through a stand-in for the platform's sign-in plug-in.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/auth.hpp"
#include "auth/crypto.hpp"
#include "auth/google_sign_in.hpp"
#include "core/config.hpp"
#include "networking/net.hpp"
#include "networking/sandbox_fixture.hpp"
#include "networking/scripted_server.hpp"
#include "networking/supabase_backend.hpp"
#include "support/temp_dir.hpp"

namespace tw {
namespace {

// Records each call and answers nothing. The test plays the platform's part by emitting the
// signals itself, and so decides when an answer comes and which one.
class StandInPlugin : public PlatformPlugin {
 public:
  std::vector<std::pair<std::string, Json>> calls;
  void call(const std::string& method, const Json& args) override { calls.emplace_back(method, args); }
};

class GooglePlugin : public ::testing::Test {
 protected:
  Scheduler sched;
  PluginRegistry plugins;
  // Shared with the registry, so the test can still look at the calls and signals after the
  // plug-in has been removed from it.
  std::shared_ptr<StandInPlugin> plugin = std::make_shared<StandInPlugin>();
  void SetUp() override { plugins.add(GoogleSignIn::PLUGIN, plugin); }

  // Starts a request, lets the plug-in answer with `emit`, and runs it out.
  Json request(const std::string& client_id, const std::function<void()>& emit) {
    // The request's task runs on this local object, so it is carried to its end before the
    // function returns.
    GoogleSignIn g(sched, &plugins);
    Task<Json> t = g.request_id_token(client_id);
    t.start();
    // A request refused at once, for lack of a client id or a plug-in, is done after start(). It
    // waits for no signal, so `emit` is skipped.
    if (!t.done()) {
      EXPECT_EQ(plugin->signal("sign_in_success").slot_count(), 1u);
      EXPECT_EQ(plugin->signal("sign_in_error").slot_count(), 1u);
      emit();
    }
    EXPECT_TRUE(test::run_task(sched, nullptr, t));
    // Both listeners must be gone whichever signal answered. One left behind would take the answer
    // meant for a later request.
    EXPECT_EQ(plugin->signal("sign_in_success").slot_count(), 0u);
    EXPECT_EQ(plugin->signal("sign_in_error").slot_count(), 0u);
    return t.result();
  }
};

TEST_F(GooglePlugin, ThePlugInGetsTheHashOfTheRawNonce) {
  Json a = request("web-client-1", [&] { plugin->signal("sign_in_success").emit(Json::array({"id-token-1"})); });
  ASSERT_TRUE(jbool(a, "ok"));
  EXPECT_EQ(jstr(a, "id_token"), "id-token-1");
  std::string raw = jstr(a, "raw_nonce");
  // 64 lower-case hex digits, which stand for 32 bytes.
  EXPECT_EQ(raw.size(), 64u);
  EXPECT_EQ(raw.find_first_not_of("0123456789abcdef"), std::string::npos);
  ASSERT_EQ(plugin->calls.size(), 1u);
  EXPECT_EQ(plugin->calls[0].first, "signIn");
  EXPECT_EQ(plugin->calls[0].second, Json::array({"web-client-1", crypto::sha256_hex(raw)}));
  // The well-known digest of "abc" ties the hash to the real SHA-256. The check above uses the
  // same function on both sides and would pass with a wrong one.
  EXPECT_EQ(crypto::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(GooglePlugin, ErrorTexts) {
  struct Row {
    const char* code;
    const char* message;
    const char* want;
  };
  // The plug-in's own message is shown for "developer_error" when it has one, and a general text
  // when it is empty. For "cancelled" the message "x" is ignored in favour of a fixed text.
  for (const Row& r : std::vector<Row>{
           {"cancelled", "x", "Sign-in was cancelled."},
           {"no_credential", "",
            "No Google account found on this device. Add one in Android settings and try again."},
           {"network", "", "Looks like the connection is taking a little nap. Please try again."},
           {"developer_error", "Wrong SHA-1 fingerprint.", "Wrong SHA-1 fingerprint."},
           {"developer_error", "", "We couldn't sign you in just yet. Please try again."},
       }) {
    Json a = request("web-client-1", [&] { plugin->signal("sign_in_error").emit(Json::array({r.code, r.message})); });
    EXPECT_EQ(a, Json({{"ok", false}, {"error", r.code}, {"message", r.want}})) << r.code;
  }
}

// Both signals fire before the task runs again, so the late success arrives while the error is
// waiting to be picked up and must not replace it.
TEST_F(GooglePlugin, OnlyTheFirstAnswerCounts) {
  Json a = request("c", [&] {
    plugin->signal("sign_in_error").emit(Json::array({"cancelled", ""}));
    plugin->signal("sign_in_success").emit(Json::array({"late"}));
  });
  EXPECT_EQ(jstr(a, "error"), "cancelled");
}

TEST_F(GooglePlugin, MissingPlugInOrClientId) {
  Json a = request("", [] {});
  EXPECT_EQ(a, Json({{"ok", false}, {"error", "not_configured"},
                     {"message", "Google sign-in isn't configured in this build yet."}}));
  EXPECT_TRUE(plugin->calls.empty());
  // A client id is given this time, so the missing plug-in is the reason for the refusal.
  plugins.remove(GoogleSignIn::PLUGIN);
  EXPECT_FALSE(GoogleSignIn::is_available(&plugins));
  EXPECT_EQ(jstr(request("c", [] {}), "error"), "google_unavailable");
}

TEST_F(GooglePlugin, AuthSendsTheTokenAndTheRawNonceToTheService) {
  test::ScriptedServer server;
  testing::TempDir dir;
  ConfigInput in;
  in.getenv = [](const std::string& k) -> std::optional<std::string> {
    if (k == "TANSYWICK_GOOGLE_WEB_CLIENT_ID") return std::string("web-client-9");
    return std::nullopt;
  };
  in.args = {"--backend=supabase", "--supabase-url=" + server.base_url(), "--supabase-anon-key=anon"};
  Config config(in);
  Net net(sched, config, std::make_unique<SupabaseBackend>(sched, SupabaseOptions::from_config(config)));
  AuthOptions ao;
  ao.data_dir = dir.path;
  ao.device_id = "d";
  ao.plugins = &plugins;
  Auth auth(sched, config, net, ao);
  server.handler = [](const test::RecordedRequest&) {
    return test::ScriptedReply::json(
        200, {{"access_token", "a"}, {"user", {{"id", "u"}, {"app_metadata", {{"provider", "google"}}}}}});
  };
  Task<Json> t = auth.sign_in_with_google();
  // Starting the task is enough to reach the plug-in, so its arguments can be checked before the
  // server is run. The answer has to be emitted before run_task(), since the task waits for it.
  t.start();
  ASSERT_EQ(plugin->calls.size(), 1u);
  EXPECT_EQ(plugin->calls[0].second[0], "web-client-9");
  plugin->signal("sign_in_success").emit(Json::array({"google-id-token"}));
  ASSERT_TRUE(test::run_task(sched, &server, t));
  ASSERT_TRUE(jbool(t.result(), "ok"));
  EXPECT_EQ(auth.provider(), "google");
  ASSERT_EQ(server.requests.size(), 1u);
  const Json& body = server.requests[0].json;
  EXPECT_EQ(jstr(body, "id_token"), "google-id-token");
  // The service receives the raw nonce and the plug-in received its hash. Hashing the one must
  // give the other, or the service could not match the nonce to the one inside the token.
  EXPECT_EQ(crypto::sha256_hex(jstr(body, "nonce")), to_str(plugin->calls[0].second[1]));
}

}  // namespace
}  // namespace tw
