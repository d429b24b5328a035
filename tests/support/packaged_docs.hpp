#pragma once
// Every packaged data document of the source tree, keyed by packaged path, for tests that run
// the real server over the game's own data.
#include <filesystem>
#include <map>
#include <string>

#include "core/json.hpp"
#include "core/paths.hpp"

namespace tw::testing {

inline std::map<std::string, Json> packaged_docs() {
  std::map<std::string, Json> docs;
  const std::filesystem::path root(TANSY_SOURCE_DIR);
  for (const auto& e : std::filesystem::recursive_directory_iterator(root / "data")) {
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    std::string text;
    Json doc;
    if (read_text_file(e.path().string(), text) && parse_json(text, doc))
      docs[std::filesystem::relative(e.path(), root).generic_string()] = doc;
  }
  return docs;
}

}  // namespace tw::testing
