#pragma once
// The page's WebCrypto behind crypto::PageCrypto: SHA-256 and AES-GCM under the browser
// profile's own key, which stays in the page (non-extractable, in IndexedDB).
#include "auth/crypto.hpp"

namespace tw::platform {

class BrowserPage;

class BrowserCrypto : public crypto::PageCrypto {
 public:
  explicit BrowserCrypto(BrowserPage& page) : _page(page) {}
  void sha256(const std::string& data, Done done) override;
  void seal(const std::string& aad, const std::string& plain, Done done) override;
  void open(const std::string& aad, const std::string& sealed, Done done) override;

 private:
  void ask(const char* function, std::vector<std::string> args, Done done);
  BrowserPage& _page;
};

}  // namespace tw::platform
