/*
 * Drives the entry screens (character creator, title, world select) and the profile form as a
 * player would, then checks what they show and send. The screen tests build a Session, open a
 * screen through its router, set fields or press buttons by their text, and step frames before
 * reading anything, because presses and backend answers take effect over frames. The backend's
 * call counts tell whether a form was stopped by its own checks or really sent. The profile form
 * tests need no session and place the form straight under the UI fixture's root.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/layered_character.hpp"
#include "ui/profile_form.hpp"
#include "ui/screens/character_creator.hpp"
#include "ui/screens/title_screen.hpp"
#include "ui/screens/world_select_screen.hpp"
#include "ui/session_fixture.hpp"
#include "ui/ui_fixture.hpp"

namespace tw::uitest {
namespace {

// Five hair styles, and a pool of two of them for women.
std::map<std::string, Json> five_hair_styles() {
  auto d = sandbox_test::docs();
  Json& look = d["data/world/appearance.json"];
  look["layers"]["hair"] = Json::parse(R"(["hair_01", "hair_02", "hair_03", "hair_04", "hair_05"])");
  // With the layer gone the creator has no accessory options at all, the case where the position
  // reads "0/0" and cycling must leave the value alone.
  look["layers"].erase("accessory");
  // The pool names hair only, so a random look has to fall back to the full lists for skin and
  // hair colour.
  look["gender_pools"] = Json::parse(R"({"female": {"hair": ["hair_02", "hair_04"]}})");
  look["colors"]["hair_color"] = Json::parse(R"({"brown": "#6b4423", "pink": "#f4a"})");
  return d;
}

// Goes to the screen and steps frames until the router has finished changing to it. The result is
// null when the current screen is not a T, and a failed wait does not stop the test, so callers
// assert on the pointer before using it.
template <class T>
T* open_screen(Session& s, const std::string& key) {
  s.router->go(key);
  EXPECT_TRUE(s.settled_on(key));
  return dynamic_cast<T*>(s.h.engine().tree().current_screen());
}

TEST(CharacterCreatorScreen, OptionsCycleBothWaysAndAnEmptyLayerStartsAtTheEnds) {
  Session s({}, five_hair_styles());
  auto* c = open_screen<CharacterCreator>(s, "character");
  ASSERT_NE(c, nullptr);
  EXPECT_NE(s.find_text("Next"), nullptr) << "a new player goes on";
  struct Case {
    Json from;  // the layer's value before ("null" for none)
    int direction;
    const char* before;
    const char* after;
  } cases[] = {
      {"hair_03", +1, "3/5", "hair_04"}, {"hair_05", +1, "5/5", "hair_01"},
      {"hair_01", -1, "1/5", "hair_05"}, {nullptr, +1, "none", "hair_01"},
      {nullptr, -1, "none", "hair_04"},  {"hair_99", +1, "0/5", "hair_01"},
  };
  // Positions count from 1, so "hair_03" reads "3/5", and stepping past "hair_05" wraps to
  // "hair_01". An unknown style counts as position 0: "hair_99" reads "0/5" and one step forward
  // gives the first style. The order of the rows matters at the end: the last one leaves "hair_01"
  // in place, which the "1/5" looked for after the loop relies on.
  for (const Case& k : cases) {
    // The null row removes the key instead of storing a null, so the layer is really absent from
    // the look.
    if (k.from.is_null())
      c->app.erase("hair");
    else
      c->app["hair"] = k.from;
    EXPECT_EQ(c->position_text("hair"), k.before) << k.from;
    c->cycle("hair", k.direction);
    EXPECT_EQ(jstr(c->app, "hair"), k.after) << k.from << " by " << k.direction;
  }
  // The row shows the new position once rebuilt.
  EXPECT_NE(s.find_text("1/5"), nullptr);
  // A layer without options does nothing.
  c->app["accessory"] = "scarf";
  c->cycle("accessory", +1);
  EXPECT_EQ(jstr(c->app, "accessory"), "scarf");
  EXPECT_EQ(c->position_text("accessory"), "0/0");
}

TEST(CharacterCreatorScreen, ThePreviewWearsTheLookAndTurnsEveryOnePointSixSeconds) {
  Session s({}, five_hair_styles());
  auto* c = open_screen<CharacterCreator>(s, "character");
  ASSERT_NE(c, nullptr);
  LayeredCharacter* preview = c->preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->scale(), (Vec2{6, 6}));
  c->app["hair"] = "hair_04";
  // Writing to app changes only the data; the preview is compared after cycle, which steps from
  // "hair_04" to "hair_05" and hands the new look on.
  c->cycle("hair", +1);
  EXPECT_EQ(jstr(preview->appearance(), "hair"), "hair_05");
  EXPECT_EQ(preview->anim(), "wave");
  // The facings expected after each turn, in order. The round closes on "down", the one facing at
  // which the preview waves; at the other three it idles.
  const char* seen[] = {"up", "left", "right", "down"};
  for (const char* facing : seen) {
    s.h.advance(CharacterCreator::TURN_SECONDS);
    EXPECT_EQ(preview->facing(), facing);
    EXPECT_EQ(preview->anim(), std::string(facing) == "down" ? "wave" : "idle") << facing;
  }
}

TEST(CharacterCreatorScreen, RandomPicksFromTheGendersPoolOnlyForTheLayersItNames) {
  Session s({}, five_hair_styles());
  s.router->profile = Json{{"gender", "female"}};
  auto* c = open_screen<CharacterCreator>(s, "character");
  ASSERT_NE(c, nullptr);
  // The picker gets the number of choices and returns an index, so n - 1 takes the last one and
  // makes the draw predictable. Hair has a pool of two, giving index 1, "hair_04"; drawing from
  // all five styles would have given "hair_05".
  c->randomize([](size_t n) { return n - 1; });
  EXPECT_EQ(jstr(c->app, "hair"), "hair_04") << "the last of the pool, not of all styles";
  EXPECT_EQ(jstr(c->app, "skin"), "skin_2") << "no pool: all options";
  EXPECT_EQ(jstr(c->app, "hair_color"), "pink");
}

TEST(CharacterCreatorScreen, ANameOfSpacesSendsNothingAndASavedNameGoesOnToWorldSelection) {
  Session s;
  s.sign_in();
  auto* c = open_screen<CharacterCreator>(s, "character");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name_field()->max_length(), 16);
  c->name_field()->set_text("   ");
  ASSERT_TRUE(s.press("Next"));
  s.h.step(3);
  EXPECT_EQ(c->status()->text(), "Pick a name first!");
  // The backend counts a call before it answers, so zero means the screen itself stopped the blank
  // name.
  EXPECT_EQ(s.backend->calls["save_character"], 0);

  c->name_field()->set_text("  Ann ");
  ASSERT_TRUE(s.press("Next"));
  // Saving is a backend call and then a screen change, so this waits for the router to settle. The
  // name arrives without the spaces typed around it.
  EXPECT_TRUE(s.settled_on("world_select"));
  EXPECT_EQ(jstr(s.router->character, "name"), "Ann");
}

TEST(TitleScreenRecovery, TheChecksRunInOrderAndAFailureKeepsWhatWasTyped) {
  Session s;
  auto* t = open_screen<TitleScreen>(s, "title");
  ASSERT_NE(t, nullptr);
  struct Case {
    const char* email;
    const char* world;
    const char* date;  // "" for no date chosen
    const char* password;
    const char* status;
  } cases[] = {
      {"  ", "Our Place", "1996-03-14", "longenough", "Please fill in your email and your world's name."},
      {"a@b.c", " ", "", "short", "Please fill in your email and your world's name."},
      {"a@b.c", "Our Place", "", "short", "Please choose your date of birth."},
      {"a@b.c", "Our Place", "1996-03-14", "seven77", "Choose a new password with at least 8 characters."},
  };
  // Several rows break more than one rule, and the message shows which check comes first. The
  // second has a blank world, no date and a short password, yet only the email and world message
  // appears; the third lacks a date and has a short password, and the date wins. "seven77" is
  // seven characters, one below the limit.
  for (const Case& c : cases) {
    t->show_recovery(c.email, c.world, c.date);
    s.h.step();  // the view before goes at the end of the frame
    // Looked up again for each row, since show_recovery replaces the view and a pointer from the
    // row before would be stale.
    auto* pw = dynamic_cast<ui::LineEdit*>(t->find_child("New password (8+ characters)"));
    ASSERT_NE(pw, nullptr);
    pw->set_text(c.password);
    ASSERT_TRUE(s.press("Reset password"));
    s.h.step(3);
    EXPECT_EQ(t->status()->text(), c.status) << c.email << " / " << c.world << " / " << c.date;
  }
  EXPECT_EQ(s.backend->calls["recover_account"], 0);

  // The canned answer replaces the sandbox's own, but the call is still counted, so the test can
  // tell that exactly one request went out.
  s.backend->canned["recover_account"] = Json{{"ok", false}, {"error", "no_match"}, {"message", "No match."}};
  t->show_recovery("a@b.c", "Our Place", "1996-03-14");
  s.h.step();
  dynamic_cast<ui::LineEdit*>(t->find_child("New password (8+ characters)"))->set_text("longenough");
  ASSERT_TRUE(s.press("Reset password"));
  ASSERT_TRUE(s.until([&] { return t->status()->text() == "No match."; }, 3.0)) << t->status()->text();
  EXPECT_EQ(s.backend->calls["recover_account"], 1);
  // The fields are found afresh after the failure, so the check covers the view the player now
  // sees, whether or not it was rebuilt.
  auto* email = dynamic_cast<ui::LineEdit*>(t->find_child("Email"));
  auto* world = dynamic_cast<ui::LineEdit*>(t->find_child("World name (e.g. Our Tansywick)"));
  auto* date = dynamic_cast<ProfileForm*>(t->find_child("ProfileForm"));
  ASSERT_TRUE(email && world && date);
  EXPECT_EQ(email->text(), "a@b.c");
  EXPECT_EQ(world->text(), "Our Place");
  EXPECT_EQ(date->birth_date(), "1996-03-14");
}

// In a browser the title screen resumes only in the tab that owns the game; elsewhere it shows
// the other-tab view, whose button asks for the game and waits up to 10 s for it.
TEST(TitleScreenOtherTab, OnlyTheOwningTabResumesAndPlayHereInsteadMovesTheGame) {
  const std::string other = "Tansywick is already open in another tab.";
  const std::string play = "Play (offline sandbox, profile A)";
  struct Case {
    const char* state;      // the lock's state when the screen opens
    double settle;          // seconds after which it turns "busy" (0: never changes)
    const char* shows;
  } cases[] = {
      {"owner", 0, "sign-in"},
      {"busy", 0, "other tab"},
      {"checking", 1.0, "other tab"},
      {"checking", 0, "other tab"},  // never settles: given up on after 3 s
  };
  for (const Case& c : cases) {
    // The page must be declared before the Session: it is then installed when the title screen
    // opens and is destroyed after the session. Its destructor uninstalls it, so each row starts
    // with its own page.
    StandInPage page;
    page.state = c.state;
    Session s;
    auto* t = open_screen<TitleScreen>(s, "title");
    ASSERT_NE(t, nullptr);
    if (c.settle > 0) {
      s.h.advance(c.settle);
      page.state = "busy";
    }
    const std::string want = std::string(c.shows) == "sign-in" ? play : other;
    // Four seconds leaves room for the row that stays on "checking", where the screen gives up
    // after three.
    EXPECT_TRUE(s.until([&] { return s.find_text(want) != nullptr; }, 4.0)) << c.state << " " << c.settle;
    EXPECT_EQ(s.find_text(std::string(c.shows) == "sign-in" ? other : play), nullptr) << c.state;
    // Nobody is signed in here, so even the owning tab ends at the sign-in button and starts no
    // session.
    EXPECT_EQ(s.backend->calls["session_start"], 0);
  }

  StandInPage page;
  page.state = "busy";
  Session s;
  auto* t = open_screen<TitleScreen>(s, "title");
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(s.until([&] { return s.find_text(other) != nullptr; }, 4.0));
  // The other tab never lets go: after 10 s the view comes back.
  ASSERT_TRUE(s.press("Play here instead"));
  EXPECT_EQ(page.takeovers, 1);
  s.h.step();
  EXPECT_EQ(t->status()->text(), "Moving your game to this tab...");
  // The two waits bracket the ten second limit: at about 9.5 s the button is still gone, and
  // within one more second it is back.
  s.h.advance(9.5);
  EXPECT_EQ(s.find_text("Play here instead"), nullptr);
  ASSERT_TRUE(s.until([&] { return s.find_text("Play here instead") != nullptr; }, 1.0));
  // It does the second time: the screen goes on as the owner.
  ASSERT_TRUE(s.press("Play here instead"));
  EXPECT_EQ(page.takeovers, 2);
  s.h.advance(0.5);
  page.state = "owner";
  EXPECT_TRUE(s.until([&] { return s.find_text(play) != nullptr; }, 2.0));
}

TEST(WorldSelect, TypedCodesShowInCapitalsAndAShortCodeSendsNothing) {
  Session s;
  s.sign_in();
  auto* w = open_screen<WorldSelectScreen>(s, "world_select");
  ASSERT_NE(w, nullptr);
  auto* code = dynamic_cast<ui::LineEdit*>(w->find_child("InviteCode"));
  ASSERT_NE(code, nullptr);
  // The text is typed through the harness, not set on the field, so the field needs the focus
  // first.
  code->grab_focus();
  s.h.type_text("pine7");
  s.h.step(2);
  EXPECT_EQ(code->text(), "PINE7");
  EXPECT_EQ(code->caret(), 5u) << "the caret stays where it was";
  ASSERT_TRUE(s.press("Join"));
  s.h.step(3);
  EXPECT_NE(s.find_text("Codes look like PINE-7K2."), nullptr);
  EXPECT_EQ(s.backend->calls["join_world"], 0);

  // Six characters are sent, in capitals; the server answers for the code.
  s.h.type_text("x");
  // The added letter makes "PINE7X", six characters without the dash, which is enough to be sent.
  s.h.step(2);
  ASSERT_TRUE(s.press("Join"));
  ASSERT_TRUE(s.until([&] { return s.backend->calls["join_world"] == 1; }, 3.0));
  EXPECT_TRUE(s.until([&] { return s.find_text("Knocking on the door...") == nullptr; }, 3.0));
  // No world answers to this code, so the player stays here and can try another.
  EXPECT_EQ(s.screen(), "world_select");
}

struct ProfileFormTest : UiTest {};

TEST_F(ProfileFormTest, BirthDatesReadAndSetAtTheEdges) {
  struct Case {
    const char* set;
    const char* reads;
    int day, month;  // the pickers' items afterwards
  } cases[] = {
      {"1996-03-14", "1996-03-14", 14, 3}, {"1996-3-4", "1996-03-04", 4, 3},    {"2026-02-31", "2026-02-31", 31, 2},
      {"1996-13-40", "1996-12-31", 31, 12}, {"1899-05-06", "", 6, 5},           {"1996-03", "", 0, 0},
      {"1996-03-14-1", "", 0, 0},           {"year-x-y", "", 0, 0},             {"1900-01-01", "1900-01-01", 1, 1},
  };
  // Each row gets a new form, because a year chosen earlier survives a date whose year is not in
  // the list. Item 0 of a picker is the unanswered entry, so an item's index equals its day or
  // month. Numbers too high are held to the last item, turning "1996-13-40" into 12-31, while the
  // day is not compared with the month's length. Text that is not three numbers leaves the pickers
  // at 0, and 1899 sets day and month but no year, so the date reads empty.
  for (const Case& c : cases) {
    auto* form = add(std::make_unique<ProfileForm>(false, "", 2026));
    form->set_birth_date(c.set);
    EXPECT_EQ(form->birth_date(), c.reads) << c.set;
    EXPECT_EQ(form->day_picker()->selected(), c.day) << c.set;
    EXPECT_EQ(form->month_picker()->selected(), c.month) << c.set;
    h.root()->remove_child(form);
  }
  // A year outside the list leaves a chosen year as it was.
  auto* form = add(std::make_unique<ProfileForm>(false, "", 2026));
  form->set_birth_date("1996-03-14");
  // Day and month are taken over while the year stays 1996, so the result mixes both dates.
  form->set_birth_date("1899-05-06");
  EXPECT_EQ(form->birth_date(), "1996-05-06");
  EXPECT_EQ(form->year_picker()->item_text(1), "2026");
  // The years 1900 to 2026 make 127 items, and the unanswered entry brings the count to 128. The
  // newest year comes first, at item 1.
  EXPECT_EQ(form->year_picker()->item_count(), 2026 - 1900 + 2);
}

TEST_F(ProfileFormTest, MissingNamesTheFirstUnansweredQuestion) {
  auto* form = add(std::make_unique<ProfileForm>(false, "", 2026));
  // Day and month without a year still count as no date. Gender is open too at this point, but the
  // date is asked for first.
  form->day_picker()->select(14);
  form->month_picker()->select(3);
  EXPECT_EQ(form->missing(), "Please choose your date of birth.");
  form->set_birth_date("1996-03-14");
  EXPECT_EQ(form->missing(), "Please choose male or female.");
  form->set_gender("female");
  EXPECT_EQ(form->missing(), "");
  // The chosen button is marked by its theme variation alone; the other one has an empty
  // variation.
  EXPECT_EQ(form->female_button()->theme_type_variation(), "PrimaryButton");
  EXPECT_EQ(form->male_button()->theme_type_variation(), "");

  // The first argument turns on date-only mode, which builds no gender buttons, so male_button is
  // null and must be checked before use.
  auto* dates = add(std::make_unique<ProfileForm>(true));
  EXPECT_EQ(dates->male_button(), nullptr);
  dates->set_birth_date("1996-03-14");
  EXPECT_EQ(dates->missing(), "") << "no gender is asked in date-only mode";
  // A preselected gender shows as chosen.
  auto* chosen = add(std::make_unique<ProfileForm>(false, "male", 2026));
  EXPECT_EQ(chosen->male_button()->theme_type_variation(), "PrimaryButton");
}

}  // namespace
}  // namespace tw::uitest
