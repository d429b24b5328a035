#include "core/log.hpp"
#include "service/crypto.hpp"
#include "service/service.hpp"

namespace tw::service {

HttpResponse Service::id_token_grant(const HttpRequest&, const Json&) {
  return auth_fail(400, "provider_disabled", "Google sign-in is not configured");
}
HttpResponse Service::pkce_grant(const Json&) {
  return auth_fail(400, "provider_disabled", "Google sign-in is not configured");
}
HttpResponse Service::authorize(const HttpRequest&) {
  return auth_fail(400, "provider_disabled", "Google sign-in is not configured");
}
HttpResponse Service::callback(const HttpRequest&) {
  return auth_fail(400, "provider_disabled", "Google sign-in is not configured");
}
Json Service::google_verify(const std::string&, const std::string&, std::string& error) {
  error = "provider_disabled";
  return Json();
}
std::optional<Account> Service::account_for_subject(const std::string&, const std::string&, std::string& error) {
  error = "provider_disabled";
  return std::nullopt;
}
bool Service::redirect_allowed(const std::string&) const { return false; }

}  // namespace tw::service
