#include "ui/ads_service.hpp"

namespace tw {

namespace {
// The one provider there is.
bool provider_can_show() { return false; }
}  // namespace

bool AdsService::rewarded_available(bool partner_online) { return provider_can_show() && !partner_online; }

std::string AdsService::show_rewarded() { return "not_available"; }

}  // namespace tw
