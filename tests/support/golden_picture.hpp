#pragma once
// Compares a picture drawn on the CPU with the one kept under a folder of the source tree,
// allowing that many pixels off; TANSY_UPDATE_GOLDEN=1 writes the kept picture anew. The
// drawn picture is always left in the temporary folder for a look.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/paths.hpp"
#include "engine/gfx/image.hpp"

namespace tw::test {

inline std::filesystem::path keep_picture(const gfx::Image& got, const std::string& file_name) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() / (file_name + ".png");
  gfx::save_png(got, out.string());
  return out;
}

inline void expect_golden_picture(const gfx::Image& got, const std::string& folder, const std::string& name,
                                  const std::filesystem::path& drawn, int64_t max_over) {
  namespace fs = std::filesystem;
  const fs::path golden = fs::path(res_path(folder)) / (name + ".png");
  const char* update = std::getenv("TANSY_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    fs::create_directories(golden.parent_path());
    ASSERT_TRUE(gfx::save_png(got, golden.string()));
    GTEST_SKIP() << "golden picture written to " << golden;
  }
  gfx::Image want;
  ASSERT_TRUE(gfx::load_png(golden.string(), want)) << "no golden picture at " << golden << "; this run drew " << drawn;
  gfx::ImageDiff diff = gfx::compare_images(got, want, 24);
  ASSERT_TRUE(diff.same_size);
  EXPECT_LE(diff.pixels_over, max_over) << "see " << drawn;
}

}  // namespace tw::test
