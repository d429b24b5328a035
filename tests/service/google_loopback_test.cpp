// Google sign-in against the service program, with a stand-in provider on loopback that
// publishes its keys and exchanges codes; the client side is the real hosted backend client.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#define TW_SCRIPTED_SERVER_IMPL
#include "core/strings.hpp"
#include "networking/scripted_server.hpp"
#include "process_fixture.hpp"
#include "stand_in_provider.hpp"

namespace tw::service::test {
namespace {

// Adds a Google-like provider to the end-to-end setup. The provider lives in the test's own thread
// and answers only while it is polled, but the service calls it from another process. Any wait
// that may depend on the provider must therefore poll provider_http as well, which await_polling
// and location_of do.
class GoogleOnLoopback : public EndToEnd {
 protected:
  void SetUp() override {
    // The handler is set before start, since the service asks for the keys as soon as it runs.
    provider_http.handler = [this](const tw::test::RecordedRequest& r) {
      if (r.target == "/keys") return tw::test::ScriptedReply::json(200, provider.jwks());
      // A code other than provider-code falls through to the 400 below, as a real provider would
      // refuse a code it did not issue.
      if (r.target == "/token" && r.body.find("code=provider-code") != std::string::npos)
        return tw::test::ScriptedReply::json(200, Json{{"id_token", provider.sign(claims(""))}});
      return tw::test::ScriptedReply::json(400, Json::object());
    };
    start({{"GOOGLE_CLIENT_ID", "client-123.apps"},
           {"GOOGLE_CLIENT_SECRET", "provider-secret"},
           {"GOOGLE_KEYS_URL", provider_http.base_url() + "/keys"},
           {"GOOGLE_TOKEN_URL", provider_http.base_url() + "/token"},
           {"GOOGLE_AUTH_URL", provider_http.base_url() + "/auth"},
           {"PUBLIC_URL", "http://127.0.0.1:9"},
           {"REDIRECT_ALLOW", "https://play.example.com/*"}});
    // The service reads the keys once at its start, without waiting for them.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (provider_http.count("/keys") == 0 && std::chrono::steady_clock::now() < until) provider_http.poll();
    // The loop above ends once the request for the keys is recorded, which may be before the reply
    // is written out. These 20 rounds of 5 ms give it about 100 ms more.
    for (int i = 0; i < 20; ++i) {
      provider_http.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // The token holds the SHA-256 of the nonce in hex, while the client later presents the raw
  // nonce. An empty raw_nonce leaves the claim out, and a negative exp_in makes a token that has
  // already expired.
  Json claims(const std::string& raw_nonce, const std::string& aud = "client-123.apps", double exp_in = 600) const {
    double now = Service::wall_now();
    Json c = {{"iss", "https://accounts.google.com"}, {"aud", aud}, {"sub", "g-77"},
              {"email", "gina@example.com"}, {"exp", now + exp_in}, {"iat", now}};
    if (!raw_nonce.empty()) c["nonce"] = crypto::sha256_hex(raw_nonce);
    return c;
  }
  template <class T>
  T await_polling(Task<T> task) {
    std::optional<T> out;
    // The task is moved into a parameter so that the coroutine's frame owns it for as long as it
    // runs; out is filled when it ends.
    sched.spawn([](Task<T> t, std::optional<T>* o) -> Task<void> { *o = co_await std::move(t); }(std::move(task), &out));
    EXPECT_TRUE(pump_until([&] {
      provider_http.poll();
      return out.has_value();
    }, 20.0));
    // After a timeout the expectation above has already failed, and the caller gets a default T,
    // which lets the test go on to its own checks.
    return out ? *out : T();
  }
  // One raw GET whose answer's Location is wanted; the provider is polled meanwhile, since
  // the service may be waiting on it.
  std::string location_of(const std::string& target) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(service.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
      ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
      // From here recv must not block. The service may hold back its answer until the provider
      // replies, and the provider replies from this same loop, so a blocking read would leave both
      // sides waiting.
      fcntl(fd, F_SETFL, O_NONBLOCK);
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      while (std::chrono::steady_clock::now() < until) {
        provider_http.poll();
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero means the service closed the connection, so the answer is complete. A negative
        // result is taken as nothing there yet, and the loop tries again after 1 ms until the 15 s
        // are over.
        if (n == 0) break;
        if (n > 0) out.append(buf, static_cast<size_t>(n));
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    ::close(fd);
    // Set on each call, also when there is no Location, so a test can look at the status behind an
    // empty result.
    status_line = out.substr(0, out.find("\r\n"));
    size_t at = out.find("\r\nLocation: ");
    if (at == std::string::npos) return "";
    // The searched text is 12 characters: the line break 2, the name 8, the colon and the space 2.
    // The value runs from there to the next line break.
    at += 12;
    return out.substr(at, out.find("\r\n", at) - at);
  }

  tw::test::ScriptedServer provider_http;
  Provider provider;
  std::string status_line;
};

TEST_F(GoogleOnLoopback, IdTokensAreCheckedAgainstThePublishedKeys) {
  BackendImpl& impl = a->net->impl();
  // The same raw nonce goes into the claims, where it is hashed, and to the client, which passes
  // it on for the service to compare.
  Json s = await_polling(impl.sign_in_id_token("google", provider.sign(claims("raw-1")), "raw-1"));
  ASSERT_TRUE(jbool(s, "ok")) << s.dump();
  EXPECT_EQ(jstr(s, "provider"), "google");
  EXPECT_EQ(jstr(s, "email"), "gina@example.com");
  EXPECT_GE(provider_http.count("/keys"), 1);
  struct Case {
    const char* name;
    Json claims;
    std::string nonce;
  } cases[] = {{"wrong nonce", claims("raw-1"), "raw-2"},
               {"wrong audience", claims("", "other-client"), ""},
               {"expired", claims("", "client-123.apps", -5), ""}};
  for (auto& c : cases) {
    Json r = await_polling(impl.sign_in_id_token("google", provider.sign(c.claims), c.nonce));
    EXPECT_FALSE(jbool(r, "ok")) << c.name;
    EXPECT_EQ(jstr(r, "error"), "auth_failed") << c.name;
  }
}

TEST_F(GoogleOnLoopback, TheBrowserFlowEndsWithACodeForTheVerifier) {
  std::string verifier = crypto::b64url(std::string(32, 'q'));
  // The service sees just this hash at the start of the flow. The verifier itself is shown at the
  // exchange, which ties the code to whoever began the flow.
  std::string challenge = crypto::b64url(crypto::sha256(verifier));
  auto authorize = [&](const std::string& to) {
    return location_of("/auth/v1/authorize?provider=google&redirect_to=" + percent_encode(to) +
                       "&code_challenge=" + challenge + "&code_challenge_method=s256");
  };
  EXPECT_EQ(authorize("https://evil.example.com/"), "");
  // status_line still belongs to the authorize call just above; another location_of call in
  // between would overwrite it.
  EXPECT_NE(status_line.find("400"), std::string::npos) << status_line;

  std::string to_provider = authorize("https://play.example.com/game");
  // rfind with position 0 matches at the very start or not at all, so this is a prefix test.
  ASSERT_EQ(to_provider.rfind(provider_http.base_url() + "/auth?", 0), 0u) << to_provider;
  auto q = parse_query(to_provider.substr(to_provider.find('?') + 1));
  // The test plays the browser: it takes the state from the provider's address and brings it to
  // the callback itself, encoded again because it goes into a new query.
  std::string home = location_of("/auth/v1/callback?code=provider-code&state=" + percent_encode(q["state"]));
  ASSERT_EQ(home.rfind("https://play.example.com/game?code=", 0), 0u) << home;
  // One callback leads to one exchange of the provider's code.
  EXPECT_EQ(provider_http.count("/token"), 1);
  std::string code = parse_query(home.substr(home.find('?') + 1))["code"];

  BackendImpl& impl = a->net->impl();
  // This failed try also uses up the code, so the right verifier needs a whole new flow and not a
  // second try.
  Json wrong = await_polling(impl.exchange_auth_code(code, crypto::b64url(std::string(32, 'x'))));
  EXPECT_FALSE(jbool(wrong, "ok"));
  // A fresh flow, the right verifier.
  to_provider = authorize("https://play.example.com/game");
  q = parse_query(to_provider.substr(to_provider.find('?') + 1));
  home = location_of("/auth/v1/callback?code=provider-code&state=" + percent_encode(q["state"]));
  code = parse_query(home.substr(home.find('?') + 1))["code"];
  Json s = await_polling(impl.exchange_auth_code(code, verifier));
  ASSERT_TRUE(jbool(s, "ok")) << s.dump();
  EXPECT_EQ(jstr(s, "provider"), "google");
  // The provider saying no comes back as an error for the page.
  to_provider = authorize("https://play.example.com/game");
  q = parse_query(to_provider.substr(to_provider.find('?') + 1));
  // The state is sent along with the error, since it is what leads the service back to the page
  // that began this flow.
  home = location_of("/auth/v1/callback?error=access_denied&state=" + percent_encode(q["state"]));
  EXPECT_EQ(home.rfind("https://play.example.com/game?error=access_denied", 0), 0u) << home;
}

}  // namespace
}  // namespace tw::service::test
