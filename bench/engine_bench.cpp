// CPU time of one engine frame over a busy outdoor area: update (timers, tweens, callbacks,
// fixed steps, collisions) and drawing into the draw list. Goal: under 2 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/engine.hpp"
#include "engine/scene/label2d.hpp"
#include "engine/scene/particles.hpp"
#include "engine/scene/sprite.hpp"
#include "engine/scene/tile_layer.hpp"

namespace {

using namespace tw;

// An actor that wanders and keeps changing its y, so the y-sort has work every frame.
class Walker : public AnimatedSprite {
 public:
  // The phase shifts a walker along its path, so that walkers with different phases do not move in
  // step.
  Walker(float phase) : AnimatedSprite("Walker"), _phase(phase) {}

 protected:
  // The base class runs first, to advance the animation. The position is worked out afresh from
  // _home and the time, not added up, so a walker stays within 20 units of _home on each axis
  // however long the run. The 0.7 gives y a slower rhythm than x, which keeps changing who stands
  // in front of whom.
  void process(double dt) override {
    AnimatedSprite::process(dt);
    _t += float(dt);
    set_position(_home + Vec2{std::cos(_t + _phase) * 20.0f, std::sin(_t * 0.7f + _phase) * 20.0f});
  }
  void on_ready() override { _home = position(); }

 private:
  float _phase;
  float _t = 0;
  Vec2 _home;
};

// A 64 by 48 tile area with 300 walkers, 40 labels, a player, a camera and two kinds of weather.
// Everything is built in the constructor, so a benchmark that makes a Scene before its loop
// measures none of this.
struct Scene {
  Engine engine;
  Scene() {
    engine.set_viewport_size({1280, 720});
    gfx::Texture sheet = engine.textures().create(gfx::Image(256, 256), "tiles");
    gfx::Texture actor = engine.textures().create(gfx::Image(192, 64), "actor");
    gfx::Texture drop = engine.textures().create(gfx::Image(2, 6), "drop");
    auto set = std::make_shared<TileSet>(16);
    // The same sheet is added twice with a different flag. The ground cells below use source 0 and
    // the blockers source 1.
    set->add_source(sheet, false);
    set->add_source(sheet, true);
    Node* root = engine.root();
    engine.root()->make_child<CanvasModulate>("DayNight")->set_color({0.9f, 0.85f, 1.0f, 1.0f});
    auto* area = root->make_child<Node2D>("Area");
    auto* ground = area->make_child<TileLayer>("Ground");
    ground->set_z_index(-10);
    ground->set_tile_set(set);
    auto* blockers = area->make_child<TileLayer>("Blockers");
    blockers->set_z_index(-10);
    blockers->set_tile_set(set);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        // The column varies from cell to cell: at x 3, y 2 it is 23 % 4 = 3.
        ground->set_cell({x, y}, 0, {(x * 7 + y) % 4, 0});
        // Blockers line the border and also stand inside the area where x divides by 9 and y by 5,
        // such as cell 9, 5.
        if (x == 0 || y == 0 || x == 63 || y == 47 || (x % 9 == 0 && y % 5 == 0)) blockers->set_cell({x, y}, 1, {5, 1});
      }
    auto* entities = area->make_child<Node2D>("Entities");
    // Walkers and labels share this parent, so all 340 of them take part in one sort by y.
    entities->set_y_sort(true);
    for (int i = 0; i < 300; ++i) {
      auto* w = entities->make_child<Walker>(float(i) * 0.37f);
      w->set_texture(actor);
      w->set_frames(12, 4);
      w->add_animation("walk", {{2, 3, 4, 5}, 8.0f, true});
      w->play("walk");
      // The multipliers scatter the walkers without a random source, so each run gets the same
      // scene: i = 20 stands at x 140, y 660.
      w->set_position({float(40 + (i * 53) % 960), float(40 + (i * 31) % 700)});
      w->anchor_bottom_center();
    }
    for (int i = 0; i < 40; ++i) {
      auto* l = entities->make_child<Label2D>("Tag");
      l->set_text(i % 2 ? "Clover" : "+12 coins");
      l->set_box({-40, -8, 80, 10});
      l->set_align(HAlign::Center);
      l->set_outline(3, color_hex("2b1d2e"));
      l->set_position({float(60 + (i * 97) % 900), float(60 + (i * 41) % 600)});
    }
    auto* player = area->make_child<CharacterBody>("Player");
    player->set_circle_shape(5, {0, -3});
    player->set_collision_mask(layer_bit(1));
    player->set_position({300, 300});
    auto* cam = area->make_child<Camera2D>("Cam");
    cam->set_position({400, 300});
    cam->set_zoom({2, 2});
    cam->set_smoothing(true);
    cam->make_current();
    // The weather hangs from a canvas layer beside the area, not inside it, so it is no part of
    // the y-sort.
    auto* weather = root->make_child<CanvasLayer>(5, "Weather");
    auto* rain = weather->make_child<Particles>("Rain");
    rain->set_texture(drop);
    rain->set_amount(150);
    rain->set_lifetime(1.0);
    rain->set_emission_rect({768, 4});
    rain->set_position({640, -10});
    rain->set_direction({-30, 220});
    rain->set_spread(4);
    rain->set_speed(0.85f * 222.0f, 1.1f * 222.0f);
    rain->set_emitting(true);
    auto* snow = weather->make_child<Particles>("Snow");
    snow->set_amount(50);
    snow->set_lifetime(5.0);
    snow->set_emission_rect({768, 4});
    snow->set_direction({10, 35});
    snow->set_speed(30, 40);
    snow->set_emitting(true);
    // Settle the particles into their steady state.
    for (int i = 0; i < 300; ++i) engine.step(1.0 / 60);
  }
};

void BM_EngineFrame(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    s.engine.step(1.0 / 60);
    // Handing the command data to the library keeps the compiler from treating the frame's result
    // as unused.
    benchmark::DoNotOptimize(s.engine.draw_list().commands().data());
  }
  // The size of the last frame's draw list, which shows whether two runs drew a comparable amount.
  state.counters["quads"] = double(s.engine.draw_list().commands().size());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

// No time passes between iterations, so the same settled scene is drawn over and over. Set against
// BM_EngineFrame, it shows how much of a frame goes to drawing.
void BM_EngineDrawOnly(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    s.engine.draw();
    benchmark::DoNotOptimize(s.engine.draw_list().commands().data());
  }
}
BENCHMARK(BM_EngineDrawOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
