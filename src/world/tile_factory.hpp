#pragma once
// The one tile set every area draws with, over the tile sheet and its manifest (a name ->
// [column, row] table), and the hashed choice among a tile's numbered variants, so grass,
// paths and water do not repeat visibly and every client picks the same variant for a cell.
#include <map>
#include <memory>
#include <string>

#include "core/defs/common.hpp"
#include "core/json.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/scene/tile_layer.hpp"

namespace tw {

class GameData;

class TileFactory {
 public:
  static constexpr int TILE = 16;
  // Both sources hold every tile of the sheet; only the second one collides.
  static constexpr int SOURCE_OPEN = 0;
  static constexpr int SOURCE_SOLID = 1;
  static constexpr const char* SHEET = "assets/tiles/tiles.png";
  static constexpr const char* MANIFEST = "assets/tiles/tiles.json";

  // The packaged sheet and manifest, read on first use.
  explicit TileFactory(const GameData& data);
  // A given manifest document and sheet picture.
  TileFactory(Json manifest, gfx::Texture sheet);

  // Built once; every later call answers the same set.
  std::shared_ptr<const TileSet> tileset() const;
  // The name's cell on the sheet; else its variant 0's; else "void"'s; else (0, 0).
  Cell coords(const std::string& name) const;
  bool has(const std::string& name) const;
  // The tile name to draw for `base` at `cell`.
  std::string variant(const std::string& base, Cell cell) const;

 private:
  void build() const;
  // How many of base_0, base_1, ... exist without a gap.
  int variant_count(const std::string& base) const;

  const GameData* _data = nullptr;
  mutable Json _manifest;
  mutable gfx::Texture _sheet;
  mutable bool _have_inputs = false;
  mutable std::shared_ptr<TileSet> _set;
  mutable std::map<std::string, Cell> _coords;
  mutable std::map<std::string, int> _variants;
};

}  // namespace tw
