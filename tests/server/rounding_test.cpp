// Rewards round decimal halves away from zero, even where binary products fall just short.
#include <gtest/gtest.h>

#include "server_harness.hpp"

namespace tw::testing {
namespace {

TEST(RewardRounding, DecimalHalvesRoundUp) {
  auto docs = server_test_docs();
  docs["data/balance.json"]["synergy"]["min_multiplier"] = 0.5;
  ServerHarness h(docs);
  h.add_user("u1", "Ann");
  h.add_user("u2", "Bo");
  Json& w = h.add_world("w1", {"u1", "u2"});
  w["synergy"] = 16;  // multiplier 0.58
  h.s().begin_request();
  ASSERT_DOUBLE_EQ(h.s().reward_mult(w), 0.58);
  EXPECT_EQ(h.s().earn_task(w, 725), 421);  // 420.5 in decimal
  h.s().add_xp(w, "u1", 725);
  EXPECT_EQ(w["cozy_xp"], 421);
  EXPECT_EQ(h.s().earn_task(w, 1), 1);  // never below one
}

}  // namespace
}  // namespace tw::testing
