/*
 * Passes each message to the installed sink, or to stderr with a level tag when the sink is empty.
 */
#include "core/log.hpp"

#include <cstdio>

namespace tw::log {
namespace {
Sink& sink() {
  static Sink s;
  return s;
}
void emit(Level lv, const std::string& msg) {
  if (sink()) {
    sink()(lv, msg);
    return;
  }
  const char* tag = lv == Level::Info ? "" : lv == Level::Warning ? "WARNING: " : "ERROR: ";
  std::fprintf(stderr, "%s%s\n", tag, msg.c_str());
}
}  // namespace

void info(const std::string& msg) { emit(Level::Info, msg); }
void warn(const std::string& msg) { emit(Level::Warning, msg); }
void error(const std::string& msg) { emit(Level::Error, msg); }

Sink set_sink(Sink s) {
  // Moved out before the new sink goes in, so the caller can restore it later.
  Sink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

}  // namespace tw::log
