#pragma once
// Auth: who is signed in. Holds the session tokens and the account's identity, signs in with
// Google, e-mail or a development account through the backend implementation, keeps the session
// in the sealed per-profile file so the next start resumes it, refreshes the access token before
// it runs out (one refresh at a time), and signs out.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "auth/plugins.hpp"
#include "auth/session_store.hpp"
#include "core/json.hpp"
#include "core/scheduler.hpp"
#include "core/signal.hpp"
#include "core/task.hpp"
#include "networking/supabase_backend.hpp"

namespace tw {

class Config;
class Net;
class BackendImpl;

struct AuthOptions {
  std::string data_dir;   // user_data_dir() when empty
  std::string device_id;  // this machine's id when empty
  // Unix seconds on the local system clock; the real one when empty.
  std::function<double()> now;
  // Environment lookup for the development account settings; the real environment when empty.
  std::function<std::optional<std::string>(const std::string&)> getenv;
  const PluginRegistry* plugins = nullptr;  // the platform's plug-ins; none when null
};

class Auth : public TokenProvider {
 public:
  static constexpr int MIN_PASSWORD = 8;
  static constexpr double REFRESH_MARGIN = 60.0;
  static constexpr const char* DEV_ACCOUNTS_FILE = "dev_accounts.json";

  // Reads the stored session once (in a browser, restore() reads it); hooks itself up to the backend implementation of `net`.
  Auth(Scheduler& sched, const Config& config, Net& net, AuthOptions opts = {});
  ~Auth() override;
  Auth(const Auth&) = delete;
  Auth& operator=(const Auth&) = delete;

  // "signed_out", "signing_in" or "signed_in".
  const std::string& state() const { return _state; }
  Signal<const std::string&> state_changed;

  const std::string& access_token() const { return _access_token; }
  const std::string& refresh_token() const { return _refresh_token; }
  double expires_at() const { return _expires_at; }
  const std::string& user_id() const { return _user_id; }
  const std::string& email() const { return _email; }
  const std::string& provider() const { return _provider; }
  bool refreshing() const { return _refreshing; }

  bool is_signed_in() const { return _state == "signed_in" && !_user_id.empty(); }
  Task<Json> sign_in_with_google();
  Task<Json> sign_in_email(std::string email, std::string password, bool create);
  Task<Json> complete_web_sign_in();
  Task<Json> sign_in_dev();
  Task<bool> restore();
  Task<std::string> valid_access_token() override;
  Task<bool> force_refresh() override;
  std::string current_access_token() const override { return _access_token; }
  Task<void> sign_out();
  // Empties the session, deletes its file and signs out.
  void clear();

  // The e-mail checks: "" and the cleaned address, or "bad_email" / "weak_password".
  static std::string check_credentials(const std::string& email, const std::string& password, std::string& cleaned);
  // The development account of a profile: {"email", "password"}; a random password (and
  // address) is made and kept in the owner-only settings file when none is configured.
  // Empty when it cannot be stored.
  Json dev_account(const std::string& profile);

  SessionStore& store() { return _store; }

 private:
  Json finish(Json answer);
  void apply(const Json& answer);
  void save();
  void load();
  void take_stored(const Json& stored);
  void set_state(const std::string& s);
  double now() const;

  Scheduler& _sched;
  const Config& _config;
  Net& _net;
  BackendImpl* _impl;
  AuthOptions _opts;
  SessionStore _store;
  std::string _state = "signed_out";
  std::string _access_token, _refresh_token, _user_id, _email, _provider;
  double _expires_at = 0.0;
  bool _refreshing = false;
  bool _stored_read = false;  // the browser's stored session was read
  std::string _last_refresh_error;
  // Set while alive; hooks handed to the backend check it so they never reach a dead Auth.
  std::shared_ptr<Auth*> _self;
};

}  // namespace tw
