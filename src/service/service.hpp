#pragma once
// The hosted service's request handling, apart from the sockets: backend function calls
// answered by the game server over a working set from the store, sign-in and sessions,
// the account requests, CORS, and the realtime hub the server's notices go to.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "server/local_server.hpp"
#include "service/channel_hub.hpp"
#include "service/config.hpp"
#include "service/store.hpp"

namespace tw {
class GameData;
}

namespace tw::service {

struct HttpRequest {
  std::string method;  // "GET", "POST", "OPTIONS", ...
  std::string path;    // without the query
  std::map<std::string, std::string> query;    // decoded
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  std::string client_address;
  std::string header(const std::string& lower_name) const;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  static HttpResponse json(int status, const Json& body);
};

// Outgoing HTTP the service itself needs (the provider's keys and code exchange): method,
// address, form body; answers status (0 on failure) and body. Kept outside so that tests
// and the transport supply it.
using FetchFn = std::function<std::pair<int, std::string>(const std::string& method, const std::string& url,
                                                          const std::string& form_body)>;
// A GET that answers later, through `done` (status 0 on failure), on the service's thread.
using AsyncFetchFn =
    std::function<void(const std::string& url, std::function<void(int status, std::string body)> done)>;

// "ann@example.com" -> "a***@example.com": enough for an operator to tell accounts apart.
std::string masked_email(const std::string& email);

// Splits "a=1&b=x%20y" into decoded pairs.
std::map<std::string, std::string> parse_query(const std::string& q);

class Service {
 public:
  // `server` carries the clock (Unix seconds) and random source the game server gets; the
  // system's when empty.
  Service(const GameData& data, ServiceConfig config, Store& store, std::string token_secret,
          ServerOptions server = {});

  HttpResponse handle(const HttpRequest& req);
  ChannelHub& hub() { return _hub; }
  // Once a second: expired channel tokens; every sweep_seconds: the store's sweeps.
  void tick();
  void set_fetch(FetchFn fetch) { _fetch = std::move(fetch); }
  // The provider's keys are fetched through this when set, never on a request's path;
  // without it through the blocking fetch.
  void set_async_fetch(AsyncFetchFn fetch) { _async_fetch = std::move(fetch); }
  // Reads the provider's published keys again unless a read is under way or began within
  // the last minute. Called at the start and whenever a token names a key not yet known.
  void refresh_google_keys();

  // ---- tokens ----
  std::string make_access_token(const std::string& user, const std::string& session,
                                const std::string& email, double issued_at) const;
  std::optional<TokenClaims> verify_access_token(const std::string& token);

  // ---- admin ----
  // Creates an e-mail account; "" on success, else an error code.
  std::string admin_create_account(const std::string& email, const std::string& password, bool tester);
  std::string admin_set_tester(const std::string& email, bool on);

  const ServiceConfig& config() const { return _config; }
  double now() const { return _clock ? _clock() : wall_now(); }
  static double wall_now();

 private:
  HttpResponse rpc(const HttpRequest& req, const std::string& fn);
  HttpResponse token(const HttpRequest& req);
  HttpResponse signup(const HttpRequest& req);
  HttpResponse logout(const HttpRequest& req);
  HttpResponse authorize(const HttpRequest& req);
  HttpResponse callback(const HttpRequest& req);
  HttpResponse account_delete(const HttpRequest& req);
  HttpResponse account_recover(const HttpRequest& req);

  HttpResponse password_grant(const HttpRequest& req, const Json& body);
  HttpResponse refresh_grant(const Json& body);
  HttpResponse id_token_grant(const HttpRequest& req, const Json& body);
  HttpResponse pkce_grant(const Json& body);

  // A new session with its first refresh token; the session body, or null on a store failure.
  Json new_session(const Account& account, const std::string& provider);
  Json session_body(const Account& account, const std::string& provider, const std::string& session_id,
                    const std::string& refresh_token, double issued_at);
  std::string next_refresh_token(const std::string& refresh_token) const;
  static std::string auth_error(int status, const std::string& code, const std::string& msg);
  HttpResponse auth_fail(int status, const std::string& code, const std::string& msg) const;
  bool apikey_ok(const HttpRequest& req) const;
  std::optional<TokenClaims> bearer(const HttpRequest& req);
  // Counts one hit on `key`; true (and logged, naming the limit and `who`) over the limit.
  bool rate_limited(const std::string& key, double window, int64_t limit, const char* what, const std::string& who);
  void take_google_keys(int status, const std::string& body);
  std::string dummy_hash();

  // One backend function over a working set; null on a store failure.
  Json run_function(const std::string& user, const std::string& fn, const Json& args, bool tester,
                    std::map<std::string, std::string>& removed);
  Json google_verify(const std::string& id_token, const std::string& raw_nonce, std::string& error);
  std::optional<Account> account_for_subject(const std::string& subject, const std::string& email,
                                             std::string& error);
  bool redirect_allowed(const std::string& url) const;
  void add_cors(const HttpRequest& req, HttpResponse& res) const;

  const GameData& _data;
  ServiceConfig _config;
  Store& _store;
  std::string _secret;
  std::function<double()> _clock;
  ChannelHub _hub;
  Json _db = Json::object();
  std::unique_ptr<LocalServer> _server;
  FetchFn _fetch;
  std::string _dummy_hash;
  double _last_sweep = 0.0;
  AsyncFetchFn _async_fetch;
  Json _google_keys;  // cached published keys
  double _google_keys_at = 0.0;
  double _google_keys_tried_at = -1e18;
  bool _google_keys_in_flight = false;
};

}  // namespace tw::service
