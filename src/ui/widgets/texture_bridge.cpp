/*
 * Wraps textures from the engine's cache as TexturePtr handles and unwraps them for drawing, with
 * nullptr or an empty texture standing for failure.
 */
#include "ui/widgets/texture_bridge.hpp"

#include <filesystem>

#include "engine/gfx/image.hpp"

namespace tw::ui {

TexturePtr EngineTextureSource::load(const std::string& file_path) {
  std::error_code ec;
  if (file_path.empty() || !std::filesystem::is_regular_file(file_path, ec)) return nullptr;
  gfx::Texture t = _cache.load(file_path);
  // The cache can answer with a placeholder picture; it counts as a failure, so callers can tell
  // it from a real one.
  if (!t.valid() || t.placeholder) return nullptr;
  return std::make_shared<EngineTexture>(t);
}

TexturePtr EngineTextureSource::solid(int w, int h, float r, float g, float b, float a) {
  if (w <= 0 || h <= 0) return nullptr;
  gfx::Texture t = _cache.create(gfx::Image(w, h, gfx::Color{r, g, b, a}), "solid");
  return t.valid() ? std::make_shared<EngineTexture>(t) : nullptr;
}

gfx::Texture to_gfx(const TexturePtr& t) {
  auto* e = dynamic_cast<const EngineTexture*>(t.get());
  return e ? e->texture() : gfx::Texture{};
}

}  // namespace tw::ui
