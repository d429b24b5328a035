// CPU time, without a GPU, of one frame of the packaged farm with the HUD over it (update and
// drawing into the draw list), and of one rebuild of a panel body of 40 rows. Goals: both
// under 2 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/scheduler.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "engine/engine_textures.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/game_panel.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"
#include "world/input_setup.hpp"
#include "world/tile_factory.hpp"
#include "world/world_root.hpp"

namespace {

using namespace tw;

// A panel with fixed content, so each refresh does the same amount of work: one section, and 40
// rows that each hold an icon, two texts and a button.
struct FortyRows : GamePanel {
  FortyRows() : GamePanel("FortyRows") {}

 protected:
  void setup() override { title_text = "Forty rows"; }
  void build() override {
    section("Things");
    for (int i = 0; i < 40; ++i) {
      auto* r = row(UIKit::ui_icon("star"), "Row " + std::to_string(i), "A subtitle that wraps under the title");
      r->add(UIKit::button("Use", [] {}, "PrimaryButton"));
    }
  }
};

// The order of the members matters: the clock is built from the data, and the world from both, so
// they must be declared in this order.
struct Scene {
  Engine engine;
  Scheduler sched;
  GameData data;
  Clock clock{data};
  World world{data, clock};
  std::unique_ptr<EngineTextureSource> textures;
  std::unique_ptr<TileFactory> tiles;
  UiLink ui;
  GameServices s;
  WorldRoot* root = nullptr;
  GameUI* hud = nullptr;

  Scene() {
    // Loading and the first frames would fill the benchmark's output with log lines; the old sink
    // returns at the end of the constructor.
    auto old = log::set_sink([](log::Level, const std::string&) {});
    engine.set_viewport_size({640, 360});
    textures = std::make_unique<EngineTextureSource>(engine.textures());
    // Set before load_all, so that the source is in place while the data loads.
    data.set_texture_source(textures.get());
    data.load_all();
    clock.set_world(&world);
    world.set_my_user_id("me");
    // A minimal snapshot with one member, the signed-in user, whose last room is the farm. The
    // counter "farm" below tells whether the view really opened there.
    world.apply_full({{"world", {{"id", "w1"}, {"features", Json::object()}}},
                      {"members", Json::array({{{"user_id", "me"}, {"name", "Me"}, {"last_room", "farm"}}})}});
    tiles = std::make_unique<TileFactory>(data);
    engine.set_scheduler(&sched);
    InputSetup::ensure(engine.input().map());
    // The theme, the kit and their texture cache are shared by the whole program, so they are set
    // up before the first node that draws on them is made.
    UITheme::set_texture_cache(&engine.textures());
    ui::Theme::set_project_default(UITheme::build(false));
    UIKit::connect(&engine.textures(), &data, nullptr, nullptr);
    // The services must be filled in before WorldRoot and GameUI are made, since both are
    // constructed from s.
    s.engine = &engine;
    s.scheduler = &sched;
    s.data = &data;
    s.clock = &clock;
    s.world = &world;
    s.tiles = tiles.get();
    s.ui_link = &ui;
    root = engine.root()->make_child<WorldRoot>(s);
    auto made = std::make_unique<GameUI>(s);
    // Set while the HUD is still outside the tree, so the link is there from the moment it is
    // added.
    made->world_root = root;
    hud = root->add(std::move(made));
    // Two simulated seconds, so that the first, unusual frames are over before anything is
    // measured.
    for (int i = 0; i < 120; ++i) engine.step(1.0 / 60);
    log::set_sink(old);
  }
  // Members declared after engine are destroyed before it, so nodes left in its tree would outlive
  // the world, clock and data they were given. The tree is emptied here while those still exist.
  // The program-wide pointers are cleared too, or they would point into a dead Scene.
  ~Scene() {
    Node* r = engine.root();
    while (!r->children().empty()) r->remove_child(r->children().back().get());
    ui::Theme::set_project_default(nullptr);
    UIKit::set_services({});
    UITheme::set_texture_cache(nullptr);
  }
};

void BM_FarmFrameWithHud(benchmark::State& state) {
  Scene sc;
  for (auto _ : state) {
    sc.engine.step(1.0 / 60);
    benchmark::DoNotOptimize(sc.engine.draw_list().commands().data());
  }
  state.counters["quads"] = double(sc.engine.draw_list().commands().size());
  // Reads 1 when the farm is the area on show and 0 for another area or none, so a result for the
  // wrong scene can be told apart.
  state.counters["farm"] = sc.root->area() && sc.root->area()->name() == "Area_farm" ? 1 : 0;
}
BENCHMARK(BM_FarmFrameWithHud)->Unit(benchmark::kMicrosecond);

void BM_PanelRebuildFortyRows(benchmark::State& state) {
  Scene sc;
  sc.hud->close_panel();
  auto made = std::make_unique<FortyRows>();
  FortyRows* p = sc.hud->root->add(std::move(made));
  // One frame with the new panel in the tree before timing starts, so the loop measures rebuilds
  // and not its first appearance.
  sc.engine.step(1.0 / 60);
  for (auto _ : state) {
    p->refresh();
    p->layout_now();
    // The emptied rows go at the end of the frame, as they would.
    state.PauseTiming();
    // Untimed, and needed in each round: without it the rows of earlier rebuilds would pile up as
    // the loop runs.
    sc.engine.step(1.0 / 60);
    state.ResumeTiming();
  }
  state.counters["rows"] = double(p->body->child_count());
}
BENCHMARK(BM_PanelRebuildFortyRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
