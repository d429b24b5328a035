/*
 * Turns picture files and plain colours into engine textures behind the data layer's handles.
 * load() answers repeated paths from _loaded, while solid() creates a new texture on every call.
 */
#include "engine/engine_textures.hpp"

#include <algorithm>

#include "engine/gfx/image.hpp"

namespace tw {

TexturePtr EngineTextureSource::load(const std::string& file_path) {
  auto it = _loaded.find(file_path);
  if (it != _loaded.end()) return it->second;
  gfx::Image img;
  TexturePtr out;
  if (gfx::load_png(file_path, img) && img.valid()) out = std::make_shared<EngineTexture>(_cache.create(std::move(img), file_path));
  // A miss is remembered too, so a missing picture is looked for once.
  _loaded.emplace(file_path, out);
  return out;
}

TexturePtr EngineTextureSource::solid(int w, int h, float r, float g, float b, float a) {
  if (w <= 0 || h <= 0) return nullptr;
  w = std::min(w, kMaxSolid);
  h = std::min(h, kMaxSolid);
  // Clamps, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
  auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  gfx::Image img(w, h, gfx::Color::rgba8(byte(r), byte(g), byte(b), byte(a)));
  return std::make_shared<EngineTexture>(_cache.create(std::move(img), "solid"));
}

gfx::Texture EngineTextureSource::handle(const TexturePtr& t) {
  // A null handle or another source's texture fails the cast and yields a default texture.
  auto* e = dynamic_cast<const EngineTexture*>(t.get());
  return e ? e->tex : gfx::Texture{};
}

}  // namespace tw
