#pragma once
// The scripted runs the program knows by name (--autotest=NAME).

namespace tw {

// Registers every scenario with App; the desktop and browser mains call it once.
void register_autotests();

}  // namespace tw
