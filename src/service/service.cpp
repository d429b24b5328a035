/*
 * Answers the service's HTTP requests: sign-in, tokens, game function calls, account deletion and
 * recovery, plus periodic and admin work. handle() routes by path and method; rpc() identifies the
 * caller, and run_function() then loads that user's working set into _db, lets the game server act
 * on it, writes the differences back and commits. _db and _server are shared between calls and
 * refilled for each one, so a call must finish before the next starts. Notices go to the hub only
 * after the commit. Access tokens are signed text, yet each check also reads the session row, so
 * revoking a session ends its access and refresh tokens together.
 */
#include "service/service.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/game_data.hpp"
#include "core/log.hpp"
#include "server/world_functions.hpp"
#include "service/crypto.hpp"

namespace tw::service {

namespace {

// The replace handler turns invalid UTF-8 into the replacement character; the library's default
// would throw while an answer is being written. The indent of -1 gives one compact line.
std::string dump(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Whole-valued reals below 1e9 become integers, as every answer of the sandbox host has them.
void fix_ints(Json& v) {
  // Containers are walked recursively and changed in place, so 3.0 deep inside a payload becomes 3
  // while 2.5 stays a real.
  if (v.is_object() || v.is_array()) {
    for (Json& c : v) fix_ints(c);
  } else if (v.is_number_float()) {
    // The finite and magnitude tests come before the cast, since casting NaN, an infinity or a
    // huge real to int64_t is undefined behaviour. The bound is exclusive: 1e9 itself stays a
    // real.
    double d = v.get<double>();
    if (std::isfinite(d) && std::fabs(d) < 1e9 && d == std::floor(d)) v = static_cast<int64_t>(d);
  }
}

// Brings e-mails and world names to one form before they are stored, looked up or compared. Only
// ASCII letters are lowered, other bytes pass unchanged, and text made of white space alone
// becomes empty.
std::string trim_lower(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n\v\f"), b = s.find_last_not_of(" \t\r\n\v\f");
  if (a == std::string::npos) return "";
  std::string out = s.substr(a, b - a + 1);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The same rule the client applies before it sends an address.
bool email_ok(const std::string& e) {
  size_t at = e.find('@');
  if (at == std::string::npos || at == 0 || e.size() > 254) return false;
  if (e.find_first_of(" \t\r\n") != std::string::npos) return false;
  size_t dot = e.find('.', at);
  return dot != std::string::npos && dot != at + 1;
}

// Lets an invite code be typed in either case and with any separators: "abcd 123" is reduced to
// "ABCD123" and, being 7 characters long, becomes "ABCD-123". Codes of another length are returned
// without a hyphen.
std::string normalise_code(const std::string& typed) {
  std::string out;
  for (char c : typed) {
    if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  }
  if (out.size() == 7) out.insert(4, "-");
  return out;
}

Json ok_false(const std::string& code) {
  Json r = Json::object();
  r["ok"] = false;
  r["error"] = code;
  return r;
}

// Calls whose success makes rpc() send listeners a "resync" notice; game_action sends its patch
// instead.
const char* const kResyncFunctions[] = {"join_world", "save_character", "leave_world", "unlink_partner"};

}  // namespace

// The lookup is exact, so the name must be given in lower case, as must the keys of the map. A
// missing header and an empty one both give an empty string.
std::string HttpRequest::header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  return it == headers.end() ? std::string() : it->second;
}

HttpResponse HttpResponse::json(int status, const Json& body) {
  HttpResponse r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "application/json");
  r.body = dump(body);
  return r;
}

// Splits on & first and decodes afterwards, so an encoded & or = stays part of its key or value.
// "a=1&b&a=2" gives a = "2" and b = "", because a later duplicate overwrites an earlier one.
std::map<std::string, std::string> parse_query(const std::string& q) {
  std::map<std::string, std::string> out;
  auto decode = [](const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
      // A percent sign counts as an escape only when two hex digits follow; otherwise it is copied
      // as it stands. The digit test also keeps std::stoi from throwing.
      if (s[i] == '+') r += ' ';
      else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
        r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        r += s[i];
      }
    }
    return r;
  };
  size_t i = 0;
  // The bound includes q.size() so that an empty query or a trailing & ends through one empty
  // part. The last part sets i to q.size() + 1, which stops the loop.
  while (i <= q.size()) {
    size_t amp = q.find('&', i);
    if (amp == std::string::npos) amp = q.size();
    std::string part = q.substr(i, amp - i);
    if (!part.empty()) {
      size_t eq = part.find('=');
      if (eq == std::string::npos) out[decode(part)] = "";
      else out[decode(part.substr(0, eq))] = decode(part.substr(eq + 1));
    }
    i = amp + 1;
  }
  return out;
}

// Form of an address for the log: the first character and everything from the @ on remain, so a
// local part of bob is shown as b***.
std::string masked_email(const std::string& email) {
  size_t at = email.find('@');
  if (email.empty()) return "(no e-mail)";
  if (at == std::string::npos || at == 0) return "***";
  return email.substr(0, 1) + "***" + email.substr(at);
}

double Service::wall_now() {
  using namespace std::chrono;
  return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

// The hub's hooks capture this, so the object must stay at its address while the hub lives. The
// clock is copied out of the server options here because the constructor body moves those options
// away.
Service::Service(const GameData& data, ServiceConfig config, Store& store, std::string token_secret,
                 ServerOptions server)
    : _data(data),
      _config(std::move(config)),
      _store(store),
      _secret(std::move(token_secret)),
      _clock(server.clock),
      _hub(ChannelHub::Hooks{[this](const std::string& t) { return verify_access_token(t); },
                             [this](const std::string& u, const std::string& w) { return _store.is_member(u, w); },
                             [this] { return now(); }}) {
  // Developer functions start switched off; run_function() turns them on for the length of a
  // single tester's call.
  server.dev_build = false;
  _server = std::make_unique<LocalServer>(_data, _db, std::move(server));
  // Counting from construction puts the first store sweep one full interval after start-up.
  _last_sweep = now();
}

// ---- tokens ----

std::string Service::make_access_token(const std::string& user, const std::string& session,
                                       const std::string& email, double issued_at) const {
  // The signature covers the encoded header and claims joined by a dot, exactly the text that
  // verify_access_token() cuts out again. Equal arguments and settings give an identical token,
  // which the retry path of refresh_grant() relies on.
  Json header = {{"alg", "HS256"}, {"typ", "JWT"}};
  Json claims = Json::object();
  claims["sub"] = user;
  claims["sid"] = session;
  claims["email"] = email;
  claims["role"] = "authenticated";
  claims["iat"] = static_cast<int64_t>(issued_at);
  claims["exp"] = static_cast<int64_t>(issued_at + _config.access_token_ttl);
  std::string signing = crypto::b64url(dump(header)) + "." + crypto::b64url(dump(claims));
  return signing + "." + crypto::b64url(crypto::hmac_sha256(_secret, signing));
}

// Checks run from cheap to costly: shape and length, signature, contents, expiry, and last the
// session row. Any failure gives nullopt without telling the caller which check it was.
std::optional<TokenClaims> Service::verify_access_token(const std::string& token) {
  size_t a = token.find('.');
  // When the first dot is missing, b takes npos from a, so one test covers both missing dots.
  size_t b = a == std::string::npos ? a : token.find('.', a + 1);
  if (b == std::string::npos || token.size() > 4096) return std::nullopt;
  std::string signing = token.substr(0, b);
  std::string sig;
  if (!crypto::b64url_decode(token.substr(b + 1), sig) ||
      !crypto::equal_ct(sig, crypto::hmac_sha256(_secret, signing)))
    return std::nullopt;
  // Header and claims are decoded only once the signature has matched, so JSON that was not signed
  // with the secret never reaches the parser here.
  std::string header_text, claims_text;
  Json header, claims;
  if (!crypto::b64url_decode(token.substr(0, a), header_text) || !parse_json(header_text, header) ||
      jstr(header, "alg") != "HS256")
    return std::nullopt;
  if (!crypto::b64url_decode(token.substr(a + 1, b - a - 1), claims_text) || !parse_json(claims_text, claims))
    return std::nullopt;
  TokenClaims c;
  c.user_id = jstr(claims, "sub");
  c.session_id = jstr(claims, "sid");
  c.email = jstr(claims, "email");
  c.expires_at = jnum(claims, "exp");
  // The expiry second itself is already too late: a token with exp 1000 is refused when the clock
  // reads 1000.
  if (c.user_id.empty() || c.expires_at <= now()) return std::nullopt;
  // Signed out, refresh reuse and account deletion end the session's tokens at once.
  auto s = _store.session(c.session_id);
  // The session must exist, be unrevoked and belong to the user named in the token. This lookup is
  // what gives logout and password recovery an immediate effect on access tokens still within
  // their lifetime.
  if (!s || s->revoked || s->user_id != c.user_id) return std::nullopt;
  return c;
}

bool Service::apikey_ok(const HttpRequest& req) const {
  std::string key = req.header("apikey");
  // The empty test comes first so that a request without the header is refused even if the
  // configured key is empty.
  return !key.empty() && crypto::equal_ct(key, _config.anon_key);
}

std::optional<TokenClaims> Service::bearer(const HttpRequest& req) {
  std::string h = req.header("authorization");
  const std::string prefix = "Bearer ";
  // The scheme is matched with exact case and one space, and at least one character must follow
  // it.
  if (h.size() <= prefix.size() || h.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  return verify_access_token(h.substr(prefix.size()));
}

// ---- routing ----

void Service::add_cors(const HttpRequest& req, HttpResponse& res) const {
  // Adds nothing when the request has no origin or the origin is not configured; the OPTIONS
  // branch of handle() reads that absence as a refusal.
  std::string origin = req.header("origin");
  if (origin.empty()) return;
  for (const auto& o : _config.cors_origins) {
    if (o == origin || o == "*") {
      // The caller's own origin is sent back even when the entry that matched is "*". Since the
      // answer then differs by origin, Vary tells caches to keep the variants apart.
      res.headers.emplace_back("Access-Control-Allow-Origin", origin);
      res.headers.emplace_back("Vary", "Origin");
      return;
    }
  }
}

HttpResponse Service::handle(const HttpRequest& req) {
  HttpResponse res;
  const std::string& p = req.path;
  // Preflight requests are answered for every path before routing, so no handler sees an OPTIONS
  // request. Whether add_cors() added its header decides between 204 and 403.
  if (req.method == "OPTIONS") {
    res.status = 204;
    add_cors(req, res);
    bool allowed = false;
    for (auto& h : res.headers) allowed = allowed || h.first == "Access-Control-Allow-Origin";
    if (allowed) {
      res.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
      res.headers.emplace_back("Access-Control-Allow-Headers", "apikey, authorization, content-type, x-client-info");
      res.headers.emplace_back("Access-Control-Max-Age", "600");
    } else {
      res.status = 403;
    }
    return res;
  }
  const std::string rpc_prefix = "/rest/v1/rpc/";
  // rfind with position 0 is a starts-with test; the rest of the path is the function name, so
  // "/rest/v1/rpc/join_world" calls rpc() with "join_world". A known path with the wrong method
  // falls through to the 404.
  if (p.rfind(rpc_prefix, 0) == 0 && req.method == "POST") res = rpc(req, p.substr(rpc_prefix.size()));
  else if (p == "/auth/v1/token" && req.method == "POST") res = token(req);
  else if (p == "/auth/v1/signup" && req.method == "POST") res = signup(req);
  else if (p == "/auth/v1/logout" && req.method == "POST") res = logout(req);
  else if (p == "/auth/v1/authorize" && req.method == "GET") res = authorize(req);
  else if (p == "/auth/v1/callback" && req.method == "GET") res = callback(req);
  else if (p == "/api/account/delete" && req.method == "POST") res = account_delete(req);
  else if (p == "/api/account/recover" && req.method == "POST") res = account_recover(req);
  else if (p == "/health" && req.method == "GET") res = HttpResponse::json(200, Json{{"ok", true}});
  else res = HttpResponse::json(404, Json{{"ok", false}, {"error", "not_found"}});
  // Errors get the CORS headers too; without them a browser page could not read the status or body
  // of a failed call.
  add_cors(req, res);
  return res;
}

// ---- function calls ----

Json Service::run_function(const std::string& user, const std::string& fn, const Json& args, bool tester,
                           std::map<std::string, std::string>& removed) {
  // Returns a null Json when the store fails or the retries run out, which rpc() turns into a 503;
  // a refusal by the game itself is an ordinary answer. `removed` is filled only after a commit,
  // with each user whose membership ended or moved and the world it was in.
  WorkingSetQuery q;
  q.user = user;
  if (fn == "game_action") {
    const Json& rid = jget(args, "p_request_id");
    // A request id that is not a string is looked up by its JSON text, so the number 7 becomes
    // "7"; a null id gives an empty one.
    q.request_id = rid.is_string() ? rid.get<std::string>() : (rid.is_null() ? "" : dump(rid));
    // A little more than the server's 10 s rate window, so clock steps cannot hide entries.
    q.log_since = now() - 15.0;
    // A player at the limit is refused whatever lies beyond it; one entry more than the
    // limit keeps the count from ever stopping short of it.
    q.log_limit = std::clamp<int64_t>(_data.cfg_int("rate_limit.actions_per_10s", 40) + 1, 1, 1000);
  }
  if (fn == "join_world") q.invite_code = normalise_code(to_str(jget(args, "p_code")));
  // Two calls that draw the same new key (invite code, request id): the loser runs once more.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Each attempt opens its own transaction and reloads _db, so a second run starts from stored
    // rows and not from what the refused run left in memory.
    if (!_store.begin()) return Json();
    if (!_store.load_working_set(q, _db)) {
      _store.rollback();
      return Json();
    }
    // The store keeps the loaded worlds to compare with; the rest is small.
    Json before = Json::object();
    for (auto it = _db.begin(); it != _db.end(); ++it) {
      if (it.key() != "worlds") {
        before[it.key()] = it.value();
        continue;
      }
      // Only the ids of the worlds are noted, each with a null value, which spares a deep copy of
      // every loaded world on each call.
      Json& w = before["worlds"] = Json::object();
      for (auto wi = it.value().begin(); wi != it.value().end(); ++wi) w[wi.key()] = nullptr;
    }
    // The server object is shared by all users, so the flag is set for this call and cleared
    // directly after it; otherwise the next user would inherit a tester's rights.
    _server->set_dev_build(tester);
    Json answer = _server->handle(user, fn, args);
    _server->set_dev_build(false);
    // The worlds go back to the store's cache. The server recorded which of them the call
    // changed: the others are not even serialised; a changed one is written when its text
    // differs.
    const LocalServer::Changes& ch = _server->changes();
    ChangedWorlds changed;
    // The list of ids is usable only when the server recorded single worlds. If it marked
    // everything, or the worlds table as a whole, known is false and the ids must not be taken as
    // complete.
    changed.known = !ch.everything && !ch.tables.count("worlds");
    if (auto k = ch.keys.find("worlds"); k != ch.keys.end()) changed.ids = k->second;
    bool conflict = false;
    if (!_store.write_changes(before, _db, changed, conflict)) {
      _store.rollback();
      // Only a key conflict is worth another run; any other write failure ends the call. The third
      // conflict leaves the loop and reaches the warning below it.
      if (conflict) continue;
      return Json();
    }
    if (!_store.commit()) return Json();
    // Comparing memberships before and after finds every user affected, not just the caller. A
    // user moved from world A to B is listed with A, because that is the world to stop listening
    // to.
    removed.clear();
    const Json& mb = jobj(before, "memberships");
    const Json& ma = jobj(_db, "memberships");
    for (auto it = mb.begin(); it != mb.end(); ++it) {
      if (!it.value().is_string()) continue;
      if (to_str(jget(ma, it.key())) != it.value().get<std::string>()) removed[it.key()] = it.value().get<std::string>();
    }
    return answer;
  }
  log::warn("Service: a call kept meeting key conflicts: " + fn);
  return Json();
}

HttpResponse Service::rpc(const HttpRequest& req, const std::string& fn) {
  if (!apikey_ok(req)) return HttpResponse::json(401, Json{{"message", "Invalid API key"}});
  auto claims = bearer(req);
  if (!claims) return HttpResponse::json(401, Json{{"message", "Invalid or expired token"}});
  Json args = Json::object();
  // An empty body counts as a call without arguments; anything else must parse to a JSON object.
  if (!req.body.empty() && (!parse_json(req.body, args) || !args.is_object()))
    return HttpResponse::json(400, Json{{"ok", false}, {"error", "bad_payload"}});
  fix_ints(args);
  const std::string& user = claims->user_id;

  // The version gate applies to session_start alone and answers before the game server or the
  // tester lookup is involved. The refusal travels as HTTP 200 with ok false, like other game
  // answers.
  if (fn == "session_start") {
    const Json& client = jobj(args, "p_client");
    bool old = false;
    // A min_protocol of 0 and an empty min_version each switch their check off. A client that
    // sends no protocol counts as 0 and so falls below any minimum that is set.
    if (_config.min_protocol > 0 && jint(client, "protocol", 0) < _config.min_protocol) old = true;
    if (!_config.min_version.empty() && compare_versions(jstr(client, "version"), _config.min_version) < 0) old = true;
    if (old) {
      Json r = ok_false("update_required");
      r["detail"] = nullptr;
      if (!_config.update_message.empty()) r["message"] = _config.update_message;
      if (!_config.update_url.empty()) r["update_url"] = _config.update_url;
      r["server_time"] = now();
      return HttpResponse::json(200, r);
    }
  }
  bool tester = _store.is_tester(user);
  // Read before the call because afterwards a user who left has no membership to look up, and the
  // world left behind still has to be told.
  std::optional<std::string> world_before = _store.world_of(user);
  std::map<std::string, std::string> removed;
  Json answer = run_function(user, fn, args, tester, removed);
  if (answer.is_null()) return HttpResponse::json(503, Json{{"ok", false}, {"error", "unavailable"}});
  if (fn == "session_start" && jbool(answer, "ok") && tester) answer["tester"] = true;
  // Answers travel as plain JSON, exactly as the sandbox host hands them over.
  fix_ints(answer);

  bool ok = jbool(answer, "ok");
  std::optional<std::string> world_after = _store.world_of(user);
  if (ok && fn == "create_world" && world_after) log::info("World " + *world_after + " created by user " + user);
  // A replayed answer repeats an action that was already applied, so its patch is not sent to the
  // listeners a second time.
  if (ok && fn == "game_action" && !jbool(answer, "replayed") && world_after) {
    Json p = Json::object();
    p["by"] = user;
    p["action"] = to_str(jget(args, "p_action"));
    p["version"] = jget(answer, "version");
    p["patch"] = jget(answer, "patch");
    _hub.notify(*world_after, "patch", p);
  }
  bool resync = false;
  for (const char* f : kResyncFunctions) resync = resync || fn == f;
  if (ok && resync) {
    // After leaving there is no current world, so the former one is told. After a move from A to B
    // both hear of it, B here and A through the second notice; when the world is unchanged, the
    // comparison below prevents a double notice.
    std::optional<std::string> w = world_after ? world_after : world_before;
    Json p = Json::object();
    p["by"] = user;
    p["action"] = fn;
    if (w) _hub.notify(*w, "resync", p);
    if (world_before && world_after && *world_before != *world_after) _hub.notify(*world_before, "resync", p);
  }
  // Whoever lost a membership stops listening on that world.
  for (auto& [u, w] : removed) _hub.evict(u, w);
  return HttpResponse::json(200, answer);
}

// ---- sign-in ----

std::string Service::auth_error(int status, const std::string& code, const std::string& msg) {
  Json b = Json::object();
  b["code"] = status;
  b["error_code"] = code;
  b["msg"] = msg;
  return dump(b);
}

HttpResponse Service::auth_fail(int status, const std::string& code, const std::string& msg) const {
  HttpResponse r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "application/json");
  r.body = auth_error(status, code, msg);
  return r;
}

bool Service::rate_limited(const std::string& key, double window, int64_t limit, const char* what,
                           const std::string& who) {
  // A negative count means the store could not keep it, and the request is then refused, so a
  // failing store does not lift the limits. With a limit of 10, a count of 10 still passes and 11
  // is refused.
  int64_t n = _store.hit(key, now(), window);
  if (n >= 0 && n <= limit) return false;
  if (n < 0) log::warn(std::string("Rate limit: the count of ") + what + " could not be kept; refused for " + who);
  else
    log::warn(std::string("Rate limit: ") + what + " (" + std::to_string(limit) + " in " +
              std::to_string(static_cast<int64_t>(window)) + " s) reached for " + who);
  return true;
}

// Made on first use and then kept. It uses the same iteration count as real password hashes, so
// checking against it takes comparable work, and the random password behind it is not stored.
std::string Service::dummy_hash() {
  if (_dummy_hash.empty()) _dummy_hash = crypto::hash_password(crypto::random_bytes(16), _config.password_iterations);
  return _dummy_hash;
}

// Builds the answer that every grant shown here returns. issued_at drives both the token's claims
// and expires_at, so the two agree; an account without an e-mail gets null in the user object.
Json Service::session_body(const Account& account, const std::string& provider, const std::string& session_id,
                           const std::string& refresh_token, double issued_at) {
  Json b = Json::object();
  b["access_token"] = make_access_token(account.id, session_id, account.email, issued_at);
  b["token_type"] = "bearer";
  b["expires_in"] = static_cast<int64_t>(_config.access_token_ttl);
  b["expires_at"] = static_cast<int64_t>(issued_at + _config.access_token_ttl);
  b["refresh_token"] = refresh_token;
  Json user = Json::object();
  user["id"] = account.id;
  user["email"] = account.email.empty() ? Json() : Json(account.email);
  user["app_metadata"] = Json{{"provider", provider}};
  b["user"] = user;
  return b;
}

Json Service::new_session(const Account& account, const std::string& provider) {
  // Opens no transaction of its own: signup() wraps the call in one so that account and session
  // stand or fall together. Null means no session may be handed out.
  std::string sid = LocalServer::uuid();
  std::string refresh = crypto::b64url(crypto::random_bytes(32));
  // Whole seconds keep the stored time and the token's integer iat claim equal.
  double t = std::floor(now());
  // 32 random bytes encode to 43 characters, so a text shorter than 40 means too few bytes
  // arrived, and no session is made from it. The store receives only the token's hash.
  if (refresh.size() < 40 || !_store.add_session(sid, account.id, t) ||
      !_store.add_refresh(crypto::sha256_hex(refresh), sid, t))
    return Json();
  return session_body(account, provider, sid, refresh, t);
}

// The next token derives from the spent one under the secret, so a retry after a lost answer
// can be given the same pair although only hashes are stored.
std::string Service::next_refresh_token(const std::string& refresh_token) const {
  // The "refresh|" prefix keeps this use of the secret apart from token signing, because | cannot
  // occur in the base64url text that is signed there.
  return crypto::b64url(crypto::hmac_sha256(_secret, "refresh|" + refresh_token));
}

HttpResponse Service::token(const HttpRequest& req) {
  if (!apikey_ok(req)) return auth_fail(401, "no_api_key", "Invalid API key");
  Json body;
  if (!parse_json(req.body, body) || !body.is_object()) return auth_fail(400, "validation_failed", "Body must be a JSON object");
  auto it = req.query.find("grant_type");
  // The grant is chosen by the query string, not the body; a missing grant_type stays empty and
  // ends as unsupported.
  std::string grant = it == req.query.end() ? "" : it->second;
  if (grant == "password") return password_grant(req, body);
  if (grant == "refresh_token") return refresh_grant(body);
  if (grant == "id_token") return id_token_grant(req, body);
  if (grant == "pkce") return pkce_grant(body);
  return auth_fail(400, "unsupported_grant_type", "Unsupported grant type");
}

HttpResponse Service::password_grant(const HttpRequest& req, const Json& body) {
  std::string email = trim_lower(jstr(body, "email"));
  std::string password = jstr(body, "password");
  // Both limits are counted before the password is checked, so successful sign-ins use them up as
  // well. A refusal by the e-mail limit short-circuits, and the address count is then left
  // untouched.
  if (rate_limited("pw:e:" + email, 900, 10, "sign-in attempts per e-mail", masked_email(email)) ||
      rate_limited("pw:a:" + req.client_address, 900, 50, "sign-in attempts per address", req.client_address))
    return auth_fail(429, "over_request_rate_limit", "Too many sign-in attempts, try again later");
  auto account = email.empty() ? std::nullopt : _store.account_by_email(email);
  // The same work whether or not the address has an account.
  bool match = crypto::verify_password(password, account && !account->password_hash.empty()
                                                     ? account->password_hash
                                                     : dummy_hash());
  // A match against the dummy hash can never sign anyone in, since a missing account or an empty
  // stored hash is refused whatever `match` says. The cases share one answer.
  if (!account || account->password_hash.empty() || !match) {
    log::info("Sign-in failed for " + masked_email(email) + " from " + req.client_address);
    return auth_fail(400, "invalid_credentials", "Invalid login credentials");
  }
  Json s = new_session(*account, "email");
  if (s.is_null()) return HttpResponse::json(503, Json{{"error", "unavailable"}});
  log::info("Signed in: user " + account->id + " from " + req.client_address);
  return HttpResponse::json(200, s);
}

HttpResponse Service::refresh_grant(const Json& body) {
  std::string token = jstr(body, "refresh_token");
  if (token.empty()) return auth_fail(400, "refresh_token_not_found", "Invalid Refresh Token");
  std::string hash = crypto::sha256_hex(token);
  if (!_store.begin()) return HttpResponse::json(503, Json{{"error", "unavailable"}});
  auto fail = [&](const std::string& code, const std::string& msg) {
    // Ends the transaction with a commit and not a rollback, because the reuse case below revokes
    // the session just before calling this, and a rollback would undo that.
    _store.commit();
    return auth_fail(400, code, msg);
  };
  auto row = _store.refresh_row(hash);
  if (!row) return fail("refresh_token_not_found", "Invalid Refresh Token");
  auto session = _store.session(row->session_id);
  if (!session || session->revoked) return fail("refresh_token_not_found", "Invalid Refresh Token");
  auto account = _store.account_by_id(session->user_id);
  if (!account) return fail("refresh_token_not_found", "Invalid Refresh Token");
  double t = std::floor(now());
  // Derived, not random: for a token spent earlier this yields the very successor that was handed
  // out the first time.
  std::string next = next_refresh_token(token);
  std::string provider = account->provider.empty() ? "email" : account->provider;
  if (row->replaced_at > 0) {
    auto child = _store.refresh_row(row->child_hash);
    // Retries are accepted only within the grace time and while the successor is itself unspent.
    // With a grace of 10 s, a token replaced at 1000 may return at 1008, but not at 1011, nor once
    // its successor has been used.
    bool retry = _config.refresh_retry_grace > 0 && t - row->replaced_at <= _config.refresh_retry_grace && child &&
                 child->replaced_at <= 0;
    if (retry) {
      // Passing the original replacement time as the issue time rebuilds the first answer's tokens
      // instead of starting a new lifetime.
      Json s = session_body(*account, provider, session->id, next, row->replaced_at);
      _store.commit();
      return HttpResponse::json(200, s);
    }
    // A spent token came back: someone else may hold the chain, so the whole session goes.
    _store.revoke_session(session->id);
    log::warn("Service: a spent refresh token was used again; its session was revoked");
    return fail("refresh_token_already_used", "Invalid Refresh Token: Already Used");
  }
  std::string next_hash = crypto::sha256_hex(next);
  // The successor is stored, the old token is marked with its hash, and the commit comes last. The
  // new token leaves the service only after all three succeed; a failure rolls back and leaves the
  // old token unspent.
  if (!_store.add_refresh(next_hash, session->id, t) || !_store.mark_replaced(hash, next_hash, t) || !_store.commit()) {
    _store.rollback();
    return HttpResponse::json(503, Json{{"error", "unavailable"}});
  }
  return HttpResponse::json(200, session_body(*account, provider, session->id, next, t));
}

HttpResponse Service::signup(const HttpRequest& req) {
  if (!apikey_ok(req)) return auth_fail(401, "no_api_key", "Invalid API key");
  Json body;
  if (!parse_json(req.body, body) || !body.is_object()) return auth_fail(400, "validation_failed", "Body must be a JSON object");
  if (!_config.signup_open) return auth_fail(422, "signup_disabled", "Signups not allowed for this instance");
  std::string email = trim_lower(jstr(body, "email"));
  std::string password = jstr(body, "password");
  // Counted before the address and password are validated, so malformed attempts use up the limit
  // too.
  if (rate_limited("su:a:" + req.client_address, 3600, 30, "sign-ups per address", req.client_address) ||
      rate_limited("su:e:" + email, 3600, 10, "sign-ups per e-mail", masked_email(email)))
    return auth_fail(429, "over_request_rate_limit", "Too many sign-ups, try again later");
  if (!email_ok(email)) return auth_fail(400, "email_address_invalid", "Unable to validate email address");
  if (password.size() < 8) return auth_fail(422, "weak_password", "Password should be at least 8 characters");
  if (_store.account_by_email(email)) return auth_fail(422, "user_already_exists", "User already registered");
  Account a;
  a.id = LocalServer::uuid();
  a.email = email;
  // The deliberately slow hash is computed before begin(), which keeps the transaction short.
  a.password_hash = crypto::hash_password(password, _config.password_iterations);
  a.provider = "email";
  if (!_store.begin()) return HttpResponse::json(503, Json{{"error", "unavailable"}});
  // The lookup above ran outside this transaction, so the insert remains the deciding check if the
  // address was taken in between.
  if (!_store.add_account(a, now())) {
    _store.rollback();
    return auth_fail(422, "user_already_exists", "User already registered");
  }
  Json s = new_session(a, "email");
  // Account and first session are committed together; if the session cannot be made, the rollback
  // removes the account and the same address can sign up again.
  if (s.is_null() || !_store.commit()) {
    _store.rollback();
    return HttpResponse::json(503, Json{{"error", "unavailable"}});
  }
  log::info("Signed up: user " + a.id + " (" + masked_email(email) + ") from " + req.client_address);
  return HttpResponse::json(200, s);
}

HttpResponse Service::logout(const HttpRequest& req) {
  if (!apikey_ok(req)) return auth_fail(401, "no_api_key", "Invalid API key");
  auto claims = bearer(req);
  if (!claims) return auth_fail(401, "bad_jwt", "Invalid or expired token");
  // Revoking the session is enough for both kinds of token, because verify_access_token() and
  // refresh_grant() each refuse a revoked one.
  if (!_store.revoke_session(claims->session_id)) return HttpResponse::json(503, Json{{"error", "unavailable"}});
  HttpResponse r;
  r.status = 204;
  return r;
}

// ---- account service ----

HttpResponse Service::account_delete(const HttpRequest& req) {
  auto claims = bearer(req);
  if (!claims) return HttpResponse::json(401, Json{{"ok", false}, {"error", "not_signed_in"}});
  const std::string user = claims->user_id;
  WorkingSetQuery q;
  q.user = user;
  if (!_store.begin()) return HttpResponse::json(503, ok_false("unavailable"));
  Json before;
  if (!_store.load_working_set(q, before)) {
    _store.rollback();
    return HttpResponse::json(503, ok_false("unavailable"));
  }
  // `before` stays as the untouched copy that write_changes() compares with, while the game
  // server's helpers alter _db.
  _db = before;
  _server->begin_request();
  // Noted before the membership is erased, since the notices after the commit still need the
  // world's id.
  std::string world_id = to_str(jget(jobj(_db, "memberships"), user));
  bool world_deleted = false;
  if (Json* world = _server->stored_world_of(user)) {
    Json r = remove_member(*_server, *world, user, "account_deleted");
    world_deleted = jbool(r, "world_deleted");
  }
  _server->users().erase(user);
  _server->memberships().erase(user);
  _server->attempts().erase(user);
  bool conflict = false;
  // The game rows and the account go in one transaction, so a failure at any step keeps both, and
  // no listener is told of a deletion that did not happen.
  if (!_store.write_changes(before, _db, conflict) || !_store.delete_account(user) || !_store.commit()) {
    _store.rollback();
    return HttpResponse::json(503, ok_false("unavailable"));
  }
  if (!world_id.empty()) {
    // A world that was deleted with its last data has no state to resync, but the user is evicted
    // from its channel either way.
    if (!world_deleted) {
      Json p = Json::object();
      p["by"] = user;
      p["action"] = "account_deleted";
      _hub.notify(world_id, "resync", p);
    }
    _hub.evict(user, world_id);
  }
  return HttpResponse::json(200, Json{{"ok", true}});
}

HttpResponse Service::account_recover(const HttpRequest& req) {
  Json body;
  if (!parse_json(req.body, body) || !body.is_object()) return HttpResponse::json(400, ok_false("bad_payload"));
  std::string email = trim_lower(jstr(body, "email"));
  std::string world_name = trim_lower(jstr(body, "world_name"));
  std::string birth_date = jstr(body, "birth_date");
  std::string password = jstr(body, "new_password");
  if (rate_limited("rec:e:" + email, 3600, 5, "account recoveries per e-mail", masked_email(email)) ||
      rate_limited("rec:a:" + req.client_address, 3600, 20, "account recoveries per address", req.client_address))
    return HttpResponse::json(429, ok_false("too_many_attempts"));
  // Decided before any account is looked up, so this answer reveals nothing about the address.
  if (password.size() < 8) {
    Json r = ok_false("weak_password");
    r["message"] = "Please choose a password of at least 8 characters.";
    return HttpResponse::json(200, r);
  }
  // Only the e-mail's own account can be recovered, by its own world and birth date; every
  // mismatch costs the same and answers the same.
  auto account = email.empty() ? std::nullopt : _store.account_by_email(email);
  std::string user = account ? account->id : std::string();
  WorkingSetQuery q;
  // An unknown address still loads a working set, under the id "-", so that path does the same
  // kind of store work as a known one.
  q.user = user.empty() ? "-" : user;
  Json ws;
  if (!_store.load_working_set(q, ws)) return HttpResponse::json(503, ok_false("unavailable"));
  // Hashed before the details are compared; doing it only after a match would make the response
  // time show whether they were right.
  std::string new_hash = crypto::hash_password(password, _config.password_iterations);
  bool match = false;
  if (account) {
    std::string wid = to_str(jget(jobj(ws, "memberships"), user));
    const Json& world = jget(jobj(ws, "worlds"), wid);
    const Json& profile = jobj(jget(jobj(ws, "users"), user), "profile");
    // The world name is compared trimmed and lowered on both sides, so " My World " equals "my
    // world", while the birth date must match character for character. Empty input never matches,
    // and a user without a world cannot recover this way.
    match = world.is_object() && !world_name.empty() && trim_lower(jstr(world, "name")) == world_name &&
            jget(profile, "birth_date").is_string() && jstr(profile, "birth_date") == birth_date &&
            !birth_date.empty();
  }
  if (!match) {
    Json r = ok_false("no_match");
    r["message"] = "Those details don't match an account.";
    return HttpResponse::json(200, r);
  }
  if (!_store.begin()) return HttpResponse::json(503, ok_false("unavailable"));
  // The new password and the end of all the user's sessions take effect together, so no earlier
  // sign-in outlives the change. The answer carries no tokens; the user signs in afresh.
  if (!_store.set_password_hash(user, new_hash) || !_store.revoke_sessions_of(user) || !_store.commit()) {
    _store.rollback();
    return HttpResponse::json(503, ok_false("unavailable"));
  }
  return HttpResponse::json(200, Json{{"ok", true}});
}

// ---- periodic work ----

void Service::tick() {
  _hub.tick();
  double t = now();
  if (t - _last_sweep >= _config.sweep_seconds) {
    // Set before the sweep runs, so a failing store is tried again after a full interval and not
    // on every tick.
    _last_sweep = t;
    if (!_store.sweep(t, _config.log_keep_seconds)) log::warn("Service: the store sweep failed");
  }
}

// ---- admin ----

std::string Service::admin_create_account(const std::string& raw_email, const std::string& password, bool tester) {
  // Follows the same address and password rules as signup() but skips the rate limits and the
  // signup_open switch, and opens no session. An empty string means success; otherwise the result
  // is an error code.
  std::string email = trim_lower(raw_email);
  if (!email_ok(email)) return "email_address_invalid";
  if (password.size() < 8) return "weak_password";
  if (_store.account_by_email(email)) return "user_already_exists";
  Account a;
  a.id = LocalServer::uuid();
  a.email = email;
  a.password_hash = crypto::hash_password(password, _config.password_iterations);
  a.provider = "email";
  a.tester = tester;
  return _store.add_account(a, now()) ? "" : "store_failed";
}

std::string Service::admin_set_tester(const std::string& raw_email, bool on) {
  auto a = _store.account_by_email(trim_lower(raw_email));
  if (!a) return "no_such_account";
  // rpc() asks the store for this flag on every call, so a change needs no new sign-in.
  return _store.set_tester(a->id, on) ? "" : "store_failed";
}

}  // namespace tw::service
