// The farm drawn with the packaged art on the CPU, by day and at night in rain, compared
// with the pictures kept under tests/world/golden (TANSY_UPDATE_GOLDEN=1 writes them anew).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/software_renderer.hpp"
#include "support/dressing_fixture.hpp"
#include "support/golden_picture.hpp"
#include "world/world_root.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

std::map<std::string, Json> packaged_areas() {
  std::map<std::string, Json> out;
  for (const char* id : {"bedroom", "kitchen", "farm", "town"}) out[id] = test::packaged(std::string("data/areas/") + id + ".json");
  return out;
}

void check_farm(const std::string& name, double hour, const std::string& weather) {
  test::DressingFixture d(packaged_areas());
  d.f.tiles = std::make_unique<TileFactory>(d.f.data);
  d.f.services.tiles = d.f.tiles.get();
  d.f.h.engine().set_viewport_size({480, 270});
  gfx::SoftwareRenderer renderer;
  d.f.h.engine().set_renderer(&renderer);
  d.f.h.engine().set_clear_color(Color::black());
  for (const char* f : {"fence", "barn", "flower_garden"}) d.build(f);
  d.set_hour(hour);
  d.set_weather(weather);
  d.load();
  auto quiet = log::set_sink([](log::Level, const std::string&) {});
  auto* root = d.f.h.root()->make_child<WorldRoot>(d.f.services);
  d.f.h.step();
  root->load_area("farm", "from_town");
  d.f.h.advance(3.0);
  gfx::Image got;
  const bool drawn = d.f.h.engine().render() && renderer.read_pixels(got);
  log::set_sink(quiet);
  d.f.h.engine().set_renderer(nullptr);
  ASSERT_TRUE(drawn);

  const fs::path out = test::keep_picture(got, "tansy_world_" + name);
  // The butterflies fly where they like; a broken dressing moves far more than this.
  test::expect_golden_picture(got, "tests/world/golden", name, out, got.width * got.height / 200);
}

TEST(FarmPicture, ByDayMatchesTheGoldenPicture) { check_farm("farm_day", 11.0, "sunny"); }

TEST(FarmPicture, AtNightInRainMatchesTheGoldenPicture) { check_farm("farm_night_rain", 22.5, "rain"); }

}  // namespace
}  // namespace tw
