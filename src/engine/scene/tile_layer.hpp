#pragma once
// Tile maps: a TileSet of picture sources over tile sheets (some of which collide) and
// TileLayer, a grid of cells each showing one tile of one source.
#include <memory>
#include <vector>

#include "engine/gfx/texture.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

struct TileSource {
  gfx::Texture texture;
  bool collides = false;  // every tile of this source is a solid full square
};

class TileSet {
 public:
  explicit TileSet(int tile_size = 16) : _tile(tile_size > 0 ? tile_size : 16) {}
  int tile_size() const { return _tile; }
  int add_source(const gfx::Texture& tex, bool collides) {
    _sources.push_back({tex, collides});
    return int(_sources.size()) - 1;
  }
  const TileSource* source(int id) const {
    return id >= 0 && id < int(_sources.size()) ? &_sources[size_t(id)] : nullptr;
  }
  int source_count() const { return int(_sources.size()); }
  // Collision layers that colliding tiles sit on (bit n-1 for layer n).
  uint32_t collision_layer() const { return _layer; }
  void set_collision_layer(uint32_t bits) { _layer = bits; }

 private:
  int _tile;
  std::vector<TileSource> _sources;
  uint32_t _layer = 1;
};

class TileLayer : public Node2D {
 public:
  // What one cell shows.
  struct Tile {
    int16_t source = -1;  // -1: empty
    int16_t ax = 0, ay = 0;  // column and row on the source's sheet
  };

  using Node2D::Node2D;

  void set_tile_set(std::shared_ptr<const TileSet> ts) { _set = std::move(ts); }
  const TileSet* tile_set() const { return _set.get(); }
  int tile_size() const { return _set ? _set->tile_size() : 16; }

  // Cells may lie anywhere, but one layer spans at most kMaxSpan cells on each axis; a cell
  // that would stretch it further is refused (false).
  static constexpr int kMaxSpan = 1024;
  bool set_cell(Cell cell, int source, Cell atlas);
  void erase_cell(Cell cell);
  void clear();
  Tile cell(Cell c) const;
  bool has_cell(Cell c) const { return cell(c).source >= 0; }
  // The cell shows a tile of a colliding source.
  bool is_solid(Cell c) const;
  std::vector<Cell> used_cells() const;
  size_t used_count() const { return _used; }
  // The rectangle of cells that may hold tiles (in cells).
  Cell origin() const { return _origin; }
  Cell extent() const { return {_w, _h}; }

  // Whether this layer's colliding tiles take part in collisions.
  bool collision_enabled() const { return _collision; }
  void set_collision_enabled(bool on) { _collision = on; }

  Vec2 map_to_local(Cell c) const {
    float t = float(tile_size());
    return {float(c.x) * t + t * 0.5f, float(c.y) * t + t * 0.5f};
  }
  Cell local_to_map(Vec2 p) const;

  void draw(Canvas& canvas) override;

 private:
  bool ensure(Cell c);
  std::shared_ptr<const TileSet> _set;
  std::vector<Tile> _cells;
  Cell _origin;
  int _w = 0, _h = 0;
  size_t _used = 0;
  bool _collision = true;
};

}  // namespace tw
