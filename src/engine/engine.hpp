#pragma once
// Where things are:
//   scene/node.hpp, scene_tree.hpp  nodes, Ref handles, groups, pause, deferred calls, frees,
//                                   timers, screens by name
//   scene/node2d.hpp                CanvasItem, Node2D, CanvasLayer, CanvasModulate, Camera2D
//   scene/sprite.hpp, tile_layer.hpp, particles.hpp, label2d.hpp, timer.hpp, canvas.hpp
//   anim/tween.hpp, tween_await.hpp tweens and waiting for them from a Task
//   physics/physics.hpp             bodies, areas, layers and masks, picking
//   path/grid_astar.hpp             grid A*
//   input/                          the platform's event struct, actions, device services
//   text/bitmap_font.hpp            .fnt fonts, measuring and wrapping
//   harness.hpp                     headless driving for tests
//
// The main loop object: one scene tree with its input, collision world, textures, default
// font and camera, stepped once a frame. step(dt) dispatches the queued input, then runs
// timers, tweens, per-frame callbacks, the fixed 60 Hz steps (callbacks, then collisions),
// deferred calls and frees, and finally draws everything into one draw list.
//
// Input goes to interface nodes first (gui_input, front to back), then to the world
// (unhandled_input, last in scene order first), then to pick regions under the pointer
// (front to back); whoever sets ev.handled stops it.
#include <memory>
#include <string>
#include <vector>

#include "core/signal.hpp"
#include "engine/gfx/draw_list.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/input/device.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/bitmap_font.hpp"

namespace tw {

class Scheduler;

class Engine {
 public:
  // Uses the given texture cache, or one of its own.
  explicit Engine(gfx::TextureCache* textures = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  SceneTree& tree() { return *_tree; }
  Node* root() { return _tree->root(); }
  Input& input() { return _input; }
  PhysicsWorld& physics() { return _physics; }
  gfx::TextureCache& textures() { return *_textures; }
  DeviceServices& device() { return *_device; }
  // Not owned; null restores the no-op device.
  void set_device(DeviceServices* d) { _device = d ? d : &_no_device; }
  // Ticked with the run clock at the start of every step (not owned).
  void set_scheduler(Scheduler* s) { _scheduler = s; }

  Vec2 viewport_size() const { return _viewport; }
  void set_viewport_size(Vec2 size);
  Signal<Vec2> viewport_resized;

  const BitmapFont& default_font() const { return *_font; }
  std::shared_ptr<const BitmapFont> default_font_ptr() const { return _font; }
  void set_default_font(std::shared_ptr<const BitmapFont> f);

  Color clear_color() const { return _clear; }
  void set_clear_color(Color c) { _clear = c; }

  // --- input ---
  void push_input(InputEvent ev) { _queue.push_back(std::move(ev)); }
  // Dispatches at once (the queue is for the platform's event pump).
  void dispatch_input(InputEvent ev);
  // Touches and clicks reach pick regions only while this is on (the HUD turns it on for
  // the game's view).
  void set_object_picking(bool on) { _picking = on; }
  bool object_picking() const { return _picking; }
  Signal<> quit_requested;
  Signal<> app_paused;
  Signal<> app_resumed;
  Signal<bool> focus_changed;

  // --- the frame ---
  void step(double dt);
  uint64_t frame() const { return _tree->frame(); }
  double run_time() const { return _tree->run_time(); }
  const gfx::DrawList& draw_list() const { return _list; }
  // Draws the current tree into the engine's list (step does it too).
  void draw();

  // --- camera and coordinates ---
  Camera2D* current_camera() const;
  // Screen pixels -> world (layer 0) coordinates through the current camera.
  Vec2 screen_to_world(Vec2 screen) const;
  Vec2 world_to_screen(Vec2 world) const;
  Transform2D canvas_transform() const;
  // Screen -> the coordinates of item's layer.
  Vec2 screen_to_layer(const CanvasItem* item, Vec2 screen) const;

  // Visible items from back to front, as last drawn (for tests and tools).
  std::vector<CanvasItem*> draw_order();

  // --- output ---
  void set_renderer(gfx::Renderer* r);
  gfx::Renderer* renderer() const { return _renderer; }
  // begin, submit the draw list, end; false without a renderer.
  bool render();
  // Renders and writes the frame as PNG; false without a renderer or on failure.
  bool capture_png(const std::string& path);

 private:
  struct Entry {
    CanvasItem* item;
    Transform2D xf;  // into the layer
    Color modulate;
    int z;
    uint32_t seq;
    int batch;
  };
  struct Batch {
    int layer;
    uint32_t order;
    bool world;  // layer 0 or following the camera
    Transform2D layer_xf;
    Color tint = Color::white();
    bool tinted = false;
    std::vector<Entry> entries;
  };
  void collect();
  void visit(Node* n, int batch, const Transform2D& xf, Color mod, int z);
  Transform2D batch_view(const Batch& b, const Transform2D& camera) const;
  void dispatch_pointer_pick(const InputEvent& ev);

  std::unique_ptr<gfx::TextureCache> _own_textures;
  gfx::TextureCache* _textures;
  PhysicsWorld _physics;
  std::unique_ptr<SceneTree> _tree;
  Input _input;
  DeviceServices _no_device;
  DeviceServices* _device = &_no_device;
  Scheduler* _scheduler = nullptr;
  gfx::Renderer* _renderer = nullptr;
  std::shared_ptr<const BitmapFont> _font;
  Vec2 _viewport{640, 360};
  Color _clear = Color::black();
  std::vector<InputEvent> _queue;
  gfx::DrawList _list;
  std::vector<Batch> _batches;
  std::vector<const Entry*> _sorted;
  std::vector<Camera2D*> _cameras;
  uint32_t _seq = 0;
  bool _picking = false;
  double _last_dt = 0.0;
};

}  // namespace tw
