/*
 * Checks how hour, weather and place shape the scene: its tint, the stars, rain and snow,
 * lightning, ambience and butterflies. The curves behind them are static functions tested with
 * plain numbers, while the nodes run in the Light fixture, whose at() sets hour and weather and
 * loads them. Reduced motion is set before a node is made, so it applies from the node's first
 * frame. Time is moved with advance(), which lets fades, countdowns and thunder be checked at
 * chosen moments.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/audio/audio_device.hpp"
#include "engine/scene/particles.hpp"
#include "support/dressing_fixture.hpp"
#include "world/butterfly.hpp"
#include "world/day_night.hpp"
#include "world/night_sky.hpp"
#include "world/weather_fx.hpp"

namespace tw {
namespace {

using test::DressingFixture;

std::string hex(Color c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                int(std::lround(c.b * 255)));
  return buf;
}

struct Ui : test::StandInUi {
  bool contrast = false;
  bool high_contrast() const override { return contrast; }
};

struct Light : DressingFixture {
  Ui ui;
  audio::SilentAudioDevice device;
  Audio audio{device};
  Light() {
    f.services.ui_link = &ui;
    audio.start();
    f.services.audio = &audio;
  }
  // load() comes last because it makes both settings current. Leaving out the weather sets it back
  // to sunny; it does not keep the previous one.
  void at(double hour, const std::string& weather = "sunny") {
    set_hour(hour);
    set_weather(weather);
    load();
  }
  // Returns a list, so that one comparison checks both the volume and that exactly one thunder was
  // played.
  std::vector<double> thunder_db() const {
    std::vector<double> out;
    for (int v = 0; v < Audio::kVoices; ++v) {
      const auto st = audio.player(Audio::Player::Voice0, v);
      if (st.sound == "thunder") out.push_back(st.volume_db);
    }
    return out;
  }
};

TEST(DayNight, TheKeyColoursByHour) {
  struct Case {
    double hour;
    const char* colour;
  };
  // Hours outside the day are clamped, not wrapped: 30 gives the colour of 24, not that of 6.
  // Hours 0 and 24 share a colour, so midnight brings no jump.
  const Case cases[] = {{0.0, "4d5390"}, {4.5, "555b98"}, {7.5, "fff6ec"},
                        {19.8, "9585b8"}, {24.0, "4d5390"}, {-1.0, "4d5390"}, {30.0, "4d5390"}};
  for (const Case& c : cases) EXPECT_EQ(hex(DayNight::hour_color(c.hour)), c.colour) << c.hour;
  EXPECT_EQ(hex(DayNight::hour_color(5.25)), hex(color_lerp(DayNight::KEYS[1].color, DayNight::KEYS[2].color, 0.5f)));
}

TEST(DayNight, TheTintFollowsSeasonWeatherPlaceAndContrast) {
  Light d;
  DayNight tint(d.f.services);
  // Must run before the first at(), since that call loads a world.
  EXPECT_EQ(tint.compute(), Color::white()) << "no world yet";
  d.at(4.5);
  const ColorRGB season = d.f.data.seasons.find(d.f.clock.current_season())->tint;
  const Color night = DayNight::KEYS[1].color;
  auto times = [&](float k) {
    return hex({night.r * float(season.r) * k, night.g * float(season.g) * k, night.b * float(season.b) * k, 1});
  };
  struct Case {
    const char* weather;
    bool indoor, contrast;
    std::string want;
  };
  const Color base{night.r * float(season.r), night.g * float(season.g), night.b * float(season.b), 1};
  // Indoors the weather factor is dropped: the rain and storm rows start from base, not from 0.88
  // or 0.76 of it. The warm blend comes before the contrast blend, and swapping them would change
  // the last row. Contrast lifts a channel of 0.4 to 0.4 + 0.6 * 0.22 = 0.532.
  const std::vector<Case> cases = {
      {"sunny", false, false, times(1.0f)},
      {"rain", false, false, times(0.88f)},
      {"storm", false, false, times(0.76f)},
      {"snow", false, false, times(1.0f)},
      {"rain", true, false, hex(color_lerp(base, Color::rgba8(0xff, 0xf1, 0xdd), 0.45f))},
      {"sunny", false, true, hex(color_lerp(base, Color::white(), 0.22f))},
      {"storm", true, true,
       hex(color_lerp(color_lerp(base, Color::rgba8(0xff, 0xf1, 0xdd), 0.45f), Color::white(), 0.22f))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.weather) + (c.indoor ? " indoors" : "") + (c.contrast ? " contrast" : ""));
    d.at(4.5, c.weather);
    tint.indoor = c.indoor;
    d.ui.contrast = c.contrast;
    EXPECT_EQ(hex(tint.compute()), c.want);
    EXPECT_FLOAT_EQ(tint.compute().a, 1.0f);
  }
}

TEST(NightSky, TheTargetAlphaByHourWeatherAndPlace) {
  struct Case {
    double hour;
    const char* weather;
    bool indoor;
    double want;
  };
  // The evening fade runs from 0 at 19.0 to 1 at 20.5, so 19.75 gives 0.75 / 1.5 = 0.5. Cloud
  // leaves the stars visible, while rain, snow and storm hide them. An hour that is not a number
  // must give 0 and not spread into the alpha.
  const Case cases[] = {{19.75, "sunny", false, 0.5}, {5.5, "sunny", false, 0.5}, {6.0, "sunny", false, 0.0},
                        {12.0, "sunny", false, 0.0},  {19.0, "sunny", false, 0.0}, {20.5, "sunny", false, 1.0},
                        {23.0, "cloudy", false, 1.0}, {2.0, "sunny", false, 1.0},  {2.0, "rain", false, 0.0},
                        {2.0, "snow", false, 0.0},    {2.0, "storm", false, 0.0},  {2.0, "sunny", true, 0.0},
                        {NAN, "sunny", false, 0.0}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(NightSky::target_alpha_for(true, c.indoor, c.weather, c.hour), c.want) << c.hour << c.weather;
  EXPECT_DOUBLE_EQ(NightSky::target_alpha_for(false, false, "sunny", 2.0), 0.0) << "no world";
}

TEST(NightSky, StarsFadeInAtHalfASecondAndStandStillWithReducedMotion) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "moving");
    Light d;
    d.f.use_settings().set_value("reduced_motion", reduced);
    d.at(23.0);
    auto* sky = d.f.h.root()->make_child<NightSky>(d.f.services);
    ASSERT_EQ(sky->stars().size(), 26u);
    EXPECT_FLOAT_EQ(sky->stars()[0].sprite->scale().x, 2.0f);
    EXPECT_FLOAT_EQ(sky->stars()[1].sprite->scale().x, 1.0f);
    EXPECT_EQ(sky->stars()[4].sprite->frame(), 1);
    for (const auto& s : sky->stars()) EXPECT_LE(s.v, 0.36);
    d.f.h.advance(1.0);
    // The alpha moves by 0.5 per second: 0.5 after one second, then capped at 1 where 2.5 s would
    // give 1.25. Going indoors takes it down at the same rate, so half a second leaves 0.75.
    EXPECT_NEAR(sky->alpha(), 0.5, 0.02);
    d.f.h.advance(1.5);
    EXPECT_DOUBLE_EQ(sky->alpha(), 1.0);
    // Covers both runs in one line: the twinkle clock stays at 0 with reduced motion and must have
    // moved without it. The fade itself runs either way.
    EXPECT_EQ(sky->time() == 0.0, reduced);
    sky->indoor = true;
    d.f.h.advance(0.5);
    EXPECT_NEAR(sky->alpha(), 0.75, 0.02);
  }
}

TEST(WeatherFX, RainSnowAndTheAmbienceByWeatherHourAndPlace) {
  struct Case {
    const char* weather;
    double hour;
    bool indoor, reduced;
    bool rain, snow;
    int drops;
    const char* ambience;
  };
  // The drop count is set even when no rain falls, so dry rows still expect 90. Reduced motion
  // wins over the storm's 150 and gives 40. Indoors the rain and night sounds remain, but the
  // birds fall silent.
  const Case cases[] = {
      {"sunny", 12.0, false, false, false, false, 90, "birds"},
      {"sunny", 12.0, true, false, false, false, 90, ""},
      {"sunny", 23.0, true, false, false, false, 90, "night"},
      {"rain", 12.0, false, false, true, false, 90, "rain"},
      {"storm", 12.0, false, false, true, false, 150, "rain"},
      {"storm", 12.0, false, true, true, false, 40, "rain"},
      {"rain", 12.0, true, false, false, false, 90, "rain"},
      {"snow", 23.0, false, false, false, true, 90, "night"},
      {"snow", 12.0, true, false, false, false, 90, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.weather) + " " + std::to_string(c.hour) + (c.indoor ? " indoors" : "") +
                 (c.reduced ? " reduced" : ""));
    Light d;
    d.f.use_settings().set_value("reduced_motion", c.reduced);
    d.at(c.hour, c.weather);
    auto* fx = d.f.h.root()->make_child<WeatherFX>(d.f.services);
    // Takes effect at once, as the checks follow without a step.
    fx->set_indoor(c.indoor);
    EXPECT_EQ(fx->rain()->emitting(), c.rain);
    EXPECT_EQ(fx->snow()->emitting(), c.snow);
    EXPECT_EQ(fx->rain()->amount(), c.drops);
    EXPECT_EQ(fx->ambience(), c.ambience);
    EXPECT_EQ(d.audio.current_ambience(), c.ambience);
  }
}

TEST(WeatherFX, TheFlashCurveAndTheStrikesOfAStorm) {
  // With a peak of 0.5 the first flash is still full at 0.05 s and has halved at 0.11 s. The last
  // argument allows a second flash, worth 0.6 * 0.5 = 0.3 at 0.22 s.
  EXPECT_DOUBLE_EQ(WeatherFX::flash_alpha(0.05, 0.5, true), 0.5);
  EXPECT_NEAR(WeatherFX::flash_alpha(0.11, 0.5, true), 0.25, 1e-9);
  EXPECT_NEAR(WeatherFX::flash_alpha(0.22, 0.5, true), 0.3, 1e-9) << "the second flash at 0.6 of the peak";
  EXPECT_DOUBLE_EQ(WeatherFX::flash_alpha(0.22, 0.18, false), 0.0) << "one flash only";
  EXPECT_DOUBLE_EQ(WeatherFX::flash_alpha(0.5, 0.5, true), 0.0);

  struct Case {
    bool indoor, reduced;
    double peak;
    bool bolt;
    double db;
  };
  // Reduced motion dims the flash and drops the bolt but keeps the thunder at full volume. Indoors
  // there is neither flash nor bolt, and the thunder is 6 dB quieter.
  const Case cases[] = {{false, false, 0.5, true, -2.0}, {false, true, 0.18, false, -2.0}, {true, false, 0.0, false, -8.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.indoor ? "indoors" : "outdoors") + (c.reduced ? " reduced" : ""));
    Light d;
    d.f.use_settings().set_value("reduced_motion", c.reduced);
    d.at(12.0, "storm");
    auto* fx = d.f.h.root()->make_child<WeatherFX>(d.f.services);
    fx->set_indoor(c.indoor);
    EXPECT_DOUBLE_EQ(fx->countdown(), 3.0);
    // Stops 0.05 s after the strike, while the flash is at its peak. The new countdown may already
    // have lost those 0.05 s, hence the lower bound of 6.9 instead of 7.
    d.f.h.advance(3.0 + 0.05);
    EXPECT_GE(fx->countdown(), 6.9) << "restarted at 7 to 18 s";
    EXPECT_LE(fx->countdown(), 18.0);
    EXPECT_NEAR(fx->flash()->modulate().a, c.peak, 0.05);
    EXPECT_EQ(fx->bolt()->visible(), c.bolt);
    d.f.h.advance(0.2);
    EXPECT_FALSE(fx->bolt()->visible());
    d.f.h.advance(1.2);
    // About 1.45 s after the strike the delayed thunder has started. The next strike is at least 7
    // s off, so one entry is expected.
    EXPECT_EQ(d.thunder_db(), std::vector<double>{c.db});
  }
}

TEST(WeatherFX, TheCountdownPausesOutsideStorms) {
  Light d;
  d.at(12.0, "rain");
  auto* fx = d.f.h.root()->make_child<WeatherFX>(d.f.services);
  // Longer than the 3 s countdown, so a timer that ran in plain rain would have struck by now.
  d.f.h.advance(5.0);
  EXPECT_DOUBLE_EQ(fx->countdown(), 3.0);
  EXPECT_FLOAT_EQ(fx->flash()->modulate().a, 0.0f);
}

TEST(Butterfly, FliesOnlyByDayInDryWeatherWithoutReducedMotion) {
  struct Case {
    double hour;
    const char* weather;
    bool reduced, shown;
  };
  const Case cases[] = {{12.0, "sunny", false, true}, {12.0, "snow", false, true}, {12.0, "rain", false, false},
                        {12.0, "storm", false, false}, {23.0, "sunny", false, false}, {12.0, "sunny", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.weather) + " " + std::to_string(c.hour) + (c.reduced ? " reduced" : ""));
    Light d;
    d.f.use_settings().set_value("reduced_motion", c.reduced);
    d.at(c.hour, c.weather);
    auto fly = std::make_unique<Butterfly>(d.f.services);
    // Set before add(), because the node already has its starting point inside this rectangle once
    // it joins the tree.
    fly->area_rect = Rect2(100, 100, 200, 100);
    Butterfly* b = d.f.h.root()->add(std::move(fly));
    const Vec2 start = b->position();
    EXPECT_TRUE(Rect2(100, 100, 200, 100).has_point(start));
    d.f.h.advance(1.0);
    EXPECT_EQ(b->visible(), c.shown);
    if (c.shown) {
      // One second allows 12 px of flight, up to 0.3 px of bob in each of 60 frames, and 0.5 px of
      // slack: 30.5 px in all.
      EXPECT_LE(b->position().distance_to(start), 12.0f + 60 * 0.3f + 0.5f) << "12 px/s with a bob";
      EXPECT_GT(b->time(), 0.0);
    } else {
      EXPECT_EQ(b->position(), start) << "does nothing while hidden";
    }
  }
}

}  // namespace
}  // namespace tw
