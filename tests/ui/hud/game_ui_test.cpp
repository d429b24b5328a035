/*
 * Checks the HUD from outside: its static queries, panel handling, layout, collapsing and keys.
 * The static calls go through GameUI::instance, which empties when the HUD is freed, so they need
 * fallback answers for that time. Opening a panel goes through a registry of factories shared by
 * the whole program, so tests register what they need before opening and put back what they
 * replace. Setting changes and freed objects are followed by steps of the test engine where the
 * effect is not immediate. Positions assume a viewport of 640 x 360.
 */
#include "ui/hud/game_ui.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "characters/player_character.hpp"
#include "ui/hud/hud_fixture.hpp"
#include "ui/hud/touch_joystick.hpp"
#include "ui/interface_link.hpp"
#include "ui/widgets/line_edit.hpp"
#include "ui/widgets/scaled_root.hpp"
#include "world/area_view.hpp"

namespace tw {
namespace {

using uitest::HudTest;
using uitest::PanelsRegistered;

// Only names the suite; the HUD, partner, settings and recorded sounds come from HudTest.
class GameUITest : public HudTest {};

// The class-level answers with no live HUD, straight and through the program's link.
void expect_no_hud_answers(const char* when) {
  InterfaceLink link;
  EXPECT_FALSE(GameUI::modal_open()) << when;
  EXPECT_FALSE(GameUI::decorating()) << when;
  EXPECT_FALSE(GameUI::typing()) << when;
  EXPECT_FALSE(GameUI::partner_near()) << when;
  EXPECT_FALSE(GameUI::injured()) << when;
  EXPECT_EQ(GameUI::energy(), 100.0) << when;
  EXPECT_EQ(GameUI::food(), 100.0) << when;
  EXPECT_EQ(GameUI::decor_controller(), nullptr) << when;
  // Both calls have no result to check; the point is that they return quietly with no HUD to act
  // on.
  GameUI::open("inventory");
  GameUI::set_context(nullptr);
  // The link's queries are joined with ||, so a single true one fails the line, and the ones after
  // it are then not evaluated.
  EXPECT_FALSE(link.hud_live() || link.modal_open() || link.decorating() || link.typing() || link.injured() ||
               link.joystick_active() || link.hud_back() || link.decor_tap({}))
      << when;
  EXPECT_EQ(link.energy(), 100.0) << when;
  EXPECT_EQ(link.food(), 100.0) << when;
}

TEST_F(GameUITest, WithoutALiveHudTheQueriesAnswerFalseAndAHundredAndOpenDoesNothing) {
  // The instance is static and may still refer to a HUD from earlier in the run, so it is emptied
  // to get the state before the first one.
  GameUI::instance.reset();
  expect_no_hud_answers("before the first HUD");
  PanelsRegistered panels({"inventory"});
  open_hud();
  EXPECT_TRUE(GameUI::instance);
  GameUI::open("inventory");
  f.h.step();
  EXPECT_TRUE(GameUI::modal_open());
  // Freeing is deferred: the HUD goes with its root during the next step, and only then does the
  // reference turn false.
  root->queue_free();
  f.h.step();
  EXPECT_FALSE(GameUI::instance);
  expect_no_hud_answers("after the HUD was freed");
}

TEST_F(GameUITest, OpeningAPanelClosesTheOpenOneFirst) {
  PanelsRegistered panels({"inventory", "shop"});
  GameUI& h = open_hud();
  EXPECT_EQ(GameUI::PANELS().size(), 27u);
  h.open_panel("inventory");
  f.h.step();
  // A Ref and not a plain pointer, because it turns false once the panel is freed and can still be
  // tested after the switch.
  Ref<GamePanel> inventory(h.current_panel());
  ASSERT_TRUE(inventory);
  EXPECT_EQ(sounds, std::vector<std::string>({"ui_open"}));

  sounds.clear();
  Json args = {{"shop", "general_store"}};
  h.open_panel("shop", args);
  // Checked before any step: the old panel is told to close before the new one opens, within the
  // same call. Only its deletion waits for the step below.
  EXPECT_EQ(sounds, std::vector<std::string>({"ui_close", "ui_open"}));
  f.h.step();
  EXPECT_FALSE(inventory);
  ASSERT_NE(h.current_panel(), nullptr);
  EXPECT_EQ(h.current_panel()->args, args);
  EXPECT_EQ(h.current_panel()->ui.get(), &h);
  EXPECT_EQ(h.current_panel()->parent(), h.root);

  // A panel that closes itself is forgotten.
  h.current_panel()->close();
  f.h.step();
  EXPECT_EQ(h.current_panel(), nullptr);
  EXPECT_FALSE(GameUI::modal_open());
}

TEST_F(GameUITest, UnknownKeysUnbuiltPanelsAndTheDebugMenuFollowTheRegistryRules) {
  PanelsRegistered panels({"inventory", "debug"});
  // "clean" stands for a listed key without a panel, whatever an earlier test registered.
  GameUI::PanelFactory clean = GameUI::register_panel("clean", nullptr);
  GameUI& h = open_hud();
  std::vector<std::string> warnings;
  // The sink writes to a local list, so the old one must be set again before the function returns.
  auto old = log::set_sink([&](log::Level lv, const std::string& text) {
    if (lv == log::Level::Warning) warnings.push_back(text);
  });
  struct Case {
    const char* key;
    bool tester;
    bool panel_stays;  // the inventory panel is still open afterwards
    const char* then_open;
  };
  // The rows show the order of the checks. An unknown key and a forbidden debug menu are turned
  // away before the open panel is touched, while a listed key closes it first and only then finds
  // that there is no factory.
  const Case cases[] = {
      {"nonsense", false, true, "inventoryPanel"},    // not a key: logged, nothing changes
      {"debug", false, true, "inventoryPanel"},       // neither a development build nor a tester
      {"clean", false, false, nullptr},               // listed, but its panel has not come yet
      {"debug", true, false, "debugPanel"},           // a tester may
  };
  for (const Case& c : cases) {
    // Every pass needs a fresh open panel, as the two later cases close it.
    h.open_panel("inventory");
    f.h.step();
    Ref<GamePanel> inventory(h.current_panel());
    ui.is_tester = c.tester;
    warnings.clear();
    h.open_panel(c.key);
    f.h.step();
    EXPECT_EQ(bool(inventory), c.panel_stays) << c.key;
    GamePanel* now = h.current_panel();
    EXPECT_EQ(now ? now->name() : std::string(), c.then_open ? c.then_open : "") << c.key;
    EXPECT_EQ(warnings.size(), std::string(c.key) == "nonsense" ? 1u : 0u) << c.key;
  }
  log::set_sink(old);
  GameUI::register_panel("clean", clean);
  EXPECT_TRUE(GameUI::is_panel_key("plot"));
  EXPECT_FALSE(GameUI::is_panel_key("nonsense"));
  // A key outside the list is not accepted even with a factory, and an empty one comes back.
  EXPECT_FALSE(GameUI::register_panel("nonsense", [] { return nullptr; }));
}

TEST_F(GameUITest, TheInterfaceSizeIsClampedAndTheRootSizedToTheViewportDividedByIt) {
  GameUI& h = open_hud();
  struct Case {
    double setting, scale;
  };
  // Two values outside the range, which end at its limits 1.4 and 0.85, and two inside it that
  // pass unchanged.
  for (const Case c : {Case{2.0, 1.4}, Case{0.5, 0.85}, Case{1.0, 1.0}, Case{1.2, 1.2}}) {
    f.settings->set_value("ui_scale", c.setting);
    f.h.step(2);
    EXPECT_DOUBLE_EQ(h.scale(), c.scale) << c.setting;
    // At a setting of 2.0 the root is 640 / 1.4, about 457 wide, and 360 / 1.4, about 257 high.
    // Scaled up again it fills the viewport; half a unit is left for rounding.
    EXPECT_NEAR(h.root->size().x, 640.0 / c.scale, 0.5) << c.setting;
    EXPECT_NEAR(h.root->size().y, 360.0 / c.scale, 0.5) << c.setting;
    // The bottom bar stays centred on the narrower root.
    const Rect2 bar = h.bottom_bar->rect();
    EXPECT_NEAR(bar.pos.x + bar.size.x / 2, h.root->size().x / 2, 1.0) << c.setting;
    EXPECT_NEAR(bar.pos.y, h.root->size().y - 54, 0.01) << c.setting;
  }
}

TEST_F(GameUITest, ACollapsedHudHidesTheStickOnAModeChangeOnlyUntilTheNextToggle) {
  // Both settings are written before the HUD is opened, so its first state has to come from them
  // and not from a change signal.
  f.settings->set_value("control_mode", "tap");
  f.settings->set_value("hud_collapsed", true);
  GameUI& h = open_hud();
  EXPECT_TRUE(h.collapsed());
  EXPECT_FALSE(h.bottom_bar->visible());
  EXPECT_FALSE(h.emote_btn->visible());
  EXPECT_FALSE(h.joystick->visible());

  // The mode asks for the stick, but the collapsed state wins until the button is pressed.
  f.settings->set_value("control_mode", "joystick");
  EXPECT_FALSE(h.joystick->visible());

  f.h.click(centre(h.collapse_btn));
  f.h.step();
  EXPECT_FALSE(h.collapsed());
  // The click must also write the setting, or the choice would be lost for the next HUD.
  EXPECT_FALSE(f.settings->get_bool("hud_collapsed"));
  EXPECT_TRUE(h.joystick->visible());
  EXPECT_TRUE(h.bottom_bar->visible());

  f.h.click(centre(h.collapse_btn));
  f.h.step();
  EXPECT_TRUE(h.collapsed());
  EXPECT_TRUE(f.settings->get_bool("hud_collapsed"));
  EXPECT_TRUE(h.joystick->visible());  // collapsing does not hide it
  EXPECT_FALSE(h.bottom_bar->visible());

  // Still collapsed, yet the stick goes at once: a mode change looks at the stick again, which
  // collapsing did not.
  f.settings->set_value("control_mode", "tap");
  EXPECT_FALSE(h.joystick->visible());
}

TEST_F(GameUITest, ThePartnerIsNearOnlyUnderFortyEightPixelsInTheSameArea) {
  GameUI& h = open_hud();
  PlayerCharacter* p = h.player();
  ASSERT_NE(p, nullptr);
  const Vec2 me = p->position();
  struct Case {
    bool online;
    const char* room;
    double dx;
    bool near;
  };
  // The limit is strict: 48.0 pixels is too far and 47.9 is near. The farm and offline rows are
  // well within it, so only the area or the connection can make them false.
  const Case cases[] = {
      {true, "bedroom", 48.0, false}, {true, "bedroom", 47.9, true}, {true, "farm", 10.0, false},
      {false, "bedroom", 10.0, false}, {true, "bedroom", 0.0, true},
  };
  for (const Case& c : cases) {
    partner->online = c.online;
    partner->room = c.room;
    // Without this the sample of the case before would stay in the buffer and could affect the
    // position read from it.
    partner->buffer.clear();
    partner->buffer.push(1.0, {me.x + c.dx, me.y}, "down", "idle", c.room);
    EXPECT_EQ(GameUI::partner_near(), c.near) << c.room << " " << c.dx;
  }
  partner->buffer.clear();
  // The last case left the partner online and the room matches, so only the empty buffer can make
  // the answer false.
  partner->room = "bedroom";
  EXPECT_FALSE(GameUI::partner_near());  // nothing heard yet
}

TEST_F(GameUITest, TheDecorateButtonNeedsAPlacementRectangleOfWidthZeroOrMore) {
  GameUI& h = open_hud();
  struct Case {
    const char* area;
    bool enabled;
  };
  // One HUD is kept while areas change, so the button has to be updated on each load, in both
  // directions. The context must be empty as well, since its target belonged to the area left
  // behind.
  for (const Case c : {Case{"bedroom", true}, Case{"kitchen", false}, Case{"attic", true}, Case{"farm", false}}) {
    root->load_area(c.area);
    f.h.step();
    EXPECT_EQ(!h.decorate_btn->disabled(), c.enabled) << c.area;
    EXPECT_EQ(h.context(), nullptr) << c.area;
  }
}

TEST_F(GameUITest, TheElementsAreBuiltWithTheirNamesTooltipsAndPlaces) {
  GameUI& h = open_hud();
  EXPECT_EQ(h.layer(), 10);
  EXPECT_EQ(h.wallet_pill->position(), Vec2(8, 6));
  EXPECT_EQ(h.water_pill->position(), Vec2(8, 34));
  EXPECT_EQ(h.energy_pill->position(), Vec2(8, 60));
  EXPECT_EQ(h.food_pill->position(), Vec2(8, 86));
  // Elements on the right and at the bottom are placed by their distance from those edges, so
  // these sums hold only at scale 1, where the root is as large as the viewport.
  EXPECT_EQ(h.collapse_btn->position(), Vec2(640 - 38, 6));
  EXPECT_EQ(h.interact_btn->position(), Vec2(640 - 78, 360 - 80));
  EXPECT_EQ(h.emote_btn->position(), Vec2(640 - 126, 360 - 56));
  EXPECT_EQ(h.prompt_label->position(), Vec2(640 - 280, 360 - 100));
  EXPECT_EQ(h.prompt_label->size().x, 270);
  EXPECT_EQ(h.interact_btn->tooltip(), "Interact");
  EXPECT_EQ(h.emote_btn->tooltip(), "Emotes");
  const char* tips[] = {"Inventory", "Quests", "Map", "Life Book", "Decorate", "My profile", "Settings"};
  // Must stop the test on a wrong count, because the loop below indexes both the children and the
  // seven tips.
  ASSERT_EQ(h.bottom_bar->child_count(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    auto* b = dynamic_cast<ui::Control*>(h.bottom_bar->child(i));
    EXPECT_EQ(b->tooltip(), tips[i]);
    EXPECT_EQ(b->size(), Vec2(46, 46));
  }
  // Nothing covers the clock, at either end of the interface sizes.
  for (double scale : {1.0, 1.4}) {
    f.settings->set_value("ui_scale", scale);
    f.h.step(2);
    EXPECT_FALSE(h.partner_pill->rect().intersects(h.clock_pill->rect())) << scale;
    EXPECT_FALSE(h.bottom_bar->rect().intersects(h.joystick->rect())) << scale;
    EXPECT_FALSE(h.bottom_bar->rect().intersects(h.interact_btn->rect())) << scale;
  }
  f.settings->set_value("ui_scale", 1.0);
  f.h.step(2);
  EXPECT_FALSE(h.health_pill->visible());
  EXPECT_FALSE(h.hands_btn->visible());
  EXPECT_EQ(h.prompt_label->text(), "");
  // With nothing in reach the interact button stays in place but is drawn faded.
  EXPECT_FLOAT_EQ(h.interact_btn->modulate().a, 0.55f);
}

TEST_F(GameUITest, KeysOpenTheirPanelsButNotWhileATextFieldHasTheKeyboard) {
  PanelsRegistered panels({"inventory", "quests", "map", "emotes"});
  GameUI& h = open_hud();
  struct Case {
    Key key;
    const char* panel;
  };
  for (const Case c : {Case{Key::I, "inventoryPanel"}, Case{Key::Tab, "inventoryPanel"}, Case{Key::Q, "questsPanel"},
                       Case{Key::M, "mapPanel"}, Case{Key::T, "emotesPanel"}}) {
    h.close_panel();
    f.h.step();
    f.h.press_key(c.key);
    f.h.step(2);
    ASSERT_NE(h.current_panel(), nullptr) << c.panel;
    EXPECT_EQ(h.current_panel()->name(), c.panel);
  }
  h.close_panel();
  f.h.step();
  auto* field = h.root->add(std::make_unique<ui::LineEdit>());
  f.h.step();
  // Q opened the quests panel in the loop, so the focused field is what keeps it shut here.
  field->grab_focus();
  f.h.press_key(Key::Q);
  f.h.step(2);
  EXPECT_EQ(h.current_panel(), nullptr);
}

}  // namespace
}  // namespace tw
