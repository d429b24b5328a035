#pragma once
// Rewarded videos: a stub. Its only provider never has a video to show, so nothing is ever
// offered; nothing in the game calls it yet.
#include <string>

namespace tw {

class AdsService {
 public:
  AdsService() = delete;
  // Only when the provider can show one and the partner is offline.
  static bool rewarded_available(bool partner_online);
  // "not_available": there is no provider that shows videos.
  static std::string show_rewarded();
};

}  // namespace tw
