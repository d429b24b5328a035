#pragma once
// The engine log. Everything goes to stderr; tests may install a sink to read what was logged.
#include <functional>
#include <string>

namespace tw::log {

enum class Level { Info, Warning, Error };

void info(const std::string& msg);
void warn(const std::string& msg);
void error(const std::string& msg);

using Sink = std::function<void(Level, const std::string&)>;
// Replaces the output (pass nullptr to restore stderr). Returns the previous sink.
Sink set_sink(Sink sink);

}  // namespace tw::log
