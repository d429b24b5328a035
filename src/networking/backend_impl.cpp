/*
 * Supplies a default answer for each backend operation, so a derived class overrides just those it
 * supports. Operations that answer Json report the failure as ordinary data instead of throwing,
 * while signing out and the keepalive call do nothing.
 */
#include "networking/backend_impl.hpp"

namespace tw {

Json BackendImpl::not_implemented() { return Json{{"ok", false}, {"error", "not_implemented"}}; }

Task<Json> BackendImpl::call_fn(std::string, Json) { co_return not_implemented(); }
void BackendImpl::call_fn_keepalive(const std::string&, const Json&) {}
Task<Json> BackendImpl::sign_in_id_token(std::string, std::string, std::string) { co_return not_implemented(); }
Task<Json> BackendImpl::exchange_auth_code(std::string, std::string) { co_return not_implemented(); }
Task<Json> BackendImpl::sign_in_email(std::string, std::string) { co_return not_implemented(); }
Task<Json> BackendImpl::sign_up_email(std::string, std::string) { co_return not_implemented(); }
Task<Json> BackendImpl::sign_in_password(std::string, std::string) { co_return not_implemented(); }
Task<Json> BackendImpl::refresh(std::string) { co_return not_implemented(); }
// The bare co_return is what makes this a coroutine; with an empty body no Task would be returned.
Task<void> BackendImpl::sign_out() { co_return; }
Task<Json> BackendImpl::delete_account() { co_return not_implemented(); }
Task<Json> BackendImpl::recover_account(std::string, std::string, std::string, std::string) {
  co_return not_implemented();
}
std::string BackendImpl::realtime_url() { return ""; }

}  // namespace tw
