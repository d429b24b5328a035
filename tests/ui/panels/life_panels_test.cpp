// The cooking and eat panels over the HUD: what they show from the mirror and the clock, and
// what their buttons send and say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/cooking_panel.hpp"
#include "ui/panels/eat_panel.hpp"
#include "ui/panels/life_panels.hpp"
#include "ui/panels/panel_fixture.hpp"
#include "world/area_view.hpp"

namespace tw {
namespace {

// Extends the trade documents with stations, fees, foods and recipes. The expected texts further
// down are worked out from these numbers, so a change here, such as another slot count or energy
// value, has to be carried over to them.
std::map<std::string, Json> kitchen_docs() {
  std::map<std::string, Json> d = uitest::trade_docs();
  Json& bal = d["data/balance.json"];
  bal["cooking"] = {{"station_slots", {{"stove", 1}, {"feed_mill", 3}, {"workshop", 1}}}};
  bal["upkeep"] = {{"fees", {{"feed_mill", 4}, {"workshop", 6}}}};
  Json& items = d["data/items/items.json"]["items"];
  items["soup"] = {{"name", "Turnip Soup"}, {"edible", true}, {"energy", 20}, {"food", 30}, {"description", "Warm."}};
  items["pie"] = {{"name", "Berry Pie"}, {"edible", true}, {"energy", 10}, {"food", 60}, {"description", "Sweet."}};
  items["bread"] = {{"name", "Bread"}, {"edible", true}, {"energy", 30}, {"food", 10}, {"description", "Crusty."}};
  items["feed"] = {{"name", "Chicken Feed"}};
  items["stool"] = {{"name", "Stool"}};
  // The soup and the pie name no station and belong to the stove; the other two appear only at the
  // station they name. The pie also needs the "oven" feature, so having its ingredients is not
  // enough.
  d["data/recipes/recipes.json"] = Json::parse(R"({"recipes": {
    "soup": {"name": "Turnip Soup", "ingredients": {"tomato": 2}, "output_item": "soup", "cook_seconds": 600},
    "pie": {"name": "Berry Pie", "ingredients": {"berry": 3, "egg": 1}, "output_item": "pie", "cook_seconds": 90,
            "requires_feature": "oven"},
    "feed": {"name": "Chicken Feed", "ingredients": {"wheat": 1}, "output_item": "feed", "cook_seconds": 30,
             "station": "feed_mill"},
    "stool": {"name": "Stool", "ingredients": {"egg": 1}, "output_item": "stool", "cook_seconds": 60,
              "station": "workshop"}
  }})");
  return d;
}

// Records what the panels report. A couple moment is stored as kind and gain in one string, such
// as "eat_together:4", so a single comparison covers both.
struct LifeUi : uitest::PanelUi {
  std::vector<std::string> events, moments;
  void notify_event(const std::string& e) override { events.push_back(e); }
  void couple_moment(const std::string& kind, int64_t gain) override {
    moments.push_back(kind + ":" + std::to_string(gain));
  }
};

class LifePanelsTest : public uitest::PanelTest {
 protected:
  LifePanelsTest() : PanelTest(kitchen_docs()) {
    f.services.ui_link = &lui;
    // register_panel() hands back the factory that was registered before, which is how the old
    // ones are kept. This must happen before register_life_panels() puts its own in their place.
    for (const char* key : {"cooking", "eat"}) _saved.emplace_back(key, GameUI::register_panel(key, {}));
    register_life_panels();
  }
  ~LifePanelsTest() override {
    // The factories are shared by the whole test program, so the former ones go back for the tests
    // that follow.
    for (auto& [key, make] : _saved) GameUI::register_panel(key, make);
  }

  double now() { return f.clock.now(); }
  // Replaces the whole job list, so a test passes all the jobs it wants at once. The steps let a
  // panel that is already open show them.
  void jobs(Json list) {
    f.world.apply_patch({{"cooking_jobs", std::move(list)}}, -1, false);
    f.h.step(2);
  }
  // Members go in through a full state, so the world, rooms and inventory are read back and passed
  // along to keep them. Jobs are not carried over, which is why the tests call this before jobs().
  void with_partner() {
    Json ms = f.world.members();
    ms.push_back({{"user_id", "bo"}, {"name", "Bo"}});
    f.world.apply_full({{"world", f.world.world()}, {"members", ms}, {"rooms", f.world.rooms()},
                        {"inventory", f.world.inventory()}});
    f.h.step();
  }
  bool has_text_starting(const std::string& prefix) {
    for (const std::string& t : texts())
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // Builds a job as the world mirrors it. The co-op flag follows from the participants: {"me"}
  // gives false, {"bo", "me"} gives true. Entries of extra go in last, so they can add a key such
  // as "left" or replace one set here.
  Json job(const std::string& id, const std::string& recipe, const std::vector<std::string>& participants,
           double started, double ready, Json extra = Json::object()) {
    Json j = {{"id", id},           {"recipe", recipe}, {"participants", participants},
              {"started_at", started}, {"ready_at", ready}, {"coop", participants.size() > 1}};
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return j;
  }

  // Every text under a named node of the panel's body.
  std::vector<std::string> texts_of(const std::string& node) {
    // A panel has to be open. A missing node gives an empty list, so an exact comparison also
    // notices when the node is gone.
    std::vector<std::string> out;
    if (Node* n = hud->current_panel()->body->find_child(node)) collect(n, out);
    return out;
  }

  LifeUi lui;

 private:
  std::vector<std::pair<std::string, GameUI::PanelFactory>> _saved;
};

TEST_F(LifePanelsTest, AStoveWithoutJobsShowsItsRecipesAndTipOnly) {
  start({{"tomato", 1}, {"berry", 3}, {"egg", 1}});
  ASSERT_NE(show("cooking"), nullptr);
  EXPECT_EQ(hud->current_panel()->title_text, "Cooking");
  // The durations come from the same formatter the game uses, so the test fixes where a time
  // stands in the line but not how it is worded.
  const std::vector<std::string> want = {
      "Recipes  (0/1 burners in use)",
      "Turnip Soup",
      "Tomato 1/2  •  " + Clock::format_duration(600),
      "Cook",
      "Berry Pie",
      "Berry 3/3, Egg 1/1  •  " + Clock::format_duration(90),
      "Cook",
      "Tip: when your partner joins a dish you started, you both get a co-op bonus. Sit down somewhere to eat what "
      "you cook, ideally together!"};
  EXPECT_EQ(texts(), want);
  // Short of tomatoes, and the pie wants an oven the world lacks.
  EXPECT_TRUE(button("Cook", "Recipe_soup")->disabled());
  EXPECT_TRUE(button("Cook", "Recipe_pie")->disabled());
  // The new inventory replaces the old one, so the berries and the egg are gone. The oven alone
  // does not make the pie cookable, and only the soup is checked afterwards.
  f.world.apply_patch({{"inventory", {{"tomato", 2}}}, {"world", {{"features", {{"oven", true}}}}}}, -1, false);
  f.h.step(2);
  EXPECT_FALSE(button("Cook", "Recipe_soup")->disabled());
}

TEST_F(LifePanelsTest, BurnersFollowTheStationAndTheKitchenUpgrade) {
  struct Case {
    std::string station;
    bool upgraded;
    std::string heading;
    std::string title;
  };
  // The upgrade adds a burner to the stove alone, 1 + 1 = 2. The feed mill keeps its 3 slots and
  // the workshop its 1, though both are tested with the upgrade in place.
  const std::vector<Case> cases = {
      {"stove", false, "Recipes  (1/1 burners in use)", "Cooking"},
      {"stove", true, "Recipes  (1/2 burners in use)", "Cooking"},
      {"feed_mill", true, "Recipes  (1/3 slots in use)", "Feed Mill"},
      {"workshop", true, "Recipes  (1/1 slots in use)", "Workshop"},
  };
  start({{"tomato", 5}, {"wheat", 5}, {"egg", 5}}, {{"features", {{"workshop", true}}}});
  // Both fees are paid well ahead. An unpaid station stops and disables its buttons, which would
  // hide what this test is after.
  f.world.apply_patch({{"upkeep", {{"feed_mill", now() + 9999}, {"workshop", now() + 9999}}}}, -1, false);
  for (const Case& c : cases) {
    f.world.apply_patch({{"world", {{"unlocks", c.upgraded ? Json::array({"kitchen_upgrade"}) : Json::array()},
                                    {"features", {{"workshop", true}}}}}},
                        -1, false);
    const std::string recipe = c.station == "stove" ? "soup" : c.station == "feed_mill" ? "feed" : "stool";
    // One unfinished job takes one slot of the station. The bag holds enough for each recipe used
    // here, so only a full station can disable the button.
    jobs(Json::array({job("j_" + c.station, recipe, {"me"}, now(), now() + 20, {{"station", c.station}})}));
    ASSERT_NE(show("cooking", {{"station", c.station}}), nullptr);
    EXPECT_EQ(hud->current_panel()->title_text, c.title);
    EXPECT_TRUE(shows(c.heading)) << c.station;
    EXPECT_TRUE(shows(c.station == "stove" ? "On the stove" : "In progress"));
    ui::Button* b = button(c.station == "stove" ? "Cook" : "Make", "Recipe_" + recipe);
    ASSERT_NE(b, nullptr) << c.station;
    // "(1/1" in the heading means that the only slot is taken. At 1/2 and 1/3 there is still room
    // and the button stays enabled.
    EXPECT_EQ(b->disabled(), c.heading.find("(1/1") != std::string::npos) << c.station;
  }
}

TEST_F(LifePanelsTest, JobRowsTellWhoCooksWhenItIsReadyAndWhatCanBeDone) {
  start({}, {});
  with_partner();
  // Four states: j1 is the partner's and still cooking, j2 is shared and ready with 2 portions
  // left, j3 is the player's own and ready, and j4 names a recipe that does not exist.
  jobs(Json::array({
      job("j1", "soup", {"bo"}, now() - 10, now() + 800),
      job("j2", "soup", {"bo", "me"}, now() - 700, now() - 100, {{"left", 2}}),
      job("j3", "soup", {"me"}, now() - 700, now() - 1),
      job("j4", "gone_recipe", {"bo"}, now(), now() + 5),
  }));
  show("cooking");
  EXPECT_TRUE(shows("Ready in " + Clock::format_duration(800) + "  •  Bo"));
  EXPECT_TRUE(shows("Ready!  •  Bo & You  •  co-op +15%"));
  EXPECT_TRUE(shows("Ready!  •  You"));
  EXPECT_EQ(hud->current_panel()->body->find_child("Job_j4"), nullptr) << "no recipe, no row";
  // j4 has no row but still occupies a burner. The count may exceed the limit, so 4/1 is shown as
  // it is.
  EXPECT_TRUE(shows("Recipes  (4/1 burners in use)"));

  EXPECT_NE(button("Cook together", "Job_j1"), nullptr);
  EXPECT_EQ(button("Collect", "Job_j1"), nullptr);
  EXPECT_NE(button("Collect", "Job_j2"), nullptr);
  EXPECT_TRUE(shows("2 left"));
  EXPECT_NE(button("Collect", "Job_j3"), nullptr);
  // The exact list shows that a job without a "left" entry gets no text about remaining portions.
  EXPECT_EQ(texts_of("Job_j3"), (std::vector<std::string>{"Turnip Soup", "Ready!  •  You", "Collect"}));

  // Only the refresh every second notices the join window closing (180 s after the start).
  move_time(165);
  // j1 was started 10 s before the test's first clock reading, so it is now about 10 + 165 = 175 s
  // old and inside the window when the panel refreshes.
  f.h.advance(1.1);
  EXPECT_NE(button("Cook together", "Job_j1"), nullptr);
  // Six seconds more bring the age to at least 181 s, past the window. The button remains until
  // the next refresh because moving the clock does not redraw the panel.
  move_time(6);
  EXPECT_NE(button("Cook together", "Job_j1"), nullptr) << "not before the next second's refresh";
  f.h.advance(1.1);
  EXPECT_EQ(button("Cook together", "Job_j1"), nullptr);
}

TEST_F(LifePanelsTest, StoppedAndDamagedStationsSayWhyAndDisableEveryButton) {
  start({{"wheat", 5}, {"egg", 5}}, {{"features", {{"workshop", true}}}});
  // The feed mill is always built; unpaid it has stopped.
  uitest::PanelsRegistered upkeep({"upkeep"});
  ASSERT_NE(show("cooking", {{"station", "feed_mill"}}), nullptr);
  EXPECT_TRUE(shows("The feed mill has stopped"));
  EXPECT_TRUE(shows("Pay its upkeep to start making things again."));
  // The bag has wheat for the recipe, so it is the stopped mill that disables the button.
  EXPECT_TRUE(button("Make", "Recipe_feed")->disabled());
  // The button leads to the upkeep panel, registered above for this test, and tells it which
  // building to show.
  press(button("Pay upkeep", "Building"));
  ASSERT_NE(hud->current_panel(), nullptr);
  EXPECT_EQ(hud->current_panel()->name(), "upkeepPanel");
  EXPECT_EQ(hud->current_panel()->args, (Json{{"building", "feed_mill"}}));

  struct Case {
    Json damage;
    std::string subtitle;
    bool repair_button;
  };
  // An empty damage record means that nobody has begun the repair, so the button is offered. With
  // repair_until in the future the repair is under way, and a countdown takes the button's place.
  const std::vector<Case> cases = {
      {{{"workshop", Json::object()}}, "Repair it to start making things again.", true},
      {{{"workshop", {{"repair_until", now() + 3600}}}},
       "Being repaired: working again in " + Clock::format_duration(3600) + ".", false},
  };
  // With the fee paid, damage is the only reason left for the workshop to stand still, so its
  // message is the one that shows.
  f.world.apply_patch({{"upkeep", {{"workshop", now() + 9999}}}}, -1, false);
  for (const Case& c : cases) {
    f.world.apply_patch({{"damage", c.damage}}, -1, false);
    ASSERT_NE(show("cooking", {{"station", "workshop"}}), nullptr);
    EXPECT_TRUE(shows("The storm damaged the workshop"));
    EXPECT_TRUE(shows(c.subtitle));
    EXPECT_EQ(button("Repair", "Building") != nullptr, c.repair_button);
    EXPECT_TRUE(button("Make", "Recipe_stool")->disabled());
  }
  // The stove has no building row.
  show("cooking");
  EXPECT_EQ(hud->current_panel()->body->find_child("Building"), nullptr);
}

TEST_F(LifePanelsTest, StartingJoiningAndCollectingSendTheirActionsAndCloseThePanel) {
  start({{"tomato", 2}});
  with_partner();
  show("cooking");
  // The answer is queued before the press, because the press is what sends the request that uses
  // it up.
  backend->answers.push_back({{"ok", true}, {"result", {{"job", "j9"}, {"recipe", "soup"}}}});
  press(button("Cook", "Recipe_soup"));
  EXPECT_EQ(backend->calls.back().action, "cook_start");
  EXPECT_EQ(backend->calls.back().payload, (Json{{"recipe", "soup"}}));
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "cook_sizzle"), sounds.end());
  EXPECT_EQ(lui.events, std::vector<std::string>{"cook_start"});
  EXPECT_EQ(hud->current_panel(), nullptr);

  jobs(Json::array({job("j1", "soup", {"bo"}, now(), now() + 60)}));
  show("cooking");
  press(button("Cook together", "Job_j1"));
  EXPECT_EQ(backend->calls.back().action, "cook_join");
  EXPECT_EQ(backend->calls.back().payload, (Json{{"job", "j1"}}));
  EXPECT_EQ(lui.successes, std::vector<std::string>{"Cooking together!"});
  EXPECT_EQ(hud->current_panel(), nullptr);

  struct Case {
    Json result;
    std::string toast;
  };
  // The wording depends on the answer alone. Portions left over give the full-bag message; with
  // none left, a coop object adds the bonus note and a null one does not. Zero XP with nothing
  // left means that an earlier visit took the first part, so it speaks of the rest.
  const std::vector<Case> cases = {
      {{{"item", "soup"}, {"qty", 2}, {"left", 3}, {"xp", 6}},
       "You took 2 turnip soup. Your bag is full, so 3 more wait here: make room and come back."},
      {{{"item", "soup"}, {"qty", 1}, {"left", 0}, {"xp", 7}, {"coop", {{"stars", 1}}}},
       "Turnip Soup is ready! +7 XP  (co-op bonus!)"},
      {{{"item", "soup"}, {"qty", 1}, {"left", 0}, {"xp", 6}, {"coop", nullptr}}, "Turnip Soup is ready! +6 XP"},
      {{{"item", "soup"}, {"qty", 3}, {"left", 0}, {"xp", 0}}, "You took the rest of the turnip soup."},
  };
  // Collecting does not change the mirrored job here, so the same row can be pressed again in each
  // round.
  jobs(Json::array({job("j1", "soup", {"bo", "me"}, now() - 700, now() - 1)}));
  for (const Case& c : cases) {
    lui.successes.clear();
    lui.toasts.clear();
    lui.events.clear();
    show("cooking");
    backend->answers.push_back({{"ok", true}, {"result", c.result}});
    press(button("Collect", "Job_j1"));
    EXPECT_EQ(backend->calls.back().action, "cook_collect");
    // Some of these messages may arrive as successes and others as toasts. Joining both lists
    // checks the text without fixing the channel, and also that exactly one message was given.
    std::vector<std::string> said = lui.successes;
    for (const auto& t : lui.toasts) said.push_back(t.text);
    EXPECT_EQ(said, std::vector<std::string>{c.toast});
    EXPECT_EQ(lui.events, std::vector<std::string>{"cook"});
    EXPECT_EQ(hud->current_panel(), nullptr);
  }
  // A refusal closes the panel too, and says nothing more here.
  lui.events.clear();
  show("cooking");
  backend->answers.push_back({{"ok", false}, {"error", "bag_full"}});
  press(button("Collect", "Job_j1"));
  EXPECT_EQ(hud->current_panel(), nullptr);
  EXPECT_TRUE(lui.events.empty());
}

TEST_F(LifePanelsTest, TheEatPanelListsFoodsBestFirstWithTheMeters) {
  // Foods rank by energy plus half the food value: pie 10 + 60/2 = 40, soup 20 + 30/2 = 35, bread
  // 30 + 10/2 = 35. The tomatoes are not listed as food, and the egg is there with a count of 0.
  start({{"pie", 1}, {"soup", 2}, {"bread", 3}, {"tomato", 4}, {"egg", 0}});
  ASSERT_NE(show("eat"), nullptr);
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "Meals taste better together. Invite your partner, or enjoy one on your own.",
                         "Energy 100%  •  Hunger 100% full",
                         // 40, 35 and 35 by energy plus half the food
                         "Berry Pie  x1", "+10 energy  •  +60 food  •  Sweet.", "Eat",
                         "Turnip Soup  x2", "+20 energy  •  +30 food  •  Warm.", "Eat",
                         "Bread  x3", "+30 energy  •  +10 food  •  Crusty.", "Eat"}));
  EXPECT_EQ(hud->current_panel()->body->find_child("Invite"), nullptr) << "no partner, no invitation";
  EXPECT_EQ(hud->current_panel()->body->find_child("StandUp"), nullptr) << "not seated";

  // A bag that is not empty but holds nothing edible gives the same hint as one without food.
  f.world.apply_patch({{"inventory", {{"tomato", 1}}}}, -1, false);
  f.h.step(2);
  EXPECT_TRUE(shows("Nothing to eat yet. Pick some fruit, or cook something at the stove."));
}

TEST_F(LifePanelsTest, ASeatedPlayerWithThePartnerNearCanInviteAndStandUp) {
  start({{"soup", 1}});
  with_partner();
  // The partner counts as being here when online and in the player's own area, which is the farm
  // in this test.
  partner->online = true;
  partner->room = "farm";
  // The area takes ownership of the seat, and the raw pointer is only borrowed to sit the player
  // on it. Without a seat the panel has no "Stand up" button.
  auto* seat = hud->area()->entities->add(std::make_unique<uitest::TestBed>());
  hud->player()->rest("sit", seat);
  f.h.step();
  show("eat");
  EXPECT_TRUE(shows("Bo is here too. Eat together for a synergy bonus!"));
  press(button("Invite Bo"));
  ASSERT_FALSE(lui.toasts.empty());
  EXPECT_EQ(lui.toasts.back().text, "Invited Bo to eat with you.");
  press(button("Stand up"));
  EXPECT_EQ(hud->current_panel(), nullptr);
  // An empty string means that the player is not resting.
  EXPECT_EQ(hud->player()->is_resting(), "");

  // Still online but in another room, so the panel goes back to the line for eating alone.
  partner->room = "kitchen";
  show("eat");
  EXPECT_TRUE(shows("Meals taste better together. Invite your partner, or enjoy one on your own."));
}

TEST_F(LifePanelsTest, EatingAloneSaysYumAndTogetherCelebrates) {
  struct Case {
    Json result;
    std::vector<std::string> successes, moments;
  };
  // Eating alone gives a success text with the gains. Eating together gives no text but a couple
  // moment that carries the synergy, here 4, so exactly one of the two lists is filled in each
  // case.
  const std::vector<Case> cases = {
      {{{"together", false}, {"energy_gain", 20}, {"food_gain", 30}, {"xp", 5}, {"synergy", 0}},
       {"Yum! +20 energy, +30 food, +5 XP"},
       {}},
      {{{"together", true}, {"energy_gain", 20}, {"food_gain", 30}, {"xp", 6}, {"synergy", 4}}, {}, {"eat_together:4"}},
  };
  start({{"soup", 5}});
  for (const Case& c : cases) {
    // Both cases run on one fixture, so the records are emptied first. Otherwise the first meal's
    // text and sound would count for the second.
    lui.successes.clear();
    lui.moments.clear();
    sounds.clear();
    show("eat");
    backend->answers.push_back({{"ok", true}, {"result", c.result}});
    press(button("Eat", "Food_soup"));
    EXPECT_EQ(backend->calls.back().action, "eat");
    EXPECT_EQ(backend->calls.back().payload, (Json{{"item", "soup"}}));
    EXPECT_EQ(lui.successes, c.successes);
    EXPECT_EQ(lui.moments, c.moments);
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "eat"), sounds.end());
    EXPECT_EQ(hud->current_panel(), nullptr);
  }
}

}  // namespace
}  // namespace tw
