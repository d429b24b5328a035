#include <gtest/gtest.h>

#include "characters/player_character.hpp"
#include "core/world.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/hud/hud_fixture.hpp"
#include "ui/widgets/widgets.hpp"
#include "world/area_view.hpp"

namespace tw {
namespace {

using uitest::HudTest;

// Balance values: two buildings with storm repairs, one with an upkeep fee.
std::map<std::string, Json> balance() {
  // The barn is the one building with a fee, so the test of unpaid upkeep uses it.
  return {{"data/balance.json",
           {{"storms", {{"repairs", {{"barn", {{"coins", 40}}}, {"workshop", {{"coins", 30}}}, {"greenhouse", {{"coins", 50}}}}}}},
            {"upkeep", {{"fees", {{"barn", 20}}}}}}}};
}

class HudStatusTest : public HudTest {
 protected:
  HudStatusTest() : HudTest(balance()) {}

  // The second member turns the invitation into a partner's name, and its id "pa" is the one the
  // presence signal carries later.
  Json two_members(int64_t synergy) {
    return Json{{"world", {{"id", "w1"}, {"synergy", synergy}, {"features", Json::object()}}},
                {"members", Json::array({{{"user_id", "me"}, {"name", "Me"}}, {{"user_id", "pa"}, {"name", "Bo"}}})}};
  }
  // Compares texture ids, so it relies on ui_icon giving the same id whenever the same name is
  // asked for.
  bool shows_icon(ui::TextureRect* r, const char* name) { return r->texture().id == UIKit::ui_icon(name).id; }
  bool shows_icon(ui::Button* b, const char* name) { return b->icon().id == UIKit::ui_icon(name).id; }
};

TEST_F(HudStatusTest, ThePartnerPillInvitesUntilThePartnerJoinsThenNamesThemAndTheSynergy) {
  GameUI& h = open_hud();
  EXPECT_EQ(h.partner_label->text(), "Invite your partner");
  EXPECT_TRUE(shows_icon(h.partner_icon, "heart"));
  EXPECT_FALSE(h.synergy_label->visible());
  EXPECT_FALSE(h.synergy_icon->visible());

  f.world.apply_full(two_members(55));
  EXPECT_EQ(h.partner_label->text(), "Bo is away");
  EXPECT_TRUE(shows_icon(h.partner_icon, "offline"));
  EXPECT_TRUE(h.synergy_label->visible());
  EXPECT_EQ(h.synergy_label->text(), "55%");

  struct Case {
    const char* room;
    bool show_room;
    const char* text;
  };
  // A room the HUD has no words for and a switched-off setting both come down to the bare name.
  const Case cases[] = {
      {"farm", true, "Bo • on the farm"},
      {"kitchen", true, "Bo • in the kitchen"},
      {"nowhere", true, "Bo"},
      {"farm", false, "Bo"},
  };
  partner->online = true;
  for (const Case& c : cases) {
    // Room and setting must be in place before the signal: the label is read right after the emit,
    // with no frame in between.
    partner->room = c.room;
    f.settings->set_value("show_partner_room", c.show_room);
    partner->presence_updated.emit(true, "pa");
    EXPECT_EQ(h.partner_label->text(), c.text) << c.room;
    EXPECT_TRUE(shows_icon(h.partner_icon, "online"));
  }
}

TEST_F(HudStatusTest, SynergyBelowFortyIsTinted) {
  GameUI& h = open_hud();
  const Color low{1.0f, 0.75f, 0.75f, 1.0f};
  // 39 and 40 sit on either side of the limit: 39 is tinted, 40 is already white.
  for (int64_t s : {0, 39, 40, 100}) {
    f.world.apply_full(two_members(s));
    EXPECT_EQ(h.synergy_label->text(), std::to_string(s) + "%");
    EXPECT_EQ(h.synergy_label->theme_color("font_color"), s < 40 ? low : Color::white()) << s;
  }
}

TEST_F(HudStatusTest, TheWaterPillShowsOnTheFarmOrWithWaterInTheCan) {
  struct Case {
    const char* area;
    int64_t water;
    bool shown;
    const char* text;
  };
  const Case cases[] = {
      {"farm", 0, true, "0/6"},
      {"bedroom", 0, false, ""},
      {"bedroom", 4, true, "4/6"},
  };
  for (const Case& c : cases) {
    GameUI& h = open_hud(c.area, Json::object(), {{"water", c.water}});
    ASSERT_EQ(h.area()->key, c.area);
    EXPECT_EQ(h.water_pill->visible(), c.shown) << c.area << " " << c.water;
    if (c.shown) EXPECT_EQ(h.water_label->text(), c.text);
    // The next case opens a whole new scene, so the old root is queued for removal and one frame
    // lets it go. Until open_hud runs again, root and hud must not be used.
    root->queue_free();
    f.h.step();
  }
}

TEST_F(HudStatusTest, TheInteractButtonShowsTheFirstMatchingContext) {
  GameUI& h = open_hud("bedroom", {{"animals", Json::array()}});
  // The first animal has a name for the prompt to use; the second has none, which gives "them".
  f.world.apply_full({{"world", {{"id", "w1"}}},
                      {"members", Json::array({{{"user_id", "me"}, {"name", "Me"}}})},
                      {"animals", Json::array({{{"id", "a1"}, {"name", "Clover"}, {"species", "chicken"}},
                                               {{"id", "a2"}, {"species", "duck"}}})}});
  AreaView* a = h.area();
  PlayerCharacter* p = h.player();
  test::TestObject* plot = f.object_in(a, p->position() + Vec2{0, 16}, "Plot");
  f.h.step();

  GameUI::set_context(plot);
  EXPECT_EQ(h.prompt_label->text(), "Pet the cat");
  EXPECT_TRUE(shows_icon(h.interact_btn, "heart"));
  EXPECT_FLOAT_EQ(h.interact_btn->modulate().a, 1.0f);

  // A carried animal wins over the focused object, so the same plot that read "Pet the cat" now
  // gives the put-down text.
  for (const auto& [id, text] : {std::pair{"a1", "Put Clover down here"}, std::pair{"a2", "Put them down here"}}) {
    p->carry_animal(id);
    GameUI::set_context(plot);
    EXPECT_EQ(h.prompt_label->text(), text);
    EXPECT_TRUE(shows_icon(h.interact_btn, "hand"));
    // The prompt refresh leaves the put-down text alone.
    h.refresh_prompt_text();
    EXPECT_EQ(h.prompt_label->text(), text);
    p->drop_animal();
  }
  // Dropping shows the player's own focus again (none here); the scan would bring the plot.
  EXPECT_EQ(h.context(), nullptr);
  // Focus is set again by hand, so that the rest contexts below have an object's prompt to cover
  // and, once cleared, to give back.
  GameUI::set_context(plot);

  h.set_rest_context("sit");
  EXPECT_EQ(h.prompt_label->text(), "Eat something");
  EXPECT_TRUE(shows_icon(h.interact_btn, "eat"));
  h.set_rest_context("sleep");
  EXPECT_EQ(h.prompt_label->text(), "Wake up");
  EXPECT_TRUE(shows_icon(h.interact_btn, "sleepy"));
  h.set_rest_context("");
  EXPECT_EQ(h.prompt_label->text(), "Pet the cat");

  plot->queue_free();
  f.h.step();
  // Passes on whatever the HUD still holds after the object is gone. The empty prompt and the
  // dimmed button show that it kept no focus on the freed plot.
  GameUI::set_context(h.context());
  EXPECT_EQ(h.prompt_label->text(), "");
  EXPECT_FLOAT_EQ(h.interact_btn->modulate().a, 0.55f);
}

TEST_F(HudStatusTest, StormDamageGivesOneHintNamingEveryBuildingAndHoldsBackTheNextForTwelveHours) {
  // The upkeep stamp lies ahead of the test clock, so the barn counts as paid and no "stopped"
  // hint mixes with the storm hints.
  auto damage = [&](Json d) {
    f.world.apply_full({{"world", {{"id", "w1"}, {"features", {{"barn", true}, {"workshop", true}, {"greenhouse", true}}}}},
                        {"members", Json::array({{{"user_id", "me"}, {"name", "Me"}}})},
                        {"upkeep", {{"barn", 2.0e9}}},
                        {"damage", d}});
  };
  GameUI& h = open_hud();
  // An empty record and a repair_until of 0 both mean damaged with no repair running, so both
  // buildings are named.
  damage({{"barn", Json::object()}, {"workshop", {{"repair_until", 0}}}});
  h.check_buildings();
  ASSERT_EQ(ui.hints.size(), 1u);
  EXPECT_EQ(ui.hints[0].key, "damaged");
  EXPECT_EQ(ui.hints[0].text,
            "Storm damage: the barn and the workshop aren't working. Walk up to them to repair them (coins and wood).");
  EXPECT_EQ(ui.hints[0].icon, "hammer");
  EXPECT_TRUE(ui.hints[0].warning);
  EXPECT_EQ(ui.hints[0].hours, 12.0);

  h.check_buildings();  // nothing new
  EXPECT_EQ(ui.hints.size(), 1u);

  ui.hours_now = 2.0;
  damage({{"barn", Json::object()}, {"workshop", Json::object()}, {"greenhouse", Json::object()}});
  h.check_buildings();
  ASSERT_EQ(ui.hints.size(), 2u);
  // The barn and the workshop were told before, so the text names the greenhouse alone and turns
  // singular.
  EXPECT_EQ(ui.hints[1].text,
            "Storm damage: the greenhouse isn't working. Walk up to it to repair it (coins and wood).");
  // All storm hints share the key "damaged". It was last shown at hour 0, and 2 - 0 is less than
  // 12, so this one is held back, yet the greenhouse is still marked as seen.
  EXPECT_FALSE(ui.hints[1].shown);
  EXPECT_TRUE(h.stopped_seen().count("damaged:greenhouse"));

  // A repair under way is no news; repaired buildings are forgotten.
  damage({{"greenhouse", {{"repair_until", 1.8e9}}}});
  h.check_buildings();
  EXPECT_EQ(ui.hints.size(), 2u);
  EXPECT_FALSE(h.stopped_seen().count("damaged:barn"));
  EXPECT_TRUE(h.stopped_seen().count("damaged:greenhouse"));
}

TEST_F(HudStatusTest, AStoppedBuildingIsHintedAgainOnlyAfterItWorkedInBetween) {
  auto paid_until = [&](double t) {
    f.world.apply_full({{"world", {{"id", "w1"}, {"features", {{"barn", true}}}}},
                        {"members", Json::array({{{"user_id", "me"}, {"name", "Me"}}})},
                        {"upkeep", {{"barn", t}}}});
  };
  GameUI& h = open_hud();
  paid_until(1.0e9);  // long ago
  h.check_buildings();
  // The second check finds the barn already seen and adds nothing.
  h.check_buildings();
  ASSERT_EQ(ui.hints.size(), 1u);
  EXPECT_EQ(ui.hints[0].key, "stopped:barn");
  EXPECT_EQ(ui.hints[0].text,
            "The barn has stopped: its upkeep needs paying. Walk up to it (or the project board) to pay.");
  EXPECT_EQ(ui.hints[0].icon, "coin");

  paid_until(2.0e9);
  // The check between the two payments matters: it is where the HUD notices the barn working and
  // forgets the stop. Without it the next stop would be no news.
  h.check_buildings();
  paid_until(1.0e9);
  h.check_buildings();
  EXPECT_EQ(ui.hints.size(), 2u);
  EXPECT_FALSE(ui.hints[1].shown);  // within the twelve hours
  ui.hours_now = 13.0;
  paid_until(2.0e9);
  h.check_buildings();
  paid_until(1.0e9);
  h.check_buildings();
  ASSERT_EQ(ui.hints.size(), 3u);
  EXPECT_TRUE(ui.hints[2].shown);
}

}  // namespace
}  // namespace tw
