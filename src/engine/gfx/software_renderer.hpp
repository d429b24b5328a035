#pragma once
// Draws a DrawList on the CPU into an Image: nearest sampling, tint, normal and additive
// blending, scissor, the same rules as the GLES2 renderer. For tests and tools that need
// real pictures without a GPU; far too slow for the game itself.
#include "engine/gfx/renderer.hpp"

namespace tw::gfx {

class SoftwareRenderer : public Renderer {
 public:
  void set_textures(const TextureCache* cache) override { _cache = cache; }
  void begin_frame(int width, int height, Color clear) override;
  void submit(const DrawList& list) override;
  void end_frame() override { _in_frame = false; }
  bool read_pixels(Image& out) override;
  int last_quad_count() const override { return _quads; }
  int last_batch_count() const override { return 0; }

  const Image& frame() const { return _frame; }

 private:
  // Quads are parallelograms through corners 0, 1 and 3 (what rects and transforms give).
  void draw_quad(const QuadCmd& q);

  const TextureCache* _cache = nullptr;
  Image _frame;
  Image _fallback = placeholder_image();
  bool _in_frame = false;
  bool _scissor_on = false;
  IRect _scissor;
  int _quads = 0;
};

}  // namespace tw::gfx
