#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/platform/openal_device.hpp"

using namespace tw;
using namespace tw::platform;

namespace {
// One second of a 441 Hz square wave at full scale, 16-bit mono.
audio::Sound square(int rate = 44100) {
  audio::Sound s;
  s.channels = 1;
  s.bits = 16;
  s.sample_rate = rate;
  for (int i = 0; i < rate; ++i) {
    int16_t v = (i / 50) % 2 ? 20000 : -20000;
    s.data.push_back(uint8_t(uint16_t(v) & 0xFF));
    s.data.push_back(uint8_t(uint16_t(v) >> 8));
  }
  return s;
}
// Peak of the second half: OpenAL ramps a gain change over the mix call that follows it.
int peak(const std::vector<int16_t>& v) {
  int p = 0;
  for (size_t i = v.size() / 2; i < v.size(); ++i) p = std::max(p, std::abs(int(v[i])));
  return p;
}
}  // namespace

TEST(OpenAlDevice, AlwaysAnswersAWorkingDevice) {
  auto dev = open_audio_device();
  ASSERT_NE(dev, nullptr);
  EXPECT_TRUE(dev->name() == "openal" || dev->name() == "silent");
  audio::SoundHandle h = dev->upload(square());
  ASSERT_NE(h, audio::kNoSound);
  int v = dev->create_voice();
  ASSERT_GE(v, 0);
  dev->play(v, h, {});
  EXPECT_TRUE(dev->is_playing(v));
  dev->stop(v);
  EXPECT_FALSE(dev->is_playing(v));
  EXPECT_EQ(dev->upload(audio::Sound{}), audio::kNoSound);
  dev->play(v, 999, {});  // unknown sound: ignored
  dev->play(99, h, {});   // unknown voice: ignored
  EXPECT_FALSE(dev->is_playing(v));
}

TEST(OpenAlDevice, LoopbackMixHonoursGainAndLooping) {
  OpenAlDevice dev;
  if (!dev.open_loopback(44100)) GTEST_SKIP() << "no OpenAL loopback: " << dev.error();
  audio::Sound s = square();
  s.data.resize(4410 * 2);  // 0.1 s
  audio::SoundHandle h = dev.upload(s);
  ASSERT_NE(h, audio::kNoSound);
  int v = dev.create_voice();
  std::vector<int16_t> mix;

  audio::PlayParams full;
  dev.play(v, h, full);
  ASSERT_TRUE(dev.render(mix, 2048));
  const int loud = peak(mix);
  EXPECT_GT(loud, 10000);

  audio::PlayParams quiet;
  quiet.gain = 0.5f;  // about -6 dB
  dev.play(v, h, quiet);
  dev.render(mix, 2048);
  EXPECT_NEAR(double(peak(mix)) / loud, 0.5, 0.08);

  // A one-shot ends by itself; a loop keeps going past the sound's length.
  dev.play(v, h, full);
  dev.render(mix, 8820);
  EXPECT_FALSE(dev.is_playing(v));
  audio::PlayParams loop;
  loop.loop = true;
  loop.loop_end = s.frames();
  dev.play(v, h, loop);
  dev.render(mix, 8820);
  EXPECT_TRUE(dev.is_playing(v));
  dev.render(mix, 1024);
  EXPECT_GT(peak(mix), 10000);
  dev.set_gain(v, 0.0f);
  dev.render(mix, 512);  // the ramp runs over the next mix call
  dev.render(mix, 1024);
  EXPECT_LT(peak(mix), 200);
}

TEST(OpenAlDevice, AudioServiceRunsOnTheRealDevice) {
  auto dev = open_audio_device();
  Audio a(*dev);
  a.start();  // whatever the packaged manifest holds, nothing may fail
  a.sfx("ui_tap");
  a.music("theme_day");
  a.ambience("birds");
  for (int i = 0; i < 10; ++i) a.process(0.1);
  SUCCEED();
}
