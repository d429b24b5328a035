#pragma once
// One loaded area: its layout painted through its legend onto tile layers, the grid of solid
// cells from every source, conversions between cells and pixels, and the reachability
// questions of the player, the animals and decorating (where can one walk from the exits,
// is a point boxed in, where is the nearest free spot, would a placement cut the area up).
#include <memory>
#include <string>
#include <vector>

#include "core/defs/area.hpp"
#include "core/signal.hpp"
#include "engine/math.hpp"
#include "engine/scene/node2d.hpp"
#include "world/cell_set.hpp"

namespace tw {

class AnimalPen;
class AreaDressing;
class CanvasLayer;
class FarmPlots;
class ObstaclesView;
class RoomObjects;
class SpotsView;
class StaticBody;
class TileLayer;
struct GameServices;

class AreaView : public Node2D {
 public:
  static constexpr int TILE = 16;
  // Every search takes neighbours in this order: right, left, down, up.
  static constexpr Cell DIRS[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  // A bad data file never makes a grid larger than this a side.
  static constexpr int64_t MAX_SIDE = 256;

  // Depths inside an area, back to front.
  static constexpr int DEPTH_GROUND = -10;
  static constexpr int DEPTH_DECOR = -8;
  static constexpr int DEPTH_POND = -6;
  static constexpr int DEPTH_FLOOR_ITEMS = -5;
  static constexpr int DEPTH_EFFECTS = 5;
  static constexpr int GLOW_LAYER = 1;

  explicit AreaView(GameServices& services);
  ~AreaView() override;

  // Builds the area of that key (an unknown key gives an empty, solid 1 x 1 area).
  virtual void setup(const std::string& area_key);
  bool is_set_up() const { return _set_up; }

  std::string key;
  AreaDefinition def;

  // Drawing layers, back to front.
  Node2D* ground_holder = nullptr;
  TileLayer* ground = nullptr;
  TileLayer* blockers = nullptr;
  TileLayer* features = nullptr;
  Node2D* decor = nullptr;
  Node2D* floor_items = nullptr;
  Node2D* entities = nullptr;  // sorted by y
  CanvasLayer* glows = nullptr;

  // Solid cells that the hosted views keep (obstacles; furniture of the object layer) and
  // the features build; each change goes with invalidate_nav().
  CellSet feature_cells;
  CellSet obstacle_solid;
  CellSet furniture_solid;

  // The hosted views the area's record calls for (null otherwise).
  FarmPlots* farm_view = nullptr;
  ObstaclesView* obstacles_view = nullptr;
  RoomObjects* room_objects = nullptr;
  SpotsView* spots_view = nullptr;
  // The pen and pond animals and the fox, on an area whose record has a "pen_rect".
  AnimalPen* pen = nullptr;
  // Structures, boards, exits, features, glows and wildlife (made in setup).
  std::unique_ptr<AreaDressing> dressing;
  // Light from furniture: glows that the next furniture sync clears; lamp posts' glows stay.
  void add_dynamic_glow(Vec2 point, float strength = 1.0f);
  void clear_dynamic_glows();

  // Paints the layout again with the room's current styles.
  void paint_tiles();
  // A structure's or a board's rectangle (in cells): a solid box on the world layer and
  // solid cells that stay across repaints.
  void add_blocker_rect(const Rect2i& cells);

  int64_t width() const { return def.size.x; }
  int64_t height() const { return def.size.y; }
  bool is_indoor() const { return def.kind == "indoor"; }
  Rect2 bounds() const;
  static Vec2 tile_to_world(Cell cell);
  static Cell world_to_tile(Vec2 point);
  bool in_grid(Cell cell) const { return cell.x >= 0 && cell.y >= 0 && cell.x < width() && cell.y < height(); }
  bool is_solid(Cell cell) const;

  // Every cell of every exit, whatever the exit requires.
  CellSet exit_cells() const;
  // Where the walkable region is searched from: the cells of the exits the world lets one
  // use, else the default spawn.
  std::vector<Cell> anchor_cells() const;

  // The cells reachable from the anchors; kept until the layout or the world changes.
  const CellSet& reachable();
  // The same search with cells made solid or freed (never kept).
  CellSet reachable(const std::vector<Cell>& extra_solid, const std::vector<Cell>& extra_free);
  // Marks the kept reachable set stale and tells listeners the layout changed.
  void invalidate_nav();
  bool nav_valid() const { return _reach_valid; }

  // True when no cell under a body of `radius` at `point` is reachable.
  bool is_boxed_in(Vec2 point, float radius = 5.0f);
  // The nearest reachable non-exit spot by search steps from the point.
  Vec2 rescue_point(Vec2 point);
  // Whether making `cells` solid (and freeing `freed`) would cut off any walkable cell or
  // split the walkable region.
  bool placement_cuts_off(const std::vector<Cell>& cells, const std::vector<Cell>& freed = {});
  // Regions of 4-connected cells.
  static int component_count(const CellSet& cells);

  Signal<const Json&> exit_entered;
  Signal<> layout_changed;

 private:
  CellSet search(const std::vector<uint8_t>& blocked) const;
  std::vector<uint8_t> blocked_grid(const CellSet* extra_solid, const CellSet* extra_free) const;

  GameServices& _services;
  bool _set_up = false;
  CellSet _painted;
  CellSet _blocker_cells;
  CellSet _reach;
  bool _reach_valid = false;
  ConnectionScope _links;
};

}  // namespace tw
