// Desktop entry point.
#include <cstdio>

#include "core/log.hpp"
#include "core/paths.hpp"

int main(int, char**) {
  tw::log::info("Tansywick 0.1.0");
  tw::log::info("resources: " + tw::resource_root());
  return 0;
}
