#pragma once
// SupabaseBackend: the backend implementation Net uses when the backend mode is not "local".
// Backend functions go to the hosted service's REST function-call endpoint, sign-in to its auth
// endpoints, account deletion and recovery to the separate account service. Every transport
// outcome becomes the CallResult or AuthSession the callers expect; only a function call
// answered 401 is sent again, once, after a token refresh.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/scheduler.hpp"
#include "core/task.hpp"
#include "networking/backend_impl.hpp"
#include "networking/http_client.hpp"

namespace tw {

class Config;
class GameData;

// Who holds the session tokens (Auth). Refreshes are single-flight there.
class TokenProvider {
 public:
  virtual ~TokenProvider() = default;
  // The access token, refreshed first when it runs out within 60 s; "" when signed out.
  virtual Task<std::string> valid_access_token() = 0;
  // A refresh now; whether an access token is held afterwards.
  virtual Task<bool> force_refresh() = 0;
  // The held access token as it is, without refreshing.
  virtual std::string current_access_token() const = 0;
};

struct SupabaseOptions {
  std::string supabase_url;  // without a trailing "/"
  std::string anon_key;      // the public client key
  std::string app_version = "0.1.0";
  std::string api_base_url;  // the account service; "" when there is none
  bool web = false;          // in a browser: no gzip request, keepalive through the page
  // Unix seconds; the system clock when empty.
  std::function<double()> now;

  static SupabaseOptions from_config(const Config& config);
};

class SupabaseBackend : public BackendImpl {
 public:
  static constexpr double TIMEOUT = 12.0;
  static constexpr double DEFAULT_EXPIRES_IN = 3600.0;

  // `http` null: the platform's client.
  SupabaseBackend(Scheduler& sched, SupabaseOptions opts, std::unique_ptr<HttpClient> http = nullptr);

  void set_tokens(TokenProvider* tokens) { _tokens = tokens; }
  TokenProvider* tokens() const { return _tokens; }
  HttpClient& http() { return *_http; }

  // ---- BackendImpl ----
  Task<Json> call_fn(std::string fn, Json args) override;
  void call_fn_keepalive(const std::string& fn, const Json& args) override;
  Task<Json> sign_in_id_token(std::string provider, std::string id_token, std::string raw_nonce) override;
  Task<Json> exchange_auth_code(std::string code, std::string verifier) override;
  Task<Json> sign_in_email(std::string email, std::string password) override;
  Task<Json> sign_up_email(std::string email, std::string password) override;
  Task<Json> sign_in_password(std::string email, std::string password) override;
  Task<Json> refresh(std::string refresh_token) override;
  Task<void> sign_out() override;
  Task<Json> delete_account() override;
  Task<Json> recover_account(std::string email, std::string world_name, std::string birth_date,
                             std::string new_password) override;
  std::string realtime_url() override;

  // ---- answer rules, exposed for tests ----
  // The four header lines, with `bearer` after "Authorization: Bearer ".
  std::vector<std::string> headers(const std::string& bearer) const;
  // An auth answer's body as an AuthSession.
  static Json session_from(const Json& body, double now);
  // A password sign-in or sign-up outcome as an e-mail result.
  static Json email_result(bool network, int status, const Json& body, double now, bool sign_up);
  // The service code of a failed e-mail request mapped to ours ("" when unmapped).
  static std::string map_email_code(const std::string& service_code);

  struct Outcome {
    bool network = false;  // no HTTP answer
    int status = 0;
    Json body;             // null when empty or not JSON
  };
  Task<Outcome> post(std::string url, std::vector<std::string> header_lines, Json body);

 private:
  double now() const;
  std::string rpc_url(const std::string& fn) const;

  Scheduler& _sched;
  SupabaseOptions _opts;
  std::unique_ptr<HttpClient> _http;
  TokenProvider* _tokens = nullptr;
};

// The run's one implementation for Net: the sandbox host when the backend mode is "local", else
// the hosted client. Auth hooks itself up to either when it is made.
std::unique_ptr<BackendImpl> make_backend_impl(const Config& config, const GameData& data, Scheduler& sched);

}  // namespace tw
