/*
 * Asks the platform's Google plug-in for an ID token and turns its success or error signal into
 * one awaited Json answer. Problems found beforehand are answered at once in the same form, with
 * ok, error and message.
 */
#include "auth/google_sign_in.hpp"

#include <memory>
#include <utility>

#include "auth/crypto.hpp"

namespace tw {

// Known codes get a fixed text, even if the plug-in sent its own; for other codes the plug-in's
// message wins over the general one.
std::string GoogleSignIn::error_text(const std::string& code, const std::string& plugin_message) {
  if (code == "cancelled") return "Sign-in was cancelled.";
  if (code == "no_credential")
    return "No Google account found on this device. Add one in Android settings and try again.";
  if (code == "network") return "Looks like the connection is taking a little nap. Please try again.";
  if (!plugin_message.empty()) return plugin_message;
  return "We couldn't sign you in just yet. Please try again.";
}

Task<Json> GoogleSignIn::request_id_token(std::string web_client_id) {
  std::shared_ptr<PlatformPlugin> plugin = _plugins ? _plugins->find(PLUGIN) : nullptr;
  if (!plugin) co_return Json{{"ok", false}, {"error", "google_unavailable"}, {"message", UNAVAILABLE_TEXT}};
  if (web_client_id.empty())
    co_return Json{{"ok", false}, {"error", "not_configured"}, {"message", NOT_CONFIGURED_TEXT}};
  std::string raw = crypto::random_bytes(32);
  if (raw.size() != 32)
    co_return Json{{"ok", false}, {"error", "auth_failed"}, {"message", error_text("", "")}};
  std::string raw_nonce = crypto::hex(raw);
  // The hash is taken over the hex text, not the 32 raw bytes. The plug-in gets this hash, while
  // the caller gets raw_nonce to pass to the backend with the token.
  std::string hashed = crypto::sha256_hex(raw_nonce);

  Completion<Json> answer(&_sched);
  // One listener per signal; whichever fires first ends both.
  auto conns = std::make_shared<std::pair<Connection, Connection>>();
  // The pair is shared because this callback must disconnect the second connection, which is not
  // made yet.
  conns->first = plugin->signal("sign_in_success").connect([answer, raw_nonce, conns](const Json& args) mutable {
    conns->first.disconnect();
    conns->second.disconnect();
    std::string token = args.is_array() && !args.empty() ? to_str(args[0]) : std::string();
    answer.set(Json{{"ok", true}, {"id_token", token}, {"raw_nonce", raw_nonce}});
  });
  conns->second = plugin->signal("sign_in_error").connect([answer, conns](const Json& args) mutable {
    conns->first.disconnect();
    conns->second.disconnect();
    std::string code = args.is_array() && !args.empty() ? to_str(args[0]) : std::string();
    std::string message = args.is_array() && args.size() > 1 ? to_str(args[1]) : std::string();
    // Keeps the error code from being empty.
    if (code.empty()) code = "auth_failed";
    answer.set(Json{{"ok", false}, {"error", code}, {"message", error_text(code, message)}});
  });
  // Called only after both listeners are connected, so even an immediate answer is caught.
  plugin->call("signIn", Json::array({web_client_id, hashed}));
  Json result = co_await answer;
  conns->first.disconnect();
  conns->second.disconnect();
  co_return result;
}

}  // namespace tw
