/*
 * Measures from a start point fixed by the first call.
 */
#include "core/run_clock.hpp"

#include <chrono>

namespace tw {

double steady_seconds() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return duration<double>(steady_clock::now() - start).count();
}

}  // namespace tw
