#pragma once
// Small in-memory GameData builds for the rule tests.
#include <map>
#include <memory>
#include <string>

#include "core/game_data.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"

namespace tw::test {

// Loads only the given documents; every other file counts as missing (quietly).
inline std::unique_ptr<GameData> make_data(const std::map<std::string, Json>& docs) {
  auto gd = std::make_unique<GameData>();
  auto prev = log::set_sink([](log::Level, const std::string&) {});
  gd->load_documents(docs);
  log::set_sink(prev);
  return gd;
}


inline Json read_fixture(const std::string& name) {
  std::string text;
  Json out = Json::object();
  read_text_file(std::string(TANSY_SOURCE_DIR) + "/tests/core/rules/fixtures/" + name, text);
  parse_json(text, out);
  return out;
}

}  // namespace tw::test
