// Every game action of the dispatch table has a handler.
#include <gtest/gtest.h>

#include "server_harness.hpp"

namespace tw::testing {
namespace {

TEST(DispatchTable, EveryActionHasAHandler) {
  const char* actions[] = {
      "store", "retrieve", "energy", "heal", "pay_upkeep", "repair", "gate", "uproot", "till", "untill",
      "clear_obstacle", "plant", "water", "harvest", "clear_plot", "fetch_water", "sell", "buy", "visit",
      "place", "move", "pickup", "move_building", "assist", "style", "clean", "forage", "feed_animal",
      "water_animal", "pet_animal", "collect_product", "name_animal", "place_animal", "cook_start",
      "cook_join", "cook_collect", "eat", "rest", "couple_request", "couple_action", "contribute",
      "claim_quest", "claim_daily_bonus", "claim_chapter", "unlock", "note", "save_memory", "debug"};
  static_assert(sizeof actions / sizeof actions[0] == 48);
  ServerHarness h;
  for (const char* a : actions) EXPECT_NE(h.s().actions().action(a), nullptr) << a;
  // A well-formed name without a handler still answers unknown_action.
  h.add_user("u1", "Ann");
  h.add_world("w1", {"u1"});
  EXPECT_EQ(h.act("u1", "dance")["error"], "unknown_action");
}

}  // namespace
}  // namespace tw::testing
