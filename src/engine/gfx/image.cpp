/*
 * Holds RGBA8 pictures in memory and converts them to and from PNG through the stb headers, when
 * the build has them. File loading and saving are thin steps around decode_png() and encode_png(),
 * so both work on bytes in memory. Size limits are checked before pixels are allocated, and most
 * operations test valid() first because the fields are public and can drift apart.
 */
#include "engine/gfx/image.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/paths.hpp"

#if __has_include(<stb/stb_image.h>)
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
// Set for either header location; it decides below between the real codec and the stubs that
// report failure.
#define TANSY_HAVE_STB 1
#elif __has_include(<stb_image.h>)
#include <stb_image.h>
#include <stb_image_write.h>
#define TANSY_HAVE_STB 1
#endif

namespace tw::gfx {

namespace {
uint8_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  // Rounds to nearest, so 0.5 becomes 128.
  return uint8_t(std::lround(v * 255.0f));
}
// Pictures larger than this are refused rather than allocated.
constexpr int kMaxSide = 16384;
}  // namespace

Image::Image(int w, int h, Color c) {
  // A refused size leaves a 0x0 image without bytes, which callers can detect with valid().
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return;
  width = w;
  height = h;
  rgba.resize(size_t(w) * size_t(h) * 4);
  fill(c);
}

uint32_t Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height || !valid()) return 0;
  const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
  // Red lands in the highest byte whatever the machine's byte order, because the value is built by
  // shifts.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void Image::set_pixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (x < 0 || y < 0 || x >= width || y >= height || !valid()) return;
  uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

void Image::fill(Color c) {
  const uint8_t px[4] = {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) std::memcpy(&rgba[i], px, 4);
}

void Image::flip_vertical() {
  if (!valid()) return;
  const size_t row = size_t(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from the outside in; with an odd height the middle row stays where it is.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = &rgba[size_t(y) * row];
    uint8_t* b = &rgba[size_t(height - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

Image scale_nearest(const Image& src, int w, int h) {
  Image out(w, h);
  if (!src.valid() || !out.valid()) return Image();
  for (int y = 0; y < h; ++y) {
    // Rounds down, so the result stays below src.height: 4 rows to 2 pick 0 and 2, and 2 rows to 4
    // pick 0, 0, 1, 1. The 64-bit product cannot overflow.
    const int sy = int(int64_t(y) * src.height / h);
    for (int x = 0; x < w; ++x) {
      const int sx = int(int64_t(x) * src.width / w);
      std::memcpy(&out.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4],
                  &src.rgba[(size_t(sy) * size_t(src.width) + size_t(sx)) * 4], 4);
    }
  }
  return out;
}

Image placeholder_image() { return Image(16, 16, Color::rgba8(255, 0, 255)); }

#ifndef TANSY_HAVE_STB
// A build without the stb headers still links; every picture is then missing.
bool decode_png(const uint8_t*, size_t, Image&, std::string* error) {
  if (error) *error = "no PNG decoder in this build";
  return false;
}
bool encode_png(const Image&, std::vector<uint8_t>& out) {
  out.clear();
  return false;
}
#else
bool decode_png(const uint8_t* data, size_t size, Image& out, std::string* error) {
  // stb takes the length as an int, so anything above its maximum is refused before the casts
  // below.
  if (!data || size == 0 || size > size_t(0x7fffffff)) {
    if (error) *error = "empty or oversized file";
    return false;
  }
  int w = 0, h = 0, ch = 0;
  // Reads only the header, so an oversized picture is turned down before its pixels are decoded.
  if (!stbi_info_from_memory(data, int(size), &w, &h, &ch)) {
    if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "not a PNG";
    return false;
  }
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    if (error) *error = "picture too large";
    return false;
  }
  // The final 4 asks for RGBA whatever the file holds; ch still reports the file's own channel
  // count.
  unsigned char* px = stbi_load_from_memory(data, int(size), &w, &h, &ch, 4);
  if (!px) {
    if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "not a PNG";
    return false;
  }
  // out is written only once decoding has succeeded, so a failure leaves the caller's picture as
  // it was.
  out.width = w;
  out.height = h;
  out.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
  // The pixels belong to stb and are released with its own function after the copy.
  stbi_image_free(px);
  return true;
}

#endif

bool load_png(const std::string& path, Image& out, std::string* error) {
  std::string bytes;
  if (!read_text_file(path, bytes)) {
    if (error) *error = "cannot open file";
    return false;
  }
  return decode_png(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, error);
}

#ifdef TANSY_HAVE_STB
namespace {
// stb may deliver the file in several pieces, so each one is added at the end.
void append_bytes(void* ctx, void* data, int size) {
  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
  auto* p = static_cast<uint8_t*>(data);
  v->insert(v->end(), p, p + size);
}
}  // namespace

bool encode_png(const Image& img, std::vector<uint8_t>& out) {
  out.clear();
  if (!img.valid()) return false;
  // The last argument is the row stride in bytes; rows are packed without padding.
  return stbi_write_png_to_func(append_bytes, &out, img.width, img.height, 4, img.rgba.data(),
                                img.width * 4) != 0 &&
         !out.empty();
}
#endif

bool save_png(const Image& img, const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!encode_png(img, bytes)) return false;
  return write_text_file_atomic(path, std::string(bytes.begin(), bytes.end()));
}

ImageDiff compare_images(const Image& a, const Image& b, int tolerance) {
  ImageDiff d;
  d.same_size = a.valid() && b.valid() && a.width == b.width && a.height == b.height;
  // Both counters are still 0 here, so callers must check same_size before reading them as a
  // match.
  if (!d.same_size) return d;
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    bool over = false;
    for (size_t c = 0; c < 4; ++c) {
      int delta = std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
      d.max_channel_delta = std::max(d.max_channel_delta, delta);
      // A difference equal to the tolerance passes: with tolerance 2, 10 against 12 is fine and 10
      // against 13 is over.
      over = over || delta > tolerance;
    }
    // Counted once per pixel, however many of its channels differ.
    if (over) ++d.pixels_over;
  }
  return d;
}

}  // namespace tw::gfx
