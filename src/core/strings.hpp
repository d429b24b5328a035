#pragma once
// Plain ASCII text helpers: keys, headers, e-mail addresses and settings lines, where only
// ASCII letters and white space matter.
#include <string>

namespace tw {

// ASCII letters lowered; every other byte kept.
std::string ascii_lower(std::string s);
// Leading and trailing bytes from `chars` (ASCII white space by default) removed.
std::string ascii_trim(const std::string& s, const char* chars = " \t\n\v\f\r");

}  // namespace tw
