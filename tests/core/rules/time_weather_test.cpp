/*
 * Pins down how a world's seed, creation time, time zone and overrides combine with balance data
 * to give season, weather, calendar day, fox visits and game clock. The tests build a GameData
 * from in-memory JSON, fill a RulesContext where one is needed, and pass times as plain numbers.
 * Weather and fox visits are both drawn from hash32, so those tests recompute the roll themselves
 * and compare. Time inputs sit on or beside slot, day and hour edges, where a rounding change
 * shows first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/rules/game_rules.hpp"
#include "rules_test_data.hpp"

using tw::GameRules;
using tw::Json;
using tw::RulesContext;

namespace {

// Only spring carries the caller's weights; summer is defined with an empty list. With an empty
// balance the season falls back to spring, so the weights apply without any cycle being set up.
std::unique_ptr<tw::GameData> weather_world(const Json& balance, const Json& weights) {
  Json seasons = {{"seasons", {{"spring", {{"weather_weights", weights}}},
                               {"summer", {{"weather_weights", Json::array()}}}}}};
  Json weather = {{"weather",
                   {{"sunny", Json::object()}, {"rain", {{"waters_crops", true}}}, {"cloudy", Json::object()}}}};
  return tw::test::make_data({{"data/balance.json", balance},
                              {"data/world/seasons.json", seasons},
                              {"data/world/weather.json", weather}});
}

RulesContext ctx_with_seed(int64_t seed) {
  RulesContext c;
  c.seed = seed;
  return c;
}

}  // namespace

// The exact values matter because weather and fox visits are rolled from this hash: a different
// result would change the weather and fox days of every existing seed.
TEST(RulesHash, KnownValuesAndRange) {
  struct Case { int64_t a, b, want; };
  const Case cases[] = {{0, 0, 12345}, {1, 0, 996675379}, {1, 1, 1930029387}, {1000, 1000, 459244251}};
  for (const Case& c : cases) EXPECT_EQ(GameRules::hash32(c.a, c.b), c.want) << c.a << "," << c.b;

  // Large non-negative inputs stay in [0, 2^31) with no overflow.
  const int64_t big = std::numeric_limits<int64_t>::max();
  // The inputs straddle the modulus 2^31: 2147483647 is the largest residue, 2147483648 reduces to
  // 0, and big (2^63 - 1) reduces to 2147483647 again. Multiplying or adding before that reduction
  // could overflow a signed 64-bit value, which is undefined.
  const int64_t inputs[] = {0, 1, 2147483647, 2147483648LL, 4294967296LL, big - 1, big};
  for (int64_t a : inputs)
    for (int64_t b : inputs) {
      int64_t h = GameRules::hash32(a, b);
      EXPECT_GE(h, 0);
      EXPECT_LT(h, 2147483648LL);
    }
  // a and b are taken mod 2^31.
  EXPECT_EQ(GameRules::hash32(5 + 2147483648LL, 7), GameRules::hash32(5, 7));
}

TEST(RulesSeason, WithoutBalanceEveryWorldStaysInSpringAndSunny) {
  auto gd = tw::test::make_data({});
  RulesContext c = ctx_with_seed(42);
  for (double t : {0.0, 1e6, 1e9}) {
    EXPECT_EQ(GameRules::season_at(*gd, c, t), "spring");
    EXPECT_EQ(GameRules::weather_at(*gd, c, t), "sunny");
  }
  EXPECT_EQ(GameRules::slot_seconds(*gd), 3600);
}

TEST(RulesSeason, CycleTurnsFromCreationAndWraps) {
  // With length_days 1 a season lasts 86400 s, counted from created and not from time zero. At
  // created + 2 * 86400 + 5 two whole seasons have passed, giving index 2, "autumn"; after three,
  // 3 mod 3 is 0 and "spring" returns.
  Json bal = {{"seasons", {{"cycle", {"spring", "summer", "autumn"}}, {"cycle_enabled", true}, {"length_days", 1}}}};
  auto gd = tw::test::make_data({{"data/balance.json", bal}});
  RulesContext c;
  c.created = 1000000;
  struct Case { double t; const char* want; };
  // The first row lies 1000000 s before creation, about -11.6 seasons. A bare C++ remainder, -11 %
  // 3, would be -2, an index outside the list.
  const Case cases[] = {
      {0, "spring"},                       // before creation: first season
      {1000000, "spring"},
      {1000000 + 86399, "spring"},
      {1000000 + 86400, "summer"},
      {1000000 + 2 * 86400 + 5, "autumn"},
      {1000000 + 3 * 86400, "spring"},     // wraps
  };
  for (const Case& k : cases) EXPECT_EQ(GameRules::season_at(*gd, c, k.t), k.want) << k.t;

  // The season override beats the cycle, which says "summer" at this time, and it need not be one
  // of the cycle's entries.
  c.so = "winter";
  EXPECT_EQ(GameRules::season_at(*gd, c, 1000000 + 86400), "winter");
}

TEST(RulesSeason, DisabledCycleAndBrokenLengthsAnswerTheFirstSeason) {
  // A length of 0 would divide by zero and a negative one would run the cycle backwards, so both
  // behave like a disabled cycle. The lists start with "summer" so that the first entry can be
  // told apart from the built-in fallback "spring".
  const Json variants[] = {
      {{"seasons", {{"cycle", {"summer", "autumn"}}}}},  // cycle_enabled absent
      {{"seasons", {{"cycle", {"summer", "autumn"}}, {"cycle_enabled", true}, {"length_days", 0}}}},
      {{"seasons", {{"cycle", {"summer", "autumn"}}, {"cycle_enabled", true}, {"length_days", -3}}}},
  };
  for (const Json& bal : variants) {
    auto gd = tw::test::make_data({{"data/balance.json", bal}});
    EXPECT_EQ(GameRules::season_at(*gd, RulesContext(), 1e8), "summer") << bal.dump();
  }
  // An empty list has no first entry and would make the modulo divide by zero, so the answer is
  // the fallback.
  auto empty = tw::test::make_data({{"data/balance.json", {{"seasons", {{"cycle", Json::array()}, {"cycle_enabled", true}}}}}});
  EXPECT_EQ(GameRules::season_at(*empty, RulesContext(), 1e8), "spring");
}

TEST(RulesWeather, WeightsAreCumulativeBucketsOfTheRoll) {
  // Weights are percentages taken in list order: rolls 0 to 29 are rain, 30 to 49 cloudy, and the
  // 50 points left unassigned fall to sunny. Reordering the list would therefore change which
  // slots get which weather.
  auto gd = weather_world(Json::object(), Json::parse(R"([["rain", 30], ["cloudy", 20]])"));
  RulesContext c = ctx_with_seed(987654);
  int seen_rain = 0, seen_cloudy = 0, seen_sunny = 0;
  for (int64_t slot = 0; slot < 400; ++slot) {
    int64_t roll = GameRules::hash32(c.seed, slot) % 100;
    const char* want = roll < 30 ? "rain" : roll < 50 ? "cloudy" : "sunny";
    std::string got = GameRules::weather_for_slot(*gd, c, slot);
    EXPECT_EQ(got, want) << "slot " << slot << " roll " << roll;
    seen_rain += got == "rain";
    seen_cloudy += got == "cloudy";
    seen_sunny += got == "sunny";
  }
  // These counts make sure that the 400 rolls reached each bucket; otherwise a wrong bucket could
  // go unnoticed.
  EXPECT_GT(seen_rain, 0);
  EXPECT_GT(seen_cloudy, 0);
  EXPECT_GT(seen_sunny, 0);
  // The slot is the time divided by 3600, rounded down: 3599.9 is still in slot 0 and 3600 opens
  // slot 1.
  EXPECT_EQ(GameRules::weather_at(*gd, c, 3599.9), GameRules::weather_for_slot(*gd, c, 0));
  EXPECT_EQ(GameRules::weather_at(*gd, c, 3600), GameRules::weather_for_slot(*gd, c, 1));
}

TEST(RulesWeather, SeasonWithoutDefinitionOrWeightsIsSunny) {
  // A weight of 100 covers every roll, so spring gives rain whatever the seed, and "sunny" below
  // can only come from missing weights. The cycle is not enabled, so its first entry, summer, is
  // the season.
  auto gd = weather_world({{"seasons", {{"cycle", {"summer"}}}}}, Json::parse(R"([["rain", 100]])"));
  RulesContext c = ctx_with_seed(3);
  EXPECT_EQ(GameRules::weather_for_slot(*gd, c, 5), "sunny");  // summer has no weights
  c.so = "monsoon";                                             // no such season
  EXPECT_EQ(GameRules::weather_for_slot(*gd, c, 5), "sunny");
  c.so = "spring";
  EXPECT_EQ(GameRules::weather_for_slot(*gd, c, 5), "rain");
}

TEST(RulesWeather, OverrideCoversOverlappingSlotsOnly) {
  // With no weights an uncovered slot is sunny, so "storm" can only come from the override. It is
  // not among the defined weathers either, which shows that the override's name is returned
  // unchecked.
  auto gd = weather_world(Json::object(), Json::array());
  struct Case { double from, until; int64_t slot; bool covered; };
  // A slot covers its start but not its end, and the override needs a real overlap: from before
  // the slot's end and until after its start. So 3599..3601 touches slots 0 and 1, while 0..3600
  // leaves slot 1 alone because 3600 is not after 3600.
  const Case cases[] = {
      {1000, 2000, 0, true},    // inside slot 0
      {1000, 2000, 1, false},
      {0, 3600, 1, false},      // until equal to the slot's start
      {3600, 7200, 0, false},   // from equal to the slot's end
      {3600, 7200, 1, true},
      {3599, 3601, 0, true},
      {3599, 3601, 1, true},
  };
  for (const Case& k : cases) {
    RulesContext c = ctx_with_seed(1);
    c.wo = tw::WeatherOverride{"storm", k.from, k.until};
    EXPECT_EQ(GameRules::weather_for_slot(*gd, c, k.slot) == "storm", k.covered)
        << k.from << ".." << k.until << " slot " << k.slot;
  }
  // The map form with missing keys: weather "sunny", from 0, until 0 (covers nothing).
  RulesContext c = RulesContext::from_json({{"seed", 1}, {"wo", {{"until", 100}}}});
  ASSERT_TRUE(c.wo.has_value());
  EXPECT_EQ(c.wo->weather, "sunny");
  // An explicit null means no override, whereas an object with keys missing still creates one from
  // defaults.
  EXPECT_FALSE(RulesContext::from_json({{"wo", nullptr}}).wo.has_value());
}

TEST(RulesWeather, ZeroSlotLengthFallsBackToTheDefault) {
  // A zero length would divide by zero when a time is turned into a slot. With the default of
  // 3600, 7300 / 3600 is 2.03, hence slot 2.
  auto gd = weather_world({{"weather", {{"slot_seconds", 0}}}}, Json::parse(R"([["rain", 50]])"));
  EXPECT_EQ(GameRules::slot_seconds(*gd), 3600);
  RulesContext c = ctx_with_seed(11);
  EXPECT_EQ(GameRules::weather_at(*gd, c, 7300), GameRules::weather_for_slot(*gd, c, 2));
}

TEST(RulesWeather, WatersOnlyForKnownWateringWeather) {
  // Rain is defined with waters_crops set, sunny is defined without it, and "acid_rain" has no
  // definition; the last two both answer false.
  auto gd = weather_world(Json::object(), Json::array());
  EXPECT_TRUE(GameRules::weather_waters(*gd, "rain"));
  EXPECT_FALSE(GameRules::weather_waters(*gd, "sunny"));
  EXPECT_FALSE(GameRules::weather_waters(*gd, "acid_rain"));
}

TEST(RulesCalendar, DayNumberFollowsTheTimeZone) {
  struct Case { double t; int64_t tz; int64_t want; };
  // tz is in minutes and is added before dividing by 86400: 86399 + 3600 gives day 1. The negative
  // rows need rounding down; truncation would put -3600 s in day 0 and merge the days on either
  // side of zero.
  const Case cases[] = {{86399, 0, 0}, {86399, 60, 1}, {86400, 0, 1}, {0, -60, -1}, {-1, 0, -1}};
  for (const Case& k : cases) {
    RulesContext c;
    c.tz = k.tz;
    EXPECT_EQ(GameRules::day_number(c, k.t), k.want) << k.t << " tz " << k.tz;
  }
}

TEST(RulesCalendar, FoxVisitsFollowTheChance) {
  RulesContext c = ctx_with_seed(2024);
  auto never = tw::test::make_data({{"data/balance.json", {{"animals", {{"fox_chance_pct", 0}}}}}});
  auto always = tw::test::make_data({{"data/balance.json", {{"animals", {{"fox_chance_pct", 100}}}}}});
  auto deflt = tw::test::make_data({});
  // The roll lies in 0..99 and must be below the chance, so 0 never passes and 100 passes on each
  // day. The added 7777777 keeps a day from sharing its roll with the weather slot of the same
  // number.
  for (int64_t day = 20000; day < 20060; ++day) {
    EXPECT_FALSE(GameRules::fox_visited(*never, c, day));
    EXPECT_TRUE(GameRules::fox_visited(*always, c, day));
    EXPECT_EQ(GameRules::fox_visited(*deflt, c, day), GameRules::hash32(2024, day + 7777777) % 100 < 30);
  }
}

TEST(RulesClock, GameTimeAtTheDaysEdges) {
  auto gd = tw::test::make_data({});
  struct Case { double dt; int hour, minute; };
  // By default a game day takes 1800 real seconds, so one second is 0.8 game minutes, counted from
  // 06:00. 450 s is 360 minutes, giving 12:00; 1350 s is 1080 minutes, reaching 1440 and wrapping
  // to 00:00; -900 s is -720 minutes, wrapping back to 18:00.
  const Case cases[] = {
      {0, 6, 0},        {450, 12, 0},   {1350, 0, 0},   {1349.99, 23, 59},
      {1800, 6, 0},     {-450, 0, 0},   {-900, 18, 0},  {1.25, 6, 1},
  };
  const double epoch = 1700000000;
  for (const Case& k : cases) {
    tw::GameTime gt = GameRules::game_time(*gd, epoch, epoch + k.dt);
    EXPECT_EQ(gt.hour, k.hour) << k.dt;
    EXPECT_EQ(gt.minute, k.minute) << k.dt;
    // The upper bound is exclusive, so the hour can never read 24, even for times before the
    // epoch.
    EXPECT_GE(gt.minutes, 0.0);
    EXPECT_LT(gt.minutes, 1440.0);
    EXPECT_NEAR(gt.day_fraction, gt.minutes / 1440.0, 1e-12);
    EXPECT_EQ(gt.phase, "day");  // no phases in the balance
    EXPECT_EQ(gt.label, "Day");
  }
}

TEST(RulesClock, PhaseIsTheLatestStartNotAfterTheHour) {
  // Hours before the earliest start do not carry over last night's phase; they fall back to "day".
  // That is why shops count as open at 0 and 4 but closed at 21 and 23.
  Json bal = {{"phases", Json::parse(R"([
      {"id": "morning", "start_hour": 5, "label": "Morning"},
      {"id": "evening", "start_hour": 18},
      {"id": "dusk", "start_hour": 18, "label": "Dusk"},
      {"id": "night", "start_hour": 21, "label": "Night"}])")}};
  auto gd = tw::test::make_data({{"data/balance.json", bal}});
  // With the defaults a game hour lasts 75 real seconds and the day starts at 06:00.
  auto at_hour = [&](int hour) {
    // Adding 24 before the modulo keeps hours before 06:00 from going negative. Hour 5 is 23 hours
    // after 06:00, so 23 * 75 + 1 = 1726 s; the extra second lands inside the hour instead of on
    // its edge.
    double dt = ((hour - 6 + 24) % 24) * 75.0 + 1.0;
    return GameRules::game_time(*gd, 0, dt);
  };
  struct Case { int hour; const char* phase; const char* label; bool shops; };
  const Case cases[] = {
      {0, "day", "Day", true},          {4, "day", "Day", true},  // before every start hour
      {5, "morning", "Morning", true},  {17, "morning", "Morning", true},
      {18, "evening", "evening", true},  // equal start hours: the first wins; label defaults to id
      {21, "night", "Night", false},    {23, "night", "Night", false},
  };
  for (const Case& k : cases) {
    tw::GameTime gt = at_hour(k.hour);
    // Stops here if the conversion above is off, since the phase checks would then be looking at
    // the wrong hour.
    ASSERT_EQ(gt.hour, k.hour);
    EXPECT_EQ(gt.phase, k.phase) << k.hour;
    EXPECT_EQ(gt.label, k.label) << k.hour;
    EXPECT_EQ(GameRules::shops_open(*gd, 0, ((k.hour - 6 + 24) % 24) * 75.0 + 1.0), k.shops) << k.hour;
  }
}

TEST(RulesClock, ZeroDayLengthStopsTheClockAtTheStartHour) {
  // Dividing by a zero day length would give infinity, or NaN at time 0, and neither converts to
  // an hour. The clock stays at 08:00 however much time passes.
  auto gd = tw::test::make_data({{"data/balance.json", {{"clock", {{"real_seconds_per_game_day", 0}, {"start_hour", 8}}}}}});
  for (double now : {0.0, 999.0, 1e9}) {
    tw::GameTime gt = GameRules::game_time(*gd, 0, now);
    EXPECT_EQ(gt.hour, 8);
    EXPECT_EQ(gt.minute, 0);
    EXPECT_TRUE(std::isfinite(gt.day_fraction));
  }
}

TEST(RulesContextMap, RoundTripsAndDefaults) {
  RulesContext d = RulesContext::from_json(Json::object());
  EXPECT_EQ(d.seed, 1);
  EXPECT_EQ(d.created, 0.0);
  EXPECT_EQ(d.tz, 0);
  EXPECT_TRUE(d.so.empty());
  EXPECT_FALSE(d.wo.has_value());
  EXPECT_FALSE(d.is_protected);

  Json j = {{"seed", 77}, {"created", 12.5}, {"tz", -120}, {"so", "autumn"},
            {"wo", {{"weather", "rain"}, {"from", 10}, {"until", 20}}}, {"protected", true}};
  RulesContext c = RulesContext::from_json(j);
  // Comparing JSON with JSON shows that nothing changes on a second trip, but a field ignored in
  // both directions would pass too. The checks on single fields after it cover that.
  EXPECT_EQ(RulesContext::from_json(c.to_json()).to_json(), c.to_json());
  EXPECT_EQ(c.seed, 77);
  EXPECT_EQ(c.tz, -120);
  EXPECT_EQ(c.wo->weather, "rain");
  EXPECT_TRUE(c.is_protected);
  // An unset season override is written as null, not as an empty string.
  EXPECT_TRUE(d.to_json()["so"].is_null());
}
