/*
 * Loads a tile manifest on first need, maps tile names to sheet cells and wraps the sheet in one
 * shared tile set. `build` does this once and later calls return early. `variant` picks among
 * names numbered from `_0` by hashing the cell, so a cell keeps its picture between calls.
 */
#include "world/tile_factory.hpp"

#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/rules/game_rules.hpp"
#include "engine/engine_textures.hpp"
#include "engine/physics/physics.hpp"

namespace tw {

TileFactory::TileFactory(const GameData& data) : _data(&data) {}

TileFactory::TileFactory(Json manifest, gfx::Texture sheet)
    : _manifest(std::move(manifest)), _sheet(sheet), _have_inputs(true) {}

void TileFactory::build() const {
  if (_set) return;
  if (!_have_inputs) {
    std::string text;
    if (!read_text_file(res_path(MANIFEST), text) || !parse_json(text, _manifest)) {
      log::warn(std::string("Tile manifest missing or unreadable: ") + MANIFEST);
      // An empty manifest leaves no names, so `coords` answers {0, 0} for everything.
      _manifest = Json::object();
    }
    if (_data) _sheet = EngineTextureSource::handle(_data->tex(SHEET));
    _have_inputs = true;
  }
  for (const auto& [name, at] : jobj(_manifest, "tiles").items()) {
    if (!at.is_array() || at.size() < 2 || !at[0].is_number() || !at[1].is_number()) continue;
    _coords[name] = Cell(to_int(at[0]), to_int(at[1]));
  }
  auto set = std::make_shared<TileSet>(TILE);
  set->add_source(_sheet, false);
  set->add_source(_sheet, true);
  set->set_collision_layer(layer_bit(1));
  _set = std::move(set);
}

std::shared_ptr<const TileSet> TileFactory::tileset() const {
  build();
  return _set;
}

Cell TileFactory::coords(const std::string& name) const {
  build();
  // Tries the exact name, then its first variant, then the "void" tile: "grass" finds "grass_0" if
  // only that exists.
  for (const std::string& n : {name, name + "_0", std::string("void")}) {
    auto it = _coords.find(n);
    if (it != _coords.end()) return it->second;
  }
  return {0, 0};
}

bool TileFactory::has(const std::string& name) const {
  build();
  return _coords.count(name) > 0;
}

// Counts up to the first gap, so `_0`, `_1`, `_3` give 2. The result is cached, so `build` must
// have run before; `variant` sees to that through `has`.
int TileFactory::variant_count(const std::string& base) const {
  auto it = _variants.find(base);
  if (it != _variants.end()) return it->second;
  int n = 0;
  while (_coords.count(base + "_" + std::to_string(n))) ++n;
  _variants[base] = n;
  return n;
}

std::string TileFactory::variant(const std::string& base, Cell cell) const {
  if (has(base)) return base;
  const int n = variant_count(base);
  if (n == 0) return base;
  int64_t h = GameRules::hash32(cell.x + 1000, cell.y + 1000) % 100;
  if (h < 0) h += 100;
  int k = 0;
  // Values 0 to 69 keep variant 0; the rest share the others. With n = 4, h = 80 gives 1 + 80 % 3
  // = 3.
  if (h >= 70 && n >= 2) k = 1 + int(h % (n - 1));
  return base + "_" + std::to_string(k);
}

}  // namespace tw
