/*
 * Builds the service's settings and holds the helpers that read addresses and versions. load
 * applies the settings file first and the environment second, so a variable overrides the same key
 * in the file; both go through apply, which refuses unknown keys and values out of range. finish
 * runs last and derives the paths still empty. The address helpers work as a pair: apply stores
 * proxy addresses in normalised form, and forwarded_client relies on that when it compares them as
 * text.
 */
#include "service/config.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tw::service {

namespace {

// A new setting needs an entry here and a branch in apply. Without the entry it is refused as
// unknown; without the branch it is accepted and has no effect.
const char* const kKeys[] = {
    "listen_address", "port", "data_dir", "store_path", "secret_file", "resource_root", "anon_key",
    "access_token_ttl", "refresh_retry_grace", "cors_origins", "redirect_allow", "public_url",
    "google_client_id", "google_client_secret", "google_issuer", "google_keys_file", "google_keys_url",
    "google_auth_url", "google_token_url", "min_protocol", "min_version", "update_message", "update_url",
    "signup_open", "tls_cert_file", "tls_key_file", "password_iterations", "max_body_bytes",
    "max_frame_bytes", "sweep_seconds", "log_keep_seconds", "trusted_proxies", "max_connections_per_address"};

const char* const kEnvPrefix = "TANSYWICK_SERVICE_";

// Builds the variable name from the key: "port" gives "TANSYWICK_SERVICE_PORT". Only a to z are
// shifted to capitals; underscores stay.
std::string env_name(const char* key) {
  std::string name = kEnvPrefix;
  for (const char* p = key; *p; ++p) name += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
  return name;
}

std::vector<std::string> split_list(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  // The added comma closes the last item, so it needs no separate step after the loop.
  for (char c : s + ",") {
    if (c == ',') {
      size_t a = cur.find_first_not_of(" \t"), b = cur.find_last_not_of(" \t");
      // Blanks around an item are cut and empty items dropped: "a, ,b " gives "a" and "b".
      if (a != std::string::npos) out.push_back(cur.substr(a, b - a + 1));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// Takes a comma-separated string, the only form the environment can give, or a JSON array of
// strings. The old list is cleared first, so a later source replaces it instead of adding to it.
bool read_list(const Json& v, std::vector<std::string>& out) {
  out.clear();
  if (v.is_string()) {
    out = split_list(v.get<std::string>());
    return true;
  }
  if (!v.is_array()) return false;
  for (const Json& e : v) {
    if (!e.is_string()) return false;
    out.push_back(e.get<std::string>());
  }
  return true;
}

}  // namespace

// Writes into the settings key by key, so after an error the keys handled before it keep their new
// values. The caller must treat false as a failed load.
bool ServiceConfig::apply(const Json& obj, std::string& error) {
  if (!obj.is_object()) {
    error = "settings must be a JSON object";
    return false;
  }
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& k = it.key();
    const Json& v = it.value();
    bool known = false;
    for (const char* key : kKeys) known = known || k == key;
    if (!known) {
      error = "unknown setting \"" + k + "\"";
      return false;
    }
    auto num = [&](double lo, double hi, double& out) {
      double d;
      if (v.is_number()) d = v.get<double>();
      else if (v.is_string()) {
        char* end = nullptr;
        std::string s = v.get<std::string>();
        d = std::strtod(s.c_str(), &end);
        // The whole string must be a number: "80" passes, "80x" and an empty string do not.
        if (s.empty() || *end) return false;
      } else {
        return false;
      }
      // Written as a negated range test so that NaN, for which every comparison is false, is
      // refused too.
      if (!(d >= lo && d <= hi)) return false;
      out = d;
      return true;
    };
    auto str = [&](std::string& out) {
      if (!v.is_string()) return false;
      out = v.get<std::string>();
      return true;
    };
    bool ok = true;
    // Holds the number for the integer settings, which are range-checked as doubles and then cut
    // to whole numbers: a port of 80.9 becomes 80.
    double d = 0;
    if (k == "listen_address") ok = str(listen_address);
    else if (k == "port") ok = num(0, 65535, d) && ((port = static_cast<int>(d)), true);
    else if (k == "data_dir") ok = str(data_dir);
    else if (k == "store_path") ok = str(store_path);
    else if (k == "secret_file") ok = str(secret_file);
    else if (k == "resource_root") ok = str(resource_root);
    else if (k == "anon_key") ok = str(anon_key) && !anon_key.empty();
    else if (k == "access_token_ttl") ok = num(10, 86400 * 7, access_token_ttl);
    else if (k == "refresh_retry_grace") ok = num(0, 600, refresh_retry_grace);
    else if (k == "cors_origins") ok = read_list(v, cors_origins);
    else if (k == "redirect_allow") ok = read_list(v, redirect_allow);
    else if (k == "public_url") ok = str(public_url);
    else if (k == "google_client_id") ok = str(google_client_id);
    else if (k == "google_client_secret") ok = str(google_client_secret);
    else if (k == "google_issuer") ok = str(google_issuer);
    else if (k == "google_keys_file") ok = str(google_keys_file);
    else if (k == "google_keys_url") ok = str(google_keys_url);
    else if (k == "google_auth_url") ok = str(google_auth_url);
    else if (k == "google_token_url") ok = str(google_token_url);
    else if (k == "min_protocol") ok = num(0, 1e6, d) && ((min_protocol = static_cast<int>(d)), true);
    else if (k == "min_version") ok = str(min_version);
    else if (k == "update_message") ok = str(update_message);
    else if (k == "update_url") ok = str(update_url);
    else if (k == "signup_open") {
      if (v.is_boolean()) signup_open = v.get<bool>();
      else if (v.is_string() && (v == "true" || v == "1")) signup_open = true;
      else if (v.is_string() && (v == "false" || v == "0")) signup_open = false;
      else ok = false;
    } else if (k == "tls_cert_file") ok = str(tls_cert_file);
    else if (k == "tls_key_file") ok = str(tls_key_file);
    else if (k == "password_iterations") ok = num(1, 1e8, d) && ((password_iterations = static_cast<int>(d)), true);
    else if (k == "max_body_bytes") ok = num(1024, 64e6, d) && ((max_body_bytes = static_cast<size_t>(d)), true);
    else if (k == "max_frame_bytes") ok = num(1024, 64e6, d) && ((max_frame_bytes = static_cast<size_t>(d)), true);
    else if (k == "sweep_seconds") ok = num(1, 86400, sweep_seconds);
    else if (k == "log_keep_seconds") ok = num(60, 86400 * 30, log_keep_seconds);
    else if (k == "trusted_proxies") {
      ok = read_list(v, trusted_proxies);
      // Each entry is rewritten in place to its normal form, because forwarded_client looks for
      // exact text. One entry that is not an address fails the whole setting.
      for (auto& a : trusted_proxies) ok = ok && normalise_address(a, a);
    }
    else if (k == "max_connections_per_address")
      ok = num(1, 1e6, d) && ((max_connections_per_address = static_cast<int>(d)), true);
    if (!ok) {
      error = "bad value for setting \"" + k + "\"";
      return false;
    }
  }
  return true;
}

bool ServiceConfig::load(const std::string& path, const std::function<const char*(const char*)>& getenv,
                         std::string& error) {
  // An empty path skips the file, but a named file that is missing or invalid is an error.
  if (!path.empty()) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = "cannot read the settings file " + path;
      return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    Json obj;
    if (!parse_json(ss.str(), obj)) {
      error = "the settings file " + path + " is not valid JSON";
      return false;
    }
    if (!apply(obj, error)) {
      error = path + ": " + error;
      return false;
    }
  }
  if (getenv) {
    Json env = Json::object();
    // A variable that is set but empty still counts as given: it empties a text setting or a list,
    // and is an error for a number.
    for (const char* key : kKeys)
      if (const char* v = getenv(env_name(key).c_str())) env[key] = std::string(v);
    if (!apply(env, error)) {
      error = "environment: " + error;
      return false;
    }
  }
  // Must follow both sources, since either may change data_dir, from which the default paths are
  // built.
  finish();
  return true;
}

// Fills only paths that are still empty: with data_dir "/srv/t" the store becomes
// "/srv/t/tansywick.db". An explicit path is left alone.
void ServiceConfig::finish() {
  if (store_path.empty()) store_path = data_dir + "/tansywick.db";
  if (secret_file.empty()) secret_file = data_dir + "/token_secret";
}

// Returns the names that carry the service's prefix but match no key, such as a misspelt setting.
// Names without the prefix are skipped.
std::vector<std::string> ServiceConfig::unknown_env(const std::vector<std::string>& env_names) {
  std::vector<std::string> out;
  for (const auto& n : env_names) {
    if (n.rfind(kEnvPrefix, 0) != 0) continue;
    bool known = false;
    for (const char* key : kKeys) known = known || n == env_name(key);
    if (!known) out.push_back(n);
  }
  return out;
}

// Parses an address and prints it again, so different spellings of one address become equal text.
// Anything else, such as a host name or an address with a port, gives false and leaves out
// unchanged.
bool normalise_address(const std::string& text, std::string& out) {
  unsigned char buf[16];
  char str[INET6_ADDRSTRLEN];
  if (inet_pton(AF_INET, text.c_str(), buf) == 1) {
    if (!inet_ntop(AF_INET, buf, str, sizeof str)) return false;
  } else if (inet_pton(AF_INET6, text.c_str(), buf) == 1) {
    // The prefix of an IPv4 address carried inside IPv6. Such an address is printed as plain IPv4
    // from its last four bytes, so it matches the same address listed in IPv4 form.
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    bool v4 = std::equal(mapped, mapped + 12, buf);
    if (!inet_ntop(v4 ? AF_INET : AF_INET6, v4 ? buf + 12 : buf, str, sizeof str)) return false;
  } else {
    return false;
  }
  // Written only after text has been read, so both arguments may be the same string, as in apply.
  out = str;
  return true;
}

// Finds the client by walking the forwarded list from its right end, where the nearest proxy adds
// its entry. With P and Q listed as proxies, peer P and the header "X, C, Q", it moves from P to Q
// to C and stops. X is not used, since C is no listed proxy and could have sent anything there.
std::string forwarded_client(const std::string& peer, const std::string& forwarded_for,
                             const std::vector<std::string>& trusted_proxies) {
  std::string current;
  // A peer that does not parse is returned as it came, and the header is ignored.
  if (!normalise_address(peer, current)) return peer;
  auto trusted = [&](const std::string& a) {
    return std::find(trusted_proxies.begin(), trusted_proxies.end(), a) != trusted_proxies.end();
  };
  std::vector<std::string> hops = split_list(forwarded_for);
  // The step left is taken only while the current address is a listed proxy, so a direct client's
  // header has no effect.
  for (size_t i = hops.size(); i > 0 && trusted(current); --i) {
    std::string a;
    // An entry that is not an address ends the walk, and the last proxy reached is returned.
    if (!normalise_address(hops[i - 1], a)) break;
    current = a;
  }
  return current;
}

// Compares part by part as numbers, giving -1, 0 or 1: "1.10" is above "1.9" because 10 is more
// than 9. Missing parts count as 0, so "1.2" equals "1.2.0".
int compare_versions(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    long x = 0, y = 0;
    while (i < a.size() && a[i] != '.') {
      if (a[i] >= '0' && a[i] <= '9') x = x * 10 + (a[i] - '0');
      // The cap keeps a long run of digits from overflowing; two parts that both reach it compare
      // as equal. Characters other than digits are skipped, so "2b3" reads as 23.
      if (x > 1000000000) x = 1000000000;
      ++i;
    }
    while (j < b.size() && b[j] != '.') {
      if (b[j] >= '0' && b[j] <= '9') y = y * 10 + (b[j] - '0');
      if (y > 1000000000) y = 1000000000;
      ++j;
    }
    if (x != y) return x < y ? -1 : 1;
    // Steps over the dot. An index may pass the end of the shorter string, which is why the loops
    // test with less-than.
    ++i;
    ++j;
  }
  return 0;
}

}  // namespace tw::service
