/*
 * Works the settings and profile panels from button to backend: tests press buttons by their
 * visible text, run frames, then check the node tree, stored settings, backend call counts and
 * current screen. The fixture signs a player in, creates a world on the sandbox host and adds the
 * HUD, which builds panels from factories registered by key. Partners are written into the
 * client's world mirror alone, so the server still sees a single player. Where a test needs a
 * certain server reply, it puts a canned answer into the backend under the method's name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/game_rules.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/profile_panel.hpp"
#include "ui/panels/settings_panel.hpp"
#include "ui/panels/settings_panels.hpp"
#include "ui/profile_form.hpp"
#include "ui/session_fixture.hpp"
#include "ui/widgets/option_button.hpp"
#include "ui/widgets/slider.hpp"
#include "ui/widgets/switch.hpp"

namespace tw::uitest {
namespace {

// These go to the session as start-up flags and are compared with what the panels open or mention,
// so both sides share one constant.
const char* const DELETION_PAGE = "https://tansywick.example/delete-account";
const char* const PRIVACY_PAGE = "https://tansywick.example/privacy";

// A signed-in player in a world of their own on the real sandbox host, with the HUD that
// opens the account panels.
struct AccountPanels : ::testing::Test {
  std::unique_ptr<Session> s = std::make_unique<Session>(std::vector<std::string>{
      std::string("--account-deletion-url=") + DELETION_PAGE, std::string("--privacy-policy-url=") + PRIVACY_PAGE});
  // Owned by the node tree and null until enter_world() has run. open() and panel() go through it,
  // so they need that call first.
  GameUI* hud = nullptr;
  GameUI::PanelFactory old_settings, old_profile;

  AccountPanels() {
    // Registering an empty factory hands back the one in place. The registry is static, so the
    // destructor puts both old factories back for the tests that follow.
    old_settings = GameUI::register_panel("settings", {});
    old_profile = GameUI::register_panel("profile", {});
    register_settings_panels();
  }
  ~AccountPanels() override {
    GameUI::register_panel("settings", old_settings);
    GameUI::register_panel("profile", old_profile);
  }

  // The server steps run in the order of a new player: account, birth details, character, world.
  // An ASSERT in here ends this helper and not the test that called it.
  void enter_world() {
    s->sign_in();
    ASSERT_TRUE(jbool(s->await(s->net->save_profile_details("1996-03-07", "female")), "ok"));
    ASSERT_TRUE(jbool(s->await(s->net->save_character("Wren", Json::object())), "ok"));
    Json created = s->await(s->net->create_world("Our Place"));
    ASSERT_TRUE(jbool(created, "ok"));
    // The screens that would collect these answers are skipped, so the router gets the saved
    // values by hand. The profile panel's about row depends on them.
    s->router->profile = Json{{"birth_date", "1996-03-07"}, {"gender", "female"}};
    s->router->world_ready(jget(created, "state"));
    ASSERT_TRUE(s->settled_on("invite"));
    hud = s->h.root()->add(std::make_unique<GameUI>(s->services));
    s->h.step(2);
  }
  GamePanel* open(const std::string& key) {
    hud->open_panel(key);
    s->h.step(2);
    return hud->current_panel();
  }
  // The mirror's world with these members instead (the server is left as it is).
  void mirror_members(Json members, Json invite = Json()) {
    // The world record is carried over and the member list replaced. With the default argument the
    // invite becomes null, so an open invite disappears from the mirror as well.
    Json state = {{"world", s->world->world()}, {"members", std::move(members)}, {"invite", std::move(invite)}};
    s->world->apply_full(state);
    s->h.step(2);
  }
  Json me() const { return s->world->me(); }

  GamePanel* panel() const { return hud->current_panel(); }
  // Gives null both when no panel is open and when the body has no such node. Tests use the second
  // case to show that a row is absent.
  Node* named(const std::string& name) const {
    GamePanel* p = panel();
    return p ? p->body->find_child(name) : nullptr;
  }
  // Walks depth first, a node before its children, and skips empty texts. For a settings row this
  // puts the title at index 0 and the line below it at index 1, which the tests rely on.
  static void collect(Node* n, std::vector<std::string>& out) {
    if (!n->text().empty()) out.push_back(n->text());
    for (const auto& c : n->children()) collect(c.get(), out);
  }
  // A null argument stands for the whole body of the open panel. With no panel open either, the
  // list is empty.
  std::vector<std::string> texts(Node* in = nullptr) const {
    std::vector<std::string> out;
    if (!in && panel()) in = panel()->body;
    if (in) collect(in, out);
    return out;
  }
  bool shows(const std::string& text) const {
    for (const std::string& t : texts())
      if (t == text) return true;
    return false;
  }
  // Takes the first exact match in tree order. Captions such as "Open" appear in more than one
  // row, so those presses need a row name to pick the right button.
  static ui::Button* find_button(Node* n, const std::string& text) {
    if (auto* b = dynamic_cast<ui::Button*>(n); b && b->text() == text) return b;
    for (const auto& c : n->children())
      if (ui::Button* b = find_button(c.get(), text)) return b;
    return nullptr;
  }
  // Presses the button showing the text (inside the named row when one is given).
  void press(const std::string& text, const std::string& in_row = "") {
    Node* in = in_row.empty() ? (panel() ? panel()->body : nullptr) : named(in_row);
    ASSERT_NE(in, nullptr) << in_row;
    ui::Button* b = find_button(in, text);
    ASSERT_NE(b, nullptr) << text;
    // The press can swap the panel's content or close the panel, so b is not used afterwards. The
    // two frames let the change take effect before the test looks again.
    b->press();
    s->h.step(2);
  }
  // Runs frames until the backend answered and the panel acted on it.
  void settle(double seconds = 1.0) {
    // The condition is never true, so this runs for the full time given. Tests that know which
    // screen comes next wait with settled_on() instead.
    s->until([] { return false; }, seconds);
  }
};

// --------------------------------------------------------------------------- settings

TEST_F(AccountPanels, SettingsRowsInOrderWithTheVersionLine) {
  enter_world();
  open("settings");
  ASSERT_NE(dynamic_cast<SettingsPanel*>(panel()), nullptr);
  EXPECT_EQ(panel()->title_text, "Settings");
  const std::vector<std::string> sections_and_rows = {
      "How to play", "Tester tools", "SOUND", "Music", "Music volume", "Sound effects", "Effects volume",
      "COMFORT & ACCESSIBILITY", "Interface size", "High contrast", "Reduced motion", "Vibration",
      "Show which room my partner is in", "Movement", "OUR WORLD", "Invite code", "My character",
      "Leave this world", "Close this world", "ACCOUNT", "My profile", "Sign out", "Privacy policy", "Delete my account"};
  std::vector<std::string> got;
  // Builds the list in child order from section captions and the first text of each row, so a
  // moved, missing or extra row fails the comparison. rfind with position 0 serves as a
  // starts-with test.
  for (const auto& child : panel()->body->children()) {
    if (child->name() == "Section") got.push_back(child->text());
    if (child->name().rfind("Row_", 0) == 0 || child->name().rfind("Setting_", 0) == 0) {
      const std::vector<std::string> t = texts(child.get());
      if (!t.empty()) got.push_back(t.front());
    }
  }
  EXPECT_EQ(got, sections_and_rows);
  // The escaped bytes are the UTF-8 form of a bullet. Using back() also fixes the version line as
  // the last child.
  EXPECT_EQ(panel()->body->children().back()->text(), "Tansywick v0.1.0  \xE2\x80\xA2  offline sandbox");

  RecordingDevice device;
  s->h.engine().set_device(&device);
  press("Open", "Row_privacy");
  // The recorder lives on this test's stack, so the engine must let go of it before the test ends.
  s->h.engine().set_device(nullptr);
  EXPECT_EQ(device.opened, std::vector<std::string>{PRIVACY_PAGE});
}

// Stands outside the fixture, whose session is given the privacy flag each time. This session
// starts without flags.
TEST(AccountPanelsWithout, NoPrivacyRowWithoutAnAddress) {
  GameUI::PanelFactory old = GameUI::register_panel("settings", {});
  register_settings_panels();
  {
    Session s;
    s.sign_in();
    ASSERT_TRUE(jbool(s.await(s.net->save_character("Wren", Json::object())), "ok"));
    Json created = s.await(s.net->create_world("Our Place"));
    s.router->world_ready(jget(created, "state"));
    auto* hud = s.h.root()->add(std::make_unique<GameUI>(s.services));
    s.h.step(2);
    hud->open_panel("settings");
    s.h.step(2);
    ASSERT_NE(hud->current_panel(), nullptr);
    EXPECT_EQ(hud->current_panel()->body->find_child("Row_privacy"), nullptr);
    // The delete row proves that the panel was built, so the missing privacy row is not just the
    // result of an empty body.
    EXPECT_NE(hud->current_panel()->body->find_child("Row_delete"), nullptr);
  }
  GameUI::register_panel("settings", old);
}

TEST_F(AccountPanels, TheWorldSectionFollowsWhetherThereIsAPartner) {
  enter_world();
  const std::string code = jstr(s->world->invite(), "code");
  ASSERT_FALSE(code.empty()) << "a new world has an open invite";
  open("settings");
  for (const char* row : {"Row_invite", "Row_character", "Row_leave", "Row_close"})
    EXPECT_NE(named(row), nullptr) << row;
  EXPECT_EQ(named("Row_unlink"), nullptr);
  EXPECT_EQ(texts(named("Row_invite"))[1], code);

  // Without an open invite the row asks for a new code.
  mirror_members(Json::array({me()}));
  open("settings");
  EXPECT_EQ(texts(named("Row_invite"))[1], "Make a new code to invite your partner");

  struct Case {
    const char* partner_name;
    const char* subtitle;
    const char* question;
  };
  // The second case has an empty partner name. The panel must then fall back to "Your partner" at
  // the start of the subtitle and "your partner" inside the question.
  for (const Case c : {Case{"Ana", "Ana leaves this world (their account is kept). You keep the world.",
                            "Unlink Ana from this world?"},
                       Case{"", "Your partner leaves this world (their account is kept). You keep the world.",
                            "Unlink your partner from this world?"}}) {
    mirror_members(Json::array({me(), {{"user_id", "p2"}, {"name", c.partner_name}}}));
    open("settings");
    for (const char* row : {"Row_character", "Row_unlink", "Row_leave"}) EXPECT_NE(named(row), nullptr) << row;
    EXPECT_EQ(named("Row_invite"), nullptr);
    EXPECT_EQ(named("Row_close"), nullptr);
    EXPECT_EQ(texts(named("Row_unlink"))[1], c.subtitle);
    press("Unlink", "Row_unlink");
    // Comparing the whole list shows that the question replaces the settings rows instead of being
    // added to them.
    EXPECT_EQ(texts(), (std::vector<std::string>{c.question, "Cancel", "Yes, I'm sure"}));
  }
}

TEST_F(AccountPanels, SwitchesAndSlidersWriteEveryChangeAtOnce) {
  enter_world();
  open("settings");
  std::vector<std::string> written;
  ConnectionScope scope;
  s->settings->changed.connect(scope, [&](const std::string& key) { written.push_back(key); });

  for (const char* key : {"music_on", "sfx_on", "high_contrast", "reduced_motion", "vibration", "show_partner_room"}) {
    auto* sw = dynamic_cast<ui::Switch*>(named(std::string("Setting_") + key)->find_child("Switch"));
    ASSERT_NE(sw, nullptr) << key;
    EXPECT_GE(sw->combined_minimum_size().x, 60.0f) << key;
    EXPECT_GE(sw->combined_minimum_size().y, 44.0f) << key;
    // The switches may start on or off, so the check is that a press flips the stored value,
    // whatever it was.
    const bool before = s->settings->get_bool(key);
    EXPECT_EQ(sw->button_pressed(), before) << key;
    sw->press();
    EXPECT_EQ(s->settings->get_bool(key), !before) << key;
  }

  struct Sweep {
    const char* key;
    double min, max;
  };
  for (const Sweep c : {Sweep{"music_volume", 0.0, 1.0}, Sweep{"sfx_volume", 0.0, 1.0}, Sweep{"ui_scale", 0.85, 1.4}}) {
    auto* sl = dynamic_cast<ui::Slider*>(named(std::string("Setting_") + c.key)->find_child("Slider"));
    ASSERT_NE(sl, nullptr) << c.key;
    EXPECT_GE(sl->combined_minimum_size().x, 160.0f);
    EXPECT_GE(sl->combined_minimum_size().y, 44.0f);
    EXPECT_DOUBLE_EQ(sl->value(), s->settings->get_real(c.key)) << c.key;
    // Moving to the maximum first makes the sweep's first step, down to the minimum, a real
    // change. The record is cleared after that move, so the move itself is not counted.
    sl->set_value(c.max);
    written.clear();
    // Volumes give 1.0 / 0.05 = 20 steps and the interface size 0.55 / 0.05 = 11, so 21 and 12
    // writes are expected. Rounding matters because the floating-point quotient can fall just
    // below the whole number.
    const int steps = int(std::lround((c.max - c.min) / 0.05));
    for (int i = 0; i <= steps; ++i) {
      // Each value is worked out from the minimum and not added up, so rounding errors don't grow.
      // Step 1 of the interface size is 0.85 + 0.55 / 11 = 0.90.
      const double want = c.min + (c.max - c.min) * i / steps;
      sl->set_value(want);
      EXPECT_NEAR(s->settings->get_real(c.key), want, 1e-9) << c.key << " step " << i;
    }
    EXPECT_EQ(written.size(), size_t(steps + 1)) << c.key << ": every step is written";
  }
}

TEST_F(AccountPanels, MovementModeWritesAndShowsTheCurrentChoice) {
  enter_world();
  open("settings");
  // Looks the button up again on each call, so the check still holds if choosing a mode rebuilds
  // the row. The current choice is the one with the "PrimaryButton" style.
  auto variation = [&](const std::string& text) {
    return find_button(named("Setting_control_mode"), text)->theme_type_variation();
  };
  EXPECT_EQ(variation("Joystick"), "PrimaryButton");
  EXPECT_EQ(variation("Tap to move"), "");
  press("Tap to move", "Setting_control_mode");
  s->h.step(2);
  EXPECT_EQ(s->settings->get_text("control_mode"), "tap");
  EXPECT_EQ(variation("Tap to move"), "PrimaryButton");
  EXPECT_EQ(variation("Joystick"), "");
}

TEST_F(AccountPanels, LeavingOrClosingEndsOnWorldSelectionWithTheChannelLeftAndTheMirrorCleared) {
  enter_world();
  for (const bool close_it : {false, true}) {
    SCOPED_TRACE(close_it ? "close" : "leave");
    // The first pass ends without a world, so the second has to create one before it can close it.
    // The HUD from enter_world() serves both passes.
    if (close_it) {
      Json created = s->await(s->net->create_world("Second Place"));
      ASSERT_TRUE(jbool(created, "ok"));
      s->router->world_ready(jget(created, "state"));
      ASSERT_TRUE(s->settled_on("invite"));
    }
    ASSERT_EQ(s->realtime->world_id(), jstr(s->world->world(), "id"));
    open("settings");
    const char* row = close_it ? "Row_close" : "Row_leave";
    const char* button = close_it ? "Close world" : "Leave";
    const std::string question =
        close_it ? "Close and delete this world forever?" : "Leave this world? Your partner keeps it.";

    // Cancel goes back to the settings and nothing is sent.
    press(button, row);
    EXPECT_EQ(texts().front(), question);
    press("Cancel");
    s->h.step(2);
    EXPECT_NE(named(row), nullptr);
    EXPECT_EQ(s->backend->calls[close_it ? "close_world" : "leave_world"], 0);

    press(button, row);
    press("Yes, I'm sure");
    ASSERT_TRUE(s->settled_on("world_select"));
    // One call in total: the cancelled question sent nothing, and the confirmed one was sent once.
    EXPECT_EQ(s->backend->calls[close_it ? "close_world" : "leave_world"], 1);
    EXPECT_FALSE(s->world->has_world());
    EXPECT_EQ(s->realtime->status(), "idle");
    EXPECT_EQ(hud->current_panel(), nullptr);
    // The server agrees: the player has no world any more.
    Json state = s->await(s->net->get_world_state());
    ASSERT_TRUE(jbool(state, "ok"));
    EXPECT_TRUE(jget(state, "state").is_null());
  }
}

TEST_F(AccountPanels, AFailedUnlinkRefreshesAndAFailedLeaveKeepsTheQuestion) {
  enter_world();
  // The server has no partner to unlink, whatever the mirror shows.
  mirror_members(Json::array({me(), {{"user_id", "p2"}, {"name", "Ana"}}}));
  open("settings");
  press("Unlink", "Row_unlink");
  press("Yes, I'm sure");
  settle();
  ASSERT_EQ(s->link.toasts.size(), 1u);
  // The session's link records a toast as its tone, a colon and the text, so a match at position 0
  // checks the tone and leaves the wording open.
  EXPECT_EQ(s->link.toasts[0].rfind("warning: ", 0), 0u);
  EXPECT_NE(named("Row_unlink"), nullptr) << "back to the settings";

  s->link.toasts.clear();
  // The canned reply makes the request fail as if the network were down, though the sandbox host
  // is running.
  s->backend->canned["leave_world"] = Json{{"ok", false}, {"error", "network"}};
  press("Leave", "Row_leave");
  press("Yes, I'm sure");
  settle();
  // Unlike the refused unlink, a failed leave stays on the question, so the player can confirm
  // again without finding the row first.
  EXPECT_EQ(texts().front(), "Leave this world? Your partner keeps it.");
  EXPECT_TRUE(s->world->has_world());
  EXPECT_TRUE(s->link.said("warning: " + s->net->friendly(Json{{"ok", false}, {"error", "network"}})));
}

TEST_F(AccountPanels, ASuccessfulUnlinkClosesAndFetchesTheWorldAgain) {
  enter_world();
  mirror_members(Json::array({me(), {{"user_id", "p2"}, {"name", "Ana"}}}));
  // The partner exists in the mirror alone, so the sandbox would refuse this call, as in the test
  // before. The canned answer makes it succeed.
  s->backend->canned["unlink_partner"] = Json{{"ok", true}};
  // Entering the world may already have fetched the state, so the check counts from here and
  // expects exactly one more call.
  const int fetched = s->backend->calls["get_world_state"];
  open("settings");
  press("Unlink", "Row_unlink");
  press("Yes, I'm sure");
  settle();
  EXPECT_EQ(hud->current_panel(), nullptr);
  EXPECT_EQ(s->backend->calls["get_world_state"], fetched + 1);
  // The canned answer carries no world data, so the partner can disappear from the mirror just
  // through the state fetched afterwards.
  EXPECT_TRUE(s->world->partner().empty()) << "the full state has no partner";
}

TEST_F(AccountPanels, DeletionNotConfiguredNamesThePageAndStaysSignedIn) {
  enter_world();
  s->backend->canned["delete_account"] = Json{{"ok", false}, {"error", "not_configured"}};
  open("settings");
  press("Delete", "Row_delete");
  EXPECT_EQ(texts().front(), "Delete your account permanently? This can't be undone.");
  press("Yes, I'm sure");
  settle();
  EXPECT_TRUE(s->link.said(std::string("warning: Account deletion isn't configured in this build. Use the web page: ") +
                           DELETION_PAGE));
  // A refused deletion must leave the session untouched: still signed in, the world still mirrored
  // and the screen unchanged.
  EXPECT_TRUE(s->auth->is_signed_in());
  EXPECT_TRUE(s->world->has_world());
  EXPECT_EQ(s->screen(), "invite");
}

TEST_F(AccountPanels, DeletingTheAccountSignsOutAndGoesToTheTitle) {
  enter_world();
  open("settings");
  press("Delete", "Row_delete");
  press("Yes, I'm sure");
  ASSERT_TRUE(s->settled_on("title"));
  EXPECT_TRUE(s->link.said("info: Your account has been deleted. Take care!"));
  EXPECT_FALSE(s->auth->is_signed_in());
  EXPECT_FALSE(s->world->has_world());
  EXPECT_EQ(s->realtime->status(), "idle");
}

TEST_F(AccountPanels, SettingsOpensTheOtherPanelsAndScreens) {
  enter_world();
  open("settings");
  press("Open", "Row_profile");
  ASSERT_NE(dynamic_cast<ProfilePanel*>(panel()), nullptr);
  press("Settings", "Footer");
  ASSERT_NE(dynamic_cast<SettingsPanel*>(panel()), nullptr);

  press("Edit", "Row_character");
  ASSERT_TRUE(s->settled_on("character"));
  EXPECT_EQ(jstr(s->router->character, "name"), "Wren");
  // A user_id in the router's character shows that it was given the whole member record and not
  // just the name and looks.
  EXPECT_EQ(jstr(s->router->character, "user_id"), s->auth->user_id()) << "the member record";

  open("settings");
  press("Show code", "Row_invite");
  EXPECT_EQ(hud->current_panel(), nullptr);
  // The router was on the character screen until now, so arriving at "invite" is a real change of
  // screen.
  EXPECT_TRUE(s->settled_on("invite"));

  open("settings");
  press("Sign out", "Row_sign_out");
  ASSERT_TRUE(s->settled_on("title"));
  EXPECT_FALSE(s->auth->is_signed_in());
}

// --------------------------------------------------------------------------- profile

TEST(ProfileTexts, PlayerIdsDatesAboutTextsAndProviders) {
  struct Id {
    std::string id, shown;
  };
  // Ids longer than 8 characters are cut to 8 and end in a single ellipsis character. Exactly 8
  // characters stay whole.
  for (const Id& c : {Id{"0123456789abcdef0123456789abcdef0123", "01234567\xE2\x80\xA6"}, Id{"01234567", "01234567"},
                      Id{"abc", "abc"}, Id{"", ""}})
    EXPECT_EQ(ProfilePanel::short_id(c.id), c.shown) << c.id;

  struct Date {
    Json value;
    const char* shown;
  };
  // Numbers are seconds since 1970 in UTC, so 0 is a real date and not a missing one; 1.7e9 falls
  // at 22:13 on 14 November 2023. Strings keep at most their first 10 characters, and null gives
  // an empty text.
  for (const Date& c : {Date{Json(), ""}, Date{Json(0), "1970-01-01"}, Date{Json(1.7e9), "2023-11-14"},
                        Date{Json("2024-05-06T10:00:00Z"), "2024-05-06"}, Date{Json("2024"), "2024"}})
    EXPECT_EQ(ProfilePanel::_date(c.value), c.shown) << c.value.dump();

  struct About {
    Json profile;
    std::string text;
  };
  const std::string ask = ProfilePanel::ADD_BIRTH_TEXT;
  // Both answers are needed, so an empty gender or a null date gives the request to add them. A
  // date that doesn't parse, such as "03/07", is shown as it is.
  for (const About& c : {About{{{"birth_date", "1996-03-07"}, {"gender", "female"}}, "Born 7 March 1996  \xE2\x80\xA2  Female"},
                         About{{{"birth_date", "2001-12-31"}, {"gender", "male"}}, "Born 31 December 2001  \xE2\x80\xA2  Male"},
                         About{{{"birth_date", "03/07"}, {"gender", "male"}}, "Born 03/07  \xE2\x80\xA2  Male"},
                         About{{{"birth_date", "1996-03-07"}, {"gender", ""}}, ask},
                         About{{{"birth_date", nullptr}, {"gender", "male"}}, ask},
                         About{Json::object(), ask}})
    EXPECT_EQ(ProfilePanel::about_text(c.profile), c.text) << c.profile.dump();

  EXPECT_EQ(ProfilePanel::provider_text("google", false), "Google");
  EXPECT_EQ(ProfilePanel::provider_text("email", false), "Email & password");
  // The second argument marks the offline sandbox and outweighs the provider's name. An unknown
  // provider gets the general text.
  EXPECT_EQ(ProfilePanel::provider_text("google", true), "Offline sandbox (this device only)");
  EXPECT_EQ(ProfilePanel::provider_text("apple", false), "Your account");
}

TEST_F(AccountPanels, ProfileShowsThePlayerTheAccountAndTheWorld) {
  enter_world();
  open("profile");
  ASSERT_NE(dynamic_cast<ProfilePanel*>(panel()), nullptr);
  EXPECT_EQ(panel()->title_text, "My profile");
  EXPECT_EQ(named("Name")->text(), "Wren");
  const std::string joined = ProfilePanel::_date(jget(me(), "joined_at"));
  // If the date were empty, the comparison below would still pass with nothing after "on", so this
  // is ruled out first.
  ASSERT_FALSE(joined.empty());
  EXPECT_EQ(named("Since")->text(), "Started this world on " + joined);
  EXPECT_EQ(named("Vitals")->text(), "Energy 100%  \xE2\x80\xA2  Hunger 100% full");
  EXPECT_EQ(texts(named("Row_provider"))[1], "Offline sandbox (this device only)");
  const std::string id = s->auth->user_id();
  ASSERT_GT(id.size(), 8u);
  EXPECT_EQ(texts(named("Row_id"))[1], id.substr(0, 8) + "\xE2\x80\xA6");
  EXPECT_EQ(texts(named("Row_about"))[1], "Born 7 March 1996  \xE2\x80\xA2  Female");
  EXPECT_EQ(texts(named("Row_world"))[0], "Our Place");
  EXPECT_EQ(texts(named("Row_world"))[1],
            "Level 1  \xE2\x80\xA2  created " + ProfilePanel::_date(jget(s->world->world(), "created_at")));
  EXPECT_EQ(texts(named("Row_partner"))[1], ProfilePanel::NO_PARTNER_TEXT);
}

TEST_F(AccountPanels, APartnerAwayForHoursShowsRefilledEnergy) {
  enter_world();
  const double now = s->clock->now();
  const double refilled = GameRules::energy_now(s->data, 10.0, now - 5 * 3600.0, now);
  // Guards the test itself: had the rule added nothing, the stored 10 would match and the panel's
  // use of the rule would go unchecked.
  ASSERT_GT(std::llround(refilled), 10) << "the rule refills over five hours";
  Json world = s->world->world();
  // 42.4 must read 42% and the partner's food of 63.6 must read 64%, so the panel rounds to the
  // nearest whole number and doesn't cut off.
  world["synergy"] = 42.4;
  s->world->apply_full({{"world", world},
                        {"members", Json::array({me(),
                                                 {{"user_id", "p2"},
                                                  {"name", "Ana"},
                                                  {"energy", 10},
                                                  {"energy_at", now - 5 * 3600.0},
                                                  {"food", 63.6}}})}});
  s->h.step(2);
  open("profile");
  EXPECT_EQ(texts(named("Row_partner"))[1],
            "Ana  \xE2\x80\xA2  synergy 42%  \xE2\x80\xA2  energy " + std::to_string(std::llround(refilled)) +
                "%  \xE2\x80\xA2  hunger 64% full");

  // A partner record without vitals reads full.
  mirror_members(Json::array({me(), {{"user_id", "p2"}}}));
  s->h.step(2);
  EXPECT_EQ(texts(named("Row_partner"))[1],
            "Partner  \xE2\x80\xA2  synergy 42%  \xE2\x80\xA2  energy 100%  \xE2\x80\xA2  hunger 100% full");
}

TEST_F(AccountPanels, TheAboutEditorSavesThroughTheServerAndGoesBackOnAMembersChange) {
  enter_world();
  // Empties the client's copy alone; the server keeps the details saved during set-up.
  s->router->profile = Json::object();
  open("profile");
  EXPECT_EQ(texts(named("Row_about"))[1], ProfilePanel::ADD_BIRTH_TEXT);
  press("Change", "Row_about");
  // The editor is a state of the same panel, so this pointer stays in use through saving,
  // reopening the editor and the return to the profile.
  auto* p = dynamic_cast<ProfilePanel*>(panel());
  ASSERT_NE(p->form(), nullptr);
  press("Save", "EditorButtons");
  EXPECT_EQ(p->status_label()->text(), ProfileForm::NO_DATE_TEXT);
  // An empty form is stopped in the client: the message appears in the panel and the call count
  // stays where enter_world() left it.
  EXPECT_EQ(s->backend->calls["save_profile_details"], 1) << "only the set-up call";

  p->form()->set_birth_date("1990-11-02");
  p->form()->set_gender("male");
  press("Save", "EditorButtons");
  settle();
  EXPECT_TRUE(s->link.said("success: Saved."));
  EXPECT_EQ(jstr(s->router->profile, "birth_date"), "1990-11-02");
  EXPECT_EQ(texts(named("Row_about"))[1], "Born 2 November 1990  \xE2\x80\xA2  Male");

  // The editor is preset with the stored answers, and a members change returns to the profile.
  press("Change", "Row_about");
  ASSERT_NE(p->form(), nullptr);
  EXPECT_EQ(p->form()->birth_date(), "1990-11-02");
  EXPECT_EQ(p->form()->gender(), "male");
  // The members are the same as before, so it is the update itself, and not a difference in the
  // data, that closes the editor.
  mirror_members(Json::array({me()}));
  s->h.step(2);
  EXPECT_EQ(p->form(), nullptr);
  EXPECT_NE(named("Row_about"), nullptr);
}

}  // namespace
}  // namespace tw::uitest
