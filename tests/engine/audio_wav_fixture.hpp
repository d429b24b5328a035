/*
 * make_wav writes the RIFF header, a 16-byte format chunk, an optional LIST chunk and the samples
 * through the put helpers, then goes back to fill in the total size. WavSpec values go in
 * unchecked, so a test can ask for a header that contradicts itself. Without the extra chunk, the
 * format chunk starts at byte 12, the data chunk at 36 and the samples at 44.
 */
#pragma once
// Builds small wave files in memory for the audio tests.
#include <cstdint>
#include <cstring>
#include <vector>

namespace tw::test {

struct WavSpec {
  int channels = 1;
  int bits = 16;
  int rate = 44100;
  int frames = 10;
  int format = 1;            // 1 PCM, 3 float, 2 ADPCM
  int extra_chunk_size = 0;  // a "LIST" chunk of this size before the data
  int block_align = -1;      // -1: the correct value
};

inline void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
inline void put_tag(std::vector<uint8_t>& v, const char* t) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(t[i]));
}

inline std::vector<uint8_t> make_wav(const WavSpec& s) {
  // Multiplied before dividing: 2 channels of 24 bits give 48 / 8 = 6 bytes.
  const uint32_t bytes_per_frame = uint32_t(s.channels * s.bits / 8);
  const uint32_t data_bytes = bytes_per_frame * uint32_t(s.frames);
  std::vector<uint8_t> v;
  put_tag(v, "RIFF");
  put32(v, 0);  // patched below
  put_tag(v, "WAVE");
  put_tag(v, "fmt ");
  put32(v, 16);
  put16(v, uint32_t(s.format));
  put16(v, uint32_t(s.channels));
  put32(v, uint32_t(s.rate));
  put32(v, uint32_t(s.rate) * bytes_per_frame);
  put16(v, s.block_align >= 0 ? uint32_t(s.block_align) : bytes_per_frame);
  put16(v, uint32_t(s.bits));
  if (s.extra_chunk_size > 0) {
    put_tag(v, "LIST");
    put32(v, uint32_t(s.extra_chunk_size));
    v.insert(v.end(), size_t(s.extra_chunk_size), uint8_t('x'));
    // The pad byte is not counted in the chunk size: size 3 takes 8 + 3 + 1 = 12 bytes.
    if (s.extra_chunk_size & 1) v.push_back(0);
  }
  put_tag(v, "data");
  put32(v, data_bytes);
  for (uint32_t i = 0; i < data_bytes; ++i) v.push_back(uint8_t(i * 7));
  // The RIFF size leaves out the tag and the size field itself, hence the 8.
  const uint32_t riff = uint32_t(v.size() - 8);
  std::memcpy(v.data() + 4, &riff, 4);
  return v;
}

}  // namespace tw::test
