/*
 * Builds the program's settings by merging texts from several sources into one map and then
 * deriving typed fields from it. Each source writes over the keys of the one before, so the order
 * of the merging blocks is the order of precedence. Fields are trimmed and normalised first, then
 * checked, with a warning and a default for bad values. The backend choice comes near the end
 * because it depends on the finished URL and key.
 */
#include "core/config.hpp"
#include "core/strings.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/web_platform.hpp"

namespace tw {

bool build_is_dev() {
#if defined(TANSY_DEV_BUILD)
  // The defined value decides, so defining it as 0 gives a release build even without NDEBUG.
  return TANSY_DEV_BUILD != 0;
#elif defined(NDEBUG)
  return false;
#else
  return true;
#endif
}

bool build_is_web() {
#ifdef __EMSCRIPTEN__
  return true;
#else
  return false;
#endif
}

bool build_is_mobile() {
#ifdef __ANDROID__
  return true;
#else
  return false;
#endif
}

// Android compilers define __linux__ as well, so the Android test has to come before the Linux
// one.
std::string os_platform_id() {
#if defined(__EMSCRIPTEN__)
  return "web";
#elif defined(__ANDROID__)
  return "android";
#elif defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "macos";
#elif defined(__linux__)
  return "linux";
#elif defined(__FreeBSD__)
  return "freebsd";
#else
  return "unknown";
#endif
}

namespace {

// Removes one slash at most, so that paths such as "/privacy" can be appended without doubling it.
std::string drop_trailing_slash(std::string s) {
  if (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// The URL without user:password@ and without its query or fragment, which may carry secrets.
std::string url_for_display(const std::string& url) {
  std::string u = url;
  // The query goes first, so a '/' or '@' inside it cannot mislead the searches below.
  size_t cut = u.find_first_of("?#");
  if (cut != std::string::npos) u = u.substr(0, cut);
  size_t scheme = u.find("://");
  size_t host_start = scheme == std::string::npos ? 0 : scheme + 3;
  size_t path_start = u.find('/', host_start);
  // Looks for the last '@' before the path: "user:pass@host/p@q" becomes "host/p@q", and the '@'
  // in the path stays.
  size_t at = u.rfind('@', path_start == std::string::npos ? std::string::npos : path_start);
  if (at != std::string::npos && at >= host_start) u.erase(host_start, at + 1 - host_start);
  return u;
}

// Looked up with the TANSYWICK_ prefix. PROFILE, SANDBOX, AUTOTEST, AUTOJOIN and BACKEND are not
// among them, while the env file may set any key.
const char* const kEnvKeys[] = {"SUPABASE_URL",       "SUPABASE_ANON_KEY", "BACKEND_MODE",
                                "GOOGLE_WEB_CLIENT_ID", "API_BASE_URL",      "PRIVACY_POLICY_URL",
                                "ACCOUNT_DELETION_URL", "DEV_AUTH",          "AUTH_PROVIDERS"};

// Every key the command line may set; anything else is named in a warning.
const char* const kArgKeys[] = {"SUPABASE_URL",       "SUPABASE_ANON_KEY", "BACKEND_MODE", "BACKEND",
                                "GOOGLE_WEB_CLIENT_ID", "API_BASE_URL",      "PRIVACY_POLICY_URL",
                                "ACCOUNT_DELETION_URL", "DEV_AUTH",          "AUTH_PROVIDERS",
                                "PROFILE",              "AUTOTEST",          "AUTOJOIN", "SANDBOX"};
// Flags without a value that the program itself reads before the configuration.
const char* const kArgFlags[] = {"--engine-demo", "--help", "--version"};

const char* const kQueryKeys[] = {"PROFILE",      "DEV_AUTH",          "BACKEND",      "BACKEND_MODE",
                                  "SANDBOX",      "AUTOTEST",          "SUPABASE_URL", "SUPABASE_ANON_KEY",
                                  "API_BASE_URL", "AUTH_PROVIDERS"};

}  // namespace

ConfigInput ConfigInput::from_process(int argc, char** argv) {
  ConfigInput in;
  in.env_file = res_path("config/app.env");
  in.getenv = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  // Starts at 1 to skip the program name; a null argv, as the default constructor passes, yields
  // no arguments.
  for (int i = 1; argv && i < argc; ++i)
    if (argv[i]) in.args.emplace_back(argv[i]);
  // Read whenever a page is there; the constructor decides whether the query counts.
  in.page_query = WebPlatform::query_params();
  in.dev_build = build_is_dev();
  in.web = build_is_web();
  return in;
}

// Reads KEY=VALUE lines, skipping blanks, lines that start with '#' and lines without '='. A '#'
// after a value is part of the value, and a repeated key keeps its last value.
std::map<std::string, std::string> Config::parse_env_text(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = ascii_trim(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    // Moving past the end stops the loop, yet a last line without a newline has still been read.
    pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits, so a value may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = ascii_trim(line.substr(0, eq));
    std::string value = ascii_trim(line.substr(eq + 1));
    // Strips one matching pair of quotes, after trimming, so spaces inside the quotes survive. The
    // size test keeps a lone quote from counting as both ends.
    if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                              (value.front() == '\'' && value.back() == '\'')))
      value = value.substr(1, value.size() - 2);
    out[key] = value;
  }
  return out;
}

// Accepts ASCII letters, digits and underscores with no leading digit: "a_1" passes, "1a", "a-b"
// and an empty string do not.
bool Config::is_identifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 128 && (std::isalnum(u) || c == '_');
  });
}

Config::Config() : Config(ConfigInput::from_process()) {}

Config::Config(const ConfigInput& in) {
  // The map keeps the merged texts as they came; trimming, case changes and fallbacks below touch
  // only the fields, so raw_values() can differ from the getters.
  std::map<std::string, std::string>& v = _values;

  if (!in.env_file.empty()) {
    std::string text;
    if (read_text_file(in.env_file, text))
      for (auto& [k, val] : parse_env_text(text)) v[k] = val;
  }
  if (in.getenv)
    for (const char* key : kEnvKeys)
      if (auto val = in.getenv(std::string("TANSYWICK_") + key)) v[key] = *val;
  // Options are never fatal to play, but one the program does not know is named once.
  for (const std::string& arg : in.args) {
    size_t eq = arg.find('=');
    if (arg.rfind("--", 0) != 0 || eq == std::string::npos) {
      if (std::find(std::begin(kArgFlags), std::end(kArgFlags), arg) == std::end(kArgFlags))
        log::warn("Unknown option ignored: " + arg);
      continue;
    }
    // "--api-base-url=x" becomes API_BASE_URL, matching the spelling of the other sources.
    std::string key = ascii_upper(arg.substr(2, eq - 2));
    std::replace(key.begin(), key.end(), '-', '_');
    if (std::find(std::begin(kArgKeys), std::end(kArgKeys), key) == std::end(kArgKeys)) {
      // Names only the part before '=', which keeps the value out of the log.
      log::warn("Unknown option ignored: " + arg.substr(0, eq));
      continue;
    }
    v[key] = arg.substr(eq + 1);
  }
  if (in.dev_build && in.web) {
    for (const auto& [name, val] : in.page_query) {
      // Parameter names match in either case. Should both "PROFILE" and "profile" be given, the
      // lower-case one wins, because the map visits capitals first.
      std::string key = ascii_upper(name);
      for (const char* allowed : kQueryKeys)
        if (key == allowed) v[key] = val;
    }
  }

  auto get = [&](const char* key, const std::string& def = "") -> std::string {
    auto it = v.find(key);
    return it == v.end() ? def : it->second;
  };
  // Tells a key that is present but empty from a missing one, which get alone cannot do.
  auto has = [&](const char* key) { return v.count(key) > 0; };

  _supabase_url = drop_trailing_slash(ascii_trim(get("SUPABASE_URL")));
  _supabase_anon_key = ascii_trim(get("SUPABASE_ANON_KEY"));
  _google_web_client_id = ascii_trim(get("GOOGLE_WEB_CLIENT_ID"));
  _api_base_url = drop_trailing_slash(ascii_trim(get("API_BASE_URL")));
  // An explicit value wins even when empty, which turns the link off; only a missing key is
  // derived from the API base, so that field must be set first. The deletion URL works the same
  // way.
  _privacy_policy_url = has("PRIVACY_POLICY_URL")
                            ? get("PRIVACY_POLICY_URL")
                            : (_api_base_url.empty() ? "" : _api_base_url + "/privacy");
  _account_deletion_url = has("ACCOUNT_DELETION_URL")
                              ? get("ACCOUNT_DELETION_URL")
                              : (_api_base_url.empty() ? "" : _api_base_url + "/delete-account");
  _dev_auth = ascii_lower(ascii_trim(get("DEV_AUTH")));
  _profile = ascii_upper(ascii_trim(get("PROFILE", "A")));
  _autotest = ascii_trim(get("AUTOTEST"));
  {
    std::string aj = get("AUTOJOIN");
    // Compared exactly as written, so "TRUE" leaves it off.
    _autojoin = aj == "1" || aj == "true" || aj == "yes";
  }
  _sandbox = ascii_lower(ascii_trim(get("SANDBOX", "world")));
  _app_version = in.app_version.empty() ? "0.1.0" : in.app_version;
  _is_dev_build = in.dev_build;
  _is_web = in.web;

  // BACKEND wins over BACKEND_MODE whenever it is present, whichever source supplied either.
  _backend_mode = ascii_lower(ascii_trim(has("BACKEND") ? get("BACKEND") : get("BACKEND_MODE")));

  {
    std::string list = ascii_lower(get("AUTH_PROVIDERS", "google"));
    size_t pos = 0;
    while (pos <= list.size()) {
      size_t comma = list.find(',', pos);
      std::string piece = ascii_trim(list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
      pos = comma == std::string::npos ? list.size() + 1 : comma + 1;
      // Keeps known names in the order given, once each: "email, foo,EMAIL" leaves just email. A
      // list with nothing usable falls back to google below.
      if ((piece == "google" || piece == "email") &&
          std::find(_auth_providers.begin(), _auth_providers.end(), piece) == _auth_providers.end())
        _auth_providers.push_back(piece);
    }
    if (_auth_providers.empty()) _auth_providers.push_back("google");
  }

  if (!is_identifier(_sandbox)) {
    log::warn("Bad value for SANDBOX ignored: \"" + _sandbox + "\" (using \"world\")");
    _sandbox = "world";
  }
  // The profile is already in upper case here; nine characters or more are refused, not shortened.
  if (!is_identifier(_profile) || _profile.size() > 8) {
    log::warn("Bad value for PROFILE ignored: \"" + _profile + "\" (using \"A\")");
    _profile = "A";
  }

  // With no mode named, a URL and key together select supabase, and a lack of either selects
  // local.
  if (_backend_mode.empty())
    _backend_mode = (!_supabase_url.empty() && !_supabase_anon_key.empty()) ? "supabase" : "local";
  // Naming supabase explicitly without both values ends in local too, but with a warning.
  if (_backend_mode == "supabase" && (_supabase_url.empty() || _supabase_anon_key.empty())) {
    log::warn(
        "Supabase selected but SUPABASE_URL / SUPABASE_ANON_KEY are empty; falling back to the "
        "offline sandbox.");
    _backend_mode = "local";
  }
  // Outside development builds the field is emptied whichever source set it, though the raw map
  // still holds the text.
  if (!_is_dev_build) _dev_auth.clear();
}

// The stored names are lower case and the comparison is exact, so callers must pass "google" or
// "email" in that form.
bool Config::auth_enabled(const std::string& provider) const {
  return std::find(_auth_providers.begin(), _auth_providers.end(), provider) != _auth_providers.end();
}

// Leaves the anon key out and passes the URL through url_for_display, since this line is meant to
// be shown on screen.
std::string Config::describe() const {
  return "backend=" + _backend_mode + " profile=" + _profile + " dev=" + (_is_dev_build ? "true" : "false") +
         " url=" + url_for_display(_supabase_url);
}

}  // namespace tw
