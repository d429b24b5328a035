#pragma once
// Browser build only: hosted play from the page, through its fetch and WebSocket. The query
// gives the e-mail address to sign up with; a tab without invite makes a world and names its
// invite on the console ("page_hosted: invite CODE"), a tab with invite=CODE joins it. Both
// then wait to see the other's presence on the world's realtime channel.
#include "app/autotest.hpp"

namespace tw {

class PageHostedRun : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;
};

}  // namespace tw
