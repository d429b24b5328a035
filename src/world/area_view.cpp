/*
 * Turns an area record into a tree of nodes and a group of solid-cell grids, then answers walking
 * questions from those grids. setup() comes first: it sizes the sets, paints the layout, and then
 * makes the dressing and the views the record asks for. Solid cells live in five separate sets
 * that is_solid() merges, so one source can rewrite its own cells without disturbing another's.
 * search() floods outward from anchor_cells(), and the result without extra cells is kept in
 * _reach until _reach_valid is cleared.
 */
#include "world/area_view.hpp"

#include <algorithm>
#include <cmath>

#include "animals/animal_pen.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/scene/tile_layer.hpp"
#include "farming/farm_plots.hpp"
#include "farming/obstacles_view.hpp"
#include "house/room_objects.hpp"
#include "house/spots_view.hpp"
#include "world/area_dressing.hpp"
#include "world/game_services.hpp"
#include "world/tile_factory.hpp"

namespace tw {

namespace {

// [x, y, w, h] in cells; a malformed list gives an empty rectangle.
Rect2i rect_of(const Json& v) {
  if (!v.is_array() || v.size() < 4) return {};
  return {to_int(v[0]), to_int(v[1]), to_int(v[2]), to_int(v[3])};
}

// Goes row by row with the right and bottom edges excluded: [2, 3, 2, 1] visits (2,3) and (3,3). A
// zero or negative side visits nothing. Cells are not checked against the grid here;
// CellSet::insert and search() drop the ones outside.
template <class F>
void each_cell(const Rect2i& r, F fn) {
  for (int64_t y = r.y; y < r.y + r.h; ++y)
    for (int64_t x = r.x; x < r.x + r.w; ++x) fn(Cell{x, y});
}

// Bounds each side so the width-times-height buffers stay at 65,536 cells or fewer: 0 becomes 1
// and 300 becomes 256, with a warning.
int64_t clamp_side(int64_t v, const std::string& key, const char* what) {
  if (v >= 1 && v <= AreaView::MAX_SIDE) return v;
  const int64_t c = std::clamp<int64_t>(v, 1, AreaView::MAX_SIDE);
  log::warn("Area " + key + ": " + what + " " + std::to_string(v) + " is out of range; using " + std::to_string(c));
  return c;
}

// A room style value that is null or empty counts as absent.
std::string style_of(const Json& room, const char* key, const Json& raw, const char* def_key, const char* fallback) {
  // The room's own value wins, then the area record's default, then the built-in name.
  std::string v = jstr(room, key);
  if (v.empty()) v = jstr(raw, def_key);
  return v.empty() ? fallback : v;
}

}  // namespace

AreaView::AreaView(GameServices& services) : Node2D("Area"), _services(services) {}

// Defined here because the unique_ptr needs the full AreaDressing type to delete it, and the
// header only declares that type.
AreaView::~AreaView() = default;

void AreaView::setup(const std::string& area_key) {
  // A second call does nothing, even with another key; otherwise the child nodes and signal
  // connections would be made twice.
  if (_set_up) return;
  _set_up = true;
  key = area_key;
  const AreaDefinition* d = _services.data ? _services.data->area(key) : nullptr;
  if (d) {
    // Copied, so the clamping below changes this view's definition and not the shared game data.
    def = *d;
  } else {
    log::warn("Area " + key + " is not defined");
    def = AreaDefinition{};
    def.id = def.name = key;
  }
  def.size.x = clamp_side(def.size.x, key, "width");
  def.size.y = clamp_side(def.size.y, key, "height");
  set_name("Area_" + key);

  ground_holder = make_child<Node2D>("Ground");
  ground_holder->set_z_index(DEPTH_GROUND);
  std::shared_ptr<const TileSet> set = _services.tiles ? _services.tiles->tileset() : nullptr;
  ground = ground_holder->make_child<TileLayer>("GroundTiles");
  blockers = ground_holder->make_child<TileLayer>("BlockerTiles");
  features = ground_holder->make_child<TileLayer>("FeatureTiles");
  features->set_z_index(1);
  for (TileLayer* t : {ground, blockers, features}) t->set_tile_set(set);
  decor = make_child<Node2D>("Decor");
  decor->set_z_index(DEPTH_DECOR);
  floor_items = make_child<Node2D>("FloorItems");
  floor_items->set_z_index(DEPTH_FLOOR_ITEMS);
  entities = make_child<Node2D>("Entities");
  entities->set_y_sort(true);
  glows = make_child<CanvasLayer>(GLOW_LAYER, "Glows");
  glows->set_follow_camera(true);

  // Must come after the sizes are clamped and before anything paints or builds, since a set
  // refuses cells outside its size.
  for (CellSet* s : {&_painted, &_blocker_cells, &feature_cells, &obstacle_solid, &furniture_solid, &_reach})
    s->reset(width(), height());

  paint_tiles();
  // The pointer is stored before its setup() runs, so add_dynamic_glow() can already forward to it
  // during that call.
  dressing = std::make_unique<AreaDressing>(*this, _services);
  dressing->setup();
  if (is_indoor() || jhas(def.raw, "placement_rect")) {
    room_objects = make_child<RoomObjects>(_services);
    room_objects->setup(this);
    spots_view = make_child<SpotsView>(_services);
    spots_view->setup(this);
  }
  if (jhas(def.raw, "greenhouse_plots")) {
    farm_view = make_child<FarmPlots>(_services);
    farm_view->setup(this);
  }
  if (jbool(def.raw, "garden")) {
    // A garden that also lists greenhouse plots shares the view made above rather than getting a
    // second one.
    if (!farm_view) {
      farm_view = make_child<FarmPlots>(_services);
      farm_view->setup(this);
    }
    obstacles_view = make_child<ObstaclesView>(_services);
    obstacles_view->setup(this);
  }
  if (jhas(def.raw, "pen_rect")) {
    pen = make_child<AnimalPen>(_services);
    pen->setup(this);
  }

  if (World* w = _services.world) {
    w->room_changed.connect(_links, [this](const std::string& room) {
      // Only the room shown here matters, because its record supplies the floor and wall styles.
      if (is_indoor() && room == key) paint_tiles();
    });
    // The world record changed: an exit's unlock or feature may have opened.
    w->wallet_changed.connect(_links, [this] { _reach_valid = false; });
  }
}

// Rebuilds the ground and blocker tiles and _painted from scratch, leaving the feature tiles and
// the other solid sets alone. It marks the reachable set stale but does not emit layout_changed,
// which is invalidate_nav()'s part.
void AreaView::paint_tiles() {
  _reach_valid = false;
  ground->clear();
  blockers->clear();
  _painted.clear();

  Json room = Json::object();
  if (_services.world) room = jobj(_services.world->rooms(), key);
  const std::string floor = style_of(room, "floor", def.raw, "default_floor", "floor_wood");
  const std::string wall = style_of(room, "wall", def.raw, "default_wall", "wall_cream");
  const TileFactory* tiles = _services.tiles;
  // Without a tile factory each name maps to a default cell, yet the loop still runs, so _painted
  // is filled all the same.
  auto atlas = [&](const std::string& name) { return tiles ? tiles->coords(name) : Cell{}; };
  auto varied = [&](const std::string& name, Cell c) { return tiles ? tiles->variant(name, c) : name; };

  static const LegendEntry kMissing{"void", true};
  for (int64_t y = 0; y < height(); ++y) {
    const std::string empty;
    const std::string& row = size_t(y) < def.layout.size() ? def.layout[size_t(y)] : empty;
    for (int64_t x = 0; x < width(); ++x) {
      const Cell cell{x, y};
      // Rows or columns missing from the layout read as '#', and a character without a legend
      // entry becomes solid void. A short layout therefore closes up instead of leaving holes.
      const char ch = size_t(x) < row.size() ? row[size_t(x)] : '#';
      const LegendEntry* e = def.legend_for(ch);
      if (!e) e = &kMissing;
      std::string tile = e->tile.empty() ? "void" : e->tile;
      if (tile == "$floor") {
        tile = floor;
      } else if (tile == "$wall_face") {
        // Rows 0 and 1 take the upper half: with "wall_cream", row 1 gives "wall_cream_upper" and
        // row 2 "wall_cream_lower".
        tile = wall + (y < 2 ? "_upper" : "_lower");
      } else if (tile == "grass" || tile == "path" || tile == "cobble" || tile == "water") {
        tile = varied(tile, cell);
      }
      // Water is matched by its prefix because varied() may already have changed the name, whereas
      // hedge is not varied.
      if (e->solid) {
        // Grass shows through beneath hedges and water.
        if (tile == "hedge" || tile.rfind("water", 0) == 0)
          ground->set_cell(cell, TileFactory::SOURCE_OPEN, atlas(varied("grass", cell)));
        blockers->set_cell(cell, TileFactory::SOURCE_SOLID, atlas(tile));
        _painted.insert(cell);
      } else {
        ground->set_cell(cell, TileFactory::SOURCE_OPEN, atlas(tile));
      }
    }
  }
}

void AreaView::add_dynamic_glow(Vec2 point, float strength) {
  if (dressing) dressing->add_dynamic_glow(point, strength);
}

void AreaView::clear_dynamic_glows() {
  if (dressing) dressing->clear_dynamic_glows();
}

// The box is placed by its centre in pixels: [2, 3, 4, 2] becomes 64 x 32 centred on (64, 64). A
// zero mask means the box looks for no collisions itself; bodies that scan its layer collide with
// it. The cells go in their own set because paint_tiles() clears _painted.
void AreaView::add_blocker_rect(const Rect2i& r) {
  _reach_valid = false;
  auto* box = make_child<StaticBody>("Blocker");
  const float t = float(TILE);
  box->set_rect_shape({float(r.w) * t, float(r.h) * t},
                      {(float(r.x) + float(r.w) * 0.5f) * t, (float(r.y) + float(r.h) * 0.5f) * t});
  box->set_collision_layer(layer_bit(1));
  box->set_collision_mask(0);
  each_cell(r, [&](Cell c) { _blocker_cells.insert(c); });
}

Rect2 AreaView::bounds() const { return {0.0f, 0.0f, float(width() * TILE), float(height() * TILE)}; }

// Gives the cell's centre: (2, 3) becomes (40, 56).
Vec2 AreaView::tile_to_world(Cell c) { return {float(c.x * TILE + TILE / 2), float(c.y * TILE + TILE / 2)}; }

// Floors rather than truncates, so x = -1 lands in cell -1, outside the grid, and not in cell 0.
Cell AreaView::world_to_tile(Vec2 p) {
  return {int64_t(std::floor(double(p.x) / TILE)), int64_t(std::floor(double(p.y) / TILE))};
}

bool AreaView::is_solid(Cell c) const {
  if (!in_grid(c)) return true;
  return _painted.contains(c) || _blocker_cells.contains(c) || feature_cells.contains(c) ||
         obstacle_solid.contains(c) || furniture_solid.contains(c);
}

CellSet AreaView::exit_cells() const {
  CellSet out(width(), height());
  for (const Json& e : def.exits()) each_cell(rect_of(jget(e, "rect")), [&](Cell c) { out.insert(c); });
  return out;
}

// An exit with a requirement is left out when there is no world to confirm it. The spawn is used
// only if no exit gave a cell. Overlapping exits can repeat a cell here; search() ignores the
// repeats.
std::vector<Cell> AreaView::anchor_cells() const {
  std::vector<Cell> out;
  const World* w = _services.world;
  for (const Json& e : def.exits()) {
    const std::string unlock = jstr(e, "requires_unlock");
    const std::string feature = jstr(e, "requires_feature");
    if (!unlock.empty() && !(w && w->has_unlock(unlock))) continue;
    if (!feature.empty() && !(w && w->has_feature(feature))) continue;
    each_cell(rect_of(jget(e, "rect")), [&](Cell c) { out.push_back(c); });
  }
  if (out.empty()) out.push_back(Cell(def.spawn("default")));
  return out;
}

// One byte per cell, row by row, at index y * width + x, which search() relies on. Extra solid
// cells win over freed ones, and freeing lifts only furniture: a freed cell that also holds an
// obstacle stays blocked.
std::vector<uint8_t> AreaView::blocked_grid(const CellSet* extra_solid, const CellSet* extra_free) const {
  std::vector<uint8_t> blocked(size_t(width()) * size_t(height()), 0);
  size_t i = 0;
  for (int64_t y = 0; y < height(); ++y)
    for (int64_t x = 0; x < width(); ++x, ++i) {
      const Cell c{x, y};
      if (extra_solid && extra_solid->contains(c)) {
        blocked[i] = 1;
      } else if (extra_free && extra_free->contains(c) && !_painted.contains(c) && !_blocker_cells.contains(c) &&
                 !feature_cells.contains(c) && !obstacle_solid.contains(c)) {
        blocked[i] = 0;  // only furniture can be freed
      } else {
        blocked[i] = is_solid(c) ? 1 : 0;
      }
    }
  return blocked;
}

// Breadth-first flood. open() checks the bounds before it indexes, so stepping off an edge is
// harmless. Cells are marked when queued, so each enters at most once. Blocked anchors are
// skipped; if all are blocked, the result is empty.
CellSet AreaView::search(const std::vector<uint8_t>& blocked) const {
  CellSet seen(width(), height());
  auto open = [&](Cell c) { return in_grid(c) && !blocked[size_t(c.y) * size_t(width()) + size_t(c.x)]; };
  std::vector<Cell> queue;
  queue.reserve(size_t(width()) * size_t(height()));
  for (Cell c : anchor_cells())
    if (open(c) && seen.insert(c)) queue.push_back(c);
  for (size_t head = 0; head < queue.size(); ++head) {
    const Cell c = queue[head];
    for (Cell d : DIRS) {
      const Cell n = c + d;
      if (open(n) && seen.insert(n)) queue.push_back(n);
    }
  }
  return seen;
}

// The reference points at the kept set, which the next search after a change overwrites. Copy it
// to compare before and after, as placement_cuts_off() does.
const CellSet& AreaView::reachable() {
  if (!_reach_valid) {
    _reach = search(blocked_grid(nullptr, nullptr));
    _reach_valid = true;
  }
  return _reach;
}

CellSet AreaView::reachable(const std::vector<Cell>& extra_solid, const std::vector<Cell>& extra_free) {
  if (extra_solid.empty() && extra_free.empty()) return reachable();
  CellSet solid(width(), height()), free(width(), height());
  for (Cell c : extra_solid) solid.insert(c);
  for (Cell c : extra_free) free.insert(c);
  return search(blocked_grid(&solid, &free));
}

// The flag is cleared before the signal, so a listener that asks for reachable() gets a new search
// and not the old cells.
void AreaView::invalidate_nav() {
  _reach_valid = false;
  layout_changed.emit();
}

// Tests the cells under a square centred 3 px above the point; one reachable cell is enough to be
// free. At (40, 56) with radius 5 the square spans 35 to 45 and 48 to 58, which is cell (2, 3)
// alone.
bool AreaView::is_boxed_in(Vec2 point, float radius) {
  const Vec2 centre = point + Vec2{0.0f, -3.0f};
  const Cell a = world_to_tile(centre - Vec2{radius, radius});
  const Cell b = world_to_tile(centre + Vec2{radius, radius});
  const CellSet& reach = reachable();
  for (int64_t y = a.y; y <= b.y; ++y)
    for (int64_t x = a.x; x <= b.x; ++x)
      if (reach.contains({x, y})) return false;
  return true;
}

// This search ignores solidity, so it can pass through walls to find a way out of them. Exit cells
// are passed over as landing spots. If nothing suitable is found, the default spawn is the answer.
Vec2 AreaView::rescue_point(Vec2 point) {
  const CellSet& reach = reachable();
  const CellSet exits = exit_cells();
  CellSet seen(width(), height());
  std::vector<Cell> queue;
  const Cell start = world_to_tile(point);
  queue.push_back(start);
  seen.insert(start);
  for (size_t head = 0; head < queue.size(); ++head) {
    const Cell c = queue[head];
    if (reach.contains(c) && !exits.contains(c)) return tile_to_world(c) + Vec2{0.0f, 4.0f};
    for (Cell d : DIRS) {
      const Cell n = c + d;
      if (seen.insert(n)) queue.push_back(n);
    }
  }
  return tile_to_world(Cell(def.spawn("default"))) + Vec2{0.0f, 6.0f};
}

// A cell in both lists counts as placed. The first test looks for a cell that was reachable, is
// not covered by the placement, and can no longer be reached.
bool AreaView::placement_cuts_off(const std::vector<Cell>& cells, const std::vector<Cell>& freed) {
  CellSet given(width(), height());
  for (Cell c : cells) given.insert(c);
  std::vector<Cell> free_only;
  for (Cell c : freed)
    if (std::find(cells.begin(), cells.end(), c) == cells.end()) free_only.push_back(c);
  const CellSet before = reachable();
  const CellSet after = reachable(cells, free_only);
  for (Cell c : before.cells())
    if (!given.contains(c) && !after.contains(c)) return true;
  // Catches a split the first test misses: with an exit at each end of a corridor, blocking its
  // middle leaves both halves reachable, but one region becomes two.
  return component_count(after) > component_count(before);
}

// Each cell not yet seen starts a new region and floods it whole, so later cells of that region
// are skipped. Two cells touching only at a corner count as 2; an empty set gives 0.
int AreaView::component_count(const CellSet& cells) {
  CellSet seen(cells.width(), cells.height());
  std::vector<Cell> queue;
  int count = 0;
  for (Cell start : cells.cells()) {
    if (!seen.insert(start)) continue;
    ++count;
    queue.clear();
    queue.push_back(start);
    for (size_t head = 0; head < queue.size(); ++head)
      for (Cell d : DIRS) {
        const Cell n = queue[head] + d;
        if (cells.contains(n) && seen.insert(n)) queue.push_back(n);
      }
  }
  return count;
}

}  // namespace tw
