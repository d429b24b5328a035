#pragma once
// Browser build only: the single-tab lock between real tabs. The address query says the
// tab's part: take=1 takes the game over from the tab that plays, wait=1 plays until another
// tab takes it over; neither only claims. The lock's state goes to the console as
// "page_tab: state STATE" whenever the run learns it.
#include "app/autotest.hpp"

namespace tw {

class PageTabRun : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;
};

}  // namespace tw
