/*
 * Hands out ids for pictures held in memory and remembers which path led to which id. load and
 * create both end in add, which stores the picture under the next id; get, image and revision then
 * look entries up by id. Failed pictures are stored as placeholders, so callers get a drawable
 * texture either way.
 */
#include "engine/gfx/texture.hpp"

#include <filesystem>

#include "core/log.hpp"
#include "core/paths.hpp"

namespace tw::gfx {

TextureCache::TextureCache() {
  Entry white;
  white.image = Image(1, 1, Color::white());
  white.name = "<white>";
  // Stored directly under its fixed id; _next starts one above it, so add cannot hand that id out.
  _entries.emplace(kWhiteTexture, std::move(white));
}

TextureId TextureCache::add(Image img, const std::string& name, bool placeholder) {
  TextureId id = _next++;
  Entry e;
  e.image = std::move(img);
  e.name = name;
  e.placeholder = placeholder;
  _entries.emplace(id, std::move(e));
  return id;
}

Texture TextureCache::load(const std::string& path) {
  if (auto it = _by_path.find(path); it != _by_path.end()) return get(it->second);
  // Data files may name pictures the way the art tools do.
  std::string rel = path.rfind("res://", 0) == 0 ? path.substr(6) : path;
  std::string full = std::filesystem::path(rel).is_absolute() ? rel : res_path(rel);
  Image img;
  std::string why;
  bool ok = !rel.empty() && load_png(full, img, &why);
  if (!ok) {
    log::warn("Missing texture: " + path);
    img = placeholder_image();
  }
  TextureId id = add(std::move(img), path, !ok);
  // Failures are remembered too, so asking again answers the same placeholder without another read
  // or warning.
  _by_path.emplace(path, id);
  return get(id);
}

bool TextureCache::has(const std::string& path) const { return _by_path.count(path) != 0; }

Texture TextureCache::create(Image img, const std::string& name) {
  bool ok = img.valid();
  if (!ok) img = placeholder_image();
  return get(add(std::move(img), name, !ok));
}

bool TextureCache::update(TextureId id, Image img) {
  auto it = _entries.find(id);
  if (it == _entries.end() || id == kWhiteTexture || !img.valid()) return false;
  it->second.image = std::move(img);
  it->second.placeholder = false;
  // Entries start at revision 1, so the first update gives 2, and 0 is left to mean an unknown id.
  ++it->second.revision;
  return true;
}

void TextureCache::release(TextureId id) {
  if (id == kWhiteTexture) return;
  auto it = _entries.find(id);
  if (it == _entries.end()) return;
  // A created texture may carry the same name as a loaded path; comparing ids keeps its release
  // from dropping the other's mapping.
  if (auto p = _by_path.find(it->second.name); p != _by_path.end() && p->second == id) _by_path.erase(p);
  _entries.erase(it);
}

Texture TextureCache::get(TextureId id) const {
  auto it = _entries.find(id);
  if (it == _entries.end()) return {};
  return {id, it->second.image.width, it->second.image.height, it->second.placeholder};
}

const Image* TextureCache::image(TextureId id) const {
  auto it = _entries.find(id);
  return it == _entries.end() ? nullptr : &it->second.image;
}

uint32_t TextureCache::revision(TextureId id) const {
  auto it = _entries.find(id);
  return it == _entries.end() ? 0 : it->second.revision;
}

}  // namespace tw::gfx
