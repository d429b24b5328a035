/*
 * Turns the bytes of a sound file into a Sound with 8-bit or 16-bit samples. load_sound_file reads
 * the file, decode_sound picks a parser by the first four bytes, and parse_wav walks the chunks,
 * checks the header and converts wider samples to 16 bits. Failures return false with a reason
 * when error is given, and parse_wav leaves out untouched until all checks have passed.
 */
#include "engine/audio/sound.hpp"

#include <cmath>
#include <cstring>

#include "core/paths.hpp"

namespace tw::audio {

namespace {

uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// 1.0 maps to 32767 and 0.5 to 16384. Values out of range saturate, since converting them directly
// to int16_t would wrap or be undefined.
int16_t clamp16(double v) {
  if (!(v == v)) return 0;  // NaN
  v = std::round(v * 32767.0);
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return int16_t(v);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// A few minutes of stereo is plenty; refuse absurd headers rather than allocate them.
constexpr size_t kMaxDataBytes = size_t(512) * 1024 * 1024;

}  // namespace

bool parse_wav(const uint8_t* b, size_t size, Sound& out, std::string* error) {
  if (!b || size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    return fail(error, "not a wave file");
  uint16_t format = 0, channels = 0, bits = 0, block_align = 0;
  uint32_t rate = 0;
  bool have_fmt = false;
  const uint8_t* data = nullptr;
  size_t data_size = 0;
  size_t pos = 12;
  // Room for a chunk's 8-byte header is checked first, so avail below cannot underflow.
  while (pos + 8 <= size) {
    const uint8_t* chunk = b + pos;
    size_t len = rd32(chunk + 4);
    size_t body = pos + 8;
    size_t avail = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (len < 16 || avail < 16) return fail(error, "wave format chunk too short");
      format = rd16(b + body);
      channels = rd16(b + body + 2);
      rate = rd32(b + body + 4);
      block_align = rd16(b + body + 12);
      bits = rd16(b + body + 14);
      if (format == kFormatExtensible) {
        if (len < 40 || avail < 40) return fail(error, "wave format chunk too short");
        // The sub-format GUID starts with the plain format code.
        format = rd16(b + body + 24);
      }
      have_fmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !data) {
      data = b + body;
      // A file cut short keeps the frames it has.
      data_size = len < avail ? len : avail;
    }
    // Stops once both chunks are known, in whichever order they came; later chunks are not read.
    if (data && have_fmt) break;
    // A chunk claiming more than the file holds is the last one. Leaving here also keeps the sum
    // below from overflowing.
    if (len > avail) break;
    pos = body + len + (len & 1);  // chunks are padded to even sizes
  }
  if (!have_fmt) return fail(error, "wave file without a format chunk");
  if (!data) return fail(error, "wave file without sample data");
  if (channels < 1 || channels > 2) return fail(error, "only mono and stereo wave files play");
  if (rate == 0 || rate > 384000) return fail(error, "bad wave sample rate");
  if (data_size > kMaxDataBytes) return fail(error, "wave file too large");
  // Limiting bits to these widths also guarantees that in_frame is not zero when it divides below.
  const bool pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool flt = format == kFormatFloat && bits == 32;
  if (!pcm && !flt) return fail(error, "unsupported wave encoding");
  const size_t in_bytes = size_t(bits / 8);
  const size_t in_frame = in_bytes * channels;
  // A block size of zero is accepted as not filled in.
  if (block_align != 0 && block_align != in_frame) return fail(error, "inconsistent wave block size");

  // Rounds down, dropping a partial last frame: 10 bytes of 16-bit stereo give 2 frames and leave
  // 2 bytes.
  const size_t frames = data_size / in_frame;
  if (frames == 0) return fail(error, "wave file has no sample frames");
  out = Sound{};
  out.channels = channels;
  out.sample_rate = int(rate);
  if (bits == 8 || (bits == 16 && pcm)) {
    out.bits = bits;
    out.data.assign(data, data + frames * in_frame);
    return true;
  }
  out.bits = 16;
  out.data.resize(frames * channels * 2);
  uint8_t* o = out.data.data();
  for (size_t i = 0; i < frames * channels; ++i) {
    const uint8_t* s = data + i * in_bytes;
    int16_t v = 0;
    if (flt) {
      float f;
      std::memcpy(&f, s, 4);  // little-endian host assumed, as every target is
      v = clamp16(f);
    } else if (bits == 24) {
      // Keeps the upper two of three little-endian bytes: 56 34 12 becomes 0x1234. The 32-bit case
      // below skips two low bytes in the same way.
      v = int16_t(rd16(s + 1));
    } else {
      v = int16_t(rd16(s + 2));
    }
    // Written byte by byte, so the output is little-endian like the samples copied directly above.
    o[i * 2] = uint8_t(uint16_t(v) & 0xFF);
    o[i * 2 + 1] = uint8_t(uint16_t(v) >> 8);
  }
  return true;
}

bool decode_sound(const uint8_t* bytes, size_t size, Sound& out, std::string* error) {
  // The content decides the format; the file's extension is not consulted.
  if (bytes && size >= 4 && std::memcmp(bytes, "RIFF", 4) == 0) return parse_wav(bytes, size, out, error);
  if (bytes && size >= 4 && std::memcmp(bytes, "OggS", 4) == 0) return decode_ogg(bytes, size, out, error);
  return fail(error, "unknown sound format");
}

bool load_sound_file(const std::string& path, Sound& out, std::string* error) {
  std::string bytes;
  if (!read_text_file(path, bytes)) return fail(error, "cannot open file");
  return decode_sound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, error);
}

}  // namespace tw::audio
