/*
 * Feeds hand-built quest rows into the game state, opens the quest panel on them and checks the
 * texts, buttons, requests, sounds and toasts that follow. The reward text is checked by a direct
 * call; the panel tests set the state with with_state first and open the panel after it. A press
 * that sends a request is followed by settle() before its effects are read, and a patched state or
 * changed tab by two steps.
 */
#include "ui/panels/quest_panel.hpp"

#include <gtest/gtest.h>

#include "ui/panels/progress_fixture.hpp"

namespace tw {
namespace {

using uitest::ProgressTest;

// The two timestamps are added only when their flag is set, since progress equal to target does
// not set them. A row that is done but not claimed is the kind that offers Collect.
Json quest(const std::string& id, const std::string& kind, int progress, int target, bool done, bool claimed) {
  Json q = {{"quest_id", id}, {"kind", kind}, {"period", "2026-12-30"}, {"progress", progress}, {"target", target}};
  if (done) q["completed_at"] = 1.7e9;
  if (claimed) q["claimed_at"] = 1.7e9;
  return q;
}

TEST(QuestRewards, CoinsAndStarsAreJoinedAndOneStarIsSingular) {
  struct Case {
    Json reward;
    const char* text;
  };
  // A zero amount drops out together with its separator: 0 coins and 3 stars read "3 stars".
  const Case cases[] = {
      {{{"coins", 25}}, "25 coins"},
      {{{"cozy_stars", 1}}, "1 star"},
      {{{"cozy_stars", 2}}, "2 stars"},
      {{{"coins", 0}, {"cozy_stars", 3}}, "3 stars"},
      {{{"coins", 10}, {"cozy_stars", 2}}, "10 coins, 2 stars"},
      {Json::object(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuestPanel::rewards_text(c.reward), c.text) << c.reward.dump();
}

class QuestPanelTest : public ProgressTest {};

TEST_F(QuestPanelTest, TodaysRowsShowProgressClaimsAndABonusThatWaitsForEveryGoal) {
  // The id "gone" has no row in the expected texts and is not counted either: of the other four
  // quests three are done, so the bonus reads (3/4) and not (4/5). Claiming plays no part in the
  // count, as only d_water is claimed.
  Json quests = Json::array({quest("d_water", "daily", 6, 6, true, true), quest("d_plant", "daily", 4, 4, true, false),
                             quest("d_till", "daily", 1, 2, false, false), quest("gone", "daily", 1, 1, true, false),
                             quest("d_sell", "daily", 3, 3, true, false)});
  with_state(Json::object(), {{"quests", quests}});
  open("quests");
  const std::vector<std::string> t = texts();
  const std::vector<std::string> want = {"Optional little goals. Skipping a day never costs anything.",
                                         "Water crops",
                                         "6 / 6   •   25 coins",
                                         "Done!",
                                         "Plant seeds",
                                         "4 / 4   •   1 star",
                                         "Collect",
                                         "Till plots",
                                         "1 / 2   •   10 coins, 2 stars",
                                         "Sell things",
                                         "3 / 3   •   5 coins",
                                         "Collect",
                                         "Daily bonus",
                                         "Finish all of today's goals: 30 coins + 1 star",
                                         "Collect (3/4)"};
  EXPECT_EQ(t, want);
  ASSERT_NE(button("Collect (3/4)"), nullptr);
  EXPECT_TRUE(button("Collect (3/4)")->disabled());

  // Cleared so that a level_up found below can only come from the press.
  sounds.clear();
  // Two rows offer Collect; the payload below is d_plant's, so the lookup takes the first in row
  // order.
  button("Collect")->press();
  settle();
  ASSERT_EQ(backend->sent.size(), 1u);
  EXPECT_EQ(backend->sent[0].action, "claim_quest");
  EXPECT_EQ(backend->sent[0].payload, Json({{"quest", "d_plant"}, {"period", "2026-12-30"}}));
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "level_up"), sounds.end());
}

TEST_F(QuestPanelTest, AllDoneEnablesTheBonusAndItsClaimToastsWhileAClaimedBonusReadsCollected) {
  Json quests = Json::array({quest("d_water", "daily", 6, 6, true, true), quest("d_plant", "daily", 4, 4, true, true)});
  with_state(Json::object(), {{"quests", quests}});
  open("quests");
  ui::Button* bonus = button("Collect (2/2)");
  ASSERT_NE(bonus, nullptr);
  EXPECT_FALSE(bonus->disabled());
  bonus->press();
  settle();
  ASSERT_EQ(backend->sent.size(), 1u);
  EXPECT_EQ(backend->sent[0].action, "claim_daily_bonus");
  ASSERT_EQ(link.successes.size(), 1u);
  EXPECT_EQ(link.successes[0].text, "Daily bonus collected!");

  // The claimed flag arrives as a state patch. The button is looked up anew afterwards because it
  // is gone from the panel, so bonus must not be used past this point.
  f.world.apply_patch({{"quests", quests}, {"daily_bonus_claimed", true}});
  f.h.step(2);
  EXPECT_TRUE(shows("Collected"));
  EXPECT_EQ(button("Collect (2/2)"), nullptr);
}

TEST_F(QuestPanelTest, AnEmptyPeriodSaysSoWithoutABonusRowAndTheTabHighlightMoves) {
  with_state(Json::object(), {{"quests", Json::array({quest("w_cook", "weekly", 1, 5, false, false)})}});
  GamePanel* p = open("quests");
  ASSERT_NE(p, nullptr);
  // Today has no rows at all.
  EXPECT_EQ(texts(), std::vector<std::string>({"Optional little goals. Skipping a day never costs anything.",
                                                "Nothing here right now."}));
  ui::Button* week = button("This week");
  ASSERT_NE(week, nullptr);
  week->press();
  f.h.step(2);
  EXPECT_EQ(button("This week")->theme_type_variation(), "PrimaryButton");
  EXPECT_EQ(button("Today")->theme_type_variation(), "");
  // The line about optional goals is part of Today's list; neither This week nor Together shows
  // it.
  EXPECT_EQ(texts(), std::vector<std::string>({"Cook meals", "1 / 5   •   50 coins"}));
  button("Together")->press();
  f.h.step(2);
  EXPECT_EQ(texts(), std::vector<std::string>({"Nothing here right now."}));
}

}  // namespace
}  // namespace tw
