/*
 * Sends sign-up, sign-in, refresh, logout, recovery and deletion requests to the service and
 * checks the status and error code of each answer. Tokens from one answer are fed into later
 * requests, which is how the end of a session shows: its access token then gets 401 and its
 * refresh token 400. Time is the fixture's clock, moved by hand, so rate windows and retry gaps
 * are exact. A test that changes cfg calls make() before its next request.
 */
#include <gtest/gtest.h>

#include "service_fixture.hpp"

namespace tw::service::test {
namespace {

using SignIn = ServiceTest;

TEST_F(SignIn, SignUpAnswersASessionOrTheCodeOfItsFault) {
  // The address is typed with spaces and capitals and comes back trimmed and in lower case, which
  // is the form the duplicate case below runs into.
  Json s = sign_up("  Ann@Example.com ");
  EXPECT_FALSE(tok(s).empty());
  EXPECT_FALSE(jstr(s, "refresh_token").empty());
  EXPECT_EQ(jint(s, "expires_in"), 3600);
  // The expiry is in whole seconds: the clock is rounded down before the lifetime is added.
  EXPECT_EQ(jnum(s, "expires_at"), std::floor(clock) + 3600);
  EXPECT_EQ(jstr(jobj(s, "user"), "email"), "ann@example.com");
  EXPECT_EQ(jstr(jobj(jobj(s, "user"), "app_metadata"), "provider"), "email");
  EXPECT_TRUE(jbool(call(tok(s), "server_time"), "ok")) << "a sign-up signs in at once";

  struct Case {
    const char* email;
    const char* password;
    int status;
    // The first row depends on the sign-up above and uses another password, so the address alone
    // makes it a duplicate. Malformed addresses get 400, while a taken address or a weak password
    // gets 422. "seven77" has seven characters and is refused; "password1" with nine is accepted
    // elsewhere.
    const char* code;
  } cases[] = {{"ann@example.com", "password2", 422, "user_already_exists"},
               {"no-at-sign.com", "password1", 400, "email_address_invalid"},
               {"@example.com", "password1", 400, "email_address_invalid"},
               {"a@.com", "password1", 400, "email_address_invalid"},
               {"ben@example.com", "seven77", 422, "weak_password"}};
  for (auto& c : cases) {
    int st = 0;
    Json r = post("/auth/v1/signup", Json{{"email", c.email}, {"password", c.password}}, "", &st);
    EXPECT_EQ(st, c.status) << c.email;
    EXPECT_EQ(jstr(r, "error_code"), c.code) << c.email;
    EXPECT_FALSE(jhas(r, "access_token"));
  }
  cfg.signup_open = false;
  make();
  int st = 0;
  // Address and password would both be accepted otherwise, so only the closed sign-up can refuse
  // this request.
  Json r = post("/auth/v1/signup", Json{{"email", "cat@example.com"}, {"password", "password1"}}, "", &st);
  EXPECT_EQ(jstr(r, "error_code"), "signup_disabled");
}

TEST_F(SignIn, PasswordGrantChecksThePasswordAndLimitsAttempts) {
  sign_up("ann@example.com", "correct horse");
  int st = 0;
  Json r = post("/auth/v1/token", Json{{"email", "ann@example.com"}, {"password", "correct horse"}}, "", &st,
                "grant_type=password");
  EXPECT_EQ(st, 200);
  EXPECT_FALSE(tok(r).empty());
  // One address has an account and the other does not. A difference in status or code would tell a
  // caller which addresses are registered.
  for (const char* email : {"ann@example.com", "nobody@example.com"}) {
    r = post("/auth/v1/token", Json{{"email", email}, {"password", "wrong one"}}, "", &st, "grant_type=password");
    EXPECT_EQ(st, 400);
    EXPECT_EQ(jstr(r, "error_code"), "invalid_credentials") << "the same answer whether or not the account exists";
  }
  // Ten tries in 15 minutes per address; the next is refused even with the right password.
  for (int i = 0; i < 8; ++i)
    post("/auth/v1/token", Json{{"email", "ann@example.com"}, {"password", "x"}}, "", &st, "grant_type=password");
  // The tries made before the loop count as well, so eight more are enough to use up the ten.
  r = post("/auth/v1/token", Json{{"email", "ann@example.com"}, {"password", "correct horse"}}, "", &st,
           "grant_type=password");
  EXPECT_EQ(st, 429);
  EXPECT_EQ(jstr(r, "error_code"), "over_request_rate_limit");
  // One second more than the 900 of the 15-minute window. Waiting is all it takes to sign in
  // again.
  clock += 901;
  r = post("/auth/v1/token", Json{{"email", "ann@example.com"}, {"password", "correct horse"}}, "", &st,
           "grant_type=password");
  EXPECT_EQ(st, 200);
}

TEST_F(SignIn, RefreshTokensRotateARetryGetsTheSamePairAndReuseRevokes) {
  Json s = sign_up("ann@example.com");
  std::string r0 = jstr(s, "refresh_token");
  // The status goes out through the pointer and the body is returned, so each step below can check
  // both.
  auto refresh = [&](const std::string& rt, int* st) {
    return post("/auth/v1/token", Json{{"refresh_token", rt}}, "", st, "grant_type=refresh_token");
  };
  int st = 0;
  clock += 100;
  Json s1 = refresh(r0, &st);
  ASSERT_EQ(st, 200);
  std::string r1 = jstr(s1, "refresh_token");
  // Each exchange replaces both tokens of the pair, and the old refresh token is spent.
  EXPECT_NE(r1, r0);
  EXPECT_NE(tok(s1), tok(s));
  // The answer was lost; the client asks again with the same token a moment later.
  clock += 2;
  // Two seconds after its exchange the spent token is taken as a retry. It gets the very pair
  // already issued, not a second one, so the session keeps a single chain.
  Json again = refresh(r0, &st);
  ASSERT_EQ(st, 200);
  EXPECT_EQ(jstr(again, "refresh_token"), r1);
  EXPECT_EQ(tok(again), tok(s1));
  // The chain goes on from the new token.
  clock += 1;
  Json s2 = refresh(r1, &st);
  ASSERT_EQ(st, 200);
  // Long after, the first token comes back: the whole session is revoked.
  clock += 60;
  // r0 was exchanged 63 seconds ago (2 + 1 + 60) and its successor has been used since, so this no
  // longer passes as a retry.
  Json stolen = refresh(r0, &st);
  EXPECT_EQ(st, 400);
  EXPECT_FALSE(jhas(stolen, "access_token"));
  refresh(jstr(s2, "refresh_token"), &st);
  EXPECT_EQ(st, 400) << "the newest token of the chain goes with it";
  // The access token stops working at once, although its own hour is far from over.
  call(tok(s2), "server_time", Json::object(), &st);
  EXPECT_EQ(st, 401);
  // Another session of the same account is untouched.
  Json other = post("/auth/v1/token", Json{{"email", "ann@example.com"}, {"password", "password1"}}, "", &st,
                    "grant_type=password");
  EXPECT_TRUE(jbool(call(tok(other), "server_time"), "ok"));
  refresh("made-up", &st);
  EXPECT_EQ(st, 400);
}

TEST_F(SignIn, LogoutEndsTheSession) {
  Json s = sign_up("ann@example.com");
  int st = 0;
  post("/auth/v1/logout", Json::object(), tok(s), &st);
  EXPECT_EQ(st, 204);
  // The token has not expired, so the refusal comes from the ended session and not from the clock.
  call(tok(s), "server_time", Json::object(), &st);
  EXPECT_EQ(st, 401);
  post("/auth/v1/token", Json{{"refresh_token", jstr(s, "refresh_token")}}, "", &st, "grant_type=refresh_token");
  EXPECT_EQ(st, 400);
}

TEST_F(SignIn, BrowserPreflightOnlyForConfiguredOrigins) {
  cfg.cors_origins = {"https://play.example.com"};
  make();
  HttpRequest r = req("OPTIONS", "/rest/v1/rpc/session_start", Json());
  r.headers["origin"] = "https://play.example.com";
  HttpResponse res = svc->handle(r);
  EXPECT_EQ(res.status, 204);
  // Copying the headers into a map allows lookup by name. A missing header reads as an empty
  // string, so the checks below fail instead of crashing.
  std::map<std::string, std::string> h(res.headers.begin(), res.headers.end());
  EXPECT_EQ(h["Access-Control-Allow-Origin"], "https://play.example.com");
  for (const char* name : {"apikey", "authorization", "content-type", "x-client-info"})
    EXPECT_NE(h["Access-Control-Allow-Headers"].find(name), std::string::npos) << name;
  r.headers["origin"] = "https://evil.example.com";
  res = svc->handle(r);
  EXPECT_EQ(res.status, 403);
  // A browser takes this header as permission to read the answer, so a refused origin must not
  // receive it in any form.
  for (auto& [k, v] : res.headers) EXPECT_NE(k, "Access-Control-Allow-Origin");
}

using Accounts = ServiceTest;

TEST_F(Accounts, RecoveryNeedsTheAccountsOwnWorldAndBirthDate) {
  Json a = sign_up("ann@example.com"), b = sign_up("ben@example.com");
  couple(a, b);
  ASSERT_TRUE(jbool(call(tok(a), "save_profile_details", Json{{"p_birth_date", "1991-05-06"}, {"p_gender", "female"}}), "ok"));
  ASSERT_TRUE(jbool(call(tok(b), "save_profile_details", Json{{"p_birth_date", "1990-02-03"}, {"p_gender", "male"}}), "ok"));
  Json c = sign_up("cat@example.com");
  auto recover = [&](const std::string& email, const std::string& world, const std::string& date,
                     const std::string& pw, int* st) {
    Json b = Json{{"email", email}, {"world_name", world}, {"birth_date", date}, {"new_password", pw}};
    HttpRequest r = req("POST", "/api/account/recover", b);
    // Recovery has to work without the apikey header that req puts on the request.
    r.headers.erase("apikey");
    HttpResponse res = svc->handle(r);
    *st = res.status;
    return body(res);
  };
  int st = 0;
  struct Case {
    const char* email;
    const char* world;
    const char* date;
    const char* code;
  } cases[] = {
      {"cat@example.com", "Fern Hollow", "1990-02-03", "no_match"},  // someone else's world and date
      {"ann@example.com", "Fern Hollow", "1990-02-03", "no_match"},  // the partner's date
      {"ann@example.com", "Other", "1991-05-06", "no_match"},
      {"nobody@example.com", "Fern Hollow", "1991-05-06", "no_match"},
      {"ann@example.com", "Fern Hollow", "1991-5-6", "no_match"},
      {"ann@example.com", "Fern Hollow", "1991-05-06", "weak_password"},
  };
  for (auto& k : cases) {
    // Only the last row sends a weak password, together with Ann's correct details. The other rows
    // carry a good one, so their no_match must come from the details.
    Json r = recover(k.email, k.world, k.date, std::string(k.code) == "weak_password" ? "short" : "new password", &st);
    // A failed match is still answered with 200; the error is in the body.
    EXPECT_EQ(st, 200);
    EXPECT_EQ(jstr(r, "error"), k.code) << k.email << " " << k.world << " " << k.date;
  }
  // Ann's own details, typed loosely, work; the old sessions end.
  Json r = recover(" ANN@example.com", "  fern hollow ", "1991-05-06", "new password", &st);
  EXPECT_TRUE(jbool(r, "ok")) << r.dump();
  post("/auth/v1/token", Json{{"refresh_token", jstr(a, "refresh_token")}}, "", &st, "grant_type=refresh_token");
  EXPECT_EQ(st, 400);
  Json s = post("/auth/v1/token", Json{{"email", "ann@example.com"}, {"password", "new password"}}, "", &st,
                "grant_type=password");
  EXPECT_EQ(st, 200);
  // The same user id shows that recovery changed the password of the existing account and did not
  // create a new one.
  EXPECT_EQ(uid(s), uid(a));
  (void)c;
}

TEST_F(Accounts, RecoveryAttemptsAreLimitedPerEmail) {
  Json a = sign_up("ann@example.com");
  int st = 0;
  auto recover = [&](const std::string& addr) {
    HttpRequest r = req("POST", "/api/account/recover",
                        Json{{"email", "ann@example.com"}, {"world_name", "x"}, {"birth_date", "2000-01-01"},
                             {"new_password", "new password"}});
    // Each try comes from a different client address, so only the shared email can trigger the
    // limit.
    r.client_address = addr;
    HttpResponse res = svc->handle(r);
    st = res.status;
    return body(res);
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(jstr(recover("10.0.0." + std::to_string(i)), "error"), "no_match");
  Json r = recover("10.0.0.9");
  EXPECT_EQ(st, 429);
  EXPECT_EQ(r, (Json{{"ok", false}, {"error", "too_many_attempts"}}));
  // One second past an hour the same request is judged on its details again.
  clock += 3601;
  EXPECT_EQ(jstr(recover("10.0.0.9"), "error"), "no_match");
}

TEST_F(Accounts, DeletionRemovesTheMemberTheAccountAndItsSessions) {
  Json a = sign_up("ann@example.com"), b = sign_up("ben@example.com");
  std::string wid = couple(a, b);
  Socket& sa = socket();
  Socket& sb = socket();
  ASSERT_EQ(join(sa, wid, tok(a)), "ok");
  ASSERT_EQ(join(sb, wid, tok(b)), "ok");
  // Joining leaves frames on both sockets. Dropping them makes the counts below cover the deletion
  // alone.
  sa.frames.clear();
  sb.frames.clear();
  int st = 0;
  HttpRequest r = req("POST", "/api/account/delete", Json::object(), tok(b));
  r.headers.erase("apikey");
  HttpResponse res = svc->handle(r);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(body(res), (Json{{"ok", true}}));
  // The deleted member's channel is closed, while the partner is told to fetch the state again.
  EXPECT_TRUE(sb.has("phx_close"));
  ASSERT_EQ(sa.broadcasts().size(), 1u);
  EXPECT_EQ(jstr(sa.broadcasts()[0], "event"), "resync");
  Json state = call(tok(a), "get_world_state");
  // The world outlives the account: Ann stays as its one member and its status goes back to
  // waiting.
  EXPECT_EQ(jobj(state, "state")["members"].size(), 1u);
  EXPECT_EQ(jstr(jobj(jobj(state, "state"), "world"), "status"), "waiting");
  call(tok(b), "server_time", Json::object(), &st);
  EXPECT_EQ(st, 401);
  post("/auth/v1/token", Json{{"email", "ben@example.com"}, {"password", "password1"}}, "", &st, "grant_type=password");
  EXPECT_EQ(st, 400);
  // The address is free again.
  sign_up("ben@example.com");
}

}  // namespace
}  // namespace tw::service::test
