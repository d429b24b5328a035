/*
 * Checks pictures in memory, their PNG form on disk, and the texture cache built on top of them.
 * Bad input is expected to come back as a false result, an invalid Image or a placeholder texture
 * rather than a crash. The cache tests load by a path relative to the resource root, then look the
 * picture up again by texture id. Warnings are caught by swapping the log sink for the length of a
 * test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "core/paths.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/texture.hpp"
#include "support/temp_dir.hpp"

using namespace tw;
using namespace tw::gfx;
namespace fs = std::filesystem;

namespace {

// The four channels follow different formulas, so swapped channels, rows or columns would show up
// in a comparison. The largest products are 200 and the lowest alpha is 255 - 160 = 95, so nothing
// wraps in a byte.
Image sample_image() {
  Image img(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) img.set_pixel(x, y, uint8_t(x * 50), uint8_t(y * 100), uint8_t(x + y), uint8_t(255 - x * 40));
  return img;
}

using tw::testing::TempDir;

// Collects warnings and drops messages of other levels while it lives. The sink holds a pointer to
// this object, so the destructor has to put the previous sink back before the object is gone.
struct LogCapture {
  std::vector<std::string> warnings;
  log::Sink prev;
  LogCapture() {
    prev = log::set_sink([this](log::Level l, const std::string& m) {
      if (l == log::Level::Warning) warnings.push_back(m);
    });
  }
  ~LogCapture() { log::set_sink(prev); }
};

}  // namespace

TEST(GfxImage, PngRoundTripKeepsEveryChannel) {
  TempDir dir;
  Image img = sample_image();
  const std::string file = (dir.path / "sub" / "pic.png").string();
  // The test never makes the "sub" folder itself, so saving has to create it.
  ASSERT_TRUE(save_png(img, file));
  Image back;
  ASSERT_TRUE(load_png(file, back));
  EXPECT_EQ(back.width, 5);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.rgba, img.rgba);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "sub"), fs::directory_iterator()), 1);
}

TEST(GfxImage, BrokenPngsAreRefusedWithAReason) {
  std::vector<uint8_t> good;
  ASSERT_TRUE(encode_png(sample_image(), good));
  std::vector<std::vector<uint8_t>> cases = {
      {},                                                      // empty
      {'n', 'o', 't', ' ', 'p', 'n', 'g'},                     // text
      std::vector<uint8_t>(good.begin(), good.begin() + 20),   // cut inside the header
      std::vector<uint8_t>(good.begin(), good.end() - 30),     // cut inside the pixels
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Image out;
    std::string why;
    EXPECT_FALSE(decode_png(cases[i].data(), cases[i].size(), out, &why)) << "case " << i;
    EXPECT_FALSE(why.empty()) << "case " << i;
  }
  Image out;
  EXPECT_FALSE(load_png("/nonexistent/dir/x.png", out));
  EXPECT_FALSE(save_png(Image(), "/tmp/never_written.png"));
}

TEST(GfxImage, PixelAccessOutsideThePictureIsHarmless) {
  Image img(2, 2, Color::rgba8(1, 2, 3, 4));
  // A pixel is packed with red in the highest byte and alpha in the lowest.
  EXPECT_EQ(img.pixel(1, 1), 0x01020304u);
  img.set_pixel(-1, 0, 9, 9, 9);
  img.set_pixel(2, 0, 9, 9, 9);
  EXPECT_EQ(img.pixel(-1, 0), 0u);
  EXPECT_EQ(img.pixel(0, 2), 0u);
  EXPECT_FALSE(Image(-3, 4).valid());
  EXPECT_FALSE(Image(100000, 100000).valid());  // refused, not allocated
  // Alpha is left out here and becomes 255, hence the FF at the end of the expected value. In a
  // picture two rows high the flip moves row 0 to row 1.
  img.set_pixel(0, 0, 10, 0, 0);
  img.flip_vertical();
  EXPECT_EQ(img.pixel(0, 1), 0x0A0000FFu);
}

TEST(GfxImage, HalfSizeByNearestNeighbour) {
  // Odd sizes halve to whole numbers; each output pixel is one source pixel, never a blend.
  Image src(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) src.set_pixel(x, y, uint8_t(x * 10), uint8_t(y * 10), 0);
  // 5 / 2 and 3 / 2 round down to 2 by 1. Output column 1 reads source column 1 * 5 / 2 = 2.
  Image half = scale_nearest(src, src.width / 2, src.height / 2);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(half.pixel(0, 0), src.pixel(0, 0));
  EXPECT_EQ(half.pixel(1, 0), src.pixel(2, 0));
  Image up = scale_nearest(src, 10, 6);
  // Going up, column 9 reads 9 * 5 / 10 = 4 and row 5 reads 5 * 3 / 6 = 2, the last source pixel.
  EXPECT_EQ(up.pixel(9, 5), src.pixel(4, 2));
  EXPECT_FALSE(scale_nearest(src, 0, 3).valid());
  EXPECT_FALSE(scale_nearest(Image(), 4, 4).valid());
}

TEST(GfxImage, CompareCountsPixelsOverTolerance) {
  Image a(3, 1, Color::black()), b(3, 1, Color::black());
  b.set_pixel(0, 0, 4, 0, 0);
  b.set_pixel(2, 0, 0, 0, 20);
  ImageDiff d = compare_images(a, b, 5);
  EXPECT_TRUE(d.same_size);
  // The difference of 4 is within the tolerance of 5, so only the pixel that is off by 20 counts.
  EXPECT_EQ(d.pixels_over, 1);
  EXPECT_EQ(d.max_channel_delta, 20);
  EXPECT_FALSE(compare_images(a, Image(2, 1), 5).same_size);
}

TEST(GfxTextureCache, MissingPictureBecomesMagentaPlaceholderWithOneWarning) {
  LogCapture logs;
  TextureCache cache;
  Texture t = cache.load("assets/nowhere/missing.png");
  EXPECT_TRUE(t.valid());
  EXPECT_TRUE(t.placeholder);
  EXPECT_EQ(t.width, 16);
  EXPECT_EQ(t.height, 16);
  const Image* img = cache.image(t.id);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->pixel(0, 0), 0xFF00FFFFu);
  EXPECT_EQ(img->pixel(15, 15), 0xFF00FFFFu);
  ASSERT_EQ(logs.warnings.size(), 1u);
  EXPECT_EQ(logs.warnings[0], "Missing texture: assets/nowhere/missing.png");
  // Asking again answers the same texture and does not repeat the warning.
  EXPECT_EQ(cache.load("assets/nowhere/missing.png").id, t.id);
  EXPECT_EQ(logs.warnings.size(), 1u);
}

TEST(GfxTextureCache, LoadsCorruptAndGoodFilesUnderTheResourceRoot) {
  TempDir dir;
  // The resource root is global, so the old value is kept and set again after both loads. The
  // checks below need no files, since the cache holds the pictures itself.
  const std::string old_root = resource_root();
  set_resource_root(dir.path.string());
  ASSERT_TRUE(save_png(sample_image(), (dir.path / "assets" / "ok.png").string()));
  // This file exists but is no PNG; it gets the same placeholder and the same warning text as a
  // file that is absent.
  ASSERT_TRUE(write_text_file_atomic((dir.path / "assets" / "bad.png").string(), "garbage"));
  LogCapture logs;
  TextureCache cache;
  Texture ok = cache.load("assets/ok.png");
  Texture bad = cache.load("assets/bad.png");
  set_resource_root(old_root);

  EXPECT_FALSE(ok.placeholder);
  EXPECT_EQ(ok.width, 5);
  EXPECT_EQ(ok.height, 3);
  EXPECT_EQ(cache.image(ok.id)->rgba, sample_image().rgba);
  EXPECT_TRUE(bad.placeholder);
  EXPECT_NE(bad.id, ok.id);
  EXPECT_EQ(logs.warnings, std::vector<std::string>{"Missing texture: assets/bad.png"});
}

TEST(GfxTextureCache, WhiteTextureCreateUpdateRelease) {
  TextureCache cache;
  Texture white = cache.get(kWhiteTexture);
  EXPECT_EQ(white.width, 1);
  EXPECT_EQ(cache.image(kWhiteTexture)->pixel(0, 0), 0xFFFFFFFFu);

  Texture made = cache.create(Image(3, 2, Color::black()), "made");
  EXPECT_FALSE(made.placeholder);
  uint32_t rev = cache.revision(made.id);
  EXPECT_TRUE(cache.update(made.id, Image(4, 4, Color::white())));
  // The revision must grow on a successful update, so that a holder of the older number can tell
  // the picture changed.
  EXPECT_GT(cache.revision(made.id), rev);
  EXPECT_EQ(cache.get(made.id).width, 4);
  EXPECT_FALSE(cache.update(made.id, Image()));          // invalid picture keeps the old one
  EXPECT_FALSE(cache.update(kWhiteTexture, Image(2, 2)));  // the white texture is fixed
  EXPECT_FALSE(cache.update(12345, Image(2, 2)));

  // Creating from an invalid picture still gives a usable texture, marked as a placeholder.
  EXPECT_TRUE(cache.create(Image(), "empty").placeholder);

  cache.release(made.id);
  EXPECT_FALSE(cache.get(made.id).valid());
  EXPECT_EQ(cache.image(made.id), nullptr);
  // Releasing the white texture has no effect: plain rectangles are drawn with this id, so it has
  // to stay valid.
  cache.release(kWhiteTexture);
  EXPECT_TRUE(cache.get(kWhiteTexture).valid());
  // Ids are never reused, so a stale id cannot show another picture.
  EXPECT_GT(cache.create(Image(1, 1), "next").id, made.id);
}
