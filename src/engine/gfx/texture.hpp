#pragma once
// Textures as the engine sees them: an id with a size, backed by a picture in memory.
// The cache owns the pictures; a Renderer uploads them to the GPU on first use, so all
// engine logic can load and measure textures without a display.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gfx/image.hpp"

namespace tw::gfx {

using TextureId = uint32_t;
constexpr TextureId kNoTexture = 0;
// Always present: a 1x1 white texture, so a solid quad is a tinted textured quad.
constexpr TextureId kWhiteTexture = 1;

struct Texture {
  TextureId id = kNoTexture;
  int width = 0;
  int height = 0;
  bool placeholder = false;  // the magenta square stands in for a missing picture

  bool valid() const { return id != kNoTexture; }
};

class TextureCache {
 public:
  TextureCache();

  // Loads a PNG once per path (relative paths, also "res://" ones, are under the resource
  // root). A missing or
  // unreadable picture logs "Missing texture: " + path once and answers a 16x16 magenta
  // placeholder of its own id.
  Texture load(const std::string& path);
  // True when load() already has this path (found or not).
  bool has(const std::string& path) const;

  // Textures made in code (font atlases, generated shapes). An invalid picture becomes the
  // placeholder.
  Texture create(Image img, const std::string& name = "");
  // Replaces the picture of an existing texture; the renderer re-uploads it. False for an
  // unknown id or an invalid picture.
  bool update(TextureId id, Image img);
  // Frees the picture; the id is never reused. The white texture stays.
  void release(TextureId id);

  Texture get(TextureId id) const;  // invalid Texture when unknown
  // nullptr when unknown. The pointer is valid until the next change of the cache.
  const Image* image(TextureId id) const;
  // Rises every time the texture's picture changes; renderers compare it to re-upload.
  uint32_t revision(TextureId id) const;
  size_t size() const { return _entries.size(); }

 private:
  struct Entry {
    Image image;
    std::string name;
    bool placeholder = false;
    uint32_t revision = 1;
  };
  TextureId add(Image img, const std::string& name, bool placeholder);

  std::unordered_map<TextureId, Entry> _entries;
  std::unordered_map<std::string, TextureId> _by_path;
  TextureId _next = kWhiteTexture + 1;
};

}  // namespace tw::gfx
