#pragma once
// Names that come from outside (a partner's look or emote) become parts of picture paths;
// only plain names may, so no name can reach a file outside its folder.
#include <string>

namespace tw {

inline bool is_plain_asset_name(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace tw
