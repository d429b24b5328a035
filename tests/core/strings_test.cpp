#include <gtest/gtest.h>

#include "core/strings.hpp"

namespace tw {
namespace {

TEST(Fill, DirectivesTakeTheirValuesInOrder) {
  const std::string name = "Mo%sa %d%%";
  EXPECT_EQ(fill("%s moved in!", {name}), "Mo%sa %d%% moved in!");
  EXPECT_EQ(fill("%02d:%02d", {7, 5}), "07:05");
  EXPECT_EQ(fill("%02d", {123}), "123");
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

}  // namespace
}  // namespace tw
