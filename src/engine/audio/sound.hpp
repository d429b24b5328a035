#pragma once
// Decoded sounds: interleaved PCM in memory, read from uncompressed wave files or Ogg Vorbis.
#include <cstdint>
#include <string>
#include <vector>

namespace tw::audio {

struct Sound {
  int channels = 0;      // 1 or 2
  int sample_rate = 0;   // frames per second
  int bits = 0;          // 8 (unsigned) or 16 (signed little-endian)
  std::vector<uint8_t> data;

  int bytes_per_frame() const { return channels * (bits / 8); }
  // Sample frames actually decoded; loop ends are counted in these.
  int64_t frames() const {
    int bpf = bytes_per_frame();
    return bpf > 0 ? int64_t(data.size()) / bpf : 0;
  }
  double seconds() const { return sample_rate > 0 ? double(frames()) / sample_rate : 0.0; }
  bool valid() const { return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && sample_rate > 0 && frames() > 0; }
};

// Never throw. 8- and 16-bit PCM play as they are; 24- and 32-bit PCM and 32-bit float are
// converted to 16 bits. More than two channels, compressed formats and empty data are refused.
bool parse_wav(const uint8_t* bytes, size_t size, Sound& out, std::string* error = nullptr);
bool decode_ogg(const uint8_t* bytes, size_t size, Sound& out, std::string* error = nullptr);
// By content, not by name: "RIFF" is a wave file, "OggS" Vorbis.
bool decode_sound(const uint8_t* bytes, size_t size, Sound& out, std::string* error = nullptr);
bool load_sound_file(const std::string& path, Sound& out, std::string* error = nullptr);

}  // namespace tw::audio
