/*
 * Feeds wave files built in memory to parse_wav and checks the resulting Sound, then gives
 * decode_sound and load_sound_file input they must refuse. Several tests edit the bytes after
 * make_wav has run, so they depend on its layout: 12 bytes of RIFF header, 24 of format chunk, 8
 * of data header, then samples up to the end of the file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio_wav_fixture.hpp"
#include "engine/audio/sound.hpp"

using namespace tw::audio;
using tw::test::make_wav;
using tw::test::WavSpec;

TEST(AudioWav, FrameCountFollowsSampleSizeAndChannels) {
  struct Case {
    WavSpec spec;
    int bits_out;
    int64_t frames;
  } cases[] = {
      {{1, 8, 22050, 100}, 8, 100},
      {{2, 8, 22050, 100}, 8, 100},  // 200 data bytes: counting 2 bytes a sample would say 50
      {{1, 16, 44100, 100}, 16, 100},
      {{2, 16, 44100, 100}, 16, 100},
      {{2, 24, 48000, 30}, 16, 30},   // converted to 16 bits
      {{1, 32, 48000, 30}, 16, 30},
      {{2, 32, 48000, 30, 3}, 16, 30},  // float
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> wav = make_wav(c.spec);
    Sound s;
    std::string why;
    ASSERT_TRUE(parse_wav(wav.data(), wav.size(), s, &why)) << why << " bits " << c.spec.bits;
    EXPECT_EQ(s.channels, c.spec.channels);
    EXPECT_EQ(s.sample_rate, c.spec.rate);
    EXPECT_EQ(s.bits, c.bits_out);
    EXPECT_EQ(s.frames(), c.frames) << "channels " << c.spec.channels << " bits " << c.spec.bits;
  }
}

TEST(AudioWav, SampleValuesSurviveConversion) {
  WavSpec spec{1, 24, 8000, 3};
  std::vector<uint8_t> wav = make_wav(spec);
  // Overwrite the three 24-bit samples: max, min, -1.
  const uint8_t samples[9] = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF};
  // The samples are the last thing in the file, so 3 mono frames of 3 bytes are its last 9 bytes.
  std::memcpy(wav.data() + wav.size() - 9, samples, 9);
  Sound s;
  ASSERT_TRUE(parse_wav(wav.data(), wav.size(), s));
  // Sound data is read as 16-bit samples, low byte first. The top two of the three bytes survive:
  // 0x7FFFFF becomes 0x7FFF. The -1 sample tells a shift from a division, since -1 / 256 would
  // give 0.
  auto at = [&](int i) { return int16_t(s.data[size_t(i) * 2] | (s.data[size_t(i) * 2 + 1] << 8)); };
  EXPECT_EQ(at(0), 32767);
  EXPECT_EQ(at(1), -32768);
  EXPECT_EQ(at(2), -1);
}

TEST(AudioWav, ChunksAreWalkedWithPaddingAndCutFilesKeepWholeFrames) {
  WavSpec spec{2, 16, 44100, 10};
  spec.extra_chunk_size = 3;  // odd: one pad byte follows
  std::vector<uint8_t> wav = make_wav(spec);
  Sound s;
  ASSERT_TRUE(parse_wav(wav.data(), wav.size(), s));
  EXPECT_EQ(s.frames(), 10);

  // Cut in the middle of the sixth frame: five whole frames remain.
  std::vector<uint8_t> cut(wav.begin(), wav.end() - (4 * 5 - 2));
  // The cut removes 18 of the 40 data bytes and leaves 22, while the chunk header still announces
  // 40. Parsing into the same Sound must replace the earlier ten frames, not add to them.
  ASSERT_TRUE(parse_wav(cut.data(), cut.size(), s));
  EXPECT_EQ(s.frames(), 5);
}

TEST(AudioWav, FormatChunkAfterTheData) {
  std::vector<uint8_t> wav = tw::test::make_wav({1, 16, 8000, 4});
  // Move the 24-byte "fmt " chunk behind the data chunk.
  std::vector<uint8_t> moved(wav.begin(), wav.begin() + 12);
  // Bytes 36 to the end are the data chunk, so the parser meets the samples before it knows their
  // format.
  moved.insert(moved.end(), wav.begin() + 36, wav.end());
  moved.insert(moved.end(), wav.begin() + 12, wav.begin() + 36);
  Sound s;
  std::string why;
  ASSERT_TRUE(parse_wav(moved.data(), moved.size(), s, &why)) << why;
  EXPECT_EQ(s.frames(), 4);
  EXPECT_EQ(s.sample_rate, 8000);
}

TEST(AudioWav, BadFilesAreRefusedWithAReason) {
  auto with = [](WavSpec spec) { return make_wav(spec); };
  std::vector<uint8_t> good = with({1, 16, 8000, 4});
  std::vector<uint8_t> not_riff = good;
  not_riff[0] = 'X';
  std::vector<uint8_t> no_fmt = good;
  // Only the tag changes; the size of 16 stays, so the chunk can still be stepped over as an
  // unknown one.
  std::memcpy(no_fmt.data() + 12, "junk", 4);
  // Ends right after the data header, which still announces 8 bytes.
  std::vector<uint8_t> header_only(good.begin(), good.begin() + 44);
  WavSpec bad_align{2, 16, 8000, 4};
  // Two 16-bit channels need 4 bytes a frame, so 6 contradicts the other fields.
  bad_align.block_align = 6;
  WavSpec zero_rate{1, 16, 0, 4};

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not RIFF", not_riff},
      {"no format chunk", no_fmt},
      {"no frames", header_only},
      {"three channels", with({3, 16, 8000, 4})},
      {"ADPCM", with({1, 4, 8000, 4, 2})},
      {"12-bit", with({1, 12, 8000, 4})},
      {"block size disagrees", with(bad_align)},
      {"no sample rate", with(zero_rate)},
      {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
  };
  for (const Case& c : cases) {
    Sound s;
    std::string why;
    // For the empty case data() may be null, with a size of 0.
    EXPECT_FALSE(parse_wav(c.bytes.data(), c.bytes.size(), s, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  Sound s;
  // Three bytes are too few for even the four-byte tag at the start.
  EXPECT_FALSE(decode_sound(good.data(), 3, s));
  EXPECT_FALSE(load_sound_file("/nonexistent/x.wav", s));
  // The tag is right, but 8 bytes cannot hold a whole Ogg page header.
  const uint8_t fake_ogg[] = {'O', 'g', 'g', 'S', 0, 0, 0, 0};
  EXPECT_FALSE(decode_sound(fake_ogg, sizeof fake_ogg, s));
}
