/*
 * Keeps one session of tokens and identity in memory, mirrors it to the session store, and reports
 * changes of state to listeners. A sign-in path that gets an answer from the backend hands it to
 * finish, which merges, saves and then announces it. At the next start restore resumes the stored
 * session through force_refresh, which valid_access_token also uses shortly before expiry.
 * Everything runs as coroutines on one scheduler, so a flag is enough to keep refreshes from
 * overlapping.
 */
#include "auth/auth.hpp"
#include "core/strings.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "auth/crypto.hpp"
#include "auth/google_sign_in.hpp"
#include "auth/web_sign_in.hpp"
#include "core/config.hpp"
#include "core/paths.hpp"
#include "core/user_dir.hpp"
#include "core/web_platform.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"

namespace tw {

namespace {

Json fail(const std::string& code) { return Json{{"ok", false}, {"error", code}}; }

// Characters, not bytes: UTF-8 continuation bytes do not count.
size_t char_count(const std::string& s) {
  size_t n = 0;
  // In "é" (bytes C3 A9) C3 is counted, while A9 masks to 80 and is skipped, giving one character.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Clears the refreshing flag however the refresh ends, so waiters never wait forever.
struct RefreshingGuard {
  bool& flag;
  ~RefreshingGuard() { flag = false; }
};

}  // namespace

// The store is built from _opts, so _opts must stay declared before _store. The sandbox backend
// gets a hook holding a weak pointer, which yields an empty user id once this object is gone. The
// hosted backend gets a plain pointer, which the destructor has to take back.
Auth::Auth(Scheduler& sched, const Config& config, Net& net, AuthOptions opts)
    : _sched(sched),
      _config(config),
      _net(net),
      _impl(&net.impl()),
      _opts(std::move(opts)),
      _store(SessionStoreOptions{_opts.data_dir, config.profile(), config.backend_mode(), config.supabase_url(),
                                 _opts.device_id}),
      _self(std::make_shared<Auth*>(this)) {
  if (auto* local = dynamic_cast<LocalBackend*>(_impl)) {
    std::weak_ptr<Auth*> weak = _self;
    local->signed_in_user = [weak]() -> std::string {
      auto p = weak.lock();
      return p ? (*p)->_user_id : std::string();
    };
  }
  if (auto* hosted = dynamic_cast<SupabaseBackend*>(_impl)) hosted->set_tokens(this);
  load();
}

// Unhooks only if the backend still points here, so a provider set later by someone else stays in
// place.
Auth::~Auth() {
  if (auto* hosted = dynamic_cast<SupabaseBackend*>(_impl))
    if (hosted->tokens() == this) hosted->set_tokens(nullptr);
}

// Wall-clock time, because it is compared with _expires_at in Unix seconds.
double Auth::now() const {
  if (_opts.now) return _opts.now();
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Repeating the current state emits nothing, so callers may set it freely. The field changes
// before the signal, so listeners that call state() see the new value.
void Auth::set_state(const std::string& s) {
  if (s == _state) return;
  _state = s;
  state_changed.emit(_state);
}

// ---- the session ----

void Auth::load() {
  Json s;
  if (_store.load(s)) take_stored(s);
}

// Replaces every field outright, unlike apply, so it fits only a whole stored session.
void Auth::take_stored(const Json& s) {
  _access_token = jstr(s, "access_token");
  _refresh_token = jstr(s, "refresh_token");
  _expires_at = jnum(s, "expires_at");
  _user_id = jstr(s, "user_id");
  _email = jstr(s, "email");
  _provider = jstr(s, "provider");
}

// Writes the fields as they are now, so it must run after apply. The sealed-by-page case needs a
// promise from the browser, so the write is spawned and finishes after this returns.
void Auth::save() {
  Json s = Json::object();
  s["refresh_token"] = _refresh_token;
  s["access_token"] = _access_token;
  s["expires_at"] = _expires_at;
  s["user_id"] = _user_id;
  s["email"] = _email;
  s["provider"] = _provider;
  s["backend"] = _config.backend_mode();
  s["url"] = _config.supabase_url();
  // A file that cannot be written leaves the session in memory only.
  if (SessionStore::sealed_by_page())
    _sched.spawn(_store.save_async(_sched, std::move(s)));
  else
    (void)_store.save(s);
}

// Merges a backend answer into the session. The access token and expiry are always taken, but
// identity fields change only when the answer has a value, so a refresh answer without an e-mail
// keeps the known one.
void Auth::apply(const Json& a) {
  _access_token = jstr(a, "access_token");
  _expires_at = jnum(a, "expires_at");
  // An empty refresh token never replaces a held one: losing it would end the session for good.
  if (a.contains("refresh_token") && !jstr(a, "refresh_token").empty()) _refresh_token = jstr(a, "refresh_token");
  for (auto [key, field] : {std::pair<const char*, std::string*>{"user_id", &_user_id},
                            {"email", &_email},
                            {"provider", &_provider}}) {
    std::string v = jstr(a, key);
    if (!v.empty()) *field = v;
  }
}

// Common end of the sign-in paths. The state is set last, so listeners to "signed_in" already find
// the user id that is_signed_in requires. A refusal goes back to the caller unchanged.
Json Auth::finish(Json answer) {
  if (!jbool(answer, "ok")) {
    set_state("signed_out");
    return answer;
  }
  apply(answer);
  save();
  set_state("signed_in");
  return answer;
}

void Auth::clear() {
  _access_token.clear();
  _refresh_token.clear();
  _expires_at = 0.0;
  _user_id.clear();
  _email.clear();
  _provider.clear();
  _store.remove();
  set_state("signed_out");
}

// ---- sign-in paths ----

std::string Auth::check_credentials(const std::string& email, const std::string& password, std::string& cleaned) {
  cleaned = ascii_lower(ascii_trim(email));
  size_t at = cleaned.find('@');
  if (at == std::string::npos || at == 0) return "bad_email";
  size_t dot = cleaned.find('.', at + 1);
  if (dot == std::string::npos || dot == at + 1) return "bad_email";
  if (char_count(cleaned) > 254) return "bad_email";
  if (cleaned.find_first_of(" \t\r\n\v\f") != std::string::npos) return "bad_email";
  if (char_count(password) < static_cast<size_t>(MIN_PASSWORD)) return "weak_password";
  return "";
}

// The sandbox needs no real token, a browser leaves for Google's page, and other builds ask the
// platform plug-in for an ID token to exchange at the backend.
Task<Json> Auth::sign_in_with_google() {
  set_state("signing_in");
  if (_config.is_local()) co_return finish(co_await _impl->sign_in_id_token("google", "", ""));
  if (WebPlatform::is_web()) {
    Json begun = co_await WebSignIn::begin(_sched, _config.supabase_url());
    if (!jbool(begun, "ok")) {
      set_state("signed_out");
      co_return begun;
    }
    // Not a failure, although ok is false: the state stays "signing_in", and complete_web_sign_in
    // finishes the job from the returned code. Callers must tell "redirecting" from real errors.
    co_return Json{{"ok", false}, {"error", "redirecting"}, {"message", "Opening Google..."}};
  }
  Json token;
  {
    GoogleSignIn google(_sched, _opts.plugins);
    token = co_await google.request_id_token(_config.google_web_client_id());
  }
  if (!jbool(token, "ok")) {
    set_state("signed_out");
    co_return token;
  }
  co_return finish(co_await _impl->sign_in_id_token("google", jstr(token, "id_token"), jstr(token, "raw_nonce")));
}

// Refused credentials return before the state changes or the backend is asked.
Task<Json> Auth::sign_in_email(std::string email, std::string password, bool create) {
  std::string cleaned;
  std::string refusal = check_credentials(email, password, cleaned);
  if (!refusal.empty()) co_return fail(refusal);
  set_state("signing_in");
  if (create) co_return finish(co_await _impl->sign_up_email(cleaned, password));
  co_return finish(co_await _impl->sign_in_email(cleaned, password));
}

// An empty object means there was no browser sign-in to finish.
Task<Json> Auth::complete_web_sign_in() {
  Json ret = WebSignIn::pending();
  if (ret.empty() || _config.is_local()) co_return Json::object();
  if (!jbool(ret, "ok")) co_return ret;
  set_state("signing_in");
  co_return finish(co_await _impl->exchange_auth_code(jstr(ret, "code"), jstr(ret, "verifier")));
}

Task<Json> Auth::sign_in_dev() {
  if (!_config.is_dev_build()) co_return fail("not_available");
  std::string email, password;
  if (!_config.is_local()) {
    // The sandbox ignores credentials; the hosted service needs the profile's own account.
    Json account = dev_account(_config.profile());
    if (account.empty()) {
      Json a = fail("not_configured");
      a["message"] = "The development account settings could not be stored.";
      co_return a;
    }
    email = jstr(account, "email");
    password = jstr(account, "password");
  }
  set_state("signing_in");
  co_return finish(co_await _impl->sign_in_password(email, password));
}

// Each value is looked up on its own: environment first, then the profile's entry in the file,
// then a generated one. An e-mail from the environment can therefore be paired with a stored
// password.
Json Auth::dev_account(const std::string& profile) {
  auto env = [this](const std::string& key) -> std::string {
    if (_opts.getenv) return _opts.getenv(key).value_or("");
    const char* v = std::getenv(key.c_str());
    return v ? std::string(v) : std::string();
  };
  std::string dir = _opts.data_dir.empty() ? user_data_dir() : _opts.data_dir;
  std::string path = dir + "/" + DEV_ACCOUNTS_FILE;
  Json file = Json::object();
  std::string text;
  if (read_whole_file(path, text)) {
    Json parsed;
    if (parse_json(text, parsed) && parsed.is_object()) file = parsed;
  }
  Json entry = jobj(file, profile);
  std::string email = ascii_trim(env("TANSYWICK_DEV_EMAIL_" + profile));
  std::string password = env("TANSYWICK_DEV_PASSWORD_" + profile);
  if (email.empty()) email = jstr(entry, "email");
  if (password.empty()) password = jstr(entry, "password");
  if (!email.empty() && !password.empty()) return Json{{"email", email}, {"password", password}};

  // Made once and kept, so the account made on a fresh service can be signed in to later.
  if (email.empty()) {
    std::string tag = crypto::random_bytes(4);
    if (tag.size() != 4) return Json::object();
    email = "dev-" + ascii_lower(profile) + "-" + crypto::hex(tag) + "@tansywick.test";
  }
  if (password.empty()) {
    // 24 bytes encode to exactly 32 Base64 characters.
    std::string raw = crypto::random_bytes(24);
    if (raw.size() != 24) return Json::object();
    password = WebSignIn::base64url(raw);
  }
  Json stored = entry;
  if (!jhas(stored, "email")) stored["email"] = email;
  if (!jhas(stored, "password")) stored["password"] = password;
  file[profile] = stored;
  std::error_code ec;
  // The error is not checked here, since a missing folder makes the write below fail.
  std::filesystem::create_directories(dir, ec);
  if (!write_text_file_atomic(path, file.dump(2), FileAccess::owner_only)) return Json::object();
  return Json{{"email", email}, {"password", password}};
}

// ---- tokens ----

Task<bool> Auth::restore() {
  if (SessionStore::sealed_by_page() && !_stored_read) {
    // The browser's key answers through a promise, so the stored session is read here.
    _stored_read = true;
    Json stored = co_await _store.load_async(_sched);
    // A sign-in may have finished during the wait; its tokens must not be overwritten by the older
    // stored ones.
    if (stored.is_object() && _refresh_token.empty()) take_stored(stored);
  }
  if (_refresh_token.empty()) co_return false;
  set_state("signing_in");
  // g++ 12 miscompiles co_await inside a condition: keep it in statements.
  const bool refreshed = co_await force_refresh();
  // Without a refresh, the held tokens carry on while there is no network to refresh them
  // with: the gateway knows it is offline, or this refresh found it out (a cold start runs it
  // before any other call could tell the gateway).
  const bool unreachable = !_net.online() || _last_refresh_error == "network";
  // A refused refresh has already run clear, so the access token is empty and this is false even
  // when offline.
  const bool resumed = refreshed || (!_access_token.empty() && !_user_id.empty() && unreachable);
  set_state(resumed ? "signed_in" : "signed_out");
  co_return resumed;
}

Task<std::string> Auth::valid_access_token() {
  if (_access_token.empty()) co_return std::string();
  // With 59 seconds left it refreshes first, with 61 it does not. After a network failure the held
  // token is still returned; after a refusal the result is empty.
  if (_expires_at - now() < REFRESH_MARGIN) (void)co_await force_refresh();
  co_return _access_token;
}

// Later callers wait frame by frame for the running refresh instead of sending the same refresh
// token again, then report whether an access token is held.
Task<bool> Auth::force_refresh() {
  if (_refresh_token.empty()) co_return false;
  if (_refreshing) {
    while (_refreshing) co_await _sched.next_frame();
    co_return !_access_token.empty();
  }
  Json answer;
  {
    // The block ends the guard before the answer is used. Nothing suspends between there and apply
    // or clear, so waiters wake to the updated session.
    _refreshing = true;
    RefreshingGuard guard{_refreshing};
    answer = co_await _impl->refresh(_refresh_token);
  }
  if (jbool(answer, "ok")) {
    _last_refresh_error.clear();
    apply(answer);
    save();
    co_return true;
  }
  _last_refresh_error = jstr(answer, "error");
  // A network failure says nothing about the token, so the session is kept for a later try. Any
  // other error ends it and removes the stored copy.
  if (_last_refresh_error != "network") clear();
  co_return false;
}

Task<void> Auth::sign_out() {
  // The backend is called first, while the tokens are still held.
  co_await _impl->sign_out();
  clear();
}

}  // namespace tw
