/*
 * Drives the map, guide and away panels and compares what they show with fixed lists. The map
 * tests add more areas to the progress documents, open the panel through the HUD and reach its
 * rows by node name, down to a press that changes the area. The guide is checked twice: once
 * straight from its topic builder on a bare GameData without a HUD, and once as an opened panel.
 * In the fixtures, with_state must run before open, because it creates the HUD that open uses.
 */
#include <gtest/gtest.h>

#include "core/log.hpp"
#include "ui/panels/away_panel.hpp"
#include "ui/panels/guide_panel.hpp"
#include "ui/panels/map_panel.hpp"
#include "ui/panels/progress_fixture.hpp"
#include "world/area_view.hpp"

namespace tw {
namespace {

using uitest::ProgressTest;

// The living room's requires_feature "fence" is the reward of the Pen Fence project in
// progress_docs(), which is how the map's hint comes to name that project. The greenhouse carries
// no requirement in its document, yet its row is expected only when the world has the greenhouse
// feature.
std::map<std::string, Json> map_docs() {
  std::map<std::string, Json> d = uitest::progress_docs();
  const std::vector<std::string> grass(12, std::string(16, 'g'));
  d["data/areas/greenhouse.json"] = test::area_doc("greenhouse", uitest::room_rows(10, 8), {{"name", "Greenhouse"}});
  d["data/areas/living_room.json"] =
      test::area_doc("living_room", uitest::room_rows(10, 8), {{"name", "Living Room"}, {"requires_feature", "fence"}});
  d["data/areas/town.json"] = test::area_doc("town", grass, {{"name", "Town"}, {"available", false}}, "outdoor");
  return d;
}

class MapPanelTest : public ProgressTest {
 protected:
  MapPanelTest() : ProgressTest(map_docs()) {}
  // The partner is placed between with_state and open, so the panel is built with that place
  // already known. An empty partner_room also puts the partner offline.
  GamePanel* open_map(Json world, const std::string& partner_room) {
    with_state(std::move(world), {{"rooms", {{"attic", {{"unlocked", false}}}, {"living_room", {{"unlocked", false}}}}},
                                  {"members", Json::array({{{"user_id", "me"}, {"name", "Me"}},
                                                           {{"user_id", "p2"}, {"name", "Ana"}}})}});
    partner->online = !partner_room.empty();
    partner->room = partner_room;
    return open("map");
  }
};

TEST_F(MapPanelTest, AreasInMapOrderWithWhoIsWhereLocksAndComingSoon) {
  open_map(Json::object(), "bedroom");
  // The living room is locked as a room too, yet its hint names the project: the missing feature
  // wins over the star unlock.
  const std::vector<std::string> want = {"Bedroom",     "You are here  •  Ana is here",
                                         "Go",          "Attic",
                                         "Unlock with Cozy Stars", "Go",
                                         "Kitchen",     "Go",
                                         "Living Room", "Build the Pen Fence project",
                                         "Go",          "Farm",
                                         "Go",          "Town",
                                         "Coming soon", "Go"};
  EXPECT_EQ(texts(), want);
  struct Case {
    const char* row;
    bool disabled;
  };
  // Go is disabled for the area the player stands in as well as for locked and unavailable ones,
  // which leaves the kitchen and the farm.
  for (const Case c : {Case{"Area_bedroom", true}, Case{"Area_attic", true}, Case{"Area_kitchen", false},
                       Case{"Area_living_room", true}, Case{"Area_farm", false}, Case{"Area_town", true}}) {
    auto* go = dynamic_cast<ui::Button*>(named(c.row)->find_child("Go"));
    ASSERT_NE(go, nullptr) << c.row;
    EXPECT_EQ(go->disabled(), c.disabled) << c.row;
  }
}

TEST_F(MapPanelTest, ThePartnerInAnUnavailableAreaStillReadsComingSoonAndGoTravelsThere) {
  open_map({{"features", {{"greenhouse", true}}}}, "town");
  EXPECT_TRUE(shows("Greenhouse"));
  // Town is unavailable, so "Coming soon" takes the place of Ana's name although she is online
  // there.
  EXPECT_FALSE(shows("Ana is here"));
  EXPECT_TRUE(shows("Coming soon"));
  EXPECT_TRUE(shows("You are here"));

  dynamic_cast<ui::Button*>(named("Area_farm")->find_child("Go"))->press();
  // A second of frames lets the panel close and the HUD swap in the new area before either is
  // checked.
  f.h.advance(1.0);
  EXPECT_EQ(hud->current_panel(), nullptr);
  ASSERT_NE(hud->area(), nullptr);
  EXPECT_EQ(hud->area()->key, "farm");
}

TEST(Guide, ElevenTopicsInOrderWithTheirLineCountsAndTheBalanceInWholeHours) {
  GameData gd;
  // The sink is shared by the whole process, so it is silenced just for this load of a single
  // document and put back right after.
  auto old = log::set_sink([](log::Level, const std::string&) {});
  gd.load_documents({{"data/balance.json",
                      {{"energy", {{"drain_minutes", 150}, {"sleep_seconds", 25}}},
                       {"hunger", {{"empty_minutes", 200}}},
                       {"water", {{"can_capacity", 9}}},
                       {"inventory", {{"bag_kinds", 12}, {"bag_per_kind", 3}}}}}});
  log::set_sink(old);
  const std::vector<GuidePanel::Topic> topics = GuidePanel::topics(gd);
  struct Row {
    const char* icon;
    const char* heading;
    size_t lines;
  };
  const Row rows[] = {{"hoe", "Growing crops", 7},    {"leaf", "Fruit trees", 3},
                      {"sell", "Selling and money", 4}, {"paw", "Animals", 7},
                      {"moon", "Keeping them safe", 3}, {"sleepy", "Energy and food", 5},
                      {"heart", "Together", 3},        {"coin", "Buildings and upkeep", 4},
                      {"bag", "Your bag", 3},          {"info", "Your account", 1},
                      {"quest", "Tasks and the Life Book", 2}};
  // Has to hold before the loop and says(), which index topics directly.
  ASSERT_EQ(topics.size(), 11u);
  for (size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(topics[i].icon, rows[i].icon);
    EXPECT_EQ(topics[i].heading, rows[i].heading);
    EXPECT_EQ(topics[i].lines.size(), rows[i].lines) << rows[i].heading;
  }
  auto says = [&](size_t topic, const std::string& part) {
    for (const std::string& l : topics[topic].lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  };
  // 150 minutes are 2.5 hours and read as 2, 200 minutes are 3.33 and read as 3, so a half hour is
  // not rounded up. The indexes follow the rows above: 5 is "Energy and food", 0 "Growing crops",
  // 8 "Your bag".
  EXPECT_TRUE(says(5, "about 2 hours of play"));
  EXPECT_TRUE(says(5, "25 seconds"));
  EXPECT_TRUE(says(5, "about 3 hours, and then"));
  EXPECT_TRUE(says(5, "8 hours"));
  EXPECT_TRUE(says(0, "it holds 9 waterings"));
  EXPECT_TRUE(says(0, "You start with 6 plots"));
  EXPECT_TRUE(says(0, "the greenhouse's 10 plots"));
  EXPECT_TRUE(says(8, "12 kinds of things, 3 of each"));
}

class GuideAwayTest : public ProgressTest {};

TEST_F(GuideAwayTest, TheGuideShowsBulletedLinesAndTheAwaySummaryARowPerItemThenLetsGo) {
  with_state(Json::object());
  open("guide");
  const std::vector<std::string> t = texts();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t[0], "Growing crops");
  // With a start position of 0, rfind can match only at the beginning, so a result of 0 means the
  // line starts with the bullet.
  EXPECT_EQ(t[1].rfind("•  ", 0), 0u);

  // The first item has no icon and must still get its row.
  Json items = Json::array({{{"text", "Ana watered the crops."}}, {{"icon", "coin"}, {"text", "You earned 20 coins."}}});
  GamePanel* away = open("away", {{"items", items}});
  ASSERT_NE(away, nullptr);
  EXPECT_EQ(away->title_text, "While you were away...");
  EXPECT_EQ(texts(), std::vector<std::string>({"Ana watered the crops.", "You earned 20 coins.", "Let's go"}));
  button("Let's go")->press();
  f.h.step(2);
  EXPECT_EQ(hud->current_panel(), nullptr);
}

}  // namespace
}  // namespace tw
