#pragma once
// An RGBA8 picture in memory, with PNG reading and writing.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/types.hpp"

namespace tw::gfx {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom

  Image() = default;
  // Filled with one colour (transparent black by default).
  Image(int w, int h, Color fill = Color::transparent());

  bool empty() const { return width <= 0 || height <= 0; }
  bool valid() const { return !empty() && rgba.size() == size_t(width) * size_t(height) * 4; }
  // Out-of-range reads answer 0 and out-of-range writes are ignored.
  uint32_t pixel(int x, int y) const;  // 0xRRGGBBAA
  void set_pixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
  void fill(Color c);
  // Mirrors rows; GL reads pixels bottom row first.
  void flip_vertical();
};

// Resampled to width x height by nearest neighbour (memory screenshots are half-size copies
// of the screen). Empty when either size is not positive or the source is invalid.
Image scale_nearest(const Image& src, int width, int height);

// The 16x16 magenta square shown in place of a missing picture.
Image placeholder_image();

// Never throw; on failure answer false and, when given, a reason in *error.
bool decode_png(const uint8_t* data, size_t size, Image& out, std::string* error = nullptr);
bool load_png(const std::string& path, Image& out, std::string* error = nullptr);
bool encode_png(const Image& img, std::vector<uint8_t>& out);
// Written through a temporary file and a rename.
bool save_png(const Image& img, const std::string& path);

struct ImageDiff {
  int max_channel_delta = 0;   // largest difference in any channel of any pixel
  int pixels_over = 0;         // pixels where some channel differs by more than the tolerance
  bool same_size = false;
};
// Compares two pictures channel by channel with a tolerance (GL drivers differ slightly).
ImageDiff compare_images(const Image& a, const Image& b, int tolerance);

}  // namespace tw::gfx
