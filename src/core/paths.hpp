#pragma once
// Where packaged files (data/, assets/, config/) are read from, and how every file the
// program keeps is written.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tw {

// The folder that holds data/, assets/ and config/. Defaults to the first of: the
// TANSYWICK_ROOT environment variable, the working folder when it has data/, the
// source folder the program was built from.
const std::string& resource_root();
void set_resource_root(const std::string& root);

// resource_root() joined with a relative path such as "data/balance.json".
std::string res_path(const std::string& rel);

// Reads a whole file; false when it cannot be opened.
bool read_text_file(const std::string& path, std::string& out);

enum class FileAccess { shared, owner_only };

// Replaces a file so that a crash or a power cut leaves either the old file or the new one,
// whole: a temporary file in the same folder, written, synced, renamed over the old one, then
// the folder synced. Makes the folder when missing. owner_only files (secrets) are made 0600.
// False, with the old file untouched and no temporary file left, when any step fails.
bool write_text_file_atomic(const std::string& path, std::string_view text,
                            FileAccess access = FileAccess::shared);

// The system calls the atomic write is made of; tests replace them to make one step fail.
struct FileLayer {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, const void* data, size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  std::function<int(const char* from, const char* to)> rename;
  std::function<int(const char* path)> unlink;
  static FileLayer system();
};
// The layer in use (the system's unless replaced).
FileLayer& file_layer();

}  // namespace tw
