#pragma once
// The per-user data folder of the browser build lives in the page's local storage: every tab
// of the page sees the same settings, session, sandbox and user id files.
#include <string>

namespace tw::platform {

// Storage entries of the mounted folder start with this (beside the page's own keys).
constexpr const char* PAGE_FILES_PREFIX = "tansywick.fs:";

// Mounts the storage file system at `dir`; false (the folder stays in memory, for this page
// only) when the browser refuses local storage.
bool mount_page_storage(const std::string& dir);

}  // namespace tw::platform
