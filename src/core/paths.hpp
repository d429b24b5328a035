#pragma once
// Where packaged files (data/, assets/, config/) are read from.
#include <string>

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
// Writes through a temporary file and a rename, so a crash never leaves half a file.
bool write_text_file_atomic(const std::string& path, const std::string& text);

}  // namespace tw
