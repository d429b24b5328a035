#pragma once
// Shared pieces of the fuzz harnesses: the packaged game data, read once, quietly.
#include <string>

#include "core/game_data.hpp"
#include "core/log.hpp"

#ifndef TANSY_SOURCE_DIR
#define TANSY_SOURCE_DIR "."
#endif

namespace tw::fuzz {

inline void quiet_log() {
  log::set_sink([](log::Level, const std::string&) {});
}

inline const GameData& packaged_data() {
  static const GameData* data = [] {
    quiet_log();
    auto* d = new GameData;
    d->load_all(TANSY_SOURCE_DIR);
    return d;
  }();
  return *data;
}

// Stops the run with a message: libFuzzer keeps the input that did it.
[[noreturn]] inline void broken(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

}  // namespace tw::fuzz
