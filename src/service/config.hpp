#pragma once
// The service's settings: a JSON file, then environment variables "TANSYWICK_SERVICE_<KEY>"
// (upper-case key), which win.
#include <functional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace tw::service {

struct ServiceConfig {
  std::string listen_address = "127.0.0.1";
  int port = 54321;
  std::string data_dir = "service-data";
  std::string store_path;   // default <data_dir>/tansywick.db
  std::string secret_file;  // default <data_dir>/token_secret
  std::string resource_root;  // the packaged game data; the build's when empty
  // The public client key every request carries as "apikey"; not a secret.
  std::string anon_key = "tansywick-public-key";
  double access_token_ttl = 3600.0;
  double refresh_retry_grace = 10.0;  // a lost refresh answer may be asked for again this long
  std::vector<std::string> cors_origins;
  std::vector<std::string> redirect_allow;  // sign-in return addresses (exact, or prefix ending in "*")
  std::string public_url;  // this service as browsers reach it, for the provider's callback

  std::string google_client_id;
  std::string google_client_secret;
  std::string google_issuer = "https://accounts.google.com";
  std::string google_keys_file;  // the provider's published keys (JWKS), read from a file
  std::string google_keys_url;   // or fetched from this address (http on loopback, for tests)
  std::string google_auth_url = "https://accounts.google.com/o/oauth2/v2/auth";
  std::string google_token_url = "https://oauth2.googleapis.com/token";

  int min_protocol = 0;
  std::string min_version;  // dotted numbers; "" serves every version
  std::string update_message;
  std::string update_url;
  bool signup_open = true;

  std::string tls_cert_file, tls_key_file;
  // Proxies in front of the service (addresses): only a request from one of them has its
  // client address taken from X-Forwarded-For.
  std::vector<std::string> trusted_proxies;
  // Open connections (HTTP and realtime) from one client address; trusted proxies count by
  // the addresses they forward for.
  int max_connections_per_address = 32;
  int password_iterations = 210000;
  size_t max_body_bytes = 64 * 1024;
  size_t max_frame_bytes = 64 * 1024;
  double sweep_seconds = 300.0;
  double log_keep_seconds = 86400.0;

  // Reads `path` (when not empty) and then the environment through `getenv`. False with a
  // message on an unreadable file or a bad value.
  bool load(const std::string& path, const std::function<const char*(const char*)>& getenv,
            std::string& error);
  // Applies one settings object (file keys); unknown keys are refused.
  bool apply(const Json& obj, std::string& error);
  void finish();  // fills derived defaults

  // The names among `env_names` that look like settings ("TANSYWICK_SERVICE_...") but name none.
  static std::vector<std::string> unknown_env(const std::vector<std::string>& env_names);
};

// An IPv4 or IPv6 address in its canonical text ("::ffff:10.0.0.1" reads as "10.0.0.1");
// false for anything else.
bool normalise_address(const std::string& text, std::string& out);

// The client a request is from: the peer itself, unless the peer is a trusted proxy; then
// X-Forwarded-For is read from the right, past the trusted proxies, to the first other
// address. Entries that are not addresses end the walk.
std::string forwarded_client(const std::string& peer, const std::string& forwarded_for,
                             const std::vector<std::string>& trusted_proxies);

// Compares dotted version texts numerically ("1.10" > "1.9"); missing parts count as 0.
int compare_versions(const std::string& a, const std::string& b);

}  // namespace tw::service
