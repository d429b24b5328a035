/*
 * Checks the upkeep panel: names and time spans by direct calls, then the sections for storm
 * damage, running repairs and paid upkeep. The fixture supplies fees and repair costs, and each
 * panel test sets world and sections before opening. Times are given relative to the fixture's
 * clock, so remaining times come out exact. Answers are stored per action here and must be in
 * place before the press that needs them.
 */
#include "ui/panels/upkeep_panel.hpp"

#include <gtest/gtest.h>

#include "ui/panels/progress_fixture.hpp"

namespace tw {
namespace {

using uitest::ProgressTest;

TEST(BuildingNames, TheFourBuildingsByTheTableAndAnyOtherIdInCapitalisedWords) {
  struct Case {
    const char* id;
    const char* name;
    const char* does;
  };
  // An id outside the table is split at underscores and each word gets one capital with the rest
  // in lower case, so "BIG_old_SHED" becomes "Big Old Shed"; its purpose is just "works".
  const Case cases[] = {{"feed_mill", "Feed Mill", "makes animal feed"},
                        {"workshop", "Workshop", "crafts garden decorations"},
                        {"barn", "Barn", "houses more animals and your sheep"},
                        {"greenhouse", "Greenhouse", "grows any crop in any season"},
                        {"old_mill", "Old Mill", "works"},
                        {"BIG_old_SHED", "Big Old Shed", "works"}};
  for (const Case& c : cases) {
    EXPECT_EQ(UpkeepPanel::building_name(c.id), c.name);
    EXPECT_EQ(UpkeepPanel::building_does(c.id), c.does);
  }
}

TEST(UpkeepSpans, HoursBelowADayElseRoundedDays) {
  struct Case {
    double seconds;
    const char* text;
  };
  // From 24 hours on the span is rounded to the nearest day, halves upward: 30 hours are 1.25 days
  // and read "1 day", 36 hours are 1.5 and read "2 days".
  const Case cases[] = {{21600, "6h"}, {86400, "1 day"}, {259200, "3 days"}, {82800, "23h"}, {30 * 3600, "1 day"},
                        {36 * 3600, "2 days"}};
  for (const Case& c : cases) EXPECT_EQ(UpkeepPanel::span_text(c.seconds), c.text) << c.seconds;
}

// The constructor fills the balance tables before a test body runs, so a test can still replace
// them before it opens the panel. The greenhouse has no "hours" entry, and its repair then takes
// one hour.
class UpkeepPanelTest : public ProgressTest {
 protected:
  UpkeepPanelTest() {
    f.data.balance["upkeep"] = {{"fees", {{"feed_mill", 5}, {"barn", 8}}}};
    f.data.balance["storms"] = {{"repairs",
                                 {{"barn", {{"coins", 40}, {"wood", 5}, {"hours", 2}}},
                                  {"greenhouse", {{"coins", 30}, {"wood", 3}}}}}};
  }
  double now() const { return f.clock.now(); }
  GamePanel* open_upkeep(Json world, Json sections, Json args = Json::object()) {
    // Overwrites any features in the world passed in, so a caller cannot add its own through this
    // helper.
    world["features"] = {{"barn", true}, {"greenhouse", true}};
    with_state(std::move(world), std::move(sections));
    return open("upkeep", args);
  }
};

TEST_F(UpkeepPanelTest, TheArgumentsDamagedBuildingComesFirstAndTintedUnderStormDamage) {
  // An empty damage entry means damaged with no repair begun. Four wood cover the greenhouse's 3
  // but not the barn's 5, while 100 coins pay for either, so only wood separates the two buttons.
  open_upkeep({{"coins", 100}},
              {{"damage", {{"barn", Json::object()}, {"greenhouse", Json::object()}}},
               {"inventory", {{"wood", 4}}},
               {"upkeep", {{"feed_mill", now() + 3600}, {"barn", now() + 3600}}}},
              {{"building", "greenhouse"}});
  const std::vector<std::string> t = texts();
  // Guards the slice below, which would otherwise run past the end of a shorter list. The slice
  // skips the introduction at index 0, which is checked by its beginning alone.
  ASSERT_GE(t.size(), 12u);
  const std::vector<std::string> head(t.begin() + 1, t.begin() + 12);
  const std::vector<std::string> want = {
      "STORM DAMAGE",
      "Greenhouse: damaged by the storm",
      "It's stopped until it's fixed. Repairing takes 1h 00m.",
      "Repair: 30 coins + 3 wood",
      "Go inside",
      "Barn: damaged by the storm",
      "It's stopped until it's fixed. Repairing takes 2h 00m.",
      "Repair: 40 coins + 5 wood",
      "UPKEEP",
      "Feed Mill  (5 coins a game day)",
      "It makes animal feed.  Paid for 1h 00m more"};
  EXPECT_EQ(head, want);
  EXPECT_EQ(t[0].rfind("Your buildings need a few coins each game day (a game day is 30m of real time)", 0), 0u);
  auto* gh = dynamic_cast<ui::Control*>(named("Repair_greenhouse"));
  auto* barn = dynamic_cast<ui::Control*>(named("Repair_barn"));
  // Green slightly below 1 marks the building named in the arguments; the barn is just as damaged
  // but keeps its plain colour.
  EXPECT_FLOAT_EQ(gh->modulate().g, 0.93f);
  EXPECT_FLOAT_EQ(barn->modulate().g, 1.0f);
  // Enough coins for the greenhouse but too little wood for the barn.
  auto* fix_barn = dynamic_cast<ui::Button*>(named("RepairButtons_barn")->find_child("Repair"));
  auto* fix_gh = dynamic_cast<ui::Button*>(named("RepairButtons_greenhouse")->find_child("Repair"));
  EXPECT_TRUE(fix_barn->disabled());
  EXPECT_FALSE(fix_gh->disabled());
  EXPECT_EQ(fix_gh->tooltip(),
            "You have 100 coins and 4 wood. Wood comes from chopping trees, fallen branches or the General Store.");
  EXPECT_EQ(named("RepairButtons_barn")->find_child("GoInside"), nullptr);

  // The end of the repair lies 3600 seconds ahead, which the message turns into "1h 00m".
  backend->answers["repair"] = {{"ok", true}, {"result", {{"repair_until", now() + 3600}}}};
  fix_gh->press();
  settle();
  ASSERT_EQ(backend->sent.size(), 1u);
  EXPECT_EQ(backend->sent[0].payload, Json({{"building", "greenhouse"}}));
  ASSERT_EQ(link.successes.size(), 1u);
  EXPECT_EQ(link.successes[0].text, "Repairs on the greenhouse have started: it'll be working again in 1h 00m.");
}

TEST_F(UpkeepPanelTest, WithoutDamageNoSectionsAndTooFewCoinsDisableEveryPaymentOfAStoppedBuilding) {
  // The feed mill has no paid-until time and so counts as stopped, while the barn is paid for two
  // more hours.
  open_upkeep({{"coins", 30}}, {{"upkeep", {{"barn", now() + 7200}}}});
  EXPECT_FALSE(shows("STORM DAMAGE"));
  EXPECT_FALSE(shows("UPKEEP"));
  EXPECT_TRUE(shows("It makes animal feed.  Stopped: pay to start it again"));
  EXPECT_TRUE(shows("It houses more animals and your sheep.  Paid for 2h 00m more"));
  struct Case {
    const char* row;
    const char* text;
    const char* tooltip;
    bool primary;
  };
  // A game day lasts 30 minutes, so 6 hours are 12 game days: 60 coins at the feed mill's fee of 5
  // and 96 at the barn's 8. Even the cheapest exceeds the 30 coins held. Only the stopped
  // building's buttons get the primary style.
  const Case cases[] = {{"Pay_feed_mill", "6h  60", "Pay 60 coins for 12 game days", true},
                        {"Pay_feed_mill", "1 day  240", "Pay 240 coins for 48 game days", true},
                        {"Pay_feed_mill", "3 days  720", "Pay 720 coins for 144 game days", true},
                        {"Pay_barn", "6h  96", "Pay 96 coins for 12 game days", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui::Button* b = uitest::ProgressTest::find_button(named(c.row), c.text);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->disabled());
    EXPECT_EQ(b->tooltip(), c.tooltip);
    EXPECT_EQ(b->theme_type_variation() == "PrimaryButton", c.primary);
  }
}

TEST_F(UpkeepPanelTest, ARepairUnderWayShowsOnlyItsTimeAndPayingToastsTheCost) {
  // A repair_until in the future means the repair is running, so the row of repair buttons is left
  // out altogether.
  open_upkeep({{"coins", 100}}, {{"damage", {{"barn", {{"repair_until", now() + 7200}}}}}});
  EXPECT_TRUE(shows("Barn: being repaired"));
  EXPECT_TRUE(shows("Working again in 2h 00m."));
  EXPECT_EQ(named("RepairButtons_barn"), nullptr);

  backend->answers["pay_upkeep"] = {{"ok", true}, {"result", {{"cost", 60}}}};
  ui::Button* pay = uitest::ProgressTest::find_button(named("Pay_feed_mill"), "6h  60");
  ASSERT_FALSE(pay->disabled());
  pay->press();
  settle();
  ASSERT_EQ(backend->sent.size(), 1u);
  // The request counts game days, not hours: the 6h choice sends 12.
  EXPECT_EQ(backend->sent[0].payload, Json({{"building", "feed_mill"}, {"days", 12}}));
  ASSERT_EQ(link.successes.size(), 1u);
  EXPECT_EQ(link.successes[0].text, "Feed Mill paid up (60 coins).");
}

TEST_F(UpkeepPanelTest, NoBuildingWithAFeeBuiltSaysSo) {
  // Replaces the fixture's fees as a whole. The workshop is the only building left with a fee, and
  // the empty world state does not have it built.
  f.data.balance["upkeep"] = {{"fees", {{"workshop", 5}}}};
  with_state(Json::object());
  open("upkeep");
  EXPECT_TRUE(shows("No buildings with upkeep yet."));
}

}  // namespace
}  // namespace tw
