// Google sign-in: ID tokens checked against the provider's published keys, and the browser
// redirect with a one-time code bound to the client's S256 challenge.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/log.hpp"
#include "core/strings.hpp"
#include "service/crypto.hpp"
#include "service/service.hpp"

namespace tw::service {

namespace {

constexpr double kStateSeconds = 600.0;  // the player has this long at the provider's page
constexpr double kCodeSeconds = 120.0;   // and the page this long to exchange the code

// Builds an RSA public key from the modulus and exponent of a published key (Base64url,
// big-endian) and checks the signature over `signing` with SHA-256. The padding is OpenSSL's
// default for RSA, PKCS #1 v1.5, which is the one RS256 means.
bool rs256_verify(const std::string& n_b64, const std::string& e_b64, const std::string& signing,
                  const std::string& sig) {
  std::string n, e;
  if (!crypto::b64url_decode(n_b64, n) || !crypto::b64url_decode(e_b64, e) || n.empty() || e.empty()) return false;
  BIGNUM* bn_n = BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()), static_cast<int>(n.size()), nullptr);
  BIGNUM* bn_e = BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()), static_cast<int>(e.size()), nullptr);
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY_CTX* kctx = nullptr;
  EVP_PKEY* pkey = nullptr;
  EVP_MD_CTX* md = nullptr;
  bool ok = false;
  // Each step runs only when the ones before it worked, so a failure anywhere leaves `ok` false
  // and falls through to the cleanup.
  if (bn_n && bn_e && bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, bn_n) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, bn_e) && (params = OSSL_PARAM_BLD_to_param(bld)) &&
      (kctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) && EVP_PKEY_fromdata_init(kctx) == 1 &&
      EVP_PKEY_fromdata(kctx, &pkey, EVP_PKEY_PUBLIC_KEY, params) == 1 && (md = EVP_MD_CTX_new()) &&
      EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, pkey) == 1) {
    // Only 1 means a match; 0 is a wrong signature and a negative value an error.
    ok = EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                          reinterpret_cast<const unsigned char*>(signing.data()), signing.size()) == 1;
  }
  // The pointers start as null and these free functions accept null, so this one cleanup serves
  // however far the chain came.
  EVP_MD_CTX_free(md);
  EVP_PKEY_free(pkey);
  EVP_PKEY_CTX_free(kctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  BN_free(bn_n);
  BN_free(bn_e);
  return ok;
}

HttpResponse redirect(const std::string& to) {
  HttpResponse r;
  r.status = 302;
  r.headers.emplace_back("Location", to);
  // The address can carry a one-time code, so the answer must not be kept by a cache.
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

HttpResponse page(int status, const std::string& text) {
  HttpResponse r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  r.body = text + "\n";
  return r;
}

// Joins with "?" or "&" as needed: "/done" becomes "/done?code=x" and "/done?a=1" becomes
// "/done?a=1&code=x".
std::string with_params(const std::string& url, const std::string& params) {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + params;
}

// A missing parameter reads as empty, so callers treat absent and empty alike.
std::string query_value(const std::map<std::string, std::string>& q, const std::string& key) {
  auto it = q.find(key);
  return it == q.end() ? std::string() : it->second;
}

}  // namespace

bool Service::redirect_allowed(const std::string& url) const {
  if (url.empty()) return false;
  for (const auto& allowed : _config.redirect_allow) {
    if (allowed.empty()) continue;
    if (allowed.back() == '*') {
      // Compares everything before the "*". An address shorter than that prefix does not match,
      // and an entry of just "*" allows any address that is not empty.
      if (url.compare(0, allowed.size() - 1, allowed, 0, allowed.size() - 1) == 0) return true;
    } else if (url == allowed) {
      return true;
    }
  }
  return false;
}

// Returns the token's claims, or a null Json with `error` set. The signature is checked before any
// claim is used, then issuer, audience, expiry, subject and nonce. An empty `raw_nonce` skips the
// nonce check; callback() passes one because authorize() sends the provider no nonce.
Json Service::google_verify(const std::string& id_token, const std::string& raw_nonce, std::string& error) {
  error = "bad_id_token";
  if (_config.google_client_id.empty()) {
    error = "provider_disabled";
    return Json();
  }
  size_t a = id_token.find('.');
  size_t b = a == std::string::npos ? a : id_token.find('.', a + 1);
  // Fewer than two dots leaves `b` at npos. The size limit comes before the decoding and parsing,
  // so an oversized token costs little.
  if (b == std::string::npos || id_token.size() > 16384) return Json();
  std::string header_text, claims_text, sig;
  Json header, claims;
  if (!crypto::b64url_decode(id_token.substr(0, a), header_text) || !parse_json(header_text, header) ||
      !crypto::b64url_decode(id_token.substr(a + 1, b - a - 1), claims_text) || !parse_json(claims_text, claims) ||
      !crypto::b64url_decode(id_token.substr(b + 1), sig))
    return Json();
  // The algorithm is fixed here instead of being taken from the token, so a header naming another
  // one, or none, is refused.
  if (jstr(header, "alg") != "RS256") return Json();
  // The published keys come from the cache, read again hourly, or at once (at most once a
  // minute) when a token names a key the cache lacks; the answer never waits for the provider.
  std::string kid = jstr(header, "kid");
  auto find_key = [&]() -> Json {
    for (const Json& k : jarr(_google_keys, "keys"))
      if (jstr(k, "kid") == kid && jstr(k, "kty") == "RSA") return k;
    return Json();
  };
  Json key = find_key();
  // With a file or the blocking fetch the new keys are there for the second search. With the
  // asynchronous fetch this search still sees the old set: a known key goes on working past the
  // hour, while an unknown one is refused until the fetch has ended.
  if (key.is_null() || now() - _google_keys_at > 3600) {
    refresh_google_keys();
    key = find_key();
  }
  if (key.is_null()) return Json();
  // The signature covers the first two parts and the dot between them exactly as they arrived, so
  // the received text is checked and not a re-encoding of the parsed Json.
  if (!rs256_verify(jstr(key, "n"), jstr(key, "e"), id_token.substr(0, b), sig)) return Json();
  std::string iss = jstr(claims, "iss");
  // Google writes its issuer both with and without the scheme, so both forms are taken when Google
  // is the configured issuer.
  bool iss_ok = iss == _config.google_issuer ||
                (_config.google_issuer == "https://accounts.google.com" && iss == "accounts.google.com");
  const Json& aud = jget(claims, "aud");
  bool aud_ok = aud.is_string() ? aud == _config.google_client_id : false;
  // The audience may be one text or a list; in a list it is enough that one entry is this
  // service's client id.
  if (aud.is_array())
    for (const Json& x : aud) aud_ok = aud_ok || (x.is_string() && x == _config.google_client_id);
  if (!iss_ok || !aud_ok || jnum(claims, "exp") <= now() || jstr(claims, "sub").empty()) return Json();
  // The client keeps the raw nonce and gives the provider its SHA-256 in hex, so the claim is
  // compared with the hash of what the client sends here.
  if (!raw_nonce.empty() && !crypto::equal_ct(jstr(claims, "nonce"), crypto::sha256_hex(raw_nonce))) return Json();
  error.clear();
  return claims;
}

void Service::refresh_google_keys() {
  if (_config.google_client_id.empty() || _google_keys_in_flight) return;
  if (now() - _google_keys_tried_at < 60.0) return;
  // Set before the attempt, so a failed one also counts towards the one-minute gap and a dead
  // provider is not asked for every token.
  _google_keys_tried_at = now();
  if (!_config.google_keys_file.empty()) {
    std::ifstream in(_config.google_keys_file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    log::info("Google sign-in: reading the provider's keys from " + _config.google_keys_file);
    // The file's outcome is put as a status, 200 or 0, so that file and network share one path for
    // parsing and logging.
    take_google_keys(in ? 200 : 0, ss.str());
    return;
  }
  if (_config.google_keys_url.empty()) return;
  log::info("Google sign-in: fetching the provider's keys from " + _config.google_keys_url);
  if (_async_fetch) {
    // Holds back further fetches until the answer is in, even when it takes longer than the
    // one-minute gap. The callback uses `this`, so the service has to outlive the fetch.
    _google_keys_in_flight = true;
    _async_fetch(_config.google_keys_url, [this](int status, std::string body) {
      _google_keys_in_flight = false;
      take_google_keys(status, body);
    });
  } else if (_fetch) {
    auto [status, body] = _fetch("GET", _config.google_keys_url, "");
    take_google_keys(status, body);
  }
}

void Service::take_google_keys(int status, const std::string& body) {
  Json keys;
  // The cached keys are replaced only by a complete, well-formed set. After a failure the old keys
  // and their time stay, so sign-ins with known keys go on and a later token asks again.
  if (status == 200 && parse_json(body, keys) && keys.is_object() && jget(keys, "keys").is_array()) {
    _google_keys = std::move(keys);
    _google_keys_at = now();
    log::info("Google sign-in: the provider's keys were read (" + std::to_string(jarr(_google_keys, "keys").size()) +
              " keys)");
  } else {
    log::warn("Google sign-in: the provider's keys could not be read (status " + std::to_string(status) + ")");
  }
}

// Finds the account by the provider's subject, or makes one with that subject linked to it.
// Without a value `error` is "unavailable", meaning the store failed.
std::optional<Account> Service::account_for_subject(const std::string& subject, const std::string& email,
                                                    std::string& error) {
  error.clear();
  if (auto id = _store.identity("google", subject)) {
    if (auto a = _store.account_by_id(*id)) return a;
  }
  // A new account by the subject. The e-mail is kept only while no other account has it: an
  // address is never a reason to hand someone else's account over.
  Account a;
  a.id = LocalServer::uuid();
  a.provider = "google";
  std::string e = email;
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (!e.empty() && !_store.account_by_email(e)) a.email = e;
  if (!_store.begin()) {
    error = "unavailable";
    return std::nullopt;
  }
  // Account and identity are written in one transaction. An account without its identity could not
  // be found by the next sign-in, which would then make a second one.
  if (!_store.add_account(a, now()) || !_store.add_identity("google", subject, a.id) || !_store.commit()) {
    _store.rollback();
    error = "unavailable";
    return std::nullopt;
  }
  return a;
}

HttpResponse Service::id_token_grant(const HttpRequest& req, const Json& body) {
  if (jstr(body, "provider") != "google") return auth_fail(400, "provider_disabled", "Unsupported provider");
  // Checked before the token is looked at, so a refused attempt costs no parsing or RSA work.
  if (rate_limited("idt:a:" + req.client_address, 900, 60, "Google sign-ins per address",
                   req.client_address))
    return auth_fail(429, "over_request_rate_limit", "Too many sign-in attempts, try again later");
  std::string error;
  Json claims = google_verify(jstr(body, "id_token"), jstr(body, "nonce"), error);
  if (claims.is_null()) {
    log::info("Sign-in failed: a Google ID token was refused (" + error + ") from " + req.client_address);
    return auth_fail(400, error, "The ID token could not be verified");
  }
  auto account = account_for_subject(jstr(claims, "sub"), jstr(claims, "email"), error);
  if (!account) return HttpResponse::json(503, Json{{"error", "unavailable"}});
  Json s = new_session(*account, "google");
  if (s.is_null()) return HttpResponse::json(503, Json{{"error", "unavailable"}});
  log::info("Signed in with Google: user " + account->id + " from " + req.client_address);
  return HttpResponse::json(200, s);
}

// Starts the browser sign-in: checks the request, stores the return address and the client's
// challenge under a random state, and sends the browser to the provider. The return address comes
// first because later errors are reported by redirecting to it.
HttpResponse Service::authorize(const HttpRequest& req) {
  std::string to = query_value(req.query, "redirect_to");
  // Refused outright: a redirect to any page would hand that page a sign-in code.
  if (!redirect_allowed(to)) return page(400, "This sign-in return address is not allowed.");
  auto back_with_error = [&](const std::string& code, const std::string& text) {
    return redirect(with_params(to, "error=" + code + "&error_description=" + percent_encode(text)));
  };
  std::string challenge = query_value(req.query, "code_challenge");
  std::string method = query_value(req.query, "code_challenge_method");
  for (char& c : method)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (query_value(req.query, "provider") != "google")
    return back_with_error("invalid_request", "Unsupported provider");
  // An S256 challenge is a SHA-256 in Base64url, which makes 43 characters. pkce_grant() compares
  // it with such a value, so a longer one accepted here will not match there.
  if (challenge.size() < 43 || challenge.size() > 128 || method != "s256")
    return back_with_error("invalid_request", "An S256 code challenge is required");
  if (_config.google_client_id.empty() || _config.public_url.empty())
    return back_with_error("server_error", "Google sign-in is not configured");
  std::string state = crypto::b64url(crypto::random_bytes(32));
  Json data = Json{{"redirect_to", to}, {"challenge", challenge}};
  // Only a hash of the state is stored, so the stored record does not reveal a usable value. A
  // good state has 43 characters; one under 40 means that random_bytes() failed. The "state|"
  // prefix keeps these records apart from the "code|" ones in the same store.
  if (state.size() < 40 || !_store.put_code(crypto::sha256_hex("state|" + state), data, now() + kStateSeconds))
    return back_with_error("server_error", "Please try again");
  // The provider compares redirect_uri here with the one sent in the code exchange, so this text
  // and the one in callback() have to stay identical.
  std::string url = with_params(
      _config.google_auth_url, "client_id=" + percent_encode(_config.google_client_id) +
                                   "&redirect_uri=" + percent_encode(_config.public_url + "/auth/v1/callback") +
                                   "&response_type=code&scope=" + percent_encode("openid email") +
                                   "&state=" + percent_encode(state));
  return redirect(url);
}

// Receives the browser back from the provider. The state is taken out of the store, the provider's
// code is exchanged for an ID token, and the page gets a one-time code instead of a session, which
// pkce_grant() later redeems.
HttpResponse Service::callback(const HttpRequest& req) {
  auto data = _store.take_code(crypto::sha256_hex("state|" + query_value(req.query, "state")), now());
  if (!data) return page(400, "This sign-in has expired. Please start again.");
  std::string to = jstr(*data, "redirect_to");
  // Checked again against the settings in force now, since the address was stored at the start of
  // the sign-in.
  if (!redirect_allowed(to)) return page(400, "This sign-in return address is not allowed.");
  auto back_with_error = [&](const std::string& code, const std::string& text) {
    return redirect(with_params(to, "error=" + code + "&error_description=" + percent_encode(text)));
  };
  std::string perr = query_value(req.query, "error");
  // The provider's error text is not passed on: "access_denied" keeps its name and anything else
  // becomes "server_error".
  if (!perr.empty()) return back_with_error(perr == "access_denied" ? "access_denied" : "server_error", "Sign-in did not finish");
  std::string code = query_value(req.query, "code");
  if (code.empty() || !_fetch) return back_with_error("server_error", "No code came back");
  std::string form = "grant_type=authorization_code&code=" + percent_encode(code) +
                     "&client_id=" + percent_encode(_config.google_client_id) +
                     "&client_secret=" + percent_encode(_config.google_client_secret) +
                     "&redirect_uri=" + percent_encode(_config.public_url + "/auth/v1/callback");
  auto [status, body] = _fetch("POST", _config.google_token_url, form);
  Json tokens;
  if (status != 200 || !parse_json(body, tokens)) return back_with_error("server_error", "The code exchange failed");
  std::string error;
  Json claims = google_verify(jstr(tokens, "id_token"), "", error);
  if (claims.is_null()) return back_with_error("server_error", "The ID token could not be verified");
  auto account = account_for_subject(jstr(claims, "sub"), jstr(claims, "email"), error);
  if (!account) return back_with_error("server_error", "Please try again");
  std::string one_time = crypto::b64url(crypto::random_bytes(32));
  // The challenge travels with the new code, so whoever sees the code in the address still needs
  // the client's verifier to use it.
  Json grant = Json{{"user_id", account->id}, {"challenge", jstr(*data, "challenge")}};
  if (one_time.size() < 40 || !_store.put_code(crypto::sha256_hex("code|" + one_time), grant, now() + kCodeSeconds))
    return back_with_error("server_error", "Please try again");
  return redirect(with_params(to, "code=" + percent_encode(one_time)));
}

HttpResponse Service::pkce_grant(const Json& body) {
  // Single use: the code is gone whatever the verifier says.
  auto grant = _store.take_code(crypto::sha256_hex("code|" + jstr(body, "auth_code")), now());
  if (!grant) return auth_fail(400, "flow_state_not_found", "Invalid or expired code");
  std::string verifier = jstr(body, "code_verifier");
  // Hashes the verifier to 32 raw bytes and encodes them as 43 characters, which have to equal the
  // challenge given to authorize().
  if (verifier.size() < 43 ||
      !crypto::equal_ct(crypto::b64url(crypto::sha256(verifier)), jstr(*grant, "challenge")))
    return auth_fail(400, "bad_code_verifier", "Code verifier does not match");
  auto account = _store.account_by_id(jstr(*grant, "user_id"));
  if (!account) return auth_fail(400, "flow_state_not_found", "Invalid or expired code");
  Json s = new_session(*account, "google");
  if (s.is_null()) return HttpResponse::json(503, Json{{"error", "unavailable"}});
  log::info("Signed in with Google (browser): user " + account->id);
  return HttpResponse::json(200, s);
}

}  // namespace tw::service
