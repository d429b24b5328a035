/*
 * Checks what the analytics front end lets through to its provider. Captured stands in for both
 * outlets: it records the log lines and, once attached, the events that an Analytics sends. Event
 * names and property keys are held against allow-lists, long texts are dropped, and track_once
 * remembers names for as long as its Analytics object exists.
 */
#include "core/analytics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/log.hpp"

namespace tw {
namespace {

// Replaces the global log sink for its lifetime and puts the old one back at the end. The sink and
// the provider both call back into this object, so the tests declare it before the Analytics that
// uses it; it is then destroyed after it.
struct Captured {
  std::vector<std::pair<std::string, Json>> events;
  std::vector<std::pair<log::Level, std::string>> logs;
  log::Sink old;
  Captured() {
    old = log::set_sink([this](log::Level lv, const std::string& m) { logs.emplace_back(lv, m); });
  }
  ~Captured() { log::set_sink(old); }
  void attach(Analytics& a) {
    a.set_provider(std::make_unique<CallbackAnalyticsProvider>(
        [this](const std::string& e, const Json& p) { events.emplace_back(e, p); }));
  }
};

TEST(Analytics, UnknownEventWarnsAndSendsNothing) {
  Captured cap;
  Analytics a;
  cap.attach(a);
  a.track("level_up", {{"step", 1}});
  EXPECT_TRUE(cap.events.empty());
  ASSERT_EQ(cap.logs.size(), 1u);
  EXPECT_EQ(cap.logs[0].first, log::Level::Warning);
  EXPECT_EQ(cap.logs[0].second, "analytics: event not allow-listed: level_up");
}

TEST(Analytics, PropertiesAreFiltered) {
  Captured cap;
  Analytics a;
  cap.attach(a);
  // user_id and email are dropped for their keys, short as their values are. platform is an
  // allowed key, but its 30 characters exceed the limit of 24, while version with exactly 24
  // stays. Comparing the whole object catches extra keys as well as lost ones.
  Json props = {{"user_id", "u-1"},
                {"platform", std::string(30, 'x')},
                {"version", std::string(24, 'v')},
                {"step", 12},
                {"duration_s", 3.5},
                {"backend", true},
                {"area", Json::array({"farm", "town"})},
                {"email", "a@b.c"}};
  a.track("tutorial_step", props);
  ASSERT_EQ(cap.events.size(), 1u);
  Json want = {{"version", std::string(24, 'v')},
               {"step", 12},
               {"duration_s", 3.5},
               {"backend", true},
               {"area", Json::array({"farm", "town"})}};
  EXPECT_EQ(cap.events[0].second, want);
  // The limit counts characters: 24 accented letters pass, 25 do not.
  std::string accents24;
  // Each letter takes two bytes, so the accepted text is 48 bytes long.
  for (int i = 0; i < 24; ++i) accents24 += "\xC3\xA9";
  a.track("tutorial_step", {{"area", accents24}, {"platform", accents24 + "\xC3\xA9"}});
  ASSERT_EQ(cap.events.size(), 2u);
  EXPECT_EQ(cap.events[1].second, (Json{{"area", accents24}}));
  // Removes the second event so that the next one lands at index 1 again. Properties that are not
  // an object do not stop the event; it goes out with empty ones.
  cap.events.pop_back();
  a.track("session_ended", "not a map");
  ASSERT_EQ(cap.events.size(), 2u);
  EXPECT_EQ(cap.events[1].second, Json::object());
}

TEST(Analytics, TrackOnceIsPerRun) {
  Captured cap;
  {
    Analytics a;
    cap.attach(a);
    a.track_once("first_animal");
    a.track_once("first_animal", {{"area", "farm"}});
    a.track("first_animal");  // plain track is not limited
    a.track_once("level_up");
    a.track_once("level_up");
  }
  // Two events: the first track_once and the plain track. The repeat is dropped even though its
  // properties differ.
  EXPECT_EQ(cap.events.size(), 2u);
  Analytics restarted;
  cap.attach(restarted);
  restarted.track_once("first_animal");
  EXPECT_EQ(cap.events.size(), 3u);
  EXPECT_EQ(std::count_if(cap.logs.begin(), cap.logs.end(),
                          [](const auto& l) { return l.first == log::Level::Warning; }),
            1);  // the unknown once-event warned only the first time
}

TEST(Analytics, DebugProviderOnlyInDevelopmentBuilds) {
  Captured cap;
  // No provider is attached in this test, so any output comes from the built-in one, which needs
  // both a development build and the request for logging. It writes through the log, where cap
  // picks it up.
  Analytics release(/*dev_build=*/false, /*log_requested=*/true);
  release.track("game_started", {{"platform", "linux"}});
  EXPECT_TRUE(cap.logs.empty());

  Analytics dev_quiet(true, false);
  dev_quiet.track("game_started");
  EXPECT_TRUE(cap.logs.empty());

  Analytics dev(true, true);
  dev.track("game_started", {{"platform", "linux"}});
  ASSERT_EQ(cap.logs.size(), 1u);
  EXPECT_EQ(cap.logs[0].second, "[analytics] game_started {\"platform\":\"linux\"}");
}

}  // namespace
}  // namespace tw
