// UTF-8 decoding and encoding: whole sequences of every length, and broken input that becomes
// one replacement character per byte instead of throwing or swallowing what follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf8.hpp"

namespace tw {
namespace {

constexpr uint32_t R = 0xFFFD;

TEST(Utf8, DecodesWholeSequencesAndReplacesBrokenBytesOneEach) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint32_t> cps;
  } cases[] = {
      {"empty", "", {}},
      {"ascii", "ab", {'a', 'b'}},
      {"two bytes", "a\xC3\xA9", {'a', 0xE9}},
      {"three bytes", "\xE2\x80\xA6", {0x2026}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"cut off at the end", "\xE2\x80", {R, R}},
      {"impossible lead byte", "\xFF" "b", {R, 'b'}},
      {"stray continuation byte", "\x80" "a", {R, 'a'}},
      {"lead byte before plain text", "\xC3" "A\xC3\xA9", {R, 'A', 0xE9}},
      {"four-byte lead cut short by a new sequence", "\xF0\x9F\xC3\xA9", {R, R, 0xE9}},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_decode(c.text), c.cps) << c.name;
}

TEST(Utf8, EncodesEveryLengthAndAnyRange) {
  const std::vector<uint32_t> cps{'a', 0xE9, 0x2026, 0x1F600};
  EXPECT_EQ(utf8_encode(cps), "a\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8_encode(cps, 1, 3), "\xC3\xA9\xE2\x80\xA6");
  EXPECT_EQ(utf8_encode(cps, 2, 99), "\xE2\x80\xA6\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8_encode(cps, 3, 3), "");
  EXPECT_EQ(utf8_decode(utf8_encode(cps)), cps);
}

}  // namespace
}  // namespace tw
