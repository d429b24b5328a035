/*
 * Turns backend calls into JSON POST requests and the answers into the small result objects
 * callers read. Apart from the keepalive call, requests go through post, which reduces an answer
 * to an Outcome: no connection, or a status with a parsed body. Function calls and account
 * deletion need a user token from the TokenProvider, so set_tokens has to run before they can
 * succeed. Sign-in requests happen before such a token exists and send the public key as bearer
 * instead. Their bodies end in session_from, where a missing access token becomes an error code
 * instead of a half-filled session.
 */
#include "networking/supabase_backend.hpp"

#include <chrono>

#include "core/config.hpp"
#include "core/log.hpp"
#include "core/strings.hpp"
#include "core/web_platform.hpp"
#include "networking/local_backend.hpp"

namespace tw {

namespace {

// The shape of every failure made here: ok is false and error holds a short code that callers can
// compare.
Json fail(const std::string& code) { return Json{{"ok", false}, {"error", code}}; }

// Compact JSON. With the replace handler, invalid UTF-8 in a string becomes the replacement
// character; the default handler would throw in the middle of a request.
std::string dump(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The address without its query, for logs: nothing after "?" ever reaches them.
std::string loggable(const std::string& url) { return url.substr(0, url.find('?')); }

// An error code as it may appear in a log: short lower-case word characters only.
std::string loggable_code(const Json& body) {
  // error_code wins over error when both are present.
  std::string code = jstr(body, "error_code");
  if (code.empty()) code = jstr(body, "error");
  std::string out;
  // The text comes from the server, so spaces, punctuation and line breaks are dropped and at most
  // 40 characters kept: "bad jwt!" is logged as "badjwt".
  for (char c : code) {
    if (out.size() >= 40) break;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') out.push_back(c);
  }
  return out;
}

}  // namespace

// Leaves now unset, so a backend made from the configuration runs on the system clock.
SupabaseOptions SupabaseOptions::from_config(const Config& config) {
  SupabaseOptions o;
  o.supabase_url = config.supabase_url();
  o.anon_key = config.supabase_anon_key();
  o.app_version = config.app_version();
  o.api_base_url = config.api_base_url();
  o.web = config.is_web();
  return o;
}

SupabaseBackend::SupabaseBackend(Scheduler& sched, SupabaseOptions opts, std::unique_ptr<HttpClient> http)
    : _sched(sched), _opts(std::move(opts)), _http(std::move(http)) {
  if (!_http) _http = make_http_client();
}

// The injected clock comes first, which lets a test fix the time that session expiry is counted
// from.
double SupabaseBackend::now() const {
  if (_opts.now) return _opts.now();
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The function name is percent-encoded so that a character such as "/" or "?" in it cannot change
// the path.
std::string SupabaseBackend::rpc_url(const std::string& fn) const {
  return _opts.supabase_url + "/rest/v1/rpc/" + percent_encode(fn);
}

// apikey is the public key in every case, while bearer says who is asking: the user's access
// token, or the public key again when nobody is signed in yet.
std::vector<std::string> SupabaseBackend::headers(const std::string& bearer) const {
  return {"apikey: " + _opts.anon_key, "Authorization: Bearer " + bearer, "Content-Type: application/json",
          "X-Client-Info: tansywick/" + _opts.app_version};
}

// Sends one request and waits for its outcome without retrying. The parameters are taken by value
// because the coroutine suspends, and references to a caller's temporaries could dangle by then.
Task<SupabaseBackend::Outcome> SupabaseBackend::post(std::string url, std::vector<std::string> header_lines,
                                                     Json body) {
  HttpRequest req;
  req.method = "POST";
  req.url = url;
  req.headers = std::move(header_lines);
  // A null body sends nothing at all, while an empty object is sent as "{}".
  req.body = body.is_null() ? std::string() : dump(body);
  req.timeout = TIMEOUT;
  // A browser negotiates and unpacks compression by itself, so gzip is requested only outside it.
  req.accept_gzip = !_opts.web;
  HttpResponse r = co_await http_send(*_http, _sched, std::move(req));
  Outcome o;
  // Status 0 means that no HTTP answer arrived. Callers must test network before they read status
  // or body, which keep their defaults here.
  if (r.status == 0) {
    o.network = true;
    log::warn("Request failed: " + loggable(url) + " status 0 network");
    co_return o;
  }
  o.status = r.status;
  if (!r.body.empty()) {
    Json parsed;
    // Text that is not JSON, such as a proxy's HTML error page, leaves the body null; the
    // is_object checks further on catch that.
    if (parse_json(r.body, parsed)) o.body = std::move(parsed);
  }
  if (o.status >= 400) {
    std::string code = loggable_code(o.body);
    log::warn("Request failed: " + loggable(url) + " status " + std::to_string(o.status) +
              (code.empty() ? std::string() : " " + code));
  }
  co_return o;
}

// ---- function calls ----

Task<Json> SupabaseBackend::call_fn(std::string fn, Json args) {
  // g++ 12 miscompiles co_await inside a conditional expression: keep it in statements.
  std::string token;
  // Without a provider the token stays empty and the call ends as not_signed_in before anything is
  // sent.
  if (_tokens) token = co_await _tokens->valid_access_token();
  if (token.empty()) co_return fail("not_signed_in");
  std::string url = rpc_url(fn);
  if (!args.is_object()) args = Json::object();
  // url and args are copied into the request, not moved, because the retry after a 401 needs them
  // again.
  Outcome o = co_await post(url, headers(token), args);
  if (o.network) co_return fail("network");
  // The token was not empty, so it came from _tokens and the pointer is set here. The 401 may only
  // mean that the token ran out early, hence one refresh and one more try.
  if (o.status == 401) {
    bool refreshed = co_await _tokens->force_refresh();
    token = _tokens->current_access_token();
    if (!refreshed || token.empty()) co_return fail("not_signed_in");
    o = co_await post(url, headers(token), args);
    if (o.network) co_return fail("network");
    // A fresh token was refused too, so another refresh would not help and could loop.
    if (o.status == 401) co_return fail("not_signed_in");
  }
  // Trouble on the server's side is reported like a lost connection, so callers need only one case
  // for both.
  if (o.status >= 500 || o.status == 0) co_return fail("network");
  // A 4xx body that has "ok" is the function's own answer and passes through unchanged. Anything
  // else unusable becomes "server" with the status: a 404 without "ok" gives ok false, error
  // "server", status 404.
  if (!o.body.is_object() || (o.status >= 400 && !o.body.contains("ok"))) {
    Json a = fail("server");
    a["status"] = o.status;
    co_return a;
  }
  co_return o.body;
}

// For calls that cannot wait for an answer. Nothing is awaited, so the token is used as held,
// without a refresh, and no failure is reported to the caller.
void SupabaseBackend::call_fn_keepalive(const std::string& fn, const Json& args) {
  if (!_opts.web || !WebPlatform::is_web() || !_tokens) return;
  std::string token = _tokens->current_access_token();
  if (token.empty()) return;
  WebPlatform::keepalive_post(rpc_url(fn), headers(token), args.is_object() ? args : Json::object());
}

// ---- sign-in ----

Json SupabaseBackend::session_from(const Json& body, double now) {
  // The HTTP status is not passed in; a non-empty string access_token is what decides between a
  // session and auth_failed.
  if (!body.is_object() || !jget(body, "access_token").is_string() || jstr(body, "access_token").empty())
    return fail("auth_failed");
  const Json& user = jobj(body, "user");
  Json s = Json::object();
  s["ok"] = true;
  s["access_token"] = jstr(body, "access_token");
  s["refresh_token"] = jstr(body, "refresh_token");
  // An absolute expires_at is preferred. Otherwise the lifetime is added to now: at now = 1000
  // with no expires_in, the session ends at 1000 + 3600 = 4600.
  s["expires_at"] = jhas(body, "expires_at") ? jnum(body, "expires_at")
                                             : now + jnum(body, "expires_in", DEFAULT_EXPIRES_IN);
  s["user_id"] = jstr(user, "id");
  s["email"] = jstr(user, "email");
  s["provider"] = jstr(jobj(user, "app_metadata"), "provider");
  return s;
}

// Several service codes share one of ours. The empty string for an unknown code lets email_result
// go on to judge by status.
std::string SupabaseBackend::map_email_code(const std::string& c) {
  if (c == "invalid_credentials" || c == "invalid_grant") return "bad_credentials";
  if (c == "user_already_exists" || c == "email_exists") return "email_taken";
  if (c == "weak_password") return "weak_password";
  if (c == "email_not_confirmed") return "check_email";
  if (c == "email_address_invalid" || c == "validation_failed") return "bad_email";
  if (c == "signup_disabled" || c == "email_provider_disabled") return "signup_closed";
  return "";
}

Json SupabaseBackend::email_result(bool network, int status, const Json& body, double now, bool sign_up) {
  // Comes before any look at the body, since a failing service says nothing about the address or
  // password.
  if (network || status >= 500) return fail("network");
  if (status == 200) {
    Json s = session_from(body, now);
    // The account was made but waits for its e-mail confirmation: no session came back.
    if (sign_up && !jbool(s, "ok") && body.is_object()) return fail("check_email");
    return s;
  }
  std::string code = jhas(body, "error_code") ? jstr(body, "error_code") : jstr(body, "error");
  // The mapped code is tried before the status, so a 429 with a known code reports that code and
  // only an unmapped one becomes too_many_attempts.
  std::string mapped = map_email_code(code);
  if (!mapped.empty()) return fail(mapped);
  if (status == 429) return fail("too_many_attempts");
  return fail("auth_failed");
}

Task<Json> SupabaseBackend::sign_in_id_token(std::string provider, std::string id_token, std::string raw_nonce) {
  Json body = {{"provider", provider}, {"id_token", id_token}};
  // An empty nonce is left out of the body, not sent as an empty string.
  if (!raw_nonce.empty()) body["nonce"] = raw_nonce;
  Outcome o = co_await post(_opts.supabase_url + "/auth/v1/token?grant_type=id_token", headers(_opts.anon_key), body);
  if (o.network) co_return fail("network");
  co_return session_from(o.body, now());
}

// In the PKCE flow the verifier must be the one whose challenge started this sign-in, or the
// service refuses the code.
Task<Json> SupabaseBackend::exchange_auth_code(std::string code, std::string verifier) {
  Json body = {{"auth_code", code}, {"code_verifier", verifier}};
  Outcome o = co_await post(_opts.supabase_url + "/auth/v1/token?grant_type=pkce", headers(_opts.anon_key), body);
  if (o.network) co_return fail("network");
  co_return session_from(o.body, now());
}

Task<Json> SupabaseBackend::sign_in_email(std::string email, std::string password) {
  Json body = {{"email", email}, {"password", password}};
  Outcome o = co_await post(_opts.supabase_url + "/auth/v1/token?grant_type=password", headers(_opts.anon_key), body);
  co_return email_result(o.network, o.status, o.body, now(), false);
}

Task<Json> SupabaseBackend::sign_up_email(std::string email, std::string password) {
  Json body = {{"email", email}, {"password", password}};
  Outcome o = co_await post(_opts.supabase_url + "/auth/v1/signup", headers(_opts.anon_key), body);
  co_return email_result(o.network, o.status, o.body, now(), true);
}

Task<Json> SupabaseBackend::sign_in_password(std::string email, std::string password) {
  Json body = {{"email", email}, {"password", password}};
  Outcome o = co_await post(_opts.supabase_url + "/auth/v1/token?grant_type=password", headers(_opts.anon_key), body);
  if (o.network) co_return fail("network");
  // Only a 400 leads to the second request, made with the same body. Its outcome replaces the
  // first, and session_from judges whichever came last.
  if (o.status == 400) {
    // No such development account yet: make it.
    o = co_await post(_opts.supabase_url + "/auth/v1/signup", headers(_opts.anon_key), body);
    if (o.network) co_return fail("network");
  }
  co_return session_from(o.body, now());
}

// Callers can tell two failures apart: "network" means the same refresh token may be tried again,
// while auth_failed means that an answer came back without a session.
Task<Json> SupabaseBackend::refresh(std::string refresh_token) {
  Json body = {{"refresh_token", refresh_token}};
  Outcome o = co_await post(_opts.supabase_url + "/auth/v1/token?grant_type=refresh_token", headers(_opts.anon_key),
                            body);
  // A service or proxy in trouble says nothing about the refresh token: keep it for a retry.
  if (o.network || o.status >= 500) co_return fail("network");
  co_return session_from(o.body, now());
}

// Tells the service only. The outcome is dropped, so signing out cannot fail for the caller, and
// the token held by _tokens is not cleared here.
Task<void> SupabaseBackend::sign_out() {
  std::string token = _tokens ? _tokens->current_access_token() : std::string();
  if (token.empty()) co_return;
  (void)co_await post(_opts.supabase_url + "/auth/v1/logout", headers(token), Json::object());
}

// ---- account service ----

Task<Json> SupabaseBackend::delete_account() {
  if (_opts.api_base_url.empty()) co_return fail("not_configured");
  // g++ 12 miscompiles co_await inside a conditional expression: keep it in statements.
  std::string token;
  if (_tokens) token = co_await _tokens->valid_access_token();
  if (token.empty()) co_return fail("not_signed_in");
  // The account service is separate from the hosted one, so these lines leave out the apikey
  // header that headers would add.
  std::vector<std::string> lines;
  lines.push_back("Content-Type: application/json");
  lines.push_back("Authorization: Bearer " + token);
  Outcome o = co_await post(_opts.api_base_url + "/api/account/delete", lines, Json::object());
  if (o.network) co_return fail("network");
  // An object is handed on whatever the status, so the service's own error codes reach the caller.
  if (o.body.is_object()) co_return o.body;
  co_return fail("server");
}

// Works without a token, as someone recovering an account cannot sign in; the fields in the body
// take its place.
Task<Json> SupabaseBackend::recover_account(std::string email, std::string world_name, std::string birth_date,
                                            std::string new_password) {
  if (_opts.api_base_url.empty()) co_return fail("not_configured");
  Json body = {{"email", email}, {"world_name", world_name}, {"birth_date", birth_date}, {"new_password", new_password}};
  std::vector<std::string> lines;
  lines.push_back("Content-Type: application/json");
  Outcome o = co_await post(_opts.api_base_url + "/api/account/recover", lines, body);
  if (o.network) co_return fail("network");
  if (o.body.is_object()) co_return o.body;
  co_return fail("server");
}

// Swaps only the scheme, https for wss and http for ws, and leaves any other base as it is. The
// key travels in the query because a browser's WebSocket cannot set request headers.
std::string SupabaseBackend::realtime_url() {
  std::string base = _opts.supabase_url;
  if (base.rfind("https://", 0) == 0)
    base = "wss://" + base.substr(8);
  else if (base.rfind("http://", 0) == 0)
    base = "ws://" + base.substr(7);
  return base + "/realtime/v1/websocket?apikey=" + _opts.anon_key + "&vsn=1.0.0";
}

// The hosted backend starts without a token provider; until set_tokens is called, its function
// calls answer not_signed_in.
std::unique_ptr<BackendImpl> make_backend_impl(const Config& config, const GameData& data, Scheduler& sched) {
  if (config.is_local()) return std::make_unique<LocalBackend>(data, LocalBackendOptions::from_config(config, &sched));
  return std::make_unique<SupabaseBackend>(sched, SupabaseOptions::from_config(config));
}

}  // namespace tw
