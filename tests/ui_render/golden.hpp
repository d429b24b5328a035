#pragma once
// Compares a drawn picture with the one kept under tests/ui/golden/<name>.png, within the
// rounding that drivers differ by; TANSY_UPDATE_GOLDEN=1 writes the kept picture anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/gfx/image.hpp"

namespace tw {

inline void expect_golden(const std::string& name, const gfx::Image& got) {
  namespace fs = std::filesystem;
  fs::path out = fs::temp_directory_path() / ("tansy_ui_" + name + ".png");
  gfx::save_png(got, out.string());
  fs::path golden = fs::path(TANSY_SOURCE_DIR) / "tests/ui/golden" / (name + ".png");
  const char* update = std::getenv("TANSY_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(gfx::save_png(got, golden.string()));
    GTEST_SKIP() << "golden picture written to " << golden;
  }
  gfx::Image want;
  ASSERT_TRUE(gfx::load_png(golden.string(), want)) << "no golden picture at " << golden << "; this run drew " << out;
  gfx::ImageDiff d = gfx::compare_images(got, want, 24);
  ASSERT_TRUE(d.same_size);
  // Drivers round a little differently; a broken layout moves far more than this.
  EXPECT_LE(d.pixels_over, got.width * got.height / 200) << "see " << out;
}

}  // namespace tw
