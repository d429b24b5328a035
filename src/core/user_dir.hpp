#pragma once
// The per-user data folder: settings, the stored session, the sandbox and screenshots live here.
// Desktop: $XDG_DATA_HOME/tansywick, else ~/.local/share/tansywick. Tests point it elsewhere.
#include <string>

namespace tw {

// The folder (not created by this call).
const std::string& user_data_dir();
// Replaces the folder for the rest of the run (tests, or a platform that knows better).
void set_user_data_dir(const std::string& dir);
// The default folder from the environment, ignoring any override.
std::string default_user_data_dir();

// user_data_dir() joined with a relative path such as "settings_A.cfg".
std::string user_path(const std::string& rel);
// Creates the folder (and parents) when missing; false when it cannot be made.
bool ensure_user_data_dir();

}  // namespace tw
