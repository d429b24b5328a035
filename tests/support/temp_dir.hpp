#pragma once
// A fresh, empty folder under the system's temporary folder, unique to the object (tests run
// side by side in several processes), and removed with everything in it when the object goes:
// also when a failed assertion ends the test early.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tw::testing {

class TempDir {
 public:
  TempDir() : path(make()) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // `name` inside the folder, as text.
  std::string file(const std::string& name) const { return (path / name).string(); }
  // Removes everything inside, for cases of a table that each start from an empty folder.
  void clear() const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec))
      std::filesystem::remove_all(entry.path(), ec);
  }

  const std::filesystem::path path;

 private:
  static std::filesystem::path make() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tansy_test_XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("no temporary folder: " + tmpl);
    return tmpl;
  }
};

}  // namespace tw::testing
