#pragma once
// The engine's side of the data layer's picture interface: GameData loads pictures through
// this, and the world's sprites and the interface's widgets both turn its handles back into
// engine textures with handle(), so a picture is loaded once and drawn the same everywhere.
#include <memory>
#include <string>
#include <unordered_map>

#include "core/texture_source.hpp"
#include "engine/gfx/texture.hpp"

namespace tw {

class EngineTexture : public Texture {
 public:
  explicit EngineTexture(gfx::Texture t) : tex(t) {}
  int width() const override { return tex.width; }
  int height() const override { return tex.height; }
  gfx::Texture tex;
};

class EngineTextureSource : public TextureSource {
 public:
  explicit EngineTextureSource(gfx::TextureCache& cache) : _cache(cache) {}

  // nullptr when the file is missing or not a picture (the caller warns and substitutes).
  TexturePtr load(const std::string& file_path) override;
  // nullptr when either side is 0 or less (no pixels asked for: nothing to draw, where a
  // stand-in pixel would stretch over a whole widget); sides above kMaxSolid are cut to it.
  TexturePtr solid(int w, int h, float r, float g, float b, float a) override;
  static constexpr int kMaxSolid = 4096;

  // The engine texture behind a handle from this source (invalid for anything else).
  static gfx::Texture handle(const TexturePtr& t);

 private:
  gfx::TextureCache& _cache;
  std::unordered_map<std::string, TexturePtr> _loaded;
};

}  // namespace tw
