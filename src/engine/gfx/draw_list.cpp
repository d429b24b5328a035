/*
 * Records a frame as quad and scissor commands, and supplies the transform arithmetic used to
 * place them. Every quad and rect form ends in the four-corner quad(). Scissors live on a stack,
 * and each change to it also writes a command, so a reader of the list needs only the latest one.
 */
#include "engine/gfx/draw_list.hpp"

#include <cmath>

namespace tw::gfx {

Transform2D Transform2D::rotation(float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

Transform2D Transform2D::inverse() const {
  float det = a * d - b * c;
  // A transform that cannot be inverted, such as a zero scale, gives the default transform instead
  // of dividing by zero.
  if (det == 0.0f || !std::isfinite(det)) return {};
  float id = 1.0f / det;
  Transform2D r{d * id, -b * id, -c * id, a * id, 0, 0};
  // The offset is undone through the inverted axes: scale 2 with tx 10 inverts to scale 0.5 with
  // tx -5, so 30 returns to 10.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

void DrawList::quad(TextureId tex, const Rect& src, const Vec2f corners[4], Color modulate,
                    BlendMode blend) {
  DrawCmd cmd;
  cmd.kind = DrawCmd::Kind::Quad;
  cmd.quad.texture = tex;
  cmd.quad.src = src;
  for (int i = 0; i < 4; ++i) cmd.quad.corners[i] = corners[i];
  cmd.quad.modulate = modulate;
  cmd.quad.blend = blend;
  _cmds.push_back(cmd);
}

void DrawList::quad(TextureId tex, const Rect& src, const Rect& dst, Color modulate, BlendMode blend) {
  const Vec2f c[4] = {{dst.x, dst.y}, {dst.x + dst.w, dst.y}, {dst.x + dst.w, dst.y + dst.h}, {dst.x, dst.y + dst.h}};
  quad(tex, src, c, modulate, blend);
}

void DrawList::quad(TextureId tex, const Rect& src, const Transform2D& xf, Color modulate,
                    BlendMode blend) {
  // A negative size only mirrors the source; the placed area keeps its positive size.
  const float w = std::fabs(src.w), h = std::fabs(src.h);
  const Vec2f c[4] = {xf.apply({0, 0}), xf.apply({w, 0}), xf.apply({w, h}), xf.apply({0, h})};
  quad(tex, src, c, modulate, blend);
}

void DrawList::rect(const Rect& dst, Color color, BlendMode blend) {
  quad(kWhiteTexture, Rect{0, 0, 1, 1}, dst, color, blend);
}

void DrawList::rect(const Rect& local, const Transform2D& xf, Color color, BlendMode blend) {
  const Vec2f c[4] = {xf.apply({local.x, local.y}), xf.apply({local.x + local.w, local.y}),
                      xf.apply({local.x + local.w, local.y + local.h}), xf.apply({local.x, local.y + local.h})};
  quad(kWhiteTexture, Rect{0, 0, 1, 1}, c, color, blend);
}

void DrawList::emit_scissor() {
  DrawCmd cmd;
  cmd.kind = DrawCmd::Kind::Scissor;
  // An empty stack writes a disabled scissor, which lifts the limit after the last pop.
  cmd.scissor.enabled = !_scissors.empty();
  if (cmd.scissor.enabled) cmd.scissor.rect = _scissors.back();
  _cmds.push_back(cmd);
}

void DrawList::push_scissor(const IRect& r) {
  IRect eff = r;
  if (eff.w < 0) eff.w = 0;
  if (eff.h < 0) eff.h = 0;
  // Entries are stored already clipped, so the top alone is enough: x 80 to 130 inside 0 to 100 is
  // kept as 80 to 100.
  if (!_scissors.empty()) eff = _scissors.back().intersect(eff);
  _scissors.push_back(eff);
  emit_scissor();
}

void DrawList::pop_scissor() {
  if (_scissors.empty()) return;
  _scissors.pop_back();
  emit_scissor();
}

void DrawList::clear() {
  _cmds.clear();
  _scissors.clear();
}

void DrawList::append(const DrawList& other) {
  const bool outer = !_scissors.empty();
  for (const DrawCmd& c : other._cmds) {
    if (c.kind == DrawCmd::Kind::Scissor && outer) {
      DrawCmd s = c;
      s.scissor.enabled = true;
      // The other list was clipped only by its own stack, so its rectangles are cut to ours, and
      // where it lifts its limit ours takes over.
      s.scissor.rect = c.scissor.enabled ? _scissors.back().intersect(c.scissor.rect) : _scissors.back();
      _cmds.push_back(s);
    } else {
      _cmds.push_back(c);
    }
  }
  // The other list may end inside its own scissor; restore ours.
  if (!other._scissors.empty() || outer) emit_scissor();
}

}  // namespace tw::gfx
