/*
 * Pushes texts, hints and feed events into the toast column and checks what is visible, queued or
 * dropped as simulated time passes. The fixture ties a Notify to a settings file in a temporary
 * directory, a world mirror and a replaceable system clock: toasts run on harness time, hints on
 * system_time. Calling restart() puts a new toaster over the same file, which separates what lives
 * in memory from what is stored. The last test uses a signed-in session instead and lets a refused
 * network action raise the toast.
 */
#include "ui/notify.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "core/world.hpp"
#include "engine/harness.hpp"
#include "support/temp_dir.hpp"
#include "ui/session_fixture.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "ui/widgets/containers.hpp"

namespace tw {
namespace {

// 2026-03-02 10:00:00 UTC, on the system clock the hints read.
constexpr double TEN_OCLOCK = 1772445600.0;

// The node tree owns the toaster and notify just points into it. services holds plain pointers to
// the other members, so the toaster leaves the tree before they are replaced or destroyed.
struct NotifyTest : ::testing::Test {
  testing::TempDir dir;
  Harness h{{640, 360}};
  std::unique_ptr<Settings> settings;
  GameData data;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<World> world;
  GameServices services;
  Notify* notify = nullptr;
  double system_time = TEN_OCLOCK;

  NotifyTest() {
    // Logging is silenced while the game data loads. set_sink hands back the previous sink, which
    // is restored right after.
    auto old = log::set_sink([](log::Level, const std::string&) {});
    data.load_all(TANSY_SOURCE_DIR);
    log::set_sink(old);
    clock = std::make_unique<Clock>(data);
    world = std::make_unique<World>(data, *clock);
    UITheme::set_texture_cache(nullptr);
    ui::Theme::set_project_default(UITheme::build(false));
    UIKit::set_services({});
    restart();
  }
  ~NotifyTest() override {
    remove();
    ui::Theme::set_project_default(nullptr);
  }
  // Does nothing when there is no toaster, as on the first restart() from the constructor.
  void remove() {
    if (notify) h.root()->remove_child(notify);
    notify = nullptr;
  }
  // A new run over the same settings file.
  void restart() {
    // The old toaster goes first, because the next assignment destroys the Settings object its
    // services point to.
    remove();
    settings = std::make_unique<Settings>(dir.path.string(), "A");
    settings->load();
    services.engine = &h.engine();
    services.settings = settings.get();
    services.data = &data;
    services.world = world.get();
    notify = h.root()->add(std::make_unique<Notify>(services));
    // Hints read this field, so a test moves their clock by assigning system_time, without running
    // frames.
    notify->system_now = [this] { return system_time; };
    h.step();
  }
  std::vector<std::string> shown() const { return notify->visible_texts(); }
};

TEST_F(NotifyTest, ThreeShowAtOnceAndTheRestWaitTillTheFirstHaveFadedOut) {
  for (const char* t : {"one", "two", "three", "four", "five"}) notify->info(t);
  EXPECT_EQ(shown(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(notify->queued(), 2u);
  // Fade-in, stay and fade-out: 3.9 s.
  h.advance(3.8);
  EXPECT_EQ(shown().front(), "one");
  // The first three were shown in one frame, so they leave together.
  h.advance(0.2);
  // 3.8 + 0.2 = 4.0 s is past the 3.9 s life of a toast, so three places came free and both
  // waiting texts moved up.
  EXPECT_EQ(shown(), (std::vector<std::string>{"four", "five"}));
  EXPECT_EQ(notify->queued(), 0u);
  // The column sits centred under the top edge.
  EXPECT_EQ(notify->column()->position(), (Vec2{640 / 2.0f - 150.0f, 44.0f}));
}

TEST_F(NotifyTest, TheSameTextIsDroppedInsideItsTonesRepeatWindow) {
  // Each tone has one gap inside its window and one beyond it: info is dropped after 3 s and shown
  // after 5 s, error is dropped after 19 s and shown after 21 s.
  struct Case {
    const char* tone;
    double gap;
    size_t times;
  } cases[] = {
      {"info", 3.0, 1}, {"info", 5.0, 2},     {"success", 3.5, 1}, {"success", 4.5, 2},
      {"warn", 10.0, 1}, {"warn", 21.0, 2},   {"error", 19.0, 1},  {"error", 21.0, 2},
  };
  for (const Case& c : cases) {
    // Without a new toaster, the same "Hello" from the case before could still be inside its
    // window and swallow this case's first call.
    restart();
    auto say = [&] {
      const std::string tone = c.tone;
      if (tone == "info") notify->info("Hello");
      if (tone == "success") notify->success("Hello");
      if (tone == "warn") notify->warn("Hello");
      if (tone == "error") notify->error("Hello");
    };
    size_t times = 0;
    say();
    times += shown().size();
    h.advance(c.gap);
    // Sampled after the wait, because the first toast may still be up (info after 3 s) or gone
    // (info after 5 s). The difference counts just what the second call added.
    const size_t before = shown().size();
    say();
    times += shown().size() - before;
    EXPECT_EQ(times, c.times) << c.tone << " again after " << c.gap << " s";
  }
}

TEST_F(NotifyTest, AFullColumnQueuesATextOnceAndDropsItWhenItComesOutInsideItsWindow) {
  notify->warn("Mind the gate");
  h.advance(1.0);
  notify->info("two");
  h.advance(0.5);
  notify->info("three");
  for (int i = 0; i < 3; ++i) notify->info("waiting");
  // The warning was shown 1.5 s ago, yet a full column still queues it. With the three "waiting"
  // calls counted once, that makes 2.
  notify->warn("Mind the gate");
  EXPECT_EQ(notify->queued(), 2u) << "the same text waits once";
  // The warning leaves at 3.9 s and "waiting" takes its place.
  h.advance(2.45);
  EXPECT_EQ(shown(), (std::vector<std::string>{"two", "three", "waiting"}));
  EXPECT_EQ(notify->queued(), 1u);
  // The queued warning comes out when "two" leaves, inside its 20 s window: dropped then.
  h.advance(1.0);
  // The time is now 1.0 + 0.5 + 2.45 + 1.0 = 4.95 s. "two" came at 1.0 s and left at 4.9 s, while
  // "three" from 1.5 s stays until 5.4 s.
  EXPECT_EQ(shown(), (std::vector<std::string>{"three", "waiting"}));
  EXPECT_EQ(notify->queued(), 0u);
}

TEST_F(NotifyTest, AHintKeepsQuietForItsHoursAlsoAfterARestart) {
  EXPECT_TRUE(notify->hint("plant", "Plant something!", "leaf", 6.0));
  EXPECT_EQ(shown(), std::vector<std::string>{"Plant something!"});
  struct Case {
    double at_hours;  // after 10:00
    bool restart;
    bool shows;
  } cases[] = {{5.0 + 59.0 / 60.0, false, false}, {5.0 + 59.0 / 60.0, true, false}, {6.0, true, true}};
  // The cases build on each other. A refused hint must not renew the stored time, or the call at
  // exactly 6 hours, which is already due, would be refused too.
  for (const Case& c : cases) {
    if (c.restart) restart();
    system_time = TEN_OCLOCK + c.at_hours * 3600.0;
    EXPECT_EQ(notify->hint("plant", "Plant something!", "leaf", 6.0), c.shows) << c.at_hours << " h later";
  }
  // Marking records the time without a toast.
  restart();
  notify->mark_hint("storm");
  EXPECT_TRUE(shown().empty());
  EXPECT_FALSE(notify->hint("storm", "A storm!", "info", 12.0));
}

TEST_F(NotifyTest, FeedEventsBecomeTheirTextsAndTheOwnAreSkipped) {
  world->apply_full(Json::parse(R"({
    "world": {"id": "w1", "status": "active"},
    "members": [{"user_id": "me", "name": "Ann"}, {"user_id": "ben", "name": "Ben"}]
  })"));
  world->set_my_user_id("me");
  // The cases include fallbacks: a missing qty reads 1, an unknown crop reads "crops", an actor
  // who is no member reads "Someone", and a dog without a name gives the general fox text. The
  // percent sign in "100% Daisy" must come through unchanged.
  struct Case {
    const char* event;
    const char* text;  // "" for no toast
    const char* tone;
  } cases[] = {
      {R"({"kind": "harvest", "actor_id": "ben", "payload": {"crop": "tomato", "qty": 3}})",
       "Ben harvested 3 tomatoes.", "info"},
      {R"({"kind": "harvest", "actor_id": "me", "payload": {"crop": "tomato", "qty": 3}})", "", ""},
      {R"({"kind": "harvest", "actor_id": "ben", "payload": {"crop": "moonfruit"}})", "Ben harvested 1 crops.",
       "info"},
      {R"({"kind": "note", "actor_id": "gone", "payload": {}})", "Someone left you a note.", "info"},
      {R"({"kind": "fox_took", "actor_id": null, "payload": {}})",
       "A fox took a hen in the night. A stronger dog, a fence or a lantern would keep the others safe.", "warn"},
      {R"({"kind": "injured", "actor_id": "ben", "payload": {}})",
       "Ben got hurt from going too long without food and rest. You can help them recover.", "warn"},
      {R"({"kind": "healed", "actor_id": "ben", "payload": {"who": "me"}})", "Ben helped you back on your feet!",
       "success"},
      {R"({"kind": "healed", "actor_id": "ben", "payload": {"who": "ben"}})", "", ""},
      {R"({"kind": "storm_damage", "actor_id": null, "payload": {"buildings": ["barn", "workshop"]}})",
       "A thunderstorm damaged the barn and the workshop! Walk up to them to repair them with coins and wood.",
       "warn"},
      {R"({"kind": "storm_damage", "actor_id": null, "payload": {"buildings": ["feed_mill"]}})",
       "A thunderstorm damaged the feed mill! Walk up to it to repair it with coins and wood.", "warn"},
      {R"({"kind": "fox_chased", "actor_id": null, "payload": {"dog": true, "dog_name": "Rex"}})",
       "Rex chased a fox away from the hens last night!", "success"},
      {R"({"kind": "fox_chased", "actor_id": null, "payload": {"dog": true, "dog_name": null}})",
       "A fox came sniffing around, but the hens were safe.", "success"},
      {R"({"kind": "couple", "actor_id": "ben", "payload": {"kind": "pet_together", "name": "Daisy"}})",
       "You and Ben petted Daisy together.", "info"},
      {R"({"kind": "couple", "actor_id": "ben", "payload": {"kind": "dance"}})", "You and Ben spent time together.",
       "info"},
      {R"({"kind": "level_up", "actor_id": null, "payload": {}})", "Your home reached level 2!", "success"},
      {R"({"kind": "eat", "actor_id": "ben", "payload": {"together": true}})", "", ""},
      {R"({"kind": "upkeep_paid", "actor_id": "ben", "payload": {"building": "feed_mill"}})",
       "Ben paid the feed mill's upkeep.", "info"},
      {R"({"kind": "buy_animal", "actor_id": "ben", "payload": {"name": "100% Daisy"}})", "Ben adopted 100% Daisy!",
       "success"},
      {R"({"kind": "plant", "actor_id": "ben", "payload": {"crop": "tomato"}})", "", ""},
  };
  for (const Case& c : cases) {
    restart();
    const Json ev = Json::parse(c.event);
    // Emitting on the world's signal tests the toaster's subscription as well as its wording.
    world->feed_event.emit(ev);
    if (*c.text) {
      EXPECT_EQ(shown(), std::vector<std::string>{c.text}) << c.event;
      EXPECT_EQ(notify->describe_feed(ev).tone, c.tone) << c.event;
    } else {
      EXPECT_TRUE(shown().empty()) << c.event;
    }
  }
  // The storm keeps the HUD's damage hint quiet.
  EXPECT_FALSE(settings->hint_due("damaged", 12.0, system_time));
}

// The gateway's refusals ("warning") arrive as the warn tone: its tint and its long window.
TEST(NotifyGateway, ARefusedActionIsAWarnToast) {
  uitest::Session s;
  Notify* notify = s.h.root()->add(std::make_unique<Notify>(s.services));
  s.net->set_notifier(notify);
  s.sign_in();
  Json answer = s.await(s.net->action("fetch_water"));
  ASSERT_FALSE(jbool(answer, "ok"));
  ASSERT_EQ(notify->visible_texts().size(), 1u);
  auto* toast = dynamic_cast<ui::Control*>(notify->column()->children().front().get());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->self_modulate(), Color::rgba8(0xff, 0xf1, 0xdc));
  // Ten seconds outlast the first toast, so an empty column after the second refusal means that
  // the repeat was dropped.
  s.h.advance(10.0);
  (void)s.await(s.net->action("fetch_water"));
  EXPECT_TRUE(notify->visible_texts().empty()) << "inside the warn tone's 20 s";
  s.net->set_notifier(nullptr);
}

}  // namespace
}  // namespace tw
