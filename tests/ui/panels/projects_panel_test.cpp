/*
 * Tests the projects panel from the amount it offers to what follows an answered contribution. The
 * arithmetic is checked on its own through give_amount(); the other tests open the panel over a
 * prepared world and read its texts and button states. In the last one the scripted answer alone
 * decides whether the hidden panel comes back or goes away.
 */
#include "ui/panels/projects_panel.hpp"

#include <gtest/gtest.h>

#include "ui/panels/progress_fixture.hpp"

namespace tw {
namespace {

using uitest::ProgressTest;

TEST(ProjectGive, IsWhatIsHeldUpToWhatIsMissing) {
  struct Case {
    int64_t held, need, have, give;
  };
  // The amount is the smaller of held and need - have. With 500 - 300 = 200 missing, holding 120
  // gives all 120 and holding 900 gives 200; nothing held or nothing missing gives 0.
  const Case cases[] = {{120, 500, 300, 120}, {900, 500, 300, 200}, {0, 500, 300, 0}, {5, 20, 20, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ProjectsPanel::give_amount(c.held, c.need, c.have), c.give) << c.held << " " << c.need << " " << c.have;
}

class ProjectsPanelTest : public ProgressTest {
 protected:
  // Coins come from the world fields, while the empty inventory means that no wood is held. The
  // contributors' 280 and 20 add up to the default 300 coins and stay fixed when a test passes
  // other contributions.
  GamePanel* open_projects(Json world = {{"coins", 120}}, Json contributions = {{"coins", 300}}) {
    Json me = {{"user_id", "me"}, {"name", "Me"}};
    Json partner = {{"user_id", "p2"}, {"name", "Ana"}};
    Json row = {{"project_id", "fence"},
                {"contributions", contributions},
                {"contributors", {{"me", 280}, {"p2", 20}}}};
    with_state(std::move(world),
               {{"members", Json::array({me, partner})}, {"projects", Json::array({row})}, {"inventory", Json::object()}});
    return open("projects");
  }
};

TEST_F(ProjectsPanelTest, ProjectsInOrderWithWhatTheyNeedTheOfferedAmountsAndWhoChippedIn) {
  open_projects();
  // The barn (order 2) comes before the orchard (order 3) and, being unavailable, lists no
  // requirements. With 120 coins held, the fence, which lacks 200, is offered 120 and the orchard
  // only its 50. No wood is held, so that button reads plain "Add" and is disabled.
  const std::vector<std::string> want = {"Building upkeep",
                                         "Your buildings need a few coins each game day to keep working",
                                         "Upkeep",
                                         "PEN FENCE",
                                         "A fence.",
                                         "Coins  300 / 500",
                                         "Add 120",
                                         "Wood  0 / 20",
                                         "Add",
                                         "Chipped in: You 280, Ana 20",
                                         "BARN  •  coming soon",
                                         "Later.",
                                         "ORCHARD",
                                         "Trees.",
                                         "Coins  0 / 50",
                                         "Add 50"};
  EXPECT_EQ(texts(), want);
  EXPECT_FALSE(button("Add 120")->disabled());
  EXPECT_TRUE(button("Add")->disabled());
  EXPECT_EQ(button("Upkeep")->theme_type_variation(), "");
}

TEST_F(ProjectsPanelTest, AFinishedProjectShowsNoRequirementsAndAStoppedBuildingMakesUpkeepPrimary) {
  // The feed mill is always built; with a fee and no payment it has stopped.
  f.data.balance["upkeep"] = {{"fees", {{"feed_mill", 5}}}};
  Json me = {{"user_id", "me"}, {"name", "Me"}};
  // The row has completed_at but no contributions, so a finished project must drop its coins line
  // rather than show 0 / 500.
  with_state({{"coins", 10}}, {{"projects", Json::array({{{"project_id", "fence"}, {"completed_at", 1.7e9}}})}});
  open("projects");
  EXPECT_TRUE(shows("Stopped: Feed Mill"));
  EXPECT_EQ(button("Upkeep")->theme_type_variation(), "PrimaryButton");
  EXPECT_TRUE(shows("PEN FENCE  •  finished!"));
  EXPECT_FALSE(shows("Coins  0 / 500"));
  button("Upkeep")->press();
  f.h.step(2);
  ASSERT_NE(hud->current_panel(), nullptr);
  EXPECT_EQ(hud->current_panel()->name(), "UpkeepPanel");
}

TEST_F(ProjectsPanelTest, AContributionHidesThePanelWhileBuildingAndReturnsUnlessItFinishedTheProject) {
  struct Case {
    bool completed;
    bool back;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.completed ? "completed" : "not completed");
    // Both rounds share one fixture, so the records of the first must not leak into the second.
    backend->sent.clear();
    sounds.clear();
    link.successes.clear();
    backend->answers["contribute"] = {{"ok", true}, {"result", {{"completed", c.completed}}}};
    Ref<GamePanel> p(open_projects());
    ASSERT_TRUE(p);
    // Cleared again after opening, so that the sounds found below come from the press or later.
    sounds.clear();
    button("Add 120")->press();
    f.h.step();
    EXPECT_TRUE(p->in_task());
    EXPECT_FALSE(p->visible());
    ASSERT_EQ(backend->sent.size(), 1u);
    EXPECT_EQ(backend->sent[0].action, "contribute");
    EXPECT_EQ(backend->sent[0].payload, Json({{"project", "fence"}, {"resource", "coins"}, {"qty", 120}}));
    // The two waits look about 0.2 seconds before and after the end of the pause: in both cases
    // the panel is still hidden at first, and only then do they part.
    f.h.advance(ProjectsPanel::AFTER_ANSWER_SECONDS - 0.2);
    EXPECT_TRUE(p && !p->visible());
    f.h.advance(0.4);
    // A panel that is gone, hidden or closing counts as not back, so the check does not depend on
    // how far the removal has got.
    EXPECT_EQ(bool(p) && p->visible() && !p->closing(), c.back);
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "coin"), sounds.end());
    if (c.completed) {
      ASSERT_EQ(link.successes.size(), 1u);
      EXPECT_EQ(link.successes[0].text, "You built the Pen Fence together!");
      EXPECT_NE(std::find(sounds.begin(), sounds.end(), "level_up"), sounds.end());
    } else {
      EXPECT_TRUE(link.successes.empty());
    }
    // open_projects() opens a new HUD each round, so the nodes of this one are removed first.
    Node* root = f.h.root();
    while (!root->children().empty()) root->remove_child(root->children().back().get());
  }
}

}  // namespace
}  // namespace tw
