// Server-made ids: prefixed short ids and version-4 UUIDs; and the injectable draws.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "server/local_server.hpp"
#include "server/random.hpp"

namespace tw {
namespace {

// Checks the layout and uniqueness of generated ids, then the bounds and repeatability of the
// number generator.
TEST(ServerIds, ShortIdsAndUuidsHaveTheirLayout) {
  const std::regex short_id("^o_[0-9a-f]{10}$");
  const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 500; ++i) {
    std::string r = LocalServer::rid("o_");
    std::string u = LocalServer::uuid();
    EXPECT_TRUE(std::regex_match(r, short_id)) << r;
    EXPECT_TRUE(std::regex_match(u, uuid)) << u;
    seen.insert(r);
    seen.insert(u);
  }
  // 500 rounds insert two ids each, so 1000 entries mean no duplicates.
  EXPECT_EQ(seen.size(), 1000u);
  // Five characters of prefix plus ten hex digits.
  EXPECT_EQ(LocalServer::rid("sess_").size(), 15u);
}

TEST(ServerIds, GeneratorRangesAreBoundedAndRepeatable) {
  Rng a(7), b(7);
  for (int i = 0; i < 1000; ++i) {
    int64_t x = a.range(-3, 3);
    EXPECT_EQ(x, b.range(-3, 3));
    EXPECT_GE(x, -3);
    EXPECT_LE(x, 3);
    double u = a.unit();
    // b has to make the same draws as a, or the two sequences would drift apart.
    b.unit();
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
  EXPECT_EQ(a.range(5, 2), 5);  // an empty range answers its low end
  int calls = 0;
  // The injected callable supplies the raw draws, and one next() takes exactly one.
  Rng fixed([&calls] { return static_cast<uint64_t>(++calls); });
  fixed.next();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tw
