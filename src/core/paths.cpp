#include "core/paths.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef TANSY_SOURCE_DIR
#define TANSY_SOURCE_DIR "."
#endif

namespace tw {
namespace fs = std::filesystem;

namespace {
std::string& root_slot() {
  static std::string r;
  return r;
}
}  // namespace

const std::string& resource_root() {
  std::string& r = root_slot();
  if (r.empty()) {
    if (const char* env = std::getenv("TANSYWICK_ROOT"); env && *env) {
      r = env;
    } else {
      std::error_code ec;
      r = fs::exists("data", ec) ? "." : TANSY_SOURCE_DIR;
    }
  }
  return r;
}

void set_resource_root(const std::string& root) { root_slot() = root; }

std::string res_path(const std::string& rel) { return (fs::path(resource_root()) / rel).string(); }

bool read_text_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool write_text_file_atomic(const std::string& path, const std::string& text) {
  std::error_code ec;
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.flush();
    if (!out) return false;
  }
  fs::rename(tmp, p, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace tw
