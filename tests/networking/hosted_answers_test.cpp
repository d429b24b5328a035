// How the hosted client reads auth answers, maps e-mail errors and names its socket address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <optional>

#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/scheduler.hpp"
#include "networking/local_backend.hpp"
#include "networking/supabase_backend.hpp"

namespace tw {
namespace {

// Fixed clock in Unix seconds, passed into the parsers so that computed expiry times can be
// compared exactly: a lifetime of 60 must give 1700000060, however slowly the test runs.
constexpr double NOW = 1.7e9;

// Feeds raw auth bodies to session_from and compares the whole answer, so an extra or missing key
// fails a row as surely as a wrong value. A successful session carries all its keys, with an empty
// string where the body had nothing usable.
TEST(HostedAnswers, SessionFromAuthBodies) {
  struct Row {
    const char* name;
    Json body;
    Json want;
  };
  // An absolute expires_at is kept as it came, a lifetime is added to NOW, and with neither the
  // session is given 3600 seconds. A null e-mail or a string in place of the metadata object reads
  // as empty and must not throw. Without an access token the answer is a failure, even when a
  // refresh token is there.
  std::vector<Row> rows = {
      {"full body",
       {{"access_token", "a"}, {"refresh_token", "r"}, {"expires_at", 1800000000.0},
        {"user", {{"id", "u1"}, {"email", "x@y.z"}, {"app_metadata", {{"provider", "google"}}}}}},
       {{"ok", true}, {"access_token", "a"}, {"refresh_token", "r"}, {"expires_at", 1800000000.0},
        {"user_id", "u1"}, {"email", "x@y.z"}, {"provider", "google"}}},
      {"expires_in without expires_at",
       {{"access_token", "a"}, {"expires_in", 3600}},
       {{"ok", true}, {"access_token", "a"}, {"refresh_token", ""}, {"expires_at", NOW + 3600},
        {"user_id", ""}, {"email", ""}, {"provider", ""}}},
      {"neither gives an hour",
       {{"access_token", "a"}},
       {{"ok", true}, {"access_token", "a"}, {"refresh_token", ""}, {"expires_at", NOW + 3600},
        {"user_id", ""}, {"email", ""}, {"provider", ""}}},
      {"null e-mail and odd metadata",
       {{"access_token", "a"}, {"expires_in", 60}, {"user", {{"id", "u2"}, {"email", nullptr}, {"app_metadata", "x"}}}},
       {{"ok", true}, {"access_token", "a"}, {"refresh_token", ""}, {"expires_at", NOW + 60},
        {"user_id", "u2"}, {"email", ""}, {"provider", ""}}},
      {"no access token", {{"refresh_token", "r"}, {"user", {{"id", "u"}}}}, {{"ok", false}, {"error", "auth_failed"}}},
      {"not an object", Json::array({1}), {{"ok", false}, {"error", "auth_failed"}}},
      {"nothing", Json(), {{"ok", false}, {"error", "auth_failed"}}},
  };
  for (const Row& r : rows) EXPECT_EQ(SupabaseBackend::session_from(r.body, NOW), r.want) << r.name;
}

// Pins the order in which email_result decides. A lost connection or a 5xx status comes first and
// hides the body: 500 with invalid_credentials is still "network". A known error code comes next
// and beats the status, so 429 with invalid_credentials is "bad_credentials". The bare status is
// the last resort.
TEST(HostedAnswers, EmailResults) {
  struct Row {
    bool network;
    int status;
    Json body;
    // Changes the meaning of a 200 without a token: a body with a user id gives "check_email" for
    // a sign-up but "auth_failed" for a sign-in. An empty body is "auth_failed" even for a
    // sign-up.
    bool sign_up;
    const char* want;  // the "error", or "" for a session
  };
  std::vector<Row> rows = {
      {true, 0, Json(), false, "network"},
      {false, 500, {{"error_code", "invalid_credentials"}}, false, "network"},
      {false, 503, Json(), true, "network"},
      {false, 200, {{"access_token", "a"}}, false, ""},
      {false, 400, {{"error_code", "invalid_credentials"}}, false, "bad_credentials"},
      {false, 400, {{"error", "invalid_grant"}, {"error_description", "x"}}, false, "bad_credentials"},
      {false, 422, {{"error_code", "user_already_exists"}}, true, "email_taken"},
      {false, 422, {{"error_code", "email_exists"}}, true, "email_taken"},
      {false, 422, {{"error_code", "weak_password"}}, true, "weak_password"},
      {false, 400, {{"error_code", "email_not_confirmed"}}, false, "check_email"},
      {false, 400, {{"error_code", "email_address_invalid"}}, true, "bad_email"},
      {false, 422, {{"error_code", "validation_failed"}}, true, "bad_email"},
      {false, 422, {{"error_code", "signup_disabled"}}, true, "signup_closed"},
      {false, 400, {{"error_code", "email_provider_disabled"}}, false, "signup_closed"},
      // error_code wins over error
      {false, 400, {{"error_code", "weak_password"}, {"error", "invalid_grant"}}, false, "weak_password"},
      {false, 429, Json(), false, "too_many_attempts"},
      {false, 429, {{"error_code", "over_request_rate_limit"}}, false, "too_many_attempts"},
      {false, 429, {{"error_code", "invalid_credentials"}}, false, "bad_credentials"},
      {false, 403, {{"error_code", "something_else"}}, false, "auth_failed"},
      {false, 400, Json::array(), false, "auth_failed"},
      // A sign-up that made the account but sent no session waits for its confirmation.
      {false, 200, {{"id", "u1"}, {"email", "a@b.co"}}, true, "check_email"},
      {false, 200, {{"id", "u1"}}, false, "auth_failed"},
      {false, 200, Json(), true, "auth_failed"},
  };
  for (const Row& r : rows) {
    Json a = SupabaseBackend::email_result(r.network, r.status, r.body, NOW, r.sign_up);
    // These rows have no name, so status, body and direction together identify the one that
    // failed.
    std::string label = std::to_string(r.status) + " " + r.body.dump() + (r.sign_up ? " sign-up" : "");
    // Success rows check the flag alone, since the session's fields are covered by
    // SessionFromAuthBodies.
    if (std::string(r.want).empty()) {
      EXPECT_TRUE(jbool(a, "ok")) << label;
    } else {
      EXPECT_EQ(a, Json({{"ok", false}, {"error", r.want}})) << label;
    }
  }
}

// The socket address keeps host and port and swaps the scheme, https for wss and http for ws, so a
// local server without TLS gets a plain socket. The key travels in the query string.
TEST(HostedAnswers, RealtimeAddress) {
  Scheduler sched;
  struct Row {
    const char* base;
    const char* want;
  };
  for (const Row& r : std::vector<Row>{
           {"https://abc.supabase.co", "wss://abc.supabase.co/realtime/v1/websocket?apikey=KEY&vsn=1.0.0"},
           {"http://127.0.0.1:54321", "ws://127.0.0.1:54321/realtime/v1/websocket?apikey=KEY&vsn=1.0.0"},
       }) {
    SupabaseOptions o;
    o.supabase_url = r.base;
    o.anon_key = "KEY";
    SupabaseBackend b(sched, o);
    EXPECT_EQ(b.realtime_url(), r.want);
  }
}

TEST(HostedAnswers, TheHostedClientServesEveryModeButLocal) {
  Scheduler sched;
  GameData data;
  auto make = [&](const std::vector<std::string>& args) {
    ConfigInput in;
    // Hides the machine's real environment, so the arguments alone choose the backend and the
    // result is the same on each developer's computer.
    in.getenv = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    in.args = args;
    return make_backend_impl(Config(in), data, sched);
  };
  // The cast gives null when the object is of another class, which makes this a check on the
  // concrete type behind the common interface.
  EXPECT_NE(dynamic_cast<LocalBackend*>(make({"--backend=local"}).get()), nullptr);
  EXPECT_NE(dynamic_cast<SupabaseBackend*>(
                make({"--backend=supabase", "--supabase-url=https://x.supabase.co", "--supabase-anon-key=k"}).get()),
            nullptr);
}

}  // namespace
}  // namespace tw
