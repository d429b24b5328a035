/*
 * Follows a room's spots from the state record to what the player sees: prompt, icon, picture, the
 * tap, the server's answer and the fading out. Most tests set the spots, open the bedroom and then
 * call a spot node directly, reading the outcome from the recorded interface, the sent actions and
 * the floating texts. Answers must be set before the call that sends the action, and a few steps
 * must pass before their effects can be read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/sprite.hpp"
#include "house_fixture.hpp"

namespace tw::housetest {
namespace {

TEST_F(HouseTest, ASpotNamesItsChoreAndItsTool) {
  struct Case {
    const char* type;
    const char* prompt;
    const char* icon;
  };
  // The icon is the tool if there is one, otherwise a leaf for forage and a sparkle for dirt. The
  // last type has no document at all and falls back to a general cleaning prompt.
  const Case cases[] = {
      {"dust_bunny", "Clean the dust bunny", "broom"},
      {"crumbs", "Clean the crumbs", "sparkle"},
      {"berries", "Gather wild berries", "leaf"},
      {"unheard_of", "Clean the mess", "sparkle"},
  };
  Json spots = Json::array();
  for (size_t i = 0; i < std::size(cases); ++i) spots.push_back(spot("s" + std::to_string(i), cases[i].type, 2 + int64_t(i), 3));
  set_room(Json::array(), spots);
  open();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SpotNode* s = spot_node("s" + std::to_string(i));
    ASSERT_NE(s, nullptr) << cases[i].type;
    EXPECT_EQ(s->name(), "Spot_s" + std::to_string(i));
    EXPECT_EQ(s->get_prompt(), cases[i].prompt);
    EXPECT_EQ(s->get_icon(), cases[i].icon);
  }
  SpotNode* first = spot_node("s0");
  // Spot s0 is in cell 2,3 of 16-pixel cells: x is 2 * 16 + 8 = 40, the middle, and y is 3 * 16 +
  // 15 = 63, just above the cell's lower edge.
  EXPECT_EQ(first->position(), (Vec2{40.0f, 63.0f}));
  EXPECT_EQ(first->sprite()->texture().id, picture("assets/sprites/spots/dust_bunny.png"));
  EXPECT_EQ(spot_node("s1")->sprite()->texture().id, picture("assets/sprites/spots/crumbs.png"))
      << "the type names the picture without a sprite of its own";
}

TEST_F(HouseTest, ADirtSpotWithoutItsToolWarnsAndOpensNothingWithItOpensTheCleaningGame) {
  set_room(Json::array(), {spot("s1", "dust_bunny", 3, 3), spot("s2", "crumbs", 5, 3)});
  open();
  // The bag is empty here, so the tap ends at the warning: no game opens and no action is sent.
  spot_node("s1")->interact(*player());
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0].text, "You'll need a broom for that.");
  EXPECT_TRUE(ui.opened.empty());
  EXPECT_TRUE(net->log.sent.empty());

  ui.warnings.clear();
  // Crumbs need no tool and open at once. The broom is added only after that, which is why s2
  // comes before s1 in the opened list.
  spot_node("s2")->interact(*p);
  f.world.apply_patch({{"inventory", {{"broom", 1}}}}, -1, false);
  spot_node("s1")->interact(*p);
  EXPECT_TRUE(ui.warnings.empty());
  EXPECT_EQ(ui.opened, (std::vector<std::string>{"clean", "clean"}));
  EXPECT_EQ(ui.opened_args[0], (Json{{"spot", "s2"}, {"room", "bedroom"}}));
  EXPECT_EQ(jstr(ui.opened_args[1], "spot"), "s1");
  EXPECT_TRUE(net->log.sent.empty()) << "the game sends the cleaning, not the tap";
}

TEST_F(HouseTest, GatheringAForageSpotFloatsOneTextPerItemAtOnePlace) {
  set_room(Json::array(), {spot("f1", "berries", 4, 4)});
  open();
  net->log.answers["forage"] = {{"ok", true}, {"result", {{"gives", {{"berry", 2}, {"stick", 1}}}}}};
  spot_node("f1")->interact(*player());
  // The answer arrives through the scheduler, not inside interact, so the texts need these steps.
  f.h.step(2);
  ASSERT_EQ(net->names(), std::vector<std::string>{"forage"});
  EXPECT_EQ(net->log.sent[0].payload, (Json{{"room", "bedroom"}, {"spot", "f1"}}));
  EXPECT_EQ(float_texts(), (std::vector<std::string>{"+2 Berry", "+1 Stick"}));
  std::vector<Vec2> at;
  // Collects the places in the same order as float_texts, to compare them pairwise.
  for (const auto& c : a->entities->children())
    if (c->name() == "FloatText") at.push_back(static_cast<Node2D*>(c.get())->position());
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0], at[1]);
  EXPECT_TRUE(ui.events.empty()) << "gathering is no cleaning";
}

TEST_F(HouseTest, ACleaningAnswerFloatsTheCoinsAndTheStarAndReportsTheChore) {
  struct Case {
    Json result;
    const char* text;
    bool together;
  };
  // The star is named only when it was given, the co-op message needs a coop entry that is not
  // null, and an empty result still reads as 0 coins.
  const Case cases[] = {
      {{{"coins", 5}, {"star", true}, {"coop", {{"star", 1}}}}, "+5 coins  +1 star", true},
      {{{"coins", 3}, {"star", false}, {"coop", nullptr}}, "+3 coins", false},
      {Json::object(), "+0 coins", false},
  };
  set_room(Json::array(), {spot("c1", "crumbs", 4, 4)});
  open();
  for (const Case& c : cases) {
    ui.successes.clear();
    ui.events.clear();
    net->log.answers["clean"] = {{"ok", true}, {"result", c.result}};
    // Confirms directly, without playing the cleaning game that a tap would open.
    spot_node("c1")->_confirm();
    f.h.step(2);
    const std::vector<std::string> texts = float_texts();
    ASSERT_FALSE(texts.empty()) << c.text;
    // Texts from the earlier rounds may still be floating, so only the newest is compared.
    EXPECT_EQ(texts.back(), c.text);
    EXPECT_EQ(ui.successes.size(), c.together ? 1u : 0u) << c.text;
    if (c.together) {
      EXPECT_EQ(ui.successes[0].text, "Cleaning together! Co-op bonus star.");
      EXPECT_EQ(ui.successes[0].icon, "heart");
    }
    EXPECT_EQ(ui.events, std::vector<std::string>{"clean"});
  }
  EXPECT_EQ(net->log.sent.back().payload, (Json{{"room", "bedroom"}, {"spot", "c1"}}));

  // A refusal shows nothing of its own (the gateway toasts it).
  run(2.0);
  // The two seconds before this let the old texts disappear; otherwise the empty list expected
  // below would prove nothing.
  ui.events.clear();
  net->log.answers["clean"] = {{"ok", false}, {"error", "no_spot"}};
  spot_node("c1")->_confirm();
  f.h.step(2);
  EXPECT_TRUE(float_texts().empty());
  EXPECT_TRUE(ui.events.empty());
}

TEST_F(HouseTest, ASpotGoneFromTheRecordFadesAwayWhileTheOthersStay) {
  set_room(Json::array(), {spot("s1", "crumbs", 3, 3), spot("s2", "crumbs", 5, 3)});
  open();
  // The Ref notices when the node is destroyed, where a plain pointer would dangle after the fade.
  Ref<SpotNode> gone(spot_node("s1"));
  SpotNode* kept = spot_node("s2");
  // The list in a patch stands for all spots of the room, so leaving s1 out removes it.
  f.world.apply_patch({{"rooms", {{"bedroom", {{"spots", {spot("s2", "crumbs", 5, 3)}}}}}}}, -1, false);
  f.h.step();
  ASSERT_TRUE(gone.alive()) << "it fades first";
  EXPECT_TRUE(gone->vanishing());
  // The view forgets the spot at once although its node lives on for the fade.
  EXPECT_EQ(spot_node("s1"), nullptr);
  EXPECT_EQ(spot_node("s2"), kept) << "a known spot is left as it is";
  run(0.3);
  EXPECT_FALSE(gone.alive());
  // A room record without a list of spots has none.
  f.world.apply_patch({{"rooms", {{"bedroom", {{"unlocked", true}}}}}}, -1, false);
  f.world.room_changed.emit("bedroom");
  f.h.step();
  EXPECT_TRUE(a->spots_view->nodes.empty());
}

TEST_F(HouseTest, OnlyAForageSpotBobsAndNotWithReducedMotion) {
  set_room(Json::array(), {spot("f1", "berries", 3, 3), spot("d1", "crumbs", 5, 3)});
  f.use_settings();
  open();
  // Lowest and highest sprite y over 90 steps, one and a half seconds. The starting values lie far
  // outside, so the first sample replaces both.
  auto spread = [&](const char* id) {
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 90; ++i) {
      f.h.step();
      const float y = spot_node(id)->sprite()->position().y;
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
    return std::make_pair(lo, hi);
  };
  const auto forage = spread("f1");
  EXPECT_GT(forage.second - forage.first, 0.3f);
  // The bob stays within 0.41 to either side of the rest height, while the swing of more than 0.3
  // checked above proves that it moves at all.
  EXPECT_GE(forage.first, SpotNode::REST_Y - 0.41f);
  EXPECT_LE(forage.second, SpotNode::REST_Y + 0.41f);
  const auto dirt = spread("d1");
  EXPECT_EQ(dirt.first, SpotNode::REST_Y);
  EXPECT_EQ(dirt.second, SpotNode::REST_Y);
  f.settings->set_value("reduced_motion", true);
  // Read before another step runs: the motion freezes where it was and does not return to the rest
  // height.
  const float still = spot_node("f1")->sprite()->position().y;
  const auto calm = spread("f1");
  EXPECT_EQ(calm.first, still);
  EXPECT_EQ(calm.second, still);
}

}  // namespace
}  // namespace tw::housetest
