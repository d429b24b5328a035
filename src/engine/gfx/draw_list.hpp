#pragma once
// One frame's drawing as a flat list of commands, built by the engine and handed to a
// Renderer. Commands draw in order (painter's order); the renderer batches neighbours that
// share texture, blend mode and scissor.
#include <vector>

#include "engine/gfx/texture.hpp"
#include "engine/gfx/types.hpp"

namespace tw::gfx {

struct QuadCmd {
  TextureId texture = kWhiteTexture;
  // Source region in texture pixels. A negative width or height mirrors the picture.
  Rect src;
  // Destination corners in screen pixels: top-left, top-right, bottom-right, bottom-left
  // of the source region.
  Vec2f corners[4];
  Color modulate = Color::white();
  BlendMode blend = BlendMode::Normal;
};

struct ScissorCmd {
  bool enabled = false;  // false: draw everywhere again
  IRect rect;            // screen pixels, already clipped by enclosing scissors
};

struct DrawCmd {
  enum class Kind : uint8_t { Quad, Scissor };
  Kind kind = Kind::Quad;
  QuadCmd quad;
  ScissorCmd scissor;
};

class DrawList {
 public:
  // Source region src drawn into the axis-aligned rectangle dst.
  void quad(TextureId tex, const Rect& src, const Rect& dst, Color modulate = Color::white(),
            BlendMode blend = BlendMode::Normal);
  // Source region src (size src.w x src.h, origin at its top-left) placed by xf.
  void quad(TextureId tex, const Rect& src, const Transform2D& xf, Color modulate = Color::white(),
            BlendMode blend = BlendMode::Normal);
  // Source region src stretched onto four corners (TL, TR, BR, BL).
  void quad(TextureId tex, const Rect& src, const Vec2f corners[4], Color modulate = Color::white(),
            BlendMode blend = BlendMode::Normal);
  // Solid colour through the white texture.
  void rect(const Rect& dst, Color color, BlendMode blend = BlendMode::Normal);
  void rect(const Rect& local, const Transform2D& xf, Color color, BlendMode blend = BlendMode::Normal);

  // Limits drawing to r intersected with the scissor already in force.
  void push_scissor(const IRect& r);
  // Unbalanced pops are ignored.
  void pop_scissor();
  int scissor_depth() const { return int(_scissors.size()); }

  void clear();
  bool empty() const { return _cmds.empty(); }
  const std::vector<DrawCmd>& commands() const { return _cmds; }
  // Appends another list's commands, inside this list's current scissor.
  void append(const DrawList& other);

 private:
  void emit_scissor();
  std::vector<DrawCmd> _cmds;
  std::vector<IRect> _scissors;
};

}  // namespace tw::gfx
