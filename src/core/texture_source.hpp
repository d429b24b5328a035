#pragma once
// Pictures as the data layer sees them. The engine implements TextureSource; until one is
// installed, picture lookups answer an empty handle.
#include <memory>
#include <string>

namespace tw {

class Texture {
 public:
  virtual ~Texture() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
};

using TexturePtr = std::shared_ptr<const Texture>;

class TextureSource {
 public:
  virtual ~TextureSource() = default;
  // Loads the picture file at `file_path`; nullptr when it is missing or does not decode.
  // No logging or placeholder here: GameData warns once per path and hands out the placeholder.
  virtual TexturePtr load(const std::string& file_path) = 0;
  // A w x h picture filled with one colour (channels 0-1); nullptr when w or h is 0 or less.
  virtual TexturePtr solid(int w, int h, float r, float g, float b, float a) = 0;
};

}  // namespace tw
