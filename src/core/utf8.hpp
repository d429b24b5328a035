#pragma once
// UTF-8 to code points and back. A byte that does not begin a whole sequence becomes one
// U+FFFD and decoding goes on at the next byte: a broken sequence counts as one character per
// byte, and nothing throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

std::vector<uint32_t> utf8_decode(const std::string& s);
// The code points from `from` up to (not including) `to`.
std::string utf8_encode(const std::vector<uint32_t>& cps, size_t from = 0, size_t to = SIZE_MAX);

}  // namespace tw
