#include "core/paths.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

FileLayer FileLayer::system() {
  FileLayer l;
  l.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  l.write = [](int fd, const void* data, size_t size) { return ::write(fd, data, size); };
  l.fsync = [](int fd) { return ::fsync(fd); };
  l.close = [](int fd) { return ::close(fd); };
  l.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  l.unlink = [](const char* path) { return ::unlink(path); };
  return l;
}

FileLayer& file_layer() {
  static FileLayer layer = FileLayer::system();
  return layer;
}

bool write_text_file_atomic(const std::string& path, std::string_view text, FileAccess access) {
  FileLayer& fl = file_layer();
  fs::path p(path);
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  std::error_code ec;
  fs::create_directories(folder, ec);
  // One temporary name per process, so two instances saving the same file never share one.
  const std::string tmp = path + ".tmp-" + std::to_string(static_cast<long>(::getpid()));
  // Made fresh (O_EXCL): never a file or link someone else left at the temporary name.
  fl.unlink(tmp.c_str());
  const mode_t mode = access == FileAccess::owner_only ? 0600 : 0644;
  int fd = fl.open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t n = fl.write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = ok && fl.fsync(fd) == 0;
  ok = fl.close(fd) == 0 && ok;
  ok = ok && fl.rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    fl.unlink(tmp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder. The new file is in place whatever this
  // answers, so a folder that cannot be synced (some file systems refuse) is not a failure.
  int dir = fl.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir >= 0) {
    fl.fsync(dir);
    fl.close(dir);
  }
  return true;
}

}  // namespace tw
