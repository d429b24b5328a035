#pragma once
// The drawing backend seen by the engine. Desktop and browser use the GLES2 renderer of
// engine/platform; tests may use RecordingRenderer.
#include <string>
#include <vector>

#include "engine/gfx/draw_list.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/texture.hpp"

namespace tw::gfx {

class Renderer {
 public:
  virtual ~Renderer() = default;

  // Where texture ids are resolved; must outlive the renderer's use of it.
  virtual void set_textures(const TextureCache* cache) = 0;
  // Starts a frame of width x height pixels cleared to clear.
  virtual void begin_frame(int width, int height, Color clear) = 0;
  // Draws in submission order; several lists may be submitted in one frame.
  virtual void submit(const DrawList& list) = 0;
  // Finishes the frame's drawing (does not present; the window does that).
  virtual void end_frame() = 0;
  // The last frame's pixels, top row first. False when nothing can be read. For a window,
  // read between end_frame and presenting: a presented back buffer holds nothing reliable.
  virtual bool read_pixels(Image& out) = 0;
  // Quads and batches (draw calls) of the last frame, for benchmarks and checks.
  virtual int last_quad_count() const = 0;
  virtual int last_batch_count() const = 0;
};

// Keeps what was submitted; draws nothing. For logic tests without a GPU.
class RecordingRenderer : public Renderer {
 public:
  void set_textures(const TextureCache* cache) override { _cache = cache; }
  void begin_frame(int width, int height, Color clear) override;
  void submit(const DrawList& list) override;
  void end_frame() override { _in_frame = false; }
  bool read_pixels(Image& out) override;
  int last_quad_count() const override { return _quads; }
  int last_batch_count() const override { return 0; }

  int width() const { return _width; }
  int height() const { return _height; }
  Color clear_color() const { return _clear; }
  const std::vector<DrawCmd>& commands() const { return _cmds; }
  int frames() const { return _frames; }

 private:
  const TextureCache* _cache = nullptr;
  int _width = 0, _height = 0, _quads = 0, _frames = 0;
  bool _in_frame = false;
  Color _clear;
  std::vector<DrawCmd> _cmds;
};

// Reads the renderer's last frame and writes it as a PNG (memories, screenshots).
bool capture_png(Renderer& renderer, const std::string& path);

}  // namespace tw::gfx
