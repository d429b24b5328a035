#pragma once
// The GLES2 renderer: batched textured quads with tint, normal and additive blending,
// scissor and nearest filtering. Written against GLSL ES 1.00 so the browser (WebGL) runs
// the same code. Needs a current GL context for its whole life.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gfx/renderer.hpp"

namespace tw::platform {

class GlesRenderer : public gfx::Renderer {
 public:
  // offscreen: draw into a framebuffer of our own (headless contexts have no window).
  explicit GlesRenderer(bool offscreen = false);
  ~GlesRenderer() override;
  GlesRenderer(const GlesRenderer&) = delete;
  GlesRenderer& operator=(const GlesRenderer&) = delete;

  // False when the shaders or buffers could not be made; every call is then harmless.
  bool ok() const { return _ok; }
  const std::string& error() const { return _error; }

  // Switching caches drops every GPU copy: ids of two caches mean different pictures.
  void set_textures(const gfx::TextureCache* cache) override;
  void begin_frame(int width, int height, gfx::Color clear) override;
  void submit(const gfx::DrawList& list) override;
  void end_frame() override;
  bool read_pixels(gfx::Image& out) override;
  int last_quad_count() const override { return _last_quads; }
  int last_batch_count() const override { return _last_batches; }

  // A window shows each frame's pixels as scale x scale squares of its own (pixel art kept
  // crisp on a bigger window); reading pixels then answers the window's size. Off-screen
  // targets ignore it.
  void set_output_scale(int scale) { _out_scale = scale < 1 ? 1 : scale; }
  int output_scale() const { return _offscreen ? 1 : _out_scale; }

  // Drops GPU copies of textures the cache no longer holds (also every 120 frames by itself).
  void collect_textures();

 private:
  struct GpuTexture {
    unsigned int name = 0;
    uint32_t revision = 0;
    int width = 0;
    int height = 0;
  };
  struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
  };

  bool init();
  bool ensure_target(int width, int height);
  const GpuTexture* texture_for(gfx::TextureId id);
  void flush();
  void apply_scissor();

  bool _ok = false;
  bool _offscreen = false;
  int _out_scale = 1;
  bool _in_frame = false;
  std::string _error;
  const gfx::TextureCache* _cache = nullptr;

  unsigned int _program = 0, _vbo = 0, _ibo = 0;
  int _loc_pos = -1, _loc_uv = -1, _loc_color = -1, _loc_scale = -1, _loc_tex = -1;
  unsigned int _fbo = 0, _fbo_color = 0;
  int _fbo_w = 0, _fbo_h = 0;

  int _width = 0, _height = 0;
  std::unordered_map<gfx::TextureId, GpuTexture> _textures;
  GpuTexture _fallback;  // magenta, for ids the cache does not know

  std::vector<Vertex> _verts;
  unsigned int _batch_tex = 0;
  gfx::BlendMode _batch_blend = gfx::BlendMode::Normal;
  bool _scissor_on = false;
  gfx::IRect _scissor;
  int _quads = 0, _batches = 0, _last_quads = 0, _last_batches = 0;
  uint32_t _frames = 0;
};

}  // namespace tw::platform
