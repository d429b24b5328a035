/*
 * Copies submitted commands into one flat list and counts the quads among them, rasterising
 * nothing; begin_frame empties both.
 */
#include "engine/gfx/renderer.hpp"

namespace tw::gfx {

void RecordingRenderer::begin_frame(int width, int height, Color clear) {
  _width = width;
  _height = height;
  _clear = clear;
  _cmds.clear();
  _quads = 0;
  _in_frame = true;
  ++_frames;
}

void RecordingRenderer::submit(const DrawList& list) {
  for (const DrawCmd& c : list.commands()) {
    _cmds.push_back(c);
    if (c.kind == DrawCmd::Kind::Quad) ++_quads;
  }
}

bool RecordingRenderer::read_pixels(Image& out) {
  if (_width <= 0 || _height <= 0) return false;
  // Filled with the clear colour alone, so recorded quads leave no trace in the picture.
  out = Image(_width, _height, _clear);
  return out.valid();
}

bool capture_png(Renderer& renderer, const std::string& path) {
  Image img;
  if (!renderer.read_pixels(img) || !img.valid()) return false;
  return save_png(img, path);
}

}  // namespace tw::gfx
