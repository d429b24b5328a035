// Text helpers: the system's texts filled in, and URI components percent-encoded.
#include <gtest/gtest.h>

#include <string>

#include "core/strings.hpp"

namespace tw {
namespace {

TEST(Fill, DirectivesTakeTheirValuesInOrder) {
  // The name holds directives of its own, which must come out unchanged: inserted text is not
  // scanned again.
  const std::string name = "Mo%sa %d%%";
  EXPECT_EQ(fill("%s moved in!", {name}), "Mo%sa %d%% moved in!");
  EXPECT_EQ(fill("%02d:%02d", {7, 5}), "07:05");
  EXPECT_EQ(fill("%02d", {123}), "123");
  // The width counts the sign, so -4 in three places is -04. Further down, missing values become
  // empty, unknown directives stay as written, and INT64_MIN must not be negated because its
  // positive value does not fit in 64 bits.
  EXPECT_EQ(fill("%03d", {-4}), "-04");
  EXPECT_EQ(fill("co-op +%d%%", {15}), "co-op +15%");
  EXPECT_EQ(fill("%d/%d", {3.9, -2.7}), "3/-2");
  EXPECT_EQ(fill("%s: %s", {"Ann"}), "Ann: ");
  EXPECT_EQ(fill("100%", {}), "100%");
  EXPECT_EQ(fill("%x and %", {1}), "%x and %");
  EXPECT_EQ(fill("%d coins", {"many"}), "many coins");
  EXPECT_EQ(fill("%s", {int64_t(INT64_MIN)}), "-9223372036854775808");
  EXPECT_EQ(fill("%05d", {int64_t(INT64_MIN)}), "-9223372036854775808");
}

// Encoding works byte by byte with upper-case hex, so a two-byte character gives two escapes.
TEST(Strings, PercentEncodingKeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"openid email", "openid%20email"},
      {"http://127.0.0.1:8080/a?b=c&d", "http%3A%2F%2F127.0.0.1%3A8080%2Fa%3Fb%3Dc%26d"},
      {"100%+", "100%25%2B"},
      {"\xC3\xA9", "%C3%A9"},
      {std::string("a\0b", 3), "a%00b"},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_encode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tw
