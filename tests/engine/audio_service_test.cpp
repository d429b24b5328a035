/*
 * Drives the Audio service against a fake sound card and checks which voices play, how loud, and
 * when they stop. The fixture writes short WAV files and a manifest into a temporary folder and
 * points the resource root there. Two kinds of time are moved by hand: now_ms feeds the repeat
 * guard of the effects, while process() advances fades and the timer of sparse ambience calls. A
 * test asks for a sound, lets time run and reads the device's records or the players' own state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio_wav_fixture.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/settings.hpp"
#include "engine/audio/audio.hpp"
#include "support/temp_dir.hpp"

using namespace tw;
namespace fs = std::filesystem;
using P = Audio::Player;

namespace {

// Counts what the service asks of a sound card. Voices play until stopped.
class FakeDevice : public audio::AudioDevice {
 public:
  struct Play {
    int voice;
    audio::SoundHandle sound;
    audio::PlayParams params;
  };
  std::string name() const override { return "fake"; }
  // Handles start at 1, being the upload count, while voice numbers start at 0 and index into
  // voices.
  audio::SoundHandle upload(const audio::Sound& s) override {
    uploads.push_back(s.frames());
    return audio::SoundHandle(uploads.size());
  }
  int create_voice() override {
    voices.push_back({});
    return int(voices.size()) - 1;
  }
  void play(int v, audio::SoundHandle s, const audio::PlayParams& p) override {
    plays.push_back({v, s, p});
    voices[size_t(v)] = {true, p.gain};
  }
  void stop(int v) override {
    voices[size_t(v)].playing = false;
    ++stops;
  }
  void set_gain(int v, float g) override { voices[size_t(v)].gain = g; }
  bool is_playing(int v) const override { return voices[size_t(v)].playing; }

  struct Voice {
    bool playing = false;
    float gain = 0;
  };
  std::vector<int64_t> uploads;
  std::vector<Voice> voices;
  std::vector<Play> plays;
  int stops = 0;
};

// Turns a linear gain back into decibels: 1.0 is 0 dB and 0.5 about -6.02 dB. A gain of 0 would
// give minus infinity, so a muted voice is compared by its plain gain.
double gain_db(float g) { return 20.0 * std::log10(double(g)); }

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "assets" / "audio");
    old_root = resource_root();
    set_resource_root(dir.string());
    // 8-bit stereo on purpose: a loop end counted as 16-bit samples would be half.
    write("assets/audio/tone8s.wav", tw::test::make_wav({2, 8, 22050, 2205}));
    write("assets/audio/tone16.wav", tw::test::make_wav({1, 16, 22050, 1000}));
    write("assets/audio/broken.wav", {'R', 'I', 'F', 'F'});
    // Many effect names share one file, which separates rules that go by name from those that go
    // by file. The entries gone, bad and number have no usable sound: a missing file, a broken
    // file and a value that is not a path.
    std::string manifest = R"({
      "sfx": {"coin": "assets/audio/tone16.wav", "ui_tap": "res://assets/audio/tone16.wav",
              "a": "assets/audio/tone16.wav", "b": "assets/audio/tone16.wav", "c": "assets/audio/tone16.wav",
              "d": "assets/audio/tone16.wav", "e": "assets/audio/tone16.wav", "f": "assets/audio/tone16.wav",
              "g": "assets/audio/tone16.wav", "gone": "assets/audio/missing.wav", "bad": "assets/audio/broken.wav",
              "number": 5},
      "music": {"theme_day": "assets/audio/tone8s.wav", "theme_night": "assets/audio/tone16.wav",
                "theme_town": "assets/audio/tone16.wav"},
      "ambience": {"rain": "assets/audio/tone8s.wav", "birds": "assets/audio/tone16.wav",
                   "birds_oneshot": "assets/audio/tone8s.wav", "night": "assets/audio/tone16.wav"}
    })";
    write("assets/audio/audio.json", std::vector<uint8_t>(manifest.begin(), manifest.end()));
  }
  void TearDown() override {
    set_resource_root(old_root);
  }
  void write(const std::string& rel, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(write_text_file_atomic((dir / rel).string(), std::string(bytes.begin(), bytes.end())));
  }
  // The seed is fixed so that random pitches and pauses repeat from run to run. The callback reads
  // now_ms when it is called, so a test can move time after the service was made. Without settings
  // the default volumes apply.
  std::unique_ptr<Audio> make(Settings* settings = nullptr) {
    auto a = std::make_unique<Audio>(dev, settings, [this] { return now_ms; });
    a->set_seed(7);
    a->start();
    return a;
  }
  void run(Audio& a, double seconds) {
    // The small margin keeps rounding from adding a step: 1.5 s is 30 steps of 0.05 s, even if the
    // sum ends just below 1.5.
    for (double t = 0; t < seconds - 1e-9; t += 0.05) a.process(0.05);
  }

  tw::testing::TempDir temp;
  const fs::path dir = temp.path;
  std::string old_root;
  FakeDevice dev;
  double now_ms = 1000.0;
};

}  // namespace

TEST_F(AudioTest, BusVolumesFollowTheSettings) {
  // Levels are 20 * log10(volume): 0.7 gives -3.098, 0.5 gives -6.021, and 0 is raised to 0.001,
  // which gives -60. Level and mute are reported apart, so a bus that is switched off keeps its
  // level. A stored 0.001 is muted too, so the floor itself counts as silent.
  struct Case {
    std::map<std::string, Json> settings;
    double music_db, sfx_db, amb_db;
    bool music_muted, sfx_muted, amb_muted;
  } cases[] = {
      // The settings' defaults 0.7, 0.8, 0.6 when nothing is stored.
      {{}, -3.098, -1.938, -4.437, false, false, false},
      {{{"music_volume", 1.0}, {"sfx_volume", 0.5}, {"ambience_volume", 1.0}}, 0.0, -6.021, 0.0, false, false, false},
      // Volume 0 mutes even with the switch on; levels clamp to 0.001..1.
      {{{"music_volume", 0.0}, {"sfx_volume", 2.0}}, -60.0, 0.0, -4.437, true, false, false},
      {{{"music_volume", 0.001}}, -60.0, -1.938, -4.437, true, false, false},
      {{{"music_on", false}, {"music_volume", 1.0}}, 0.0, -1.938, -4.437, true, false, false},
      // The effects switch silences the ambience too.
      {{{"sfx_on", false}}, -3.098, -1.938, -4.437, false, true, true},
      // Values of the wrong type are refused by the settings, so the defaults hold.
      {{{"music_volume", "loud"}, {"music_on", "yes"}}, -3.098, -1.938, -4.437, false, false, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const fs::path folder = dir / ("settings" + std::to_string(i));
    fs::create_directories(folder);
    Settings settings(folder.string(), "A");
    settings.load();
    Audio a(dev, &settings);
    a.start();
    for (const auto& [k, v] : c.settings) settings.set_value(k, v);
    EXPECT_NEAR(a.bus_volume_db(Audio::Bus::Music), c.music_db, 0.01) << "case " << i;
    EXPECT_NEAR(a.bus_volume_db(Audio::Bus::SFX), c.sfx_db, 0.01) << "case " << i;
    EXPECT_NEAR(a.bus_volume_db(Audio::Bus::Ambience), c.amb_db, 0.01) << "case " << i;
    EXPECT_EQ(a.bus_muted(Audio::Bus::Music), c.music_muted) << "case " << i;
    EXPECT_EQ(a.bus_muted(Audio::Bus::SFX), c.sfx_muted) << "case " << i;
    EXPECT_EQ(a.bus_muted(Audio::Bus::Ambience), c.amb_muted) << "case " << i;
    // A later load of the same file gives the same buses.
    Settings again(folder.string(), "A");
    Audio b(dev, &again);
    // b was built before this load and is not started, so the stored values must reach its buses
    // without start().
    again.load();
    EXPECT_NEAR(b.bus_volume_db(Audio::Bus::Music), c.music_db, 0.01) << "case " << i;
    EXPECT_EQ(b.bus_muted(Audio::Bus::Ambience), c.amb_muted) << "case " << i;
  }
}

TEST_F(AudioTest, ASettingsChangeReachesVoicesAlreadyPlaying) {
  Settings settings(dir.string(), "A");
  settings.load();
  auto a = make(&settings);
  a->sfx("coin", 0.0);
  const int voice = dev.plays.back().voice;
  EXPECT_NEAR(gain_db(dev.voices[size_t(voice)].gain), -1.938, 0.01);
  settings.set_value("sfx_volume", 0.5);
  EXPECT_NEAR(gain_db(dev.voices[size_t(voice)].gain), -6.021, 0.01);
  settings.set_value("sfx_on", false);
  EXPECT_EQ(dev.voices[size_t(voice)].gain, 0.0f);
}

TEST_F(AudioTest, RepeatGuardAndRoundRobinVoices) {
  auto a = make();
  a->sfx("coin");
  now_ms += 44;
  a->sfx("coin");  // within 45 ms: dropped
  EXPECT_EQ(dev.plays.size(), 1u);
  // Time is now 1050, which is 50 ms after the first play but only 6 ms after the dropped call, so
  // a dropped call does not restart the guard.
  now_ms += 6;
  a->sfx("coin");  // 50 ms after the first
  EXPECT_EQ(dev.plays.size(), 2u);
  now_ms += 45;
  a->sfx("coin");  // exactly 45 ms: plays
  EXPECT_EQ(dev.plays.size(), 3u);

  // Seven different effects at once: the seventh takes the voice of the first.
  dev.plays.clear();
  now_ms += 1000;
  // All seven play at the same moment from one file, so the guard goes by name. The fake voices do
  // not end by themselves, so with six voices for effects the seventh call has to take over a busy
  // one.
  for (const char* n : {"a", "b", "c", "d", "e", "f", "g"}) a->sfx(n);
  ASSERT_EQ(dev.plays.size(), 7u);
  std::vector<int> used;
  for (const auto& p : dev.plays) used.push_back(p.voice);
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 6; ++j) EXPECT_NE(used[size_t(i)], used[size_t(j)]);
  EXPECT_EQ(used[6], used[0]);
  EXPECT_FALSE(dev.plays[6].params.loop);
}

TEST_F(AudioTest, SfxPitchAndVolumeAndNamesWithoutSound) {
  auto a = make();
  for (int i = 0; i < 50; ++i) {
    now_ms += 100;
    a->sfx("coin", 0.1, -3.0);
    float pitch = dev.plays.back().params.pitch;
    EXPECT_GE(pitch, 0.9f);
    EXPECT_LE(pitch, 1.1f);
  }
  EXPECT_NEAR(gain_db(dev.plays.back().params.gain), -3.0 - 1.938, 0.01);
  now_ms += 100;
  a->sfx("coin", -0.1);  // a negative jitter is a range, not a crash
  EXPECT_NEAR(dev.plays.back().params.pitch, 1.0f, 0.1f);
  now_ms += 100;
  a->sfx("coin", std::nan(""), std::nan(""));
  EXPECT_FLOAT_EQ(dev.plays.back().params.pitch, 1.0f);

  const size_t before = dev.plays.size();
  for (const char* n : {"gone", "bad", "number", "unknown", ""}) a->sfx(n);
  EXPECT_EQ(dev.plays.size(), before);
  // One upload per file, however many names and plays share it; broken files never upload.
  EXPECT_EQ(dev.uploads.size(), 1u);
}

TEST_F(AudioTest, MusicCrossFades) {
  auto a = make();
  a->music("theme_day");
  ASSERT_EQ(dev.plays.size(), 1u);
  const int day_voice = dev.plays[0].voice;
  // A new track starts at -40 dB and the music bus adds its -3.098 dB, so the device gets about
  // -43.1 dB. The track then rises to -6 dB over 1.5 s.
  EXPECT_NEAR(gain_db(dev.plays[0].params.gain), -40.0 - 3.098, 0.01);
  EXPECT_TRUE(dev.plays[0].params.loop);
  EXPECT_EQ(dev.plays[0].params.loop_end, 2205);  // decoded frames of the 8-bit stereo file
  run(*a, 1.5);
  EXPECT_NEAR(a->player(P::MusicA).volume_db, -6.0, 1e-6);

  a->music("theme_day");  // already current: nothing
  EXPECT_EQ(dev.plays.size(), 1u);

  a->music("theme_night");
  ASSERT_EQ(dev.plays.size(), 2u);
  EXPECT_NE(dev.plays[1].voice, day_voice);
  EXPECT_EQ(dev.plays[1].params.loop_end, 1000);
  run(*a, 0.75);
  // Halfway through the fade the tracks meet: one falls from -6 to -40, the other rises from -40
  // to -6, and the middle is -23. The fade is linear in decibels, not in gain.
  EXPECT_NEAR(a->player(P::MusicA).volume_db, -23.0, 0.1);
  EXPECT_NEAR(a->player(P::MusicB).volume_db, -23.0, 0.1);
  EXPECT_TRUE(a->player(P::MusicA).playing);
  run(*a, 0.8);
  EXPECT_FALSE(a->player(P::MusicA).playing);
  EXPECT_TRUE(a->player(P::MusicB).playing);
  EXPECT_NEAR(a->player(P::MusicB).volume_db, -6.0, 1e-6);

  // A name without a sound fades the music out, and asking again does nothing.
  a->music("theme_nowhere");
  EXPECT_EQ(a->current_music(), "theme_nowhere");
  run(*a, 1.6);
  EXPECT_FALSE(a->player(P::MusicA).playing);
  EXPECT_FALSE(a->player(P::MusicB).playing);
  const int stops = dev.stops;
  a->music("theme_nowhere");
  run(*a, 2.0);
  EXPECT_EQ(dev.plays.size(), 2u);
  EXPECT_EQ(dev.stops, stops);
}

TEST_F(AudioTest, QuickMusicChangesNeverSilenceTheNewTrack) {
  auto a = make();
  a->music("theme_day");
  run(*a, 1.5);
  a->music("theme_night");  // B in, A out
  run(*a, 1.6);
  a->music("theme_town");   // A in, B fading out towards a stop
  run(*a, 0.5);
  // B's fade-out ends in a stop that is still about 1 s away. Reusing B has to cancel it, or the
  // stop would hit the new track; the 3 s run goes well past that point.
  a->music("theme_day");    // A still playing: B takes it while its fade-out was pending
  run(*a, 3.0);
  EXPECT_EQ(a->current_music(), "theme_day");
  // Which player ends up with the track is left open, but exactly one of them may hold it.
  const bool a_has = a->player(P::MusicA).playing && a->player(P::MusicA).sound == "theme_day";
  const bool b_has = a->player(P::MusicB).playing && a->player(P::MusicB).sound == "theme_day";
  EXPECT_TRUE(a_has || b_has);
  EXPECT_NEAR((b_has ? a->player(P::MusicB) : a->player(P::MusicA)).volume_db, -6.0, 1e-6);
  EXPECT_FALSE(a_has && b_has);
}

TEST_F(AudioTest, SilenceDuringACrossFadeFadesOutBothTracks) {
  auto a = make();
  a->music("theme_day");
  run(*a, 1.5);
  a->music("theme_night");  // B fading in, A fading out
  run(*a, 0.5);
  // Both players are sounding here, so silence has to fade out the incoming track as well as the
  // outgoing one.
  a->music("theme_nowhere");
  run(*a, 1.6);
  EXPECT_FALSE(a->player(P::MusicA).playing);
  EXPECT_FALSE(a->player(P::MusicB).playing);
}

TEST_F(AudioTest, AmbienceLoopThenSparseCalls) {
  auto a = make();
  a->ambience("rain");
  ASSERT_EQ(dev.plays.size(), 1u);
  EXPECT_TRUE(dev.plays[0].params.loop);
  run(*a, 1.5);
  EXPECT_NEAR(a->player(P::AmbienceLoop).volume_db, -8.0, 1e-6);

  // birds has a birds_oneshot entry, so it is played as single calls: the loop fades out, and a
  // timer waits 2 to 6 s before the first call.
  a->ambience("birds");
  EXPECT_EQ(a->active_sparse(), "birds");
  ASSERT_TRUE(a->oneshot_timer_running());
  const double first = a->oneshot_timer_left();
  EXPECT_GE(first, 2.0);
  EXPECT_LE(first, 6.0);
  run(*a, 1.0);
  EXPECT_FALSE(a->player(P::AmbienceLoop).playing);  // rain faded out in 1 s
  EXPECT_EQ(dev.plays.size(), 1u);

  // 1 s has already passed, so this runs to just past the timer. The next pause of 18 to 45 s has
  // then lost one step, hence the 0.05 tolerance below.
  run(*a, first - 1.0 + 0.05);
  ASSERT_EQ(dev.plays.size(), 2u);
  const auto& call = dev.plays[1];
  EXPECT_FALSE(call.params.loop);  // "_oneshot" sounds never loop
  EXPECT_GE(call.params.pitch, 0.94f);
  EXPECT_LE(call.params.pitch, 1.06f);
  EXPECT_GE(a->player(P::AmbienceOneShot).volume_db, -12.0);
  EXPECT_LE(a->player(P::AmbienceOneShot).volume_db, -8.0);
  EXPECT_GE(a->oneshot_timer_left(), 18.0 - 0.05);
  EXPECT_LE(a->oneshot_timer_left(), 45.0);

  // Back to a loop name: the timer stops and the loop fades in again from -40 dB.
  a->ambience("night");  // a sparse name whose one-shot is missing plays as a loop
  EXPECT_FALSE(a->oneshot_timer_running());
  EXPECT_EQ(a->active_sparse(), "");
  EXPECT_TRUE(a->player(P::AmbienceLoop).playing);
  EXPECT_NEAR(a->player(P::AmbienceLoop).volume_db, -40.0, 1e-6);

  a->ambience("");
  run(*a, 1.0);
  EXPECT_FALSE(a->player(P::AmbienceLoop).playing);
  const size_t plays = dev.plays.size();
  // 60 s is longer than the longest pause of 45 s, so a call still scheduled would show up here.
  run(*a, 60.0);
  EXPECT_EQ(dev.plays.size(), plays);
}

TEST_F(AudioTest, ReturningAmbienceOutlivesThePendingFadeOut) {
  auto a = make();
  a->ambience("rain");
  run(*a, 1.5);
  a->ambience("birds");  // rain starts a 1 s fade-out that ends in a stop
  run(*a, 0.5);
  // Rain returns to the same loop player halfway through its fade-out. The pending stop has to be
  // dropped, or it would end the new loop 0.5 s later.
  a->ambience("rain");
  run(*a, 2.0);
  EXPECT_TRUE(a->player(P::AmbienceLoop).playing);
  EXPECT_NEAR(a->player(P::AmbienceLoop).volume_db, -8.0, 1e-6);
  EXPECT_FALSE(a->oneshot_timer_running());
}

TEST_F(AudioTest, MissingOrBrokenManifestIsQuietSilence) {
  std::vector<std::string> logged;
  auto prev = log::set_sink([&](log::Level, const std::string& m) { logged.push_back(m); });
  for (const char* text : {"", "[1, 2]", "{not json"}) {
    write("assets/audio/audio.json", std::vector<uint8_t>(text, text + std::strlen(text)));
    Audio a(dev);
    a.start();
    a.sfx("coin");
    a.music("theme_day");
    a.ambience("rain");
    a.process(0.1);
  }
  Audio a(dev);
  a.start("assets/audio/none.json");
  a.sfx("coin");
  // Put back before logged goes out of scope, since the test's sink refers to it.
  log::set_sink(prev);
  EXPECT_TRUE(dev.plays.empty());
  EXPECT_TRUE(logged.empty());
}
