#include "core/clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/world.hpp"

namespace tw {
namespace {

// Phases at 6 (day), 18 (evening), 21 (night); spring always rains, winter is always clear.
GameData make_data() {
  GameData gd;
  Json balance = {
      {"phases", Json::array({{{"id", "day"}, {"start_hour", 6}, {"label", "Day"}},
                              {{"id", "evening"}, {"start_hour", 18}, {"label", "Evening"}},
                              {{"id", "night"}, {"start_hour", 21}, {"label", "Night"}}})},
      {"weather", {{"slot_seconds", 3600}}}};
  Json seasons = {{"seasons",
                   {{"spring", {{"weather_weights", Json::array({Json::array({"rain", 100})})}}},
                    {"winter", {{"weather_weights", Json::array()}}}}}};
  Json weather = {{"weather", {{"rain", {{"waters_crops", true}}}, {"sunny", Json::object()}}}};
  auto old = log::set_sink([](log::Level, const std::string&) {});
  gd.load_documents({{"data/balance.json", balance},
                     {"data/world/seasons.json", seasons},
                     {"data/world/weather.json", weather}});
  log::set_sink(old);
  return gd;
}

struct ClockFixture : ::testing::Test {
  GameData gd = make_data();
  double local = 1'000'000.0;
  Clock clock{gd, [this] { return local; }};
  World world{gd, clock};
  double run = 0;
  std::vector<std::string> events;
  ConnectionScope conns;

  void SetUp() override {
    clock.set_world(&world);
    clock.minute_changed.connect(conns, [this](const GameTime& gt) {
      events.push_back("minute " + std::to_string(gt.hour) + ":" + std::to_string(gt.minute));
    });
    clock.phase_changed.connect(conns, [this](const std::string& p) { events.push_back("phase " + p); });
    clock.weather_changed.connect(conns, [this](const std::string& w) { events.push_back("weather " + w); });
    clock.season_changed.connect(conns, [this](const std::string& s) { events.push_back("season " + s); });
  }
  // A world whose game clock started `ago` real seconds before the local time.
  Json state(double ago, const std::string& season_override = "") {
    Json stats = Json::object();
    if (!season_override.empty()) stats["season_override"] = season_override;
    return {{"world",
             {{"id", "w1"}, {"seed", 7}, {"clock_epoch", local - ago}, {"created_at", 0}, {"stats", stats}}}};
  }
  void step(double dt) {
    run += dt;
    clock.tick(run);
  }
};

TEST(ClockOffset, SmoothsJitterAndFollowsJumps) {
  GameData gd;
  double local = 5000.0;
  Clock c(gd, [&] { return local; });
  EXPECT_FALSE(c.has_offset());
  EXPECT_DOUBLE_EQ(c.now(), 5000.0);  // the local clock until the first answer

  struct Step {
    double server, rtt, offset;
  } steps[] = {
      {6000.0, 0.0, 1000.0},   // first sample taken whole
      {6002.0, 0.0, 1000.4},   // 20% of the way
      {6010.0, 0.0, 1010.0},   // more than 5 s off: a jump, taken whole
      {6010.0, 0.4, 1010.04},  // half the round trip is added to the sample
      {6015.04, 0.0, 1011.04}, // exactly 5 s off is still smoothed
  };
  for (const auto& s : steps) {
    c.observe_server_time(s.server, s.rtt);
    EXPECT_NEAR(c.offset(), s.offset, 1e-9) << s.server;
  }
  EXPECT_NEAR(c.now(), 5000.0 + 1011.04, 1e-9);
  c.observe_server_time(std::nan(""), 0);  // a broken answer changes nothing
  EXPECT_NEAR(c.offset(), 1011.04, 1e-9);

  Clock rtt_first(gd, [&] { return local; });
  rtt_first.observe_server_time(local + 100.0, 0.4);
  EXPECT_NEAR(rtt_first.offset(), 100.2, 1e-9);
}

TEST(ClockFormat, Durations) {
  struct Case {
    double s;
    const char* text;
  } cases[] = {
      {0, "0s"},          {45, "45s"},         {0.2, "1s"},          {59.2, "1m 00s"},
      {545, "9m 05s"},    {599, "9m 59s"},     {600, "10m"},         {2520, "42m"},
      {3599.5, "1h 00m"}, {3600, "1h 00m"},    {11220, "3h 07m"},    {86399, "23h 59m"},
      {86400, "1d 0h"},   {90000, "1d 1h"},    {190800, "2d 5h"},    {-5, "0s"},
      {-0.5, "0s"},       {std::nan(""), "0s"}, {-HUGE_VAL, "0s"},    {-1e300, "0s"},
  };
  for (const auto& c : cases) EXPECT_EQ(Clock::format_duration(c.s), c.text) << c.s;
  EXPECT_FALSE(Clock::format_duration(1e300).empty());
}

TEST_F(ClockFixture, WithoutWorldNothingIsAnnounced) {
  EXPECT_EQ(clock.weather(), "sunny");
  EXPECT_EQ(clock.season(), "spring");
  for (int i = 0; i < 10; ++i) step(0.5);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(clock.game_time().hour, 6);  // no epoch: the start hour
}

TEST_F(ClockFixture, PollsEveryHalfSecondAndDropsTheRemainder) {
  world.apply_full(state(0));
  step(0.0);  // first tick only starts the run clock
  step(0.3);
  EXPECT_TRUE(events.empty());
  step(0.3);  // 0.6 s: poll; the extra 0.1 s is dropped
  EXPECT_EQ(events, (std::vector<std::string>{"minute 6:0", "phase day", "weather rain", "season spring"}));
  events.clear();
  local += 1.25;  // one game minute
  step(0.45);
  EXPECT_TRUE(events.empty());  // would have polled had the remainder been kept
  step(0.05);
  EXPECT_EQ(events, std::vector<std::string>{"minute 6:1"});
  events.clear();
  step(0.5);
  EXPECT_TRUE(events.empty());  // same minute, same phase, weather and season
  step(-3.0);                   // a run clock that went back adds nothing
  step(0.4);
  EXPECT_TRUE(events.empty());
}

TEST_F(ClockFixture, PhaseAndSeasonEdges) {
  // 17:59 of the game day: 11 h 59 min after the 06:00 epoch.
  double at_1759 = (11 * 60 + 59) * 1800.0 / 1440.0;
  world.apply_full(state(at_1759));
  step(0);
  step(0.5);
  EXPECT_EQ(events.front(), "minute 17:59");
  events.clear();
  local += 1.25;
  step(0.5);
  EXPECT_EQ(events, (std::vector<std::string>{"minute 18:0", "phase evening"}));
  EXPECT_EQ(clock.current_phase(), "evening");
  EXPECT_FALSE(clock.is_night());

  events.clear();
  world.apply_patch(state(at_1759 + 1.25, "winter"), 1);
  step(0.5);
  EXPECT_EQ(events, (std::vector<std::string>{"weather sunny", "season winter"}));

  // Another world in the same phase and season announces only its minute.
  events.clear();
  world.clear();
  step(0.5);
  EXPECT_TRUE(events.empty());
  world.apply_full(state(at_1759 + 100.0, "winter"));
  step(0.5);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].rfind("minute 19:", 0), 0u) << events[0];
  EXPECT_EQ(clock.last_minute(), 19 * 60 + 19);
}

TEST_F(ClockFixture, NightPhases) {
  world.apply_full(state((15 * 60) * 1800.0 / 1440.0));  // 21:00
  EXPECT_EQ(clock.game_time().phase, "night");
  EXPECT_TRUE(clock.is_night());
  world.apply_full(state(0));
  EXPECT_FALSE(clock.is_night());
}

}  // namespace
}  // namespace tw
