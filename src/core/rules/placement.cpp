/*
 * Decides whether something fits on the tiles of an area, by turning structures, buildings,
 * furniture and obstacles into rectangles and testing them for overlap. validate_placement judges
 * furniture: wall pieces by the wall row, garden pieces through garden_blocked, and the rest by
 * its own tests. garden_blocked also serves tilling, trees, buildings and animals. The first test
 * that fails gives the error code, so the order of the tests decides which code a caller sees.
 */
#include <algorithm>
#include <optional>

#include "core/rules/game_rules.hpp"
#include "core/rules/rules_data.hpp"

namespace tw {

using namespace rules_detail;

namespace {

bool feature_set(const Json& features, const std::string& id) {
  return to_bool(jget(features, id), false);
}

// The x-th character of a layout row, counting UTF-8 sequences as one character.
std::optional<std::string> row_char(const std::string& row, int64_t x) {
  if (x < 0) return std::nullopt;
  size_t i = 0;
  int64_t n = 0;
  while (i < row.size()) {
    size_t len = 1;
    unsigned char c = static_cast<unsigned char>(row[i]);
    // The lead byte tells the sequence length: 0xE2 lies in 0xE0 to 0xEF and so starts a 3-byte
    // character.
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    len = std::min(len, row.size() - i);
    if (n == x) return row.substr(i, len);
    i += len;
    ++n;
  }
  return std::nullopt;
}

// The cell's layout character; none outside the layout rows or past the row's end.
std::optional<std::string> layout_char(const Json& raw, int64_t x, int64_t y) {
  const Json& layout = jarr(raw, "layout");
  if (y < 0 || y >= static_cast<int64_t>(layout.size())) return std::nullopt;
  return row_char(to_str(layout[static_cast<size_t>(y)]), x);
}

// Solid when its legend entry says so; a character without an entry counts as solid.
bool char_solid(const Json& raw, const std::string& ch) {
  const Json& entry = jget(jobj(raw, "legend"), ch);
  if (!entry.is_object()) return true;
  return jbool(entry, "solid", false);
}

Rect placement_rect_of(const Json& raw) {
  const Json& pr = jget(raw, "placement_rect");
  // With no usable rectangle these values give width 0 and height 0, which inside_placement
  // refuses for everything.
  int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  if (pr.is_array() && pr.size() >= 4) {
    x0 = tile_coord(pr[0]);
    y0 = tile_coord(pr[1]);
    x1 = tile_coord(pr[2], -1);
    y1 = tile_coord(pr[3], -1);
  }
  // The corners are inclusive: [2, 3, 10, 8] becomes x 2, y 3, width 9, height 6.
  return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// r lies wholly inside the inclusive-corner placement rectangle.
bool inside_placement(const Json& raw, const Rect& r) {
  Rect p = placement_rect_of(raw);
  if (p.empty()) return false;
  return r.x >= p.x && r.y >= p.y && r.x + r.w <= p.x + p.w && r.y + r.h <= p.y + p.h;
}

Rect footprint_rect(const FurnitureDefinition& def, int64_t x, int64_t y, int64_t rot) {
  Vec2i fp = def.footprint(rot);
  // Sizes come from data: keep x + w inside 64 bits like every other rectangle here.
  return Rect{x, y, clamp_coord(fp.x), clamp_coord(fp.y)};
}

// The object's footprint; none when its type is unknown.
std::optional<Rect> object_rect(const GameData& gd, const Json& obj, const FurnitureDefinition** def_out) {
  const FurnitureDefinition* def = find_furniture(gd, jstr(obj, "type"));
  if (!def) return std::nullopt;
  if (def_out) *def_out = def;
  return footprint_rect(*def, tile_coord(jget(obj, "x")), tile_coord(jget(obj, "y")),
                        jint(obj, "rot", 0));
}

// A null field means the list elements are the rectangles themselves. Elements without a valid
// rectangle block nothing.
bool overlaps_any_list_rect(const Json& raw, const char* key, const char* field, const Rect& r,
                            int64_t grow) {
  for (const Json& e : jarr(raw, key)) {
    auto rect = Rect::from_list(field ? jget(e, field) : e);
    if (rect && r.overlaps(rect->grown(grow))) return true;
  }
  return false;
}

Rect interactable_rect(const Json& it, int64_t extra_rows) {
  return Rect{tile_coord(jget(it, "x")), tile_coord(jget(it, "y")), tile_coord(jget(it, "w"), 1),
              tile_coord(jget(it, "h"), 1) + extra_rows};
}

// Caller rectangles may come from payloads: keep their sums in range.
Rect clamp_rect(const Rect& r) {
  return Rect{clamp_coord(r.x), clamp_coord(r.y), clamp_coord(r.w), clamp_coord(r.h)};
}

bool cell_id_in(const std::vector<int64_t>& ids, const Rect& r) {
  for (int64_t id : ids)
    if (r.contains(GameRules::cell_xy(id))) return true;
  return false;
}

}  // namespace

// Ids are unique only for x from 0 to 99: (5, 12) gives 1205 and back, while (100, 0) would give
// 100, the id of (0, 1).
int64_t GameRules::cell_id(int64_t x, int64_t y) { return y * 100 + x; }

Cell GameRules::cell_xy(int64_t id) { return Cell{id % 100, id / 100}; }

Cell GameRules::building_origin(const Json& fs, const Json& building_pos) {
  const Json& moved = jget(building_pos, jstr(fs, "feature"));
  // A moved position counts only as a list of exactly two numbers; anything else leaves the
  // building where the area file puts it.
  if (moved.is_array() && moved.size() == 2 && moved[0].is_number() && moved[1].is_number())
    return Cell{tile_coord(moved[0]), tile_coord(moved[1])};
  return Cell{tile_coord(jget(fs, "x")), tile_coord(jget(fs, "y"))};
}

Rect GameRules::building_rect(const Json& fs, const Json& building_pos) {
  const int64_t fx = tile_coord(jget(fs, "x")), fy = tile_coord(jget(fs, "y"));
  Rect s = Rect::from_list(jget(fs, "solid"))
               .value_or(Rect{fx, fy, tile_coord(jget(fs, "w"), 1), tile_coord(jget(fs, "h"), 1)});
  Cell o = building_origin(fs, building_pos);
  // The solid part is given in area coordinates for the unmoved building, so it shifts by the same
  // distance: a building at (10, 5) with solid [11, 6, 2, 2], moved to (20, 5), blocks [21, 6, 2,
  // 2].
  s.x += o.x - fx;
  s.y += o.y - fy;
  return s;
}

std::string GameRules::legend_tile(const Json& raw, int64_t x, int64_t y) {
  auto ch = layout_char(raw, x, y);
  if (!ch) return "";
  return jstr(jget(jobj(raw, "legend"), *ch), "tile", "");
}

Rect GameRules::obstacle_rect(const GameData& gd, const Json& ob) {
  const Json& type = find_obstacle_type(gd, jstr(ob, "type"));
  // The record's own size goes before the type's, for width and height separately; with neither,
  // it is 1 tile.
  const int64_t w = jhas(ob, "w") ? tile_coord(jget(ob, "w"), 1) : tile_coord(jget(type, "w"), 1);
  const int64_t h = jhas(ob, "h") ? tile_coord(jget(ob, "h"), 1) : tile_coord(jget(type, "h"), 1);
  return Rect{tile_coord(jget(ob, "x")), tile_coord(jget(ob, "y")), w, h};
}

std::string GameRules::garden_blocked(const GameData& gd, const Json& raw, const GardenState& g,
                                      const Rect& r_in, const std::string& purpose,
                                      const std::string& ignore) {
  const Rect r = clamp_rect(r_in);
  // Must come before the loop, which visits the tiles of r one by one: fitting inside the
  // placement rectangle is what bounds its length.
  if (r.empty() || !inside_placement(raw, r)) return "cannot_place_here";
  for (int64_t y = r.y; y < r.y + r.h; ++y)
    for (int64_t x = r.x; x < r.x + r.w; ++x)
      if (legend_tile(raw, x, y) != "grass") return "cannot_place_here";

  // Exits keep a margin of one tile on all sides: an exit at [5, 9, 1, 1] blocks x 4 to 6 and y 8
  // to 10.
  if (overlaps_any_list_rect(raw, "exits", "rect", r, 1)) return "blocks_door";
  for (const auto& [name, cell] : jobj(raw, "spawns").items()) {
    (void)name;
    auto c = cell_from_list(cell);
    if (c && r.contains(*c)) return "blocks_door";
  }

  for (const Json& s : jarr(raw, "structures")) {
    auto solid = Rect::from_list(jget(s, "solid"));
    if (solid && r.overlaps(*solid)) return "space_taken";
  }
  for (const Json& it : jarr(raw, "interactables"))
    if (r.overlaps(interactable_rect(it, 1))) return "space_taken";
  if (auto pen = Rect::from_list(jget(raw, "pen_rect"))) {
    if (r.overlaps(feature_set(g.features, "fence") ? pen->grown(1) : *pen)) return "space_taken";
  }
  for (const Json& fs : jarr(raw, "feature_structures")) {
    const std::string feature = jstr(fs, "feature");
    if (!feature_set(g.features, feature)) continue;
    // A building being moved may overlap its own present place. The same argument is compared with
    // object ids further down.
    if (purpose == "building" && !ignore.empty() && feature == ignore) continue;
    if (r.overlaps(building_rect(fs, g.building_pos))) return "space_taken";
  }
  const Json& anchors = jobj(raw, "feature_anchors");
  if (feature_set(g.features, "flower_garden")) {
    for (const Json& cell : jarr(anchors, "flower_garden")) {
      auto c = cell_from_list(cell);
      if (c && r.contains(*c)) return "space_taken";
    }
  }
  if (feature_set(g.features, "picnic_corner")) {
    // Unlike the flower garden's list of cells, this anchor is one cell, the top left of the
    // blanket's footprint, or a single tile when the blanket is not defined.
    if (auto c = cell_from_list(jget(anchors, "picnic_corner"))) {
      const FurnitureDefinition* blanket = find_furniture(gd, "picnic_blanket");
      Rect pr = blanket ? footprint_rect(*blanket, c->x, c->y, 0) : Rect{c->x, c->y, 1, 1};
      if (r.overlaps(pr)) return "space_taken";
    }
  }
  for (const Json& obj : g.objects) {
    if (!ignore.empty() && jstr(obj, "id") == ignore) continue;
    const FurnitureDefinition* def = nullptr;
    auto fp = object_rect(gd, obj, &def);
    if (!fp) continue;
    // Furniture meets only pieces of its own layer, so a floor piece can lie under an object.
    // Tilling, trees and the other purposes are stopped by pieces of any layer.
    if ((purpose == "object" || purpose == "floor") && def->layer != purpose) continue;
    if (r.overlaps(*fp)) return "space_taken";
  }
  if (cell_id_in(g.tilled, r)) return purpose == "till" ? "already_tilled" : "space_taken";
  if (cell_id_in(g.crop_cells, r)) return "space_taken";
  for (const Json& spot : g.spots) {
    // Without this test a spot with missing coordinates would be read as tile (0, 0) and block it.
    if (!jget(spot, "x").is_number() || !jget(spot, "y").is_number()) continue;
    if (r.contains(Cell{tile_coord(jget(spot, "x")), tile_coord(jget(spot, "y"))})) return "space_taken";
  }
  for (const Json& ob : g.obstacles)
    if (r.overlaps(obstacle_rect(gd, ob))) return "space_taken";
  return "";
}

bool GameRules::garden_ring_clear(const GameData& gd, const Json& raw, const GardenState& g,
                                  const Rect& r_in) {
  const Rect r = clamp_rect(r_in);
  // Collects what can block the ring, then tests it tile by tile; r itself is not tested. The
  // rectangles are tighter than in garden_blocked: no extra row under interactables, no margin for
  // the fence, and floor furniture does not count.
  std::vector<Rect> taken;
  for (const Json& s : jarr(raw, "structures"))
    if (auto solid = Rect::from_list(jget(s, "solid"))) taken.push_back(*solid);
  for (const Json& it : jarr(raw, "interactables")) taken.push_back(interactable_rect(it, 0));
  if (auto pen = Rect::from_list(jget(raw, "pen_rect"))) taken.push_back(*pen);
  for (const Json& fs : jarr(raw, "feature_structures"))
    if (feature_set(g.features, jstr(fs, "feature"))) taken.push_back(building_rect(fs, g.building_pos));
  for (const Json& obj : g.objects) {
    const FurnitureDefinition* def = nullptr;
    auto fp = object_rect(gd, obj, &def);
    if (fp && def->layer == "object") taken.push_back(*fp);
  }
  for (const Json& ob : g.obstacles) taken.push_back(obstacle_rect(gd, ob));

  auto clear = [&](int64_t x, int64_t y) {
    const Cell c{x, y};
    auto ch = layout_char(raw, x, y);
    if (!ch) return false;
    const Json& entry = jget(jobj(raw, "legend"), *ch);
    if (jstr(entry, "tile", "").empty() || jbool(entry, "solid", false)) return false;
    for (const Rect& t : taken)
      if (t.contains(c)) return false;
    return true;
  };
  // Only the ring itself: the rows above and below, then the columns left and right.
  const Rect ring = r.grown(1);
  // For r = [4, 4, 2, 2] the ring is [3, 3, 4, 4]: 8 tiles in the two rows and 4 in the columns.
  // The columns leave out the corners, which the rows have covered.
  for (int64_t x = ring.x; x < ring.x + ring.w; ++x)
    if (!clear(x, ring.y) || !clear(x, ring.y + ring.h - 1)) return false;
  for (int64_t y = r.y; y < r.y + r.h; ++y)
    if (!clear(ring.x, y) || !clear(ring.x + ring.w - 1, y)) return false;
  return true;
}

std::string GameRules::animal_spot_error(const GameData& gd, const Json& raw, const GardenState& g,
                                         Cell cell) {
  // A cell in the pen is accepted without further tests; garden_blocked would refuse it, since it
  // counts the pen as taken.
  if (in_pen(raw, cell)) return "";
  return garden_blocked(gd, raw, g, Rect{cell.x, cell.y, 1, 1}, "animal");
}

bool GameRules::in_pen(const Json& raw, Cell cell) {
  auto pen = Rect::from_list(jget(raw, "pen_rect"));
  return pen && pen->contains(cell);
}

std::string GameRules::validate_placement(const GameData& gd, const AreaDefinition& area,
                                          const Json& objects, const std::string& type,
                                          int64_t x, int64_t y, int64_t rot,
                                          const std::string& exclude_id, const Json& features,
                                          const GardenState& garden) {
  const FurnitureDefinition* def = find_furniture(gd, type);
  if (!def) return "not_furniture";
  if (rot < 0 || rot > 3) return "bad_payload";
  const Json& raw = area_raw(area);
  const Rect me = footprint_rect(*def, clamp_coord(x), clamp_coord(y), rot);

  if (def->layer == "wall") {
    const int64_t wall_row = jint(raw, "wall_row", -1);
    const Json& range = jget(raw, "wall_x_range");
    // The defaults make an empty range, so an area without one takes no wall pieces. The ends are
    // inclusive: with [2, 9], a piece 3 wide fits at x 7 but not at 8.
    int64_t wx0 = 0, wx1 = -1;
    if (range.is_array() && range.size() >= 2) {
      wx0 = tile_coord(range[0]);
      wx1 = tile_coord(range[1], -1);
    }
    if (wall_row < 0 || me.y != wall_row || me.x < wx0 || me.x + me.w - 1 > wx1)
      return "cannot_place_here";
  } else {
    if (!inside_placement(raw, me)) return "cannot_place_here";
    // Outside a garden, floor pieces may cover exits and structures. In a garden, garden_blocked
    // tests both for floor pieces too.
    if (def->layer == "object") {
      if (overlaps_any_list_rect(raw, "exits", "rect", me, 0)) return "blocks_door";
      for (const Json& s : jarr(raw, "structures")) {
        auto solid = Rect::from_list(jget(s, "solid"));
        if (solid && me.overlaps(*solid)) return "space_taken";
      }
    }
    if (jbool(raw, "garden", false)) {
      // The list passed in objects replaces the garden's own, while features only fill in when the
      // garden brings none. This needs a copy, because garden is const and belongs to the caller.
      GardenState g2 = garden;
      g2.objects = objects.is_array() ? objects : Json::array();
      if (g2.features.empty()) g2.features = features.is_object() ? features : Json::object();
      return garden_blocked(gd, raw, g2, me, def->layer, exclude_id);
    }
    for (const Json& fs : jarr(raw, "feature_structures")) {
      if (!feature_set(features, jstr(fs, "feature"))) continue;
      auto solid = Rect::from_list(jget(fs, "solid"));
      if (solid && me.overlaps(*solid)) return "space_taken";
    }
  }

  if (!objects.is_array()) return "";
  for (const Json& obj : objects) {
    if (!exclude_id.empty() && jstr(obj, "id") == exclude_id) continue;
    const FurnitureDefinition* other = nullptr;
    auto fp = object_rect(gd, obj, &other);
    // Layers do not collide with each other, and pieces of unknown type take no space.
    if (!fp || other->layer != def->layer) continue;
    if (me.overlaps(*fp)) return "space_taken";
  }
  return "";
}

bool GameRules::tile_free(const GameData& gd, const Json& raw, const Json& objects, int64_t x,
                          int64_t y) {
  if (x < 0 || y < 0) return false;
  auto ch = layout_char(raw, x, y);
  if (!ch || char_solid(raw, *ch)) return false;
  if (objects.is_array()) {
    for (const Json& obj : objects) {
      const FurnitureDefinition* def = nullptr;
      auto fp = object_rect(gd, obj, &def);
      // Only object-layer furniture takes a tile; floor and wall pieces leave it free.
      if (fp && def->layer == "object" && fp->contains(Cell{x, y})) return false;
    }
  }
  return true;
}

bool GameRules::spot_reachable(const GameData& gd, const Json& raw, const Json& objects, int64_t x,
                               int64_t y) {
  x = clamp_coord(x);
  y = clamp_coord(y);
  auto ch = layout_char(raw, x, y);
  // A walkable tile must be free itself, with no look at its neighbours. A solid or off-layout one
  // counts as reachable when a tile directly beside, above or below it is free.
  if (ch && !char_solid(raw, *ch)) return tile_free(gd, raw, objects, x, y);
  static const Cell kNeighbours[] = {{0, 1}, {-1, 0}, {1, 0}, {0, -1}};
  for (const Cell& d : kNeighbours)
    if (tile_free(gd, raw, objects, x + d.x, y + d.y)) return true;
  return false;
}

}  // namespace tw
