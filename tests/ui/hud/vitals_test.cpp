// The HUD's energy, food and health loop on the harness clock: quick drains (0.6 energy and
// 0.1 food a second) make the crossings and the reports land on known frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "engine/input/input_event.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/interface_link.hpp"
#include "ui/panels/panel_fixture.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/label.hpp"
#include "world/area_view.hpp"

namespace tw {
namespace {

// The rates come from the minutes it takes to lose 100 points. Energy: 100 / 36 minutes is about
// 166.7 seconds, or 0.6 a second. Food: 100 / 6 minutes is 1000 seconds, or 0.1 a second.
std::map<std::string, Json> vitals_docs() {
  std::map<std::string, Json> d = uitest::trade_docs();
  d["data/balance.json"]["energy"] = {{"drain_minutes", 100.0 / 36.0}, {"report_seconds", 1}};
  d["data/balance.json"]["hunger"] = {{"empty_minutes", 100.0 / 6.0}};
  return d;
}

struct VitalsUi : uitest::PanelUi {
  std::vector<std::string> warnings;
  void warn(const std::string& text, const std::string&) override { warnings.push_back(text); }
};

class VitalsTest : public uitest::PanelTest {
 protected:
  // Takes the place of the interface link set by the base fixture. This has to happen before a
  // test opens the HUD, so that hints and toasts land in vui.
  VitalsTest() : PanelTest(vitals_docs()) { f.services.ui_link = &vui; }

  // The own record (and the partner's, when given) with fresh energy and food stamps.
  void members(Json me, Json mate = Json()) {
    // The HUD takes over server values only when their stamp is newer, so each call moves the
    // stamp on by a second. Stamps lie slightly ahead of the clock, which also keeps any refill
    // for time away out of the values.
    stamp += 1.0;
    me["user_id"] = "me";
    if (!me.contains("name")) me["name"] = "Me";
    for (const char* k : {"energy", "food"})
      if (me.contains(k)) me[std::string(k) + "_at"] = f.clock.now() + stamp;
    Json list = Json::array({me});
    if (!mate.is_null()) list.push_back(mate);
    // apply_full takes a whole state, so the current world and rooms are handed back along with
    // the new members.
    Json world = f.world.world();
    f.world.apply_full({{"world", world}, {"members", list}, {"rooms", f.world.rooms()}});
  }
  GameUI& start_with(Json me, Json mate = Json(), Json world = Json::object()) {
    // The HUD opens first, because open_hud loads its own world; the record then arrives as an
    // update to a running HUD.
    open_hud("bedroom", world);
    members(std::move(me), std::move(mate));
    return *hud;
  }
  // Payloads of the calls made for an action, in order. An empty kind matches all of them.
  std::vector<Json> sent(const std::string& action, const std::string& kind = "") {
    std::vector<Json> out;
    for (const auto& c : backend->calls)
      if (c.action == action && (kind.empty() || jstr(c.payload, "kind") == kind)) out.push_back(c.payload);
    return out;
  }
  std::vector<std::string> shown_hints() {
    std::vector<std::string> keys;
    for (const auto& h : vui.hints)
      if (h.shown) keys.push_back(h.key + (h.warning ? "!" : ""));
    return keys;
  }

  VitalsUi vui;
  double stamp = 0.0;
};

TEST_F(VitalsTest, CrossingAThresholdHintsOnceAndAgainAfterItsWindow) {
  struct Case {
    double energy, food;
    double hours_on;  // added to the hint clock before the case
    std::vector<std::string> hints;  // "!" marks a warning
  };
  // Half a second takes 0.3 energy and 0.05 food, so each start value lies just above its
  // threshold: 50.2 falls to 49.9 and 25.03 to 24.98. The third case comes 1 + 6 = 7 hours after
  // the first hint, past its window.
  const std::vector<Case> cases = {
      {50.2, 100, 0, {"tired_50"}},
      {50.2, 100, 1, {}},  // the same crossing inside its 6 h window
      {50.2, 100, 6, {"tired_50"}},
      {25.2, 100, 0, {"tired_25"}},
      {10.2, 100, 0, {"tired_10"}},
      {49.0, 100, 0, {}},  // starting below a threshold is no crossing
      {90, 25.03, 0, {"hungry"}},
      {90, 0.03, 0, {"starving!"}},
  };
  GameUI& h = start_with({{"energy", 100}, {"food", 100}});
  for (const Case& c : cases) {
    // Clears the record but not the times the hints were last shown, so windows carry over from
    // case to case.
    vui.hints.clear();
    vui.hours_now += c.hours_on;
    members({{"energy", c.energy}, {"food", c.food}});
    ASSERT_DOUBLE_EQ(GameUI::energy(), c.energy);
    f.h.advance(0.5);
    EXPECT_EQ(shown_hints(), c.hints) << c.energy << " / " << c.food;
    for (const auto& hint : vui.hints) EXPECT_EQ(hint.hours, hint.key == "starving" ? 3.0 : 6.0) << hint.key;
    EXPECT_LT(GameUI::energy(), c.energy);
  }
  EXPECT_EQ(GameUI::food(), 0.0) << "food stops at 0";
  EXPECT_EQ(h.food_label->text(), "0%");
}

TEST_F(VitalsTest, ASeatedPlayerKeepsItsValuesAndHearsNothing) {
  // Two seconds awake would take 1.2 energy and 0.2 food, crossing both 50 and 25. Silence
  // therefore shows that sitting stops the drain.
  start_with({{"energy", 50.2}, {"food", 25.01}});
  auto* bed = hud->area()->entities->add(std::make_unique<uitest::TestBed>());
  hud->player()->rest("sit", bed);
  f.h.advance(2.0);
  EXPECT_EQ(GameUI::energy(), 50.2);
  EXPECT_EQ(GameUI::food(), 25.01);
  EXPECT_TRUE(vui.hints.empty());
}

TEST_F(VitalsTest, ReportsGoOutOnceAPointIsLostAndAtOnceWhenBothAreEmpty) {
  GameUI& h = start_with({{"energy", 81}, {"food", 71}});
  // One report interval: 80.4 and 70.9 against 81 and 71 is less than a point each.
  f.h.advance(1.02);
  EXPECT_NEAR(GameUI::energy(), 80.4, 0.05);
  EXPECT_TRUE(sent("energy").empty());
  // The next one: 79.8 sends the whole numbers 79 and 70.
  f.h.advance(1.0);
  ASSERT_EQ(sent("energy").size(), 1u);
  // Energy has lost 1.2 points and food just 0.2, but one report carries both. Values are cut down
  // to whole numbers: 79.8 becomes 79 and 70.8 becomes 70.
  EXPECT_EQ(sent("energy")[0], (Json{{"value", 79}, {"food", 70}}));
  EXPECT_EQ(h.energy_reported(), 79.0);
  EXPECT_EQ(h.food_reported(), 70.0);

  // Both emptied: out in that frame, long before the interval, even for a fraction of a point.
  backend->calls.clear();
  // Both run out at the same moment: 0.3 / 0.6 and 0.05 / 0.1 are each half a second.
  members({{"energy", 0.3}, {"food", 0.05}});
  f.h.step(2);
  EXPECT_TRUE(sent("energy").empty());
  f.h.advance(0.5);
  ASSERT_EQ(sent("energy").size(), 1u);
  EXPECT_EQ(sent("energy")[0], (Json{{"value", 0}, {"food", 0}}));
  f.h.advance(2.5);
  EXPECT_EQ(sent("energy").size(), 1u) << "nothing more to report at 0";
}

TEST_F(VitalsTest, ServerValuesReplaceTheSimulationOnlyWithANewerStamp) {
  open_hud("bedroom");
  // Energy stamped two hours and the grace period ago has refilled meanwhile; food never does.
  const double then = f.clock.now() - 2 * 3600.0 - 300;
  Json me = {{"user_id", "me"}, {"name", "Me"}, {"energy", 20}, {"energy_at", then}, {"food", 20}, {"food_at", then}};
  f.world.apply_full({{"world", f.world.world()}, {"members", Json::array({me})}, {"rooms", f.world.rooms()}});
  // Two hours past the grace period bring 25 points, so 20 becomes 45.
  EXPECT_NEAR(GameUI::energy(), 45.0, 1e-6);
  EXPECT_EQ(GameUI::food(), 20.0);
  EXPECT_EQ(hud->energy_label->text(), "45%");
  // The refilled value counts as already reported; otherwise the HUD would send the server's own
  // refill back as a change.
  EXPECT_EQ(hud->energy_reported(), GameUI::energy());

  f.h.advance(1.0);
  const double e = GameUI::energy(), food = GameUI::food();
  // The same stamps again (another members change): the simulation runs on.
  me["energy"] = 90;
  me["food"] = 90;
  f.world.apply_full({{"world", f.world.world()}, {"members", Json::array({me})}, {"rooms", f.world.rooms()}});
  // No frame runs between reading the values and this check, so exact equality holds unless the
  // repeated stamp lets the 90s in.
  EXPECT_EQ(GameUI::energy(), e);
  EXPECT_EQ(GameUI::food(), food);
}

TEST_F(VitalsTest, AnUninterruptedSleepAsksForOneRefill) {
  start_with({{"energy", 40}, {"food", 80}});
  auto* bed = hud->area()->entities->add(std::make_unique<uitest::TestBed>());
  PlayerCharacter* p = hud->player();
  p->rest("sleep", bed);
  f.h.advance(19.0);
  // The frame after getting up lets the HUD see the player awake, which sets the sleep count back
  // to zero.
  p->stop_resting();
  f.h.step();
  p->rest("sleep", bed);
  f.h.advance(19.0);
  EXPECT_TRUE(sent("rest", "rested").empty()) << "getting up restarts the count";
  EXPECT_NEAR(GameUI::energy(), 40, 0.05) << "no drain asleep";
  EXPECT_TRUE(sent("energy").empty()) << "no reports asleep";
  // 19 + 1.1 passes the twenty seconds of sleep a refill needs. The two naps of 19 seconds are not
  // added together.
  f.h.advance(1.1);
  ASSERT_EQ(sent("rest", "rested").size(), 1u);
  // Sleeping on does not ask a second time.
  f.h.advance(5.0);
  EXPECT_EQ(sent("rest", "rested").size(), 1u);
  EXPECT_EQ(GameUI::energy(), 100.0);
  EXPECT_EQ(hud->energy_label->text(), "100%");
  EXPECT_EQ(vui.successes, std::vector<std::string>{"Well rested! You're full of energy again."});
}

TEST_F(VitalsTest, TheHealthPillNamesWhoIsHurtAndWhatHelpCosts) {
  const Json bo = {{"user_id", "bo"}, {"name", "Bo"}};
  Json hurt_bo = bo;
  hurt_bo["injured"] = true;
  const double in_two_hours = 1.7e9 + 7200;
  struct Case {
    Json me, mate;
    int64_t coins;
    std::string label, button;  // "" button: hidden
  };
  // Alone, recovering costs all the coins, even when that is 0. With a partner it costs half,
  // rounded down: 101 gives 50. A hurt player with a partner gets no button, as the partner is the
  // one who can help.
  const std::vector<Case> cases = {
      {{{"injured", true}}, Json(), 37, "You're hurt and can't move.", "Recover (37 coins)"},
      {{{"injured", true}}, Json(), 0, "You're hurt and can't move.", "Recover (0 coins)"},
      {{{"injured", true}}, bo, 101, "You're hurt and can't move. Bo can help (50 coins).", ""},
      {Json::object(), hurt_bo, 101, "Bo is hurt.", "Help them recover (50 coins)"},
      {{{"danger_until", in_two_hours}}, Json(), 5,
       "Starving and exhausted! Eat and rest within " + Clock::format_duration(in_two_hours - 1.7e9) + ".", ""},
  };
  start_with(Json::object());
  for (const Case& c : cases) {
    Json world = f.world.world();
    world["coins"] = c.coins;
    // Resets to one healthy member between cases, so no partner or injury is left over from the
    // case before. It also sets the coins, which members then passes on with the world.
    f.world.apply_full({{"world", world}, {"members", Json::array({{{"user_id", "me"}}})}, {"rooms", Json::object()}});
    members(c.me, c.mate);
    // The health check runs once in HEALTH_EVERY frames, so fewer steps could still show the
    // previous case.
    f.h.step(GameUI::HEALTH_EVERY);
    EXPECT_TRUE(hud->health_pill->visible()) << c.label;
    EXPECT_EQ(hud->health_label->text(), c.label);
    EXPECT_EQ(hud->heal_btn->visible(), !c.button.empty()) << c.label;
    if (c.button.empty()) continue;
    EXPECT_EQ(hud->heal_btn->text(), c.button);
    // Even with no coins the button asks the server.
    const size_t asked = sent("heal").size();
    hud->heal_btn->pressed.emit();
    f.h.step(2);
    EXPECT_EQ(sent("heal").size(), asked + 1) << c.label;
  }
  members(Json::object());
  f.h.step(GameUI::HEALTH_EVERY);
  EXPECT_FALSE(hud->health_pill->visible());
}

TEST_F(VitalsTest, ChangesOfStateAreToldOnce) {
  start_with(Json::object());
  const Json danger = {{"danger_until", 1.7e9 + 3600}};
  members(danger);
  // Three rounds of the health check with the same danger stamp.
  f.h.step(GameUI::HEALTH_EVERY * 3);
  int danger_hints = 0;
  for (const auto& h : vui.hints) {
    if (h.key != "danger") continue;
    ++danger_hints;
    EXPECT_EQ(h.text, "You're starving and exhausted! Eat something and get some rest within 8 hours, or you'll get hurt.");
    EXPECT_TRUE(h.warning);
    EXPECT_EQ(h.hours, 1.0);
  }
  EXPECT_EQ(danger_hints, 1);

  members({{"injured", true}});
  f.h.step(GameUI::HEALTH_EVERY * 2);
  // Getting well in between gives the single success message; the partner's injury after it is
  // told as a separate warning.
  members(Json::object());
  f.h.step(GameUI::HEALTH_EVERY * 2);
  members(Json::object(), {{"user_id", "bo"}, {"name", "Bo"}, {"injured", true}});
  f.h.step(GameUI::HEALTH_EVERY * 2);
  EXPECT_EQ(vui.warnings, (std::vector<std::string>{"You got hurt and can't move. Recovering costs all your coins.",
                                                     "Bo is hurt and can't move. Help them recover (0 coins)."}));
  EXPECT_EQ(vui.successes, std::vector<std::string>{"You're feeling better."});
}

TEST_F(VitalsTest, RecoveringSendsHealAndSaysWhoIsBackAndForHowMuch) {
  struct Case {
    Json result;
    std::string toast;
  };
  const std::vector<Case> cases = {
      {{{"healed", "me"}, {"cost", 37}}, "You're back on your feet (37 coins)."},
      {{{"healed", "bo"}, {"cost", 0}}, "Bo is back on their feet."},
  };
  start_with({{"injured", true}}, {{"user_id", "bo"}, {"name", "Bo"}});
  for (const Case& c : cases) {
    vui.successes.clear();
    // The answer has to be queued before the press, which sends the request.
    backend->answers.push_back({{"ok", true}, {"result", c.result}});
    hud->heal_btn->pressed.emit();
    f.h.step(2);
    // The request names nobody. The toast takes the person and the price from the result, and
    // leaves the price out when it is 0.
    EXPECT_EQ(sent("heal").back(), Json::object());
    EXPECT_EQ(vui.successes, std::vector<std::string>{c.toast});
  }
  // A refusal leaves the pill as it was.
  backend->answers.push_back({{"ok", false}, {"error", "no_coins"}});
  hud->_heal();
  // After the refusal the player is still injured, so the pill stays, with the partner's help
  // priced at half of no coins.
  f.h.step(2);
  EXPECT_TRUE(hud->health_pill->visible());
  EXPECT_EQ(hud->health_label->text(), "You're hurt and can't move. Bo can help (0 coins).");
}

TEST_F(VitalsTest, AnInjuredPlayersKeysMoveNothingThroughTheProgramsLink) {
  InterfaceLink link;
  f.services.ui_link = &link;
  start_with({{"injured", true}});
  PlayerCharacter* p = hud->player();
  const Vec2 at = p->position();
  f.h.key_down(Key::D);
  f.h.advance(0.5);
  f.h.key_up(Key::D);
  f.h.step();
  EXPECT_TRUE(link.injured());
  EXPECT_EQ(p->position(), at);

  members(Json::object());
  // The link follows the new record at once, without a frame in between.
  EXPECT_FALSE(link.injured());
  // The same key press now moves the player, which shows that the injury, and not a lost key, held
  // them in place before.
  f.h.key_down(Key::D);
  f.h.advance(0.5);
  f.h.key_up(Key::D);
  f.h.step();
  EXPECT_GT(p->position().x, at.x);
}

}  // namespace
}  // namespace tw
