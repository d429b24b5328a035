/*
 * Runs the assembled program to check how actions, settings, the relay and the screens work
 * together, and how a failed start ends. Tests with running instances get them from add() and call
 * the server through await(), which steps every instance, so news can reach the other program
 * while a call is still pending. World state is applied by hand where no screens take part, and by
 * the router where they do. The tests of a failed start build an App directly, then read its exit
 * code and the lines caught by the fixture's log sink.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_fixture.hpp"
#include "core/paths.hpp"
#include "networking/local_backend.hpp"
#include "ui/widgets/button.hpp"

namespace tw {
namespace {

using namespace apptest;

TEST_F(AppTest, AFailedActionReachesTheNotifierAndASettingsChangeTheBuses) {
  Instance& a = add("A");
  // Signed in but without a world: the server refuses the action.
  ASSERT_TRUE(jbool(await(a, a.app->auth().sign_in_with_google()), "ok"));
  // Signing in may already have played sounds, so only the rise from here counts.
  const int plays_before = a.sound.plays;
  Json answer = await(a, a.app->net().action("fetch_water"));
  EXPECT_FALSE(jbool(answer, "ok"));
  EXPECT_EQ(a.app->notify().visible_texts().size(), 1u) << "the program's notifier says what went wrong";
  EXPECT_GT(a.sound.plays, plays_before) << "and plays its sound";

  RecordingNotifier rec;
  a.app->set_notifier(&rec);
  await(a, a.app->net().action("fetch_water"));
  ASSERT_EQ(rec.toasts.size(), 1u);
  // The program outlives this test body, since the fixture owns it, so it must let go of rec
  // before rec is destroyed.
  a.app->set_notifier(nullptr);

  // The level is 20 * log10(volume): -3.098 dB matches a volume of 0.7, and 0.5 below gives
  // -6.021. No frame is stepped between a setting and its check, so the change must act at once.
  EXPECT_NEAR(a.app->audio().bus_volume_db(Audio::Bus::Music), -3.098, 0.01);
  a.app->settings().set_value("music_volume", 0.5);
  EXPECT_NEAR(a.app->audio().bus_volume_db(Audio::Bus::Music), -6.021, 0.01);
  a.app->settings().set_value("music_on", false);
  EXPECT_TRUE(a.app->audio().bus_muted(Audio::Bus::Music));
}

TEST_F(AppTest, ThePartnersActionReachesTheMirrorThroughTheRelay) {
  Instance& a = add("A");
  Instance& b = add("B");
  App& ann = *a.app;
  App& bo = *b.app;
  ASSERT_TRUE(jbool(await(a, ann.auth().sign_in_with_google()), "ok"));
  ASSERT_TRUE(jbool(await(b, bo.auth().sign_in_with_google()), "ok"));
  ASSERT_TRUE(jbool(await(a, ann.net().save_character("Ann", Json::object())), "ok"));
  ASSERT_TRUE(jbool(await(b, bo.net().save_character("Bo", Json::object())), "ok"));
  Json created = await(a, ann.net().create_world("Our Place"));
  ASSERT_TRUE(jbool(created, "ok"));
  ann.world().apply_full(jget(created, "state"));
  const std::string world_id = jstr(ann.world().world(), "id");
  ann.realtime().connect_world(world_id);
  Json joined = await(b, bo.net().join_world(jstr(jobj(created, "invite"), "code")));
  ASSERT_TRUE(jbool(joined, "ok"));
  bo.world().apply_full(jget(joined, "state"));
  bo.realtime().connect_world(world_id);
  // The founder's mirror learns of the new member as a full state would tell it.
  Json fresh = await(a, ann.net().get_world_state());
  ann.world().apply_full(jget(fresh, "state"));
  // Waits at most two seconds for each side to see the other, since a patch sent before both are
  // connected could be missed.
  for (int i = 0; i < 120 && !(ann.partner().online && bo.partner().online); ++i) frames(1);
  ASSERT_TRUE(ann.partner().online);

  int resyncs = 0;
  ann.world().needs_resync.connect([&] { ++resyncs; });
  // Taken before Bo's action because await() steps both programs, and the patch may arrive before
  // the call returns.
  const int64_t before = ann.world().version();
  ASSERT_TRUE(jbool(await(b, bo.net().action("fetch_water")), "ok"));
  for (int i = 0; i < 60 && ann.world().version() == before; ++i) frames(1);
  EXPECT_EQ(ann.world().version(), bo.world().version()) << "the relay patch reached the founder";
  EXPECT_EQ(resyncs, 0) << "without asking for a full state";
  EXPECT_EQ(ann.world().members(), bo.world().members());

  // Without the sandbox host's broadcast nothing tells the other instance.
  dynamic_cast<LocalBackend&>(bo.net().impl()).broadcast = nullptr;
  const int64_t later = ann.world().version();
  Json note = await(b, bo.net().action("note", Json{{"text", "See you at the well"}}));
  ASSERT_TRUE(jbool(note, "ok")) << note.dump();
  // One second, the same time the patch above was allowed, now passes with no change in Ann's
  // version while Bo's has moved on.
  frames(60);
  EXPECT_EQ(ann.world().version(), later);
  EXPECT_NE(ann.world().version(), bo.world().version());
}

// Profile B, started for automatic joining, makes its character and joins the world profile
// A creates, by the invite file they share; A's invite screen sees B move in from B's
// presence on the relay, before its own 5 s reload.
TEST_F(AppTest, ASecondLocalPlayerJoinsTheFoundersWorldByItself) {
  Instance& a = add("A");
  Instance& b = add("B", {"--autojoin=1"});
  for (Instance* in : {&a, &b}) {
    ASSERT_TRUE(jbool(await(*in, in->app->auth().sign_in_with_google()), "ok"));
    // Only Ann is given a character below; B must make its own, which the check for "Player B"
    // confirms.
    ASSERT_TRUE(jbool(await(*in, in->app->net().save_profile_details("1995-05-05", "female")), "ok"));
  }
  ASSERT_TRUE(jbool(await(a, a.app->net().save_character("Ann", Json::object())), "ok"));
  enter(a);
  enter(b);
  ASSERT_TRUE(frames_until([&] { return screen(a) == "world_select" && !a.app->router().changing(); }, 3.0));
  // B gets 2.5 s in which it could join wrongly, before any world exists.
  frames(150);
  EXPECT_FALSE(b.app->world().has_world()) << "B waits for a code";
  EXPECT_EQ(jstr(b.app->router().character, "name"), "Player B");

  // The cast gives null both when the text is missing and when it is not on a button, so one check
  // covers both.
  auto* create = dynamic_cast<ui::Button*>(a.harness.find_first_text("Create our world"));
  ASSERT_NE(create, nullptr);
  create->press();
  ASSERT_TRUE(frames_until([&] { return screen(a) == "invite"; }, 3.0));
  const double opened = a.app->engine().run_time();
  // The 4.8 s limit ends before the 5 s reload, so only B's presence can have brought the line.
  ASSERT_TRUE(frames_until([&] { return a.harness.find_first_text("Player B moved in!") != nullptr; }, 4.8));
  EXPECT_LT(a.app->engine().run_time() - opened, 5.0);
  EXPECT_EQ(jstr(b.app->world().world(), "id"), jstr(a.app->world().world(), "id"));
  // Both go on to the game: B at once, A 1.2 s after the line.
  EXPECT_TRUE(frames_until([&] { return screen(a) == "game" && screen(b) == "game"; }, 3.0));
}

TEST_F(AppTest, AnUnknownScriptedRunEndsWithStatusTwo) {
  gfx::TextureCache cache;
  Harness h({640, 360}, &cache);
  audio::SilentAudioDevice sound;
  AppOptions o;
  o.config.getenv = [](const std::string&) { return std::optional<std::string>(); };
  o.config.args = {"--autotest=no_such_run"};
  o.user_data_dir = dir.string();
  // Built directly because Instance drops the result of start(), which is checked here. Declared
  // last, the App is destroyed before the engine and sound device it was given.
  App app(h.engine(), sound, std::move(o));
  EXPECT_FALSE(app.start());
  EXPECT_TRUE(app.finished());
  EXPECT_EQ(app.exit_code(), 2);
  bool said = false;
  for (const std::string& m : logged) said = said || m == "Unknown autotest: no_such_run";
  EXPECT_TRUE(said);
}

TEST_F(AppTest, NoGameDataEndsWithStatusOneNamingTheFolderAndTheFile) {
  testing::TempDir empty;
  // The resource root is shared by the whole process, so it is kept here and put back below. The
  // checks in between are EXPECTs because a failed ASSERT would return early and leave later tests
  // on the empty folder.
  const std::string packaged = resource_root();
  set_resource_root(empty.path.string());
  {
    gfx::TextureCache cache;
    Harness h({640, 360}, &cache);
    audio::SilentAudioDevice sound;
    AppOptions o;
    o.config.getenv = [](const std::string&) { return std::optional<std::string>(); };
    o.user_data_dir = dir.string();
    App app(h.engine(), sound, std::move(o));
    EXPECT_FALSE(app.start());
    EXPECT_TRUE(app.finished());
    EXPECT_EQ(app.exit_code(), 1);
  }
  set_resource_root(packaged);
  bool said = false;
  // The sink collects every line logged during the test, so the message is searched for rather
  // than expected at a set place.
  for (const std::string& m : logged)
    said = said || m == "No game data: " + empty.path.string() + " has no data/balance.json";
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace tw
