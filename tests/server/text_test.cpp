// Server text lengths and cuts count characters, and a broken UTF-8 sequence one per byte.
#include <gtest/gtest.h>

#include <string>

#include "server/text.hpp"

namespace tw {
namespace {

TEST(ServerText, LengthsAndCutsCountCharactersAndBrokenBytesOneEach) {
  struct Case {
    const char* name;
    std::string text;
    size_t length;
    std::string cut_to_2;
  } cases[] = {
      {"ascii", "abc", 3, "ab"},
      {"accents", "\xC3\xA9t\xC3\xA9", 3, "\xC3\xA9t"},
      {"cut-off sequence", "\xE2\x80" "a", 3, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"stray byte", "a\x80", 2, "a\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::length(c.text), c.length) << c.name;
    EXPECT_EQ(text::cut(c.text, 2), c.cut_to_2) << c.name;
  }
  EXPECT_EQ(text::trim("\xC2\xA0 x\xE3\x80\x80"), "x");
}

}  // namespace
}  // namespace tw
