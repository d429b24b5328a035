#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/paths.hpp"
#include "server/couple_helper.hpp"
#include "ui/session_fixture.hpp"

namespace tw::uitest {
namespace {

// Signs in, fills in the profile unless told not to, and starts the session.
struct RouterTest : ::testing::Test {
  std::unique_ptr<Session> s = std::make_unique<Session>();

  void profile_saved() { ASSERT_TRUE(jbool(s->await(s->net->save_profile_details("1996-03-14", "female")), "ok")); }
  void character_saved(const std::string& name = "Ann") {
    ASSERT_TRUE(jbool(s->await(s->net->save_character(name, Json::object())), "ok"));
  }
  bool enter() {
    bool out = false, done = false;
    auto run = [](Router* r, bool* o, bool* d) -> Task<void> {
      *o = co_await r->enter_after_sign_in();
      *d = true;
    };
    s->sched.spawn(run(s->router, &out, &done));
    EXPECT_TRUE(s->until([&] { return done; }));
    return out;
  }
};

TEST_F(RouterTest, ASessionOpensTheScreenItsAccountNeeds) {
  s->sign_in();
  profile_saved();
  // A first session: no character, no world.
  ASSERT_TRUE(enter());
  EXPECT_TRUE(s->settled_on("character"));
  EXPECT_FALSE(s->link.said("error: " + std::string(Net::GENERIC_TEXT)));

  // A character without a world.
  character_saved();
  ASSERT_TRUE(enter());
  EXPECT_TRUE(s->settled_on("world_select"));
  EXPECT_EQ(jstr(s->router->character, "name"), "Ann");
}

TEST_F(RouterTest, AMissingGenderAsksFirstAndThenEntersTheKeptWorldWithoutASecondStart) {
  s->sign_in();
  character_saved();
  ASSERT_TRUE(jbool(s->await(s->net->create_world("Our Place")), "ok"));
  s->backend->calls.clear();
  ASSERT_TRUE(enter());
  ASSERT_TRUE(s->settled_on("about_you"));
  EXPECT_TRUE(s->router->needs_profile());
  EXPECT_FALSE(s->world->has_world()) << "the world waits for the answers";

  profile_saved();
  s->router->profile = Json{{"birth_date", "1996-03-14"}, {"gender", "female"}};
  s->router->after_profile();
  // The founder's world waits for its partner and the tutorial has not begun.
  EXPECT_TRUE(s->settled_on("invite"));
  EXPECT_TRUE(s->world->has_world());
  EXPECT_EQ(s->backend->calls["session_start"], 1);
  EXPECT_EQ(s->realtime->world_id(), jstr(s->world->world(), "id"));
  // Entering the world keeps its code for a second local player.
  std::string kept;
  ASSERT_TRUE(read_text_file((std::filesystem::path(s->dir.path) / Router::DEV_INVITE_FILE).string(), kept));
  EXPECT_EQ(kept, jstr(s->world->invite(), "code"));
}

TEST_F(RouterTest, AWaitingWorldOpensTheGameOnceTheTutorialHasBegun) {
  s->sign_in();
  profile_saved();
  character_saved();
  ASSERT_TRUE(jbool(s->await(s->net->create_world("Our Place")), "ok"));
  s->settings->set_value("tutorial_step", 1);
  ASSERT_TRUE(enter());
  EXPECT_TRUE(s->settled_on("game"));
}

TEST_F(RouterTest, AReloadWithoutTheWorldLeavesForWorldSelection) {
  s->sign_in();
  profile_saved();
  character_saved();
  Json created = s->await(s->net->create_world("Our Place"));
  ASSERT_TRUE(jbool(created, "ok"));
  s->router->world_ready(jget(created, "state"));
  ASSERT_TRUE(s->settled_on("invite"));

  // A failed reload changes nothing.
  s->backend->canned["get_world_state"] = Json{{"ok", false}, {"error", "network"}};
  s->router->resync();
  s->until([&] { return false; }, 0.5);
  EXPECT_TRUE(s->world->has_world());
  EXPECT_EQ(s->screen(), "invite");

  s->backend->canned.clear();
  ASSERT_TRUE(jbool(s->await(s->net->leave_world()), "ok"));
  s->router->resync();
  EXPECT_TRUE(s->settled_on("world_select"));
  EXPECT_FALSE(s->world->has_world());
  EXPECT_TRUE(s->link.said("info: You're no longer in that world."));
  EXPECT_EQ(s->realtime->status(), "idle");
}

TEST_F(RouterTest, BackQuitsAtOnceWithoutAHud) {
  s->h.press_key(Key::AndroidBack);
  s->h.step();
  EXPECT_EQ(s->quits, 1);
  EXPECT_TRUE(s->link.toasts.empty());
}

TEST_F(RouterTest, BackInTheWorldClosesWhatIsOpenAndQuitsOnASecondPressWithinTwoSeconds) {
  s->link.hud = true;
  s->link.closable = 1;
  s->router->back();
  EXPECT_EQ(s->quits, 0) << "the HUD closed something first";
  EXPECT_TRUE(s->link.toasts.empty());

  struct Case {
    double apart;
    int quits;
    int toasts;
  } cases[] = {{1.5, 1, 1}, {2.5, 0, 2}};
  for (const Case& c : cases) {
    s->quits = 0;
    s->link.toasts.clear();
    s->h.advance(3.0);
    s->router->back();
    s->h.advance(c.apart);
    s->router->back();
    EXPECT_EQ(s->quits, c.quits) << c.apart << " s apart";
    EXPECT_EQ(int(s->link.toasts.size()), c.toasts) << c.apart << " s apart";
    for (const std::string& t : s->link.toasts) EXPECT_EQ(t, "info: Press back again to leave Tansywick.");
  }
}

TEST_F(RouterTest, AnUpdateRequiredBlocksTheGameAndOnlyAWebAddressGetsTheUpdateButton) {
  RecordingDevice device;
  s->h.engine().set_device(&device);
  s->sign_in();
  struct Case {
    Json answer;
    const char* button;  // "" for none
    const char* text;
  } cases[] = {
      {Json{{"ok", false}, {"error", "update_required"}, {"update_url", "https://example.com/get"}}, "Update",
       Net::message("update_required").c_str()},
      {Json{{"ok", false}, {"error", "update_required"}, {"message", "Please update."}, {"update_url", "HTTP://x.org"}},
       "Update", "Please update."},
      {Json{{"ok", false}, {"error", "update_required"}, {"update_url", "file:///etc/passwd"}}, "", ""},
      {Json{{"ok", false}, {"error", "update_required"}, {"update_url", "javascript:alert(1)"}}, "", ""},
      {Json{{"ok", false}, {"error", "update_required"}}, "", ""},
  };
  for (const Case& c : cases) {
    s->backend->canned["session_start"] = c.answer;
    device.opened.clear();
    EXPECT_FALSE(enter());
    s->h.step();  // a blocker shown before goes at the end of the frame
    EXPECT_TRUE(s->router->blocked());
    EXPECT_TRUE(s->h.engine().tree().paused()) << "the blocker pauses the game";
    if (*c.text) {
      EXPECT_NE(s->find_text(c.text), nullptr) << c.text;
    }
    auto* button = dynamic_cast<ui::Button*>(s->find_text("Update"));

    if (*c.button) {
      ASSERT_NE(button, nullptr) << jstr(c.answer, "update_url");
      button->press();
      ASSERT_EQ(device.opened.size(), 1u);
      EXPECT_EQ(device.opened[0], jstr(c.answer, "update_url"));
    } else {
      EXPECT_EQ(button, nullptr) << jstr(c.answer, "update_url");
    }
  }
  s->h.engine().set_device(nullptr);
}

TEST_F(RouterTest, AFailedSessionStartToastsItsTextAndAnswersFalse) {
  s->sign_in();
  s->backend->canned["session_start"] = Json{{"ok", false}, {"error", "not_signed_in"}};
  EXPECT_FALSE(enter());
  EXPECT_TRUE(s->link.said("error: " + Net::message("not_signed_in")));
  EXPECT_FALSE(s->router->blocked());
}

TEST_F(RouterTest, AChangeAskedForDuringAnotherWaitsAndTheLatestRequestWins) {
  s->router->start();
  ASSERT_TRUE(s->settled_on("title"));
  std::vector<std::string> changed;
  s->router->screen_changed.connect([&](const std::string& k) { changed.push_back(k); });

  // The second request comes while the first fades out: the first never shows.
  s->router->go("world_select");
  s->h.step();
  s->router->go("character");
  ASSERT_TRUE(s->settled_on("character"));
  EXPECT_EQ(changed, std::vector<std::string>{"character"});

  // The second comes after the first has changed the screen, while it fades back in: it
  // runs when that one has ended, and the screen stays on it.
  changed.clear();
  s->router->go("world_select");
  ASSERT_TRUE(s->until([&] { return s->screen() == "world_select"; }));
  s->router->go("about_you");
  ASSERT_TRUE(s->settled_on("about_you"));
  s->h.advance(1.0);
  EXPECT_EQ(s->screen(), "about_you");
  EXPECT_EQ(changed, (std::vector<std::string>{"world_select", "about_you"}));
  EXPECT_FLOAT_EQ(s->router->fade_alpha(), 0.0f);

  // A key outside the screens names nothing.
  EXPECT_FALSE(s->router->go("res://scenes/other.tscn"));
  s->h.advance(0.6);
  EXPECT_EQ(s->screen(), "about_you");
}

TEST_F(RouterTest, TheSessionPingsOnItsIntervalAndEndsOnWindowClose) {
  s->sign_in();
  profile_saved();
  character_saved();
  ASSERT_TRUE(jbool(s->await(s->net->create_world("Our Place")), "ok"));
  s->settings->set_value("tutorial_done", true);
  ASSERT_TRUE(enter());
  ASSERT_TRUE(s->settled_on("game"));
  s->backend->calls.clear();
  s->h.advance(299.0);
  EXPECT_EQ(s->backend->calls["session_ping"], 0);
  s->h.advance(2.0);
  EXPECT_EQ(s->backend->calls["session_ping"], 1);
  s->h.engine().quit_requested.emit();
  s->until([&] { return s->backend->calls["session_ping"] == 2; }, 1.0);
  EXPECT_EQ(s->backend->calls["session_ping"], 2) << "a closing window says the session ended";
}

// In a browser: a tab whose game another tab took over leaves the world's channel and naps
// under a blocker whose button reloads the page; the check runs once a second and never on
// a tab that still owns the game.
TEST_F(RouterTest, InABrowserATabReplacedByAnotherLeavesItsWorldAndPlayHereReloads) {
  StandInPage page;
  s->router->start();
  ASSERT_TRUE(s->settled_on("title"));
  EXPECT_EQ(page.claims, 1);
  s->sign_in();
  profile_saved();
  character_saved();
  ASSERT_TRUE(jbool(s->await(s->net->create_world("Our Place")), "ok"));
  s->settings->set_value("tutorial_done", true);
  ASSERT_TRUE(enter());
  ASSERT_TRUE(s->settled_on("game"));
  ASSERT_NE(s->realtime->status(), "idle");

  s->h.advance(3.0);
  EXPECT_FALSE(s->router->blocked()) << "the owner plays on";
  page.state = "replaced";
  s->h.advance(1.1);
  ASSERT_TRUE(s->router->blocked());
  EXPECT_TRUE(s->h.engine().tree().paused());
  EXPECT_EQ(s->realtime->status(), "idle");
  EXPECT_NE(s->find_text(Router::OTHER_TAB_TEXT), nullptr);
  ASSERT_TRUE(s->press("Play here"));
  EXPECT_EQ(page.reloads, 1);
  s->h.advance(3.0);
  EXPECT_EQ(page.claims, 1) << "the lock is claimed once per page";
}

// In a browser: a hidden page sends one keep-alive ping, leaving it sends one more that ends
// the session, and showing it again after a hide resumes the channel and reloads the world.
TEST_F(RouterTest, InABrowserHidingAndLeavingThePagePingAndShowingItReloadsTheWorld) {
  StandInPage page;
  s->router->start();
  ASSERT_TRUE(s->settled_on("title"));
  ASSERT_TRUE(page.hidden && page.visible);

  // Before a world there is nothing to keep alive, and a show without a hide does nothing.
  page.hidden(false);
  page.visible();
  page.visible();
  s->h.step(3);
  EXPECT_TRUE(s->backend->keepalives.empty());

  s->sign_in();
  profile_saved();
  character_saved();
  ASSERT_TRUE(jbool(s->await(s->net->create_world("Our Place")), "ok"));
  s->settings->set_value("tutorial_done", true);
  ASSERT_TRUE(enter());
  ASSERT_TRUE(s->settled_on("game"));
  s->backend->calls.clear();

  struct Step {
    const char* what;
    bool hide, closing;
    size_t keepalives;  // after the step
    int reloads;        // world reloads after the step
  } steps[] = {
      {"hidden", true, false, 1, 0},
      {"hidden again", true, false, 1, 0},
      {"left", true, true, 2, 0},
      {"shown", false, false, 2, 1},
      {"shown again", false, false, 2, 1},
      {"hidden after showing", true, false, 3, 1},
  };
  for (const Step& st : steps) {
    if (st.hide)
      page.hidden(st.closing);
    else
      page.visible();
    s->until([&] { return false; }, 0.3);
    ASSERT_EQ(s->backend->keepalives.size(), st.keepalives) << st.what;
    EXPECT_EQ(s->backend->calls["get_world_state"], st.reloads) << st.what;
  }
  EXPECT_EQ(s->backend->calls["session_ping"], 0) << "a hidden page pings only with keep-alive requests";
  const std::vector<Json>& sent = s->backend->keepalives;
  EXPECT_EQ(sent[0]["p_ended"], Json(false));
  EXPECT_EQ(sent[1]["p_ended"], Json(true));
  EXPECT_EQ(sent[2]["p_ended"], Json(false));
  EXPECT_EQ(sent[0]["p_session"], Json(s->router->session_id));
}

// A second local player started with automatic joining makes its character and joins the
// founder's world by the shared invite file.
TEST(RouterDevJoin, ASecondLocalPlayerJoinsTheFoundersWorldByItself) {
  Session a({"--profile=A"}, testing::world_test_docs());
  a.sign_in();
  ASSERT_TRUE(jbool(a.await(a.net->save_character("Ann", Json::object())), "ok"));
  Session b({"--profile=B", "--autojoin=1"}, testing::world_test_docs(), a.dir.path.string());
  b.sign_in();
  ASSERT_TRUE(jbool(b.await(b.net->save_profile_details("1995-05-05", "male")), "ok"));
  bool done = false;
  auto enter = [](Router* r, bool* d) -> Task<void> {
    (void)co_await r->enter_after_sign_in();
    *d = true;
  };
  b.sched.spawn(enter(b.router, &done));
  // No world yet: the joiner keeps looking for the code.
  b.until([&] { return false; }, 2.5);
  EXPECT_FALSE(b.world->has_world());
  EXPECT_EQ(jstr(b.router->character, "name"), "Player B");
  const Json& look = jobj(b.router->character, "appearance");
  EXPECT_EQ(jstr(look, "hair"), "hair_06");
  EXPECT_EQ(jstr(look, "hair_color"), "pink");
  EXPECT_EQ(jstr(look, "shirt_color"), "sky");

  Json created = a.await(a.net->create_world("Our Place"));
  ASSERT_TRUE(jbool(created, "ok"));
  a.router->world_ready(jget(created, "state"));
  ASSERT_TRUE(b.until([&] { return b.world->has_world(); }, 3.0));
  EXPECT_TRUE(b.settled_on("game")) << "a world with both members opens the game";
  EXPECT_EQ(jstr(b.world->world(), "id"), jstr(jobj(jget(created, "state"), "world"), "id"));
  EXPECT_EQ(b.world->members().size(), 2u);
}

TEST_F(RouterTest, AFocusedFieldIsLiftedAboveTheOnScreenKeyboard) {
  RecordingDevice device;
  s->h.engine().set_device(&device);
  auto* layer = s->h.root()->add(std::make_unique<CanvasLayer>(10));
  auto field = std::make_unique<ui::LineEdit>("Field");
  field->set_position({100, 300});
  field->set_custom_minimum_size({200, 44});
  auto* f = layer->add(std::move(field));
  f->grab_focus();
  s->h.step(2);
  EXPECT_EQ(layer->offset().y, 0.0f) << "no keyboard, no lift";
  // The keyboard's height is in window pixels: 150 of a 360 window, or 300 of a 720 one
  // shown at twice the size, both reach 210 in view units.
  for (int window : {0, 720}) {
    device.window = window;
    device.keyboard = window ? 300 : 150;
    s->h.step(2);
    // The field's bottom (344) plus 4 sits on the keyboard's top (210).
    EXPECT_NEAR(layer->offset().y, -138.0f, 1.0f) << "window " << window;
    device.keyboard = 0;
    s->h.step(2);
    EXPECT_EQ(layer->offset().y, 0.0f);
  }
  s->h.engine().set_device(nullptr);
}

}  // namespace
}  // namespace tw::uitest
