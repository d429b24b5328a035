#pragma once
// Browser build only: the page bridge, the single-tab lock, the page's storage and WebCrypto,
// checked from inside a real page. Opened with the address query lang=fr, code and state (so
// the address can be cleaned) and files=write or files=read with a token: a second page of the
// origin reads the file the first one wrote.
#include "app/autotest.hpp"

namespace tw {

class PageBridgeRun : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;

 private:
  Task<void> check_strings();
  Task<void> check_tab_lock();
  Task<void> check_crypto();
  Task<void> check_web_lock();
  void check_page_events();
  void check_files();
};

}  // namespace tw
