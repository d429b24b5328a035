#pragma once
// The program starts, draws its title screen off-screen or in a window, and ends cleanly.
#include "app/autotest.hpp"

namespace tw {

class StartupRun : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;
};

}  // namespace tw
