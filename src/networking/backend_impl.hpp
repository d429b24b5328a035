#pragma once
// The interface every backend implementation offers to Net, Auth and Realtime. The base
// answers are what an implementation keeps when it has nothing better to say.
#include <string>

#include "core/json.hpp"
#include "core/task.hpp"

namespace tw {

class BackendImpl {
 public:
  BackendImpl() = default;
  BackendImpl(const BackendImpl&) = delete;
  BackendImpl& operator=(const BackendImpl&) = delete;
  virtual ~BackendImpl() = default;

  // Arguments are taken by value: a coroutine must own what it reads after suspending.
  virtual Task<Json> call_fn(std::string fn, Json args);
  // Fire and forget; returns at once.
  virtual void call_fn_keepalive(const std::string& fn, const Json& args);

  // Sign-in operations answer an AuthSession dictionary.
  virtual Task<Json> sign_in_id_token(std::string provider, std::string id_token, std::string raw_nonce);
  virtual Task<Json> exchange_auth_code(std::string code, std::string verifier);
  virtual Task<Json> sign_in_email(std::string email, std::string password);
  virtual Task<Json> sign_up_email(std::string email, std::string password);
  virtual Task<Json> sign_in_password(std::string email, std::string password);
  virtual Task<Json> refresh(std::string refresh_token);
  virtual Task<void> sign_out();

  virtual Task<Json> delete_account();
  virtual Task<Json> recover_account(std::string email, std::string world_name, std::string birth_date,
                                     std::string new_password);

  // The realtime socket address; "" when there is no socket. Returns at once.
  virtual std::string realtime_url();

  // {"ok": false, "error": "not_implemented"}
  static Json not_implemented();
};

}  // namespace tw
