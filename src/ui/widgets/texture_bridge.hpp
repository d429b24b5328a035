#pragma once
// Pictures for the data layer backed by the engine's texture cache: GameData hands out
// TexturePtr handles, the widgets draw gfx textures; this joins the two.
#include <memory>
#include <string>

#include "core/texture_source.hpp"
#include "engine/gfx/texture.hpp"

namespace tw::ui {

class EngineTexture : public tw::Texture {
 public:
  explicit EngineTexture(gfx::Texture t) : _t(t) {}
  int width() const override { return _t.width; }
  int height() const override { return _t.height; }
  gfx::Texture texture() const { return _t; }

 private:
  gfx::Texture _t;
};

class EngineTextureSource : public TextureSource {
 public:
  explicit EngineTextureSource(gfx::TextureCache& cache) : _cache(cache) {}
  // nullptr for a missing file or one that does not decode (the caller shows the placeholder).
  TexturePtr load(const std::string& file_path) override;
  TexturePtr solid(int w, int h, float r, float g, float b, float a) override;

 private:
  gfx::TextureCache& _cache;
};

// The drawable texture behind a handle; invalid for none or a foreign handle.
gfx::Texture to_gfx(const TexturePtr& t);

}  // namespace tw::ui
