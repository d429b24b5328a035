#pragma once
// The monotonic run clock: seconds since the program first read it. Never jumps with the
// device's wall clock, so it times intervals, animations and timeouts.

namespace tw {

double steady_seconds();

}  // namespace tw
