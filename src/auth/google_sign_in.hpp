#pragma once
// One Google ID-token request through the platform's sign-in plug-in "TansywickAuth".
#include <string>

#include "auth/plugins.hpp"
#include "core/json.hpp"
#include "core/scheduler.hpp"
#include "core/task.hpp"

namespace tw {

class GoogleSignIn {
 public:
  static constexpr const char* PLUGIN = "TansywickAuth";
  static constexpr const char* UNAVAILABLE_TEXT =
      "Sign in with Google is available in the Android app. On desktop, use the development sign-in.";
  static constexpr const char* NOT_CONFIGURED_TEXT = "Google sign-in isn't configured in this build yet.";

  // `plugins` may be null (no plug-ins on this platform).
  GoogleSignIn(Scheduler& sched, const PluginRegistry* plugins) : _sched(sched), _plugins(plugins) {}

  static bool is_available(const PluginRegistry* plugins) { return plugins && plugins->has(PLUGIN); }
  // {"ok": true, "id_token", "raw_nonce"} or {"ok": false, "error", "message"}.
  Task<Json> request_id_token(std::string web_client_id);
  // The player text of a plug-in error code.
  static std::string error_text(const std::string& code, const std::string& plugin_message);

 private:
  Scheduler& _sched;
  const PluginRegistry* _plugins;
};

}  // namespace tw
