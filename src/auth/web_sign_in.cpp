/*
 * Carries a browser sign-in across two page loads. begin() makes a verifier, stores it and sends
 * the page to the authorize address with only the derived challenge; pending() runs after the
 * return, gathers the parameters from the query and the fragment, and lets read_return() turn them
 * into a result. The stored verifier is the only state linking the halves, so it has to be written
 * before the page navigates away. A successful result holds the code and the verifier for the
 * caller to use; no session is made here.
 */
#include "auth/web_sign_in.hpp"

#include "auth/crypto.hpp"
#include "core/strings.hpp"
#include "core/web_platform.hpp"

namespace tw {

namespace {

// "message" is left out when empty, so readers of the result must allow for its absence.
Json fail(const std::string& code, const std::string& message) {
  Json a = {{"ok", false}, {"error", code}};
  if (!message.empty()) a["message"] = message;
  return a;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns "a%20b+c" into "a b c". A "%" without two hex digits after it, as in "%zz" or a final
// "%4", is kept as it stands.
std::string uri_decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      // "%2F" gives 2 * 16 + 15 = 47, the character "/".
      out.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

const std::vector<std::string>& WebSignIn::RETURN_PARAMS() {
  static const std::vector<std::string> p = {"code", "error", "error_code", "error_description", "state"};
  return p;
}

// Swaps the two base64 characters that have a meaning in URLs and drops the "=" padding, so the
// result can go into a query unescaped.
std::string WebSignIn::base64url(const std::string& bytes) {
  std::string b = crypto::base64(bytes);
  std::string out;
  out.reserve(b.size());
  for (char c : b) {
    if (c == '+')
      out.push_back('-');
    else if (c == '/')
      out.push_back('_');
    else if (c != '=')
      out.push_back(c);
  }
  return out;
}

std::string WebSignIn::new_verifier() {
  std::string bytes = crypto::random_bytes(32);
  // A short read from the random source gives "" rather than a weaker verifier.
  return bytes.size() == 32 ? base64url(bytes) : std::string();
}

std::string WebSignIn::challenge_for(const std::string& verifier) {
  std::string d = crypto::sha256(verifier);
  return d.empty() ? std::string() : base64url(d);
}

std::map<std::string, std::string> WebSignIn::parse_params(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t pos = 0;
  // `<=` lets a text ending in "&" make one last pass with an empty part, which is skipped.
  while (pos <= text.size()) {
    size_t amp = text.find('&', pos);
    std::string part = text.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    if (!part.empty()) {
      // Only the first "=" splits: "a=b=c" gives "a" the value "b=c", and a bare "a" gets an empty
      // value.
      size_t eq = part.find('=');
      std::string name = uri_decode(part.substr(0, eq));
      std::string value = eq == std::string::npos ? std::string() : uri_decode(part.substr(eq + 1));
      // The last of several equal names wins.
      if (!name.empty()) out[name] = value;
    }
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  return out;
}

std::string WebSignIn::authorize_url(const std::string& service_url, const std::string& return_url,
                                     const std::string& challenge) {
  // The return address is encoded so that its own "?" and "&" stay inside redirect_to; the
  // challenge is base64url already.
  return service_url + "/auth/v1/authorize?provider=google&redirect_to=" + percent_encode(return_url) +
         "&code_challenge=" + challenge + "&code_challenge_method=s256";
}

// The verifier is taken by value, so it stays alive in the coroutine while the digest is awaited.
Task<std::string> WebSignIn::challenge_async(Scheduler& sched, std::string verifier) {
  std::string d = co_await crypto::sha256_async(sched, verifier);
  co_return d.empty() ? std::string() : base64url(d);
}

Task<Json> WebSignIn::begin(Scheduler& sched, std::string service_url) {
  if (!WebPlatform::is_web()) co_return Json{{"ok", false}, {"error", "google_unavailable"}};
  if (service_url.empty()) co_return fail("not_configured", "Google sign-in isn't configured in this build yet.");
  std::string verifier = new_verifier();
  std::string challenge;
  if (!verifier.empty()) challenge = co_await challenge_async(sched, verifier);
  if (verifier.empty() || challenge.empty())
    co_return fail("auth_failed", "We couldn't sign you in just yet. Please try again.");
  WebPlatform::store_set(VERIFIER_KEY, verifier);
  WebPlatform::navigate(authorize_url(service_url, WebPlatform::page_url(RETURN_PARAMS()), challenge));
  // "ok" here means that the redirect was requested, not that anyone is signed in.
  co_return Json{{"ok", true}};
}

Json WebSignIn::pending() {
  // An empty object means there is no sign-in return to handle.
  if (!WebPlatform::is_web()) return Json::object();
  std::map<std::string, std::string> params = WebPlatform::query_params();
  Json frag = WebPlatform::eval(READ_FRAGMENT_SCRIPT);
  if (frag.is_string() && !frag.get<std::string>().empty()) {
    std::map<std::string, std::string> extra = parse_params(frag.get<std::string>());
    // A fragment without "error" is neither merged nor cleared, as it may belong to the page.
    if (extra.count("error")) {
      for (auto& [k, v] : extra) params.emplace(k, v);  // emplace keeps what the query already says
      (void)WebPlatform::eval(CLEAR_FRAGMENT_SCRIPT);
    }
  }
  return read_return(params, true);
}

Json WebSignIn::read_return(const std::map<std::string, std::string>& params, bool consume) {
  bool has_code = params.count("code") > 0;
  bool has_error = params.count("error") > 0;
  if (!has_code && !has_error) return Json::object();
  // Read before the removal below, which would otherwise lose it.
  std::string verifier = WebPlatform::store_get(VERIFIER_KEY);
  // Consuming clears both the address and the stored verifier, so one return is handled once.
  if (consume) {
    WebPlatform::strip_query_params(RETURN_PARAMS());
    WebPlatform::store_remove(VERIFIER_KEY);
  }
  // An error outranks a code when both are present. The texts are fixed; the description from the
  // address is not shown.
  if (has_error) {
    if (params.at("error") == "access_denied") return fail("cancelled", "Sign-in was cancelled.");
    return fail("auth_failed", "We couldn't sign you in just yet. Please try again.");
  }
  // Without `consume`, a missing verifier is passed on as "" instead of failing.
  if (verifier.empty() && consume) return fail("auth_failed", "That sign-in link expired. Please try again.");
  return Json{{"ok", true}, {"code", params.at("code")}, {"verifier", verifier}};
}

}  // namespace tw
