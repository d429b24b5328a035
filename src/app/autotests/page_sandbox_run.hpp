#pragma once
// Browser build only: two tabs of different profiles saving in turns on one sandbox in the
// page's storage. Each saves its character under the names <profile>1 .. <profile>N (N from
// the query's n, the other tab's profile from other) whenever the browser gives it frames,
// then waits for the other's last name and checks that both last names are in the file.
#include "app/autotest.hpp"

namespace tw {

class PageSandboxRun : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;
};

}  // namespace tw
