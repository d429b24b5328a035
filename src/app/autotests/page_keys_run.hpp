#pragma once
// Browser build only: into the world on a fresh sandbox, then the player walks by keys that
// the page itself receives. The run names the key to press on the console ("page_keys: press
// CODE", CODE as in KeyboardEvent.code) and checks that holding it walks that way and that
// letting it go stops the walk.
#include "app/autotest.hpp"

namespace tw {

class PageKeysRun : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;
};

}  // namespace tw
