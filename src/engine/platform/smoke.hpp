#pragma once
#include <string>

namespace tw::platform {

// Opens a window (or, without a display, a headless context), draws a few moving quads for
// the given number of frames and answers 0; 1 when no drawing path works. With a capture
// path the last frame is also written there as a PNG.
int run_platform_smoke(int frames, const std::string& capture_path = "");

}  // namespace tw::platform
