/*
 * Works out the data folder from the environment on first use and keeps it in one static string,
 * which the override replaces and the path joining and folder creation read.
 */
#include "core/user_dir.hpp"

#include <cstdlib>
#include <filesystem>

#include "core/log.hpp"

namespace tw {
namespace fs = std::filesystem;

namespace {
std::string& dir_slot() {
  static std::string d;
  return d;
}
}  // namespace

std::string default_user_data_dir() {
  // A relative XDG_DATA_HOME is passed over just like an unset or empty one.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return (fs::path(xdg) / "tansywick").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".local" / "share" / "tansywick").string();
  // No home at all (a bare service account): keep the data beside the working folder.
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ((ec ? fs::path(".") : cwd) / "tansywick-data").string();
}

const std::string& user_data_dir() {
  std::string& d = dir_slot();
  // Empty means not worked out yet, so setting an empty override brings the default back at the
  // next call.
  if (d.empty()) d = default_user_data_dir();
  return d;
}

void set_user_data_dir(const std::string& dir) { dir_slot() = dir; }

std::string user_path(const std::string& rel) { return (fs::path(user_data_dir()) / rel).string(); }

bool ensure_user_data_dir() {
  std::error_code ec;
  const std::string& d = user_data_dir();
  if (fs::is_directory(d, ec)) return true;
  fs::create_directories(d, ec);
  if (ec || !fs::is_directory(d, ec)) {
    log::warn("Cannot create the user data folder: " + d);
    return false;
  }
  return true;
}

}  // namespace tw
