#pragma once
// Google sign-in in a browser: a redirect to the hosted service's authorize page with a PKCE
// (S256) challenge; the verifier waits in the page's local storage for the return.
#include <map>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/scheduler.hpp"
#include "core/task.hpp"

namespace tw {

class WebSignIn {
 public:
  static constexpr const char* VERIFIER_KEY = "tansywick.pkce_verifier";
  static const std::vector<std::string>& RETURN_PARAMS();
  // Page scripts for the address fragment: read it (answers the text after "#"), and drop it
  // by replacing the history entry.
  static constexpr const char* READ_FRAGMENT_SCRIPT = "window.location.hash.replace(/^#/, '')";
  static constexpr const char* CLEAR_FRAGMENT_SCRIPT =
      "history.replaceState(history.state, '', window.location.pathname + window.location.search)";

  static std::string base64url(const std::string& bytes);
  // 32 random bytes in base64url: 43 characters; "" when the random source fails.
  static std::string new_verifier();
  static std::string challenge_for(const std::string& verifier);
  // The same, awaited (a browser's digest is a promise); "" when the digest fails.
  static Task<std::string> challenge_async(Scheduler& sched, std::string verifier);
  static std::string authorize_url(const std::string& service_url, const std::string& return_url,
                                   const std::string& challenge);
  static Task<Json> begin(Scheduler& sched, std::string service_url);
  static Json pending();
  static Json read_return(const std::map<std::string, std::string>& params, bool consume);

  // "a=1&b=2" read back into a map.
  static std::map<std::string, std::string> parse_params(const std::string& text);
};

}  // namespace tw
