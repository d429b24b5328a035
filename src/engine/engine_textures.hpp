#pragma once
// The engine's side of the data layer's picture interface: GameData loads pictures through
// this, and world and interface code turn its handles back into engine textures.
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
  TexturePtr solid(int w, int h, float r, float g, float b, float a) override;

  // The engine texture behind a handle from this source (invalid for anything else).
  static gfx::Texture handle(const TexturePtr& t);

 private:
  gfx::TextureCache& _cache;
  std::unordered_map<std::string, TexturePtr> _loaded;
};

}  // namespace tw
