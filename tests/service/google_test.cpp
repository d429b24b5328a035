/*
 * Tests Google sign-in by calling the service's request handler directly, with no sockets and no
 * waiting. The fixture replaces the service's outgoing fetch with a function that answers as the
 * provider, and it takes token times from a clock that tests move by hand. Signed claims go in
 * either straight through the id_token grant or by way of the redirect flow, where the service
 * fetches the token itself. Both ways end in a session whose user is then checked.
 */
#include <gtest/gtest.h>

#include "core/strings.hpp"
#include "service/crypto.hpp"
#include "service_fixture.hpp"
#include "stand_in_provider.hpp"

namespace tw::service::test {
namespace {

class Google : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    cfg.google_client_id = "client-123.apps";
    cfg.google_client_secret = "provider-secret";
    // These addresses are not dialled: the fetch function below compares them as plain text to
    // decide which reply to give.
    cfg.google_keys_url = "http://127.0.0.1:1/keys";
    cfg.google_token_url = "http://127.0.0.1:1/token";
    cfg.google_auth_url = "http://127.0.0.1:1/auth";
    cfg.public_url = "http://127.0.0.1:2";
    cfg.redirect_allow = {"https://play.example.com/"};
    make();
    svc->set_fetch([this](const std::string& method, const std::string& url, const std::string& form) {
      fetched.push_back(method + " " + url);
      if (url == cfg.google_keys_url) return std::make_pair(200, provider.jwks().dump());
      // The token reply needs both the code and the client secret in the form, so a successful
      // flow also proves that the service sent its secret.
      if (url == cfg.google_token_url && form.find("code=provider-code") != std::string::npos &&
          form.find("client_secret=provider-secret") != std::string::npos)
        return std::make_pair(200, Json{{"id_token", provider.sign(claims())}}.dump());
      return std::make_pair(400, std::string("{}"));
    });
  }
  Json claims(const std::string& raw_nonce = "") const {
    // Times come from the test clock and not the wall clock, so the token stays valid for 600 s of
    // test time however long the run takes.
    Json c = {{"iss", "https://accounts.google.com"}, {"aud", cfg.google_client_id}, {"sub", "g-42"},
              {"email", "gina@example.com"}, {"exp", clock + 600}, {"iat", clock}};
    if (!raw_nonce.empty()) c["nonce"] = crypto::sha256_hex(raw_nonce);
    return c;
  }
  Json id_token_grant(const std::string& token, const std::string& nonce, int* st) {
    Json b = {{"provider", "google"}, {"id_token", token}};
    // An empty nonce is left out of the body altogether, which is a different request from one
    // that sends an empty text.
    if (!nonce.empty()) b["nonce"] = nonce;
    return post("/auth/v1/token", b, "", st, "grant_type=id_token");
  }
  // Gives the first Location header, matched with exact case, or an empty string when the answer
  // redirects nowhere.
  static std::string location(const HttpResponse& r) {
    for (auto& [k, v] : r.headers)
      if (k == "Location") return v;
    return "";
  }
  Provider provider;
  std::vector<std::string> fetched;
};

TEST_F(Google, AValidIdTokenSignsInAndFindsTheSameAccountAgain) {
  int st = 0;
  Json s = id_token_grant(provider.sign(claims("raw-nonce")), "raw-nonce", &st);
  ASSERT_EQ(st, 200) << s.dump();
  EXPECT_EQ(jstr(jobj(jobj(s, "user"), "app_metadata"), "provider"), "google");
  EXPECT_EQ(jstr(jobj(s, "user"), "email"), "gina@example.com");
  // A call made with the new access token shows that the session works, beyond merely having been
  // issued.
  EXPECT_TRUE(jbool(call(tok(s), "server_time"), "ok"));
  // Here neither the token nor the request has a nonce, and that is accepted. The account is found
  // again through the unchanged claims, so the user id must match.
  Json again = id_token_grant(provider.sign(claims()), "", &st);
  ASSERT_EQ(st, 200);
  EXPECT_EQ(uid(again), uid(s));
}

TEST_F(Google, TokensWithAWrongNonceAudienceIssuerExpiryOrKeyAreRefused) {
  // A second provider with its own key, which the fetch function does not publish.
  Provider stranger;
  struct Case {
    const char* name;
    Json claims;
    std::string nonce;
    bool foreign_key;
  };
  Json wrong_aud = claims(), wrong_iss = claims(), expired = claims(), no_sub = claims();
  wrong_aud["aud"] = "someone-else";
  wrong_iss["iss"] = "https://evil.example.com";
  expired["exp"] = clock - 1;
  no_sub.erase("sub");
  // The missing nonce case is the one where the request names a nonce but the token has none: a
  // nonce that was asked for must be found. The foreign key case has faultless claims, so its
  // signature alone is at fault.
  std::vector<Case> cases = {{"wrong nonce", claims("raw-nonce"), "other-nonce", false},
                             {"missing nonce", claims(), "raw-nonce", false},
                             {"audience", wrong_aud, "", false},
                             {"issuer", wrong_iss, "", false},
                             {"expired", expired, "", false},
                             {"no subject", no_sub, "", false},
                             {"foreign key", claims(), "", true}};
  for (auto& c : cases) {
    int st = 0;
    Json r = id_token_grant(provider.sign(c.claims, c.foreign_key ? stranger.key : nullptr), c.nonce, &st);
    EXPECT_EQ(st, 400) << c.name;
    // Besides the status, this makes sure that no session slips out in the body of a refusal.
    EXPECT_FALSE(jhas(r, "access_token")) << c.name;
  }
}

TEST_F(Google, BrowserRedirectGivesAOneTimeCodeBoundToTheChallenge) {
  std::string verifier = crypto::b64url(std::string(32, 'v'));
  // The challenge is the hash of the verifier, so the redirect can carry it openly without giving
  // the verifier away.
  std::string challenge = crypto::b64url(crypto::sha256(verifier));
  auto start = [&](const std::string& to) {
    return svc->handle(req("GET", "/auth/v1/authorize", Json(), "",
                           "provider=google&redirect_to=" + percent_encode(to) + "&code_challenge=" + challenge +
                               "&code_challenge_method=s256"));
  };
  // Outside the allow-list: refused, no redirect anywhere.
  HttpResponse bad = start("https://evil.example.com/");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(location(bad), "");

  // Walks one browser round trip and returns the service's own one-time code, which is not the
  // provider's code. It uses EXPECT throughout because ASSERT returns without a value, which a
  // function with a result does not allow.
  auto flow = [&]() {
    HttpResponse r = start("https://play.example.com/");
    EXPECT_EQ(r.status, 302);
    std::string to_provider = location(r);
    EXPECT_EQ(to_provider.rfind(cfg.google_auth_url + "?", 0), 0u) << to_provider;
    auto q = parse_query(to_provider.substr(to_provider.find('?') + 1));
    EXPECT_EQ(q["client_id"], cfg.google_client_id);
    EXPECT_EQ(q["redirect_uri"], cfg.public_url + "/auth/v1/callback");
    HttpResponse back = svc->handle(req("GET", "/auth/v1/callback", Json(), "", "code=provider-code&state=" + percent_encode(q["state"])));
    EXPECT_EQ(back.status, 302);
    std::string home = location(back);
    EXPECT_EQ(home.rfind("https://play.example.com/?code=", 0), 0u) << home;
    return parse_query(home.substr(home.find('?') + 1))["code"];
  };
  int st = 0;
  std::string code = flow();
  // The wrong verifier comes first on purpose: the right one is then tried on the same code, which
  // shows that a failed try spends it.
  Json r = post("/auth/v1/token", Json{{"auth_code", code}, {"code_verifier", crypto::b64url(std::string(32, 'w'))}}, "",
                &st, "grant_type=pkce");
  EXPECT_EQ(st, 400) << "a wrong verifier";
  r = post("/auth/v1/token", Json{{"auth_code", code}, {"code_verifier", verifier}}, "", &st, "grant_type=pkce");
  EXPECT_EQ(st, 400) << "the code was spent by the failed try";
  code = flow();
  r = post("/auth/v1/token", Json{{"auth_code", code}, {"code_verifier", verifier}}, "", &st, "grant_type=pkce");
  ASSERT_EQ(st, 200) << r.dump();
  EXPECT_EQ(jstr(jobj(jobj(r, "user"), "app_metadata"), "provider"), "google");
  // The same request that just succeeded is repeated unchanged, so its refusal can only come from
  // the code having been used.
  r = post("/auth/v1/token", Json{{"auth_code", code}, {"code_verifier", verifier}}, "", &st, "grant_type=pkce");
  EXPECT_EQ(st, 400) << "single use";
  // A code left lying past its lifetime is refused.
  code = flow();
  // Moving the clock by 121 s ages the unused code at once, with no real waiting. The verifier is
  // right and the code is new, so age is the reason for the refusal.
  clock += 121;
  post("/auth/v1/token", Json{{"auth_code", code}, {"code_verifier", verifier}}, "", &st, "grant_type=pkce");
  EXPECT_EQ(st, 400);
  // A callback with a made-up state goes nowhere.
  HttpResponse forged = svc->handle(req("GET", "/auth/v1/callback", Json(), "", "code=provider-code&state=made-up"));
  EXPECT_EQ(forged.status, 400);
  EXPECT_EQ(location(forged), "");
}

}  // namespace
}  // namespace tw::service::test
