#pragma once
// Text helpers shared by the server: lengths and cuts count characters (code points), never
// bytes, and a broken UTF-8 sequence counts as one character per byte instead of throwing.
#include <cstdint>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace tw::text {

size_t length(const std::string& s);
std::string cut(const std::string& s, size_t max_chars);

// Compact JSON that never throws on invalid UTF-8 (it is replaced).
std::string dump(const Json& v);
// A value "taken as text": strings as they are, whole numbers without a fraction,
// null as "<null>", anything else as compact JSON.
std::string as_text(const Json& v);

// White space as names and notes see it: ASCII tab to carriage return and space, no-break
// space and the Unicode space separators.
bool is_space(uint32_t cp);
// Removes leading and trailing white space (as is_space).
std::string trim(const std::string& s);

// ASCII letters lowered; other characters kept as they are.
std::string lower(std::string s);
// The format with its one "%s" replaced by the argument (texts that are sentences).
std::string fill(const std::string& format, const std::string& arg);

}  // namespace tw::text
