#include "app/autotests.hpp"

#include <memory>

#include "app/app.hpp"
#include "app/autotests/startup_run.hpp"

namespace tw {

template <class T>
static void add(const char* name) {
  App::register_autotest(name, [name](App& app) { return std::make_unique<T>(app, name); });
}

void register_autotests() {
  add<StartupRun>("startup");
}

}  // namespace tw
