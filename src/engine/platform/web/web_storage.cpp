/*
 * Passes the folder and its key prefix to the C mount function; nonzero means mounted.
 */
#include "engine/platform/web/web_storage.hpp"

extern "C" int tw_web_mount_storage(const char* dir, const char* prefix);

namespace tw::platform {

bool mount_page_storage(const std::string& dir) { return tw_web_mount_storage(dir.c_str(), PAGE_FILES_PREFIX) != 0; }

}  // namespace tw::platform
