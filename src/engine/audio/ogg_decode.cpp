// Ogg Vorbis through stb_vorbis, compiled only here.
#include <climits>
#include <cstdlib>

#include "engine/audio/sound.hpp"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#if __has_include(<stb/stb_vorbis.h>)
#include <stb/stb_vorbis.h>
// decode_ogg tests this macro, so a build without the header still compiles and reports the lack
// as an error.
#define TANSY_HAVE_VORBIS 1
#elif __has_include(<stb_vorbis.h>)
#include <stb_vorbis.h>
#define TANSY_HAVE_VORBIS 1
#endif
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace tw::audio {

// Decodes the whole file in one call to 16-bit interleaved samples. out is written only on
// success, and error may be null.
bool decode_ogg(const uint8_t* bytes, size_t size, Sound& out, std::string* error) {
#ifdef TANSY_HAVE_VORBIS
  // The decoder takes the length as an int, so a larger size would not survive the cast below.
  if (!bytes || size == 0 || size > size_t(INT_MAX)) {
    if (error) *error = "empty or oversized Ogg file";
    return false;
  }
  int channels = 0, rate = 0;
  short* samples = nullptr;
  // Returns the frames per channel, negative on failure. The sample buffer comes from malloc and
  // belongs to this function.
  int frames = stb_vorbis_decode_memory(bytes, int(size), &channels, &rate, &samples);
  if (frames <= 0 || !samples || channels < 1 || channels > 2 || rate <= 0) {
    // Freeing null is harmless, so this covers both a failed decode and a rejected channel count.
    std::free(samples);
    if (error) *error = frames <= 0 ? "not a readable Ogg Vorbis file" : "only mono and stereo Ogg files play";
    return false;
  }
  out = Sound{};
  out.channels = channels;
  out.sample_rate = rate;
  out.bits = 16;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(samples);
  // Two bytes per sample: 1000 stereo frames make 4000 bytes.
  out.data.assign(p, p + size_t(frames) * size_t(channels) * 2);
  std::free(samples);
  return true;
#else
  (void)bytes;
  (void)size;
  (void)out;
  if (error) *error = "no Ogg decoder in this build";
  return false;
#endif
}

}  // namespace tw::audio
