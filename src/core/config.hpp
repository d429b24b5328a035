#pragma once
// Start-up configuration: read once from the packaged env file, the TANSYWICK_ environment
// variables, the command line and (development browser builds only) the page query, each
// overriding the one before key by key. Complete once constructed, never changed afterwards.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw {

// True in development builds: TANSY_DEV_BUILD when the build defines it, else a build
// without NDEBUG.
bool build_is_dev();
// True in the browser build.
bool build_is_web();
// True on a handheld platform (Android).
bool build_is_mobile();
// The operating system's name in lower case ("linux", "web", "android", ...).
std::string os_platform_id();

// Everything the configuration is read from; tests fill it by hand.
struct ConfigInput {
  std::string env_file;  // path of the packaged env file; empty reads nothing
  // Looks up one environment variable; nullopt when unset (an empty value is set).
  std::function<std::optional<std::string>(const std::string&)> getenv;
  std::vector<std::string> args;                  // the program's own arguments, without argv[0]
  std::map<std::string, std::string> page_query;  // the browser page's query parameters
  bool dev_build = false;
  bool web = false;
  std::string app_version = "0.1.0";

  // The running process: res_path("config/app.env"), the real environment, argv[1..].
  static ConfigInput from_process(int argc = 0, char** argv = nullptr);
};

class Config {
 public:
  static constexpr int PROTOCOL = 7;

  Config();  // ConfigInput::from_process() with no arguments
  explicit Config(const ConfigInput& in);

  const std::string& supabase_url() const { return _supabase_url; }
  const std::string& supabase_anon_key() const { return _supabase_anon_key; }
  const std::string& backend_mode() const { return _backend_mode; }
  const std::string& google_web_client_id() const { return _google_web_client_id; }
  const std::string& api_base_url() const { return _api_base_url; }
  const std::string& privacy_policy_url() const { return _privacy_policy_url; }
  const std::string& account_deletion_url() const { return _account_deletion_url; }
  const std::string& dev_auth() const { return _dev_auth; }
  const std::vector<std::string>& auth_providers() const { return _auth_providers; }
  const std::string& profile() const { return _profile; }
  const std::string& autotest() const { return _autotest; }
  bool autojoin() const { return _autojoin; }
  const std::string& sandbox() const { return _sandbox; }
  const std::string& app_version() const { return _app_version; }
  bool is_dev_build() const { return _is_dev_build; }
  bool is_web() const { return _is_web; }

  bool is_local() const { return _backend_mode == "local"; }
  bool auth_enabled(const std::string& provider) const;
  std::string platform_id() const { return os_platform_id(); }
  // One line for the start screen and the developer menu; never shows a key or token.
  std::string describe() const;

  // The merged key -> text map the fields were derived from (for diagnostics and tests).
  const std::map<std::string, std::string>& raw_values() const { return _values; }

  // Parsing helpers, exposed for tests.
  static std::map<std::string, std::string> parse_env_text(const std::string& text);
  static bool is_identifier(const std::string& s);

 private:
  std::map<std::string, std::string> _values;
  std::string _supabase_url, _supabase_anon_key, _backend_mode, _google_web_client_id;
  std::string _api_base_url, _privacy_policy_url, _account_deletion_url, _dev_auth;
  std::vector<std::string> _auth_providers;
  std::string _profile = "A", _autotest, _sandbox = "world", _app_version = "0.1.0";
  bool _autojoin = false, _is_dev_build = false, _is_web = false;
};

}  // namespace tw
