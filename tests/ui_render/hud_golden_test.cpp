// The HUD over the packaged farm, drawn through the real GLES2 renderer off-screen at the
// interface sizes 1.0 and 1.4 and compared with tests/ui/golden/hud_farm_*.png
// (TANSY_UPDATE_GOLDEN=1 writes them anew). The world is the point of these pictures, so they
// draw with the packaged art: rewrite them when the art changes on purpose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/scheduler.hpp"
#include "core/settings.hpp"
#include "core/world.hpp"
#include "engine/engine_textures.hpp"
#include "engine/gfx/image.hpp"
#include "engine/harness.hpp"
#include "engine/platform/egl_headless.hpp"
#include "engine/platform/gles_renderer.hpp"
#include "support/temp_dir.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "world/game_services.hpp"
#include "world/input_setup.hpp"
#include "world/tile_factory.hpp"
#include "world/world_root.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

void check_hud_golden(const std::string& name, double ui_scale) {
  platform::HeadlessGl gl;
  if (!gl.create()) GTEST_SKIP() << "no headless GL here: " << gl.error();
  platform::GlesRenderer renderer(true);
  ASSERT_TRUE(renderer.ok()) << renderer.error();

  testing::TempDir folder;
  gfx::Image got;
  {
    Harness h({640, 360});
    h.engine().set_renderer(&renderer);
    h.engine().set_clear_color(Color::black());
    auto quiet = log::set_sink([](log::Level, const std::string&) {});
    Scheduler sched;
    GameData data;
    EngineTextureSource textures(h.engine().textures());
    data.set_texture_source(&textures);
    data.load_all();
    // A fixed moment, so the clock, the weather and the light are the same on every run.
    Clock clock(data, [] { return 1.7e9; });
    World world(data, clock);
    clock.set_world(&world);
    world.set_my_user_id("me");
    world.apply_full({{"world", {{"id", "w-golden"}, {"coins", 120}, {"stars", 3}, {"features", Json::object()}}},
                      {"members", Json::array({{{"user_id", "me"}, {"name", "Wren"}, {"last_room", "farm"}}})}});
    Settings settings(folder.path.string(), "A");
    settings.load();
    settings.set_value("ui_scale", ui_scale);
    TileFactory tiles(data);
    UiLink ui;
    h.engine().set_scheduler(&sched);
    InputSetup::ensure(h.engine().input().map());
    UITheme::set_texture_cache(&h.engine().textures());
    ui::Theme::set_project_default(UITheme::build(false));
    UIKit::connect(&h.engine().textures(), &data, nullptr, &settings);
    GameServices s;
    s.engine = &h.engine();
    s.scheduler = &sched;
    s.data = &data;
    s.clock = &clock;
    s.world = &world;
    s.settings = &settings;
    s.textures = &textures;
    s.tiles = &tiles;
    s.ui_link = &ui;
    auto* root = h.root()->make_child<WorldRoot>(s);
    auto hud = std::make_unique<GameUI>(s);
    hud->world_root = root;
    root->add(std::move(hud));
    h.step(90);
    bool drawn = h.engine().render() && renderer.read_pixels(got);
    while (!h.root()->children().empty()) h.root()->remove_child(h.root()->children().back().get());
    ui::Theme::set_project_default(nullptr);
    UIKit::set_services({});
    UITheme::set_texture_cache(nullptr);
    log::set_sink(quiet);
    ASSERT_TRUE(drawn);
  }
  const fs::path out = fs::temp_directory_path() / ("tansy_" + name + ".png");
  gfx::save_png(got, out.string());
  const fs::path golden = fs::path(TANSY_SOURCE_DIR) / "tests/ui/golden" / (name + ".png");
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

TEST(HudGolden, TheHudOverTheFarmAtInterfaceSizeOne) { check_hud_golden("hud_farm_1_0", 1.0); }

TEST(HudGolden, TheHudOverTheFarmAtInterfaceSizeOnePointFour) { check_hud_golden("hud_farm_1_4", 1.4); }

}  // namespace
}  // namespace tw
