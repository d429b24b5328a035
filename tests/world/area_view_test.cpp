/*
 * Checks how an AreaView turns an area document into painted cells, solid cells and a set of
 * reachable cells. Tests build an Area from a small text layout, load a world where exits or rooms
 * depend on it, and then call load() to set up the view. The reachable set is kept between calls:
 * world patches and invalidate_nav() make it stale, while writing to the solid sets directly does
 * not. Rescue points and placement checks are tested on top of that same set.
 */
#include "world/area_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/tile_layer.hpp"
#include "support/world_fixture.hpp"

namespace tw {
namespace {

using test::area_doc;
using test::WorldFixture;

// Bundles a fixture that holds one area with the view made from it. The view hangs under the
// fixture's scene root, so the pointer is borrowed and stays null until load().
struct Area {
  std::string id;
  WorldFixture f;
  AreaView* view = nullptr;
  // id has to be declared before f, because members are initialised in declaration order and f
  // uses id as the key of its area map.
  explicit Area(const Json& doc) : id(jstr(doc, "id")), f({{id, doc}}) {}
  // Kept apart from the constructor so that a test can first load a world or install a log sink.
  // setup() runs after the view has joined the tree.
  AreaView& load() {
    view = f.h.root()->make_child<AreaView>(f.services);
    view->setup(id);
    return *view;
  }
};

TEST(AreaView, PaintsTheLayoutThroughItsLegendWithSolidDefaultsForWhatIsMissing) {
  // Row 1 is short, row 2 uses a character the legend lacks, rows 3 and 4 are missing.
  Json doc = area_doc("bedroom", {"#..g", "#.", "#?.h"});
  // The declared size of 4 x 5 is larger than the text layout, which forces the view to fill in
  // cells that the rows don't supply.
  doc["width"] = 4;
  doc["height"] = 5;
  Area a(doc);
  AreaView& v = a.load();
  EXPECT_EQ(v.name(), "Area_bedroom");

  struct Case {
    Cell cell;
    bool solid;
    bool on_blockers;  // else drawn on the ground layer
    Cell atlas;
  };
  const Case cases[] = {
      {{0, 0}, true, true, {12, 2}},    // wall_top
      {{1, 0}, false, false, {4, 1}},   // $floor: the default floor_wood
      {{2, 1}, true, true, {12, 2}},    // past a short row's end: "#"
      {{1, 2}, true, true, {0, 0}},     // a character the legend lacks: solid void
      {{3, 2}, true, true, {14, 0}},    // hedge, with grass beneath it
      {{2, 4}, true, true, {12, 2}},    // a missing row reads all "#"
      {{4, 0}, true, false, {0, 0}},    // outside the area
      {{-1, -1}, true, false, {0, 0}},  // outside the area
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cell.x) + "," + std::to_string(c.cell.y));
    // Solidity is checked before the grid test, because cells outside the area must also count as
    // solid. They have no tile, so the layer checks are skipped for them.
    EXPECT_EQ(v.is_solid(c.cell), c.solid);
    const TileLayer* layer = c.on_blockers ? v.blockers : v.ground;
    if (!v.in_grid(c.cell)) continue;
    ASSERT_TRUE(layer->has_cell(c.cell));
    EXPECT_EQ(layer->cell(c.cell).ax, c.atlas.x);
    EXPECT_EQ(layer->cell(c.cell).ay, c.atlas.y);
    EXPECT_EQ(layer->is_solid(c.cell), c.on_blockers) << "only the blockers collide";
  }
  EXPECT_TRUE(v.ground->has_cell({3, 2})) << "grass shows through beneath a hedge";
  EXPECT_FALSE(v.ground->has_cell({0, 0})) << "a wall has nothing beneath it";
}

// Plain truncation would put -1 / 16 into cell 0, whereas flooring gives -1. The way back returns
// the cell's centre: 2 * 16 + 8 = 40 and 3 * 16 + 8 = 56.
TEST(AreaView, WorldToTileFloorsTowardMinusInfinity) {
  EXPECT_EQ(AreaView::world_to_tile({-1, -1}), Cell(-1, -1));
  EXPECT_EQ(AreaView::world_to_tile({-16, 15.9f}), Cell(-1, 0));
  EXPECT_EQ(AreaView::world_to_tile({16, 31.99f}), Cell(1, 1));
  EXPECT_EQ(AreaView::tile_to_world({2, 3}), Vec2(40, 56));
}

// Each dimension is held to the range 1 to 256 on its own, so -3 and 0 both become 1 and 100000
// becomes 256.
TEST(AreaView, AnAreaSizeOutOfAllReasonIsClampedWithAWarning) {
  struct Case {
    int64_t width, height, want_w, want_h;
  };
  for (const Case& c : {Case{-3, 5, 1, 5}, Case{100000, 0, 256, 1}, Case{40, 24, 40, 24}}) {
    Json doc = area_doc("farm", {"...."}, {}, "outdoor");
    doc["width"] = c.width;
    doc["height"] = c.height;
    Area a(doc);
    std::vector<std::string> warnings;
    auto old = log::set_sink([&](log::Level l, const std::string& m) {
      if (l == log::Level::Warning) warnings.push_back(m);
    });
    AreaView& v = a.load();
    log::set_sink(old);
    EXPECT_EQ(v.width(), c.want_w) << c.width;
    EXPECT_EQ(v.height(), c.want_h) << c.height;
    EXPECT_EQ(v.bounds(), Rect2(0, 0, float(c.want_w * 16), float(c.want_h * 16)));
    // Each clamped dimension adds one warning: one for -3 x 5, two for 100000 x 0 and none for 40
    // x 24.
    EXPECT_EQ(warnings.size(), size_t(c.width != c.want_w) + size_t(c.height != c.want_h));
    EXPECT_EQ(a.f.data.area("farm")->size.x, c.width) << "the definition keeps what the file says";
  }
}

// The patches reach the view without another load(), so the repaint is driven by the change in the
// room's record.
TEST(AreaView, ARoomRestyleRepaintsFloorAndWallsAndKeepsBlockedCellsSolid) {
  Area a(area_doc("kitchen", {"WWWW", "WWWW", "W..W", "####"}));
  a.f.load_world({}, {{"kitchen", {{"unlocked", true}}}});
  AreaView& v = a.load();
  // This cell is open floor in the layout and solid only through the added rectangle. A repaint
  // that replayed nothing but the layout would open it again.
  v.add_blocker_rect({1, 2, 1, 1});
  EXPECT_EQ(v.ground->cell({2, 2}).ax, 4) << "floor_wood";
  EXPECT_EQ(v.blockers->cell({0, 1}).ax, 12) << "wall_cream_upper in rows 0 and 1";
  EXPECT_EQ(v.blockers->cell({0, 2}).ax, 13) << "wall_cream_lower from row 2";
  EXPECT_TRUE(v.is_solid({1, 2}));

  ASSERT_TRUE(a.f.world.apply_patch({{"rooms", {{"kitchen", {{"unlocked", true}, {"floor", "floor_stone"}}}}}}));
  EXPECT_EQ(v.ground->cell({2, 2}).ax, 10) << "floor_stone after the restyle";
  EXPECT_TRUE(v.is_solid({1, 2})) << "a structure's cells survive the repaint";
  EXPECT_FALSE(v.is_solid({2, 2}));

  // An empty style counts as none.
  ASSERT_TRUE(a.f.world.apply_patch({{"rooms", {{"kitchen", {{"unlocked", true}, {"floor", ""}}}}}}));
  EXPECT_EQ(v.ground->cell({2, 2}).ax, 4);
}

// Two halves joined by nothing; the right half's exit needs an unlock.
Json split_area() {
  // Each half is 2 x 2 open cells, columns 1 and 2 on the left and 4 and 5 on the right, with a
  // wall in column 3. The default spawn lies in the left half.
  Json exits = Json::array({{{"rect", {1, 1, 1, 1}}, {"to", "kitchen"}, {"spawn", "default"}},
                            {{"rect", {5, 1, 1, 1}}, {"to", "attic"}, {"requires_unlock", "attic_door"}}});
  return area_doc("bedroom", {"#######", "#..#..#", "#..#..#", "#######"},
                  {{"exits", exits}, {"spawns", {{"default", {1, 2}}}}});
}

// The search starts from the exits that can be used, so a locked one adds nothing: 4 cells before
// the unlock and 8 after it. The default spawn isn't among the anchors while a usable exit exists.
TEST(AreaView, AnExitThatNeedsAnUnlockStartsTheSearchOnceTheWorldHoldsIt) {
  Area a(split_area());
  a.f.load_world();
  AreaView& v = a.load();
  EXPECT_EQ(v.anchor_cells(), std::vector<Cell>{Cell(1, 1)});
  EXPECT_EQ(v.reachable().size(), 4u);
  EXPECT_FALSE(v.reachable().contains({5, 2}));
  EXPECT_EQ(v.exit_cells().size(), 2u) << "every exit, whatever it needs";

  int layout_signals = 0;
  // The scope is declared after the counter and is therefore destroyed before it, which matters
  // because the lambda holds a reference to the counter.
  ConnectionScope scope;
  v.layout_changed.connect(scope, [&] { ++layout_signals; });
  ASSERT_TRUE(a.f.world.apply_patch({{"world", {{"id", "w1"}, {"unlocks", Json::array({"attic_door"})}}}}));
  EXPECT_EQ(v.anchor_cells(), (std::vector<Cell>{Cell(1, 1), Cell(5, 1)}));
  EXPECT_EQ(v.reachable().size(), 8u) << "the kept set went stale with the world record";
  EXPECT_TRUE(v.reachable().contains({5, 2}));
  EXPECT_EQ(layout_signals, 0) << "no repaint and no layout signal";
}

// The first argument of reachable() lists extra blocked cells and the second lists cells to treat
// as free. Such a query is worked out for the caller and leaves the kept set untouched.
TEST(AreaView, TheKeptReachableSetChangesOnlyWhenTheNavigationIsInvalidated) {
  Area a(split_area());
  a.f.load_world();
  AreaView& v = a.load();
  ASSERT_TRUE(v.reachable().contains({2, 2}));
  const CellSet custom = v.reachable({Cell(2, 2)}, {});
  EXPECT_FALSE(custom.contains({2, 2}));
  EXPECT_TRUE(v.reachable().contains({2, 2})) << "a custom query is never kept";

  // Writing to obstacle_solid doesn't refresh anything by itself. Code that changes these sets has
  // to call invalidate_nav(), which also sends layout_changed once.
  v.obstacle_solid.insert({2, 2});
  EXPECT_TRUE(v.reachable().contains({2, 2})) << "still the kept set";
  int layout_signals = 0;
  ConnectionScope scope;
  v.layout_changed.connect(scope, [&] { ++layout_signals; });
  v.invalidate_nav();
  EXPECT_EQ(layout_signals, 1);
  EXPECT_FALSE(v.reachable().contains({2, 2}));

  // Extra free cells free only what furniture blocks.
  v.furniture_solid.insert({1, 2});
  v.invalidate_nav();
  EXPECT_FALSE(v.reachable().contains({1, 2}));
  EXPECT_TRUE(v.reachable({}, {Cell(1, 2), Cell(2, 2), Cell(3, 2)}).contains({1, 2}));
  EXPECT_FALSE(v.reachable({}, {Cell(2, 2)}).contains({2, 2})) << "an obstacle stays";
  EXPECT_FALSE(v.reachable({}, {Cell(3, 2)}).contains({3, 2})) << "a painted wall stays";
}

// The only exit needs a feature that the world lacks, so the default spawn becomes the anchor. It
// lies in the wall at (0, 0), and a search from a solid cell finds nothing.
TEST(AreaView, ASolidDefaultSpawnWithoutUsableExitsLeavesNothingReachable) {
  Json exits = Json::array({{{"rect", {2, 1, 1, 1}}, {"to", "attic"}, {"requires_feature", "second_floor"}}});
  Area a(area_doc("bedroom", {"#####", "#...#", "#####"}, {{"exits", exits}, {"spawns", {{"default", {0, 0}}}}}));
  a.f.load_world();
  AreaView& v = a.load();
  EXPECT_EQ(v.anchor_cells(), std::vector<Cell>{Cell(0, 0)});
  EXPECT_TRUE(v.reachable().empty());
  // The point falls in cell (2, 1), which is open floor. It still counts as boxed in because no
  // reachable cell exists.
  EXPECT_TRUE(v.is_boxed_in({40, 30}));
  // Cell (0, 0) has its centre at (8, 8), so the result is (8, 14). This fallback adds 6 pixels,
  // where a rescue to a reachable cell adds 4.
  EXPECT_EQ(v.rescue_point({40, 30}), Vec2(8, 14)) << "the default spawn's centre + (0, 6)";
}

TEST(AreaView, TheRescuePointIsTheNearestReachableNonExitCellTiesInRightLeftDownUpOrder) {
  // A solid block in the middle of open floor with an exit above it; each case adds
  // obstacles around the block.
  struct Case {
    const char* name;
    std::vector<Cell> extra_solid;  // obstacles
    Cell start;
    Cell want;
  };
  // Distance counts steps between neighbouring cells, and solid cells don't stop the search. In
  // the fourth case (6, 3) is 3 steps away, as are (5, 2) and (5, 4), and it comes first because
  // right is tried first. By straight-line distance the other two would be nearer.
  const Case cases[] = {
      {"right wins a tie with left", {}, {3, 3}, {5, 3}},
      {"left wins a tie with down", {{5, 3}}, {3, 3}, {1, 3}},
      {"down wins a tie with up", {{5, 3}, {1, 3}}, {3, 3}, {3, 5}},
      {"an exit cell is passed over", {{5, 3}, {1, 3}, {3, 5}}, {3, 3}, {6, 3}},
      {"from outside the area", {}, {-1, 2}, {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json exits = Json::array({{{"rect", {3, 1, 1, 1}}, {"to", "kitchen"}}});
    //                         0123456
    Area a(area_doc("bedroom", {".......",  //
                                ".......",  //
                                "..###..",  //
                                "..###..",  //
                                "..###..",  //
                                ".......",  //
                                "......."},
                    {{"exits", exits}, {"spawns", {{"default", {0, 6}}}}}));
    a.f.load_world();
    AreaView& v = a.load();
    for (Cell s : c.extra_solid) v.obstacle_solid.insert(s);
    v.invalidate_nav();
    EXPECT_EQ(AreaView::world_to_tile(v.rescue_point(AreaView::tile_to_world(c.start))), c.want);
    // The point lies 4 pixels below the cell's centre: for (5, 3) that is (88, 56) + (0, 4) = (88,
    // 60).
    EXPECT_EQ(v.rescue_point(AreaView::tile_to_world(c.start)), AreaView::tile_to_world(c.want) + Vec2(0, 4));
  }
}

TEST(AreaView, APlacementCutsOffWhenItStrandsACellOrSplitsTheWalkableRegion) {
  // Exits at both ends of a corridor with a side pocket.
  Json exits = Json::array({{{"rect", {0, 1, 1, 1}}, {"to", "kitchen"}}, {{"rect", {6, 1, 1, 1}}, {"to", "farm"}}});
  //                                      0123456
  Area a(area_doc("living_room", {"#######",  //
                                  ".......",  //
                                  "###.###",  //
                                  "###.###",  //
                                  "#######"},
                  {{"exits", exits}}));
  a.f.load_world();
  AreaView& v = a.load();
  // The corridor has 7 cells and the pocket 2.
  ASSERT_EQ(v.reachable().size(), 9u);
  struct Case {
    const char* name;
    std::vector<Cell> cells, freed;
    bool cuts;
  };
  // Blocking (2, 1) strands no cell, since both sides keep an exit, but it splits the region in
  // two. Blocking (3, 2) cuts off (3, 3) behind it, while blocking (3, 3) itself leaves nothing
  // behind. A cell both freed and placed counts as blocked.
  const Case cases[] = {
      {"sealing one exit's side from the other's", {{2, 1}}, {}, true},
      {"sealing the pocket strands its cell", {{3, 2}}, {}, true},
      {"filling the pocket's end strands nothing", {{3, 3}}, {}, false},
      {"a freed cell that is also placed is still placed", {{2, 1}}, {{2, 1}}, true},
      {"nothing placed", {}, {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(v.placement_cuts_off(c.cells, c.freed), c.cuts) << c.name;
  EXPECT_EQ(v.reachable().size(), 9u) << "the checks leave the kept set alone";
}

// (1, 1) and (2, 1) share an edge and form one component, while (0, 0) and (3, 3) stand alone,
// which makes 3. An empty set has 0.
TEST(AreaView, ComponentsAreCountedByFourNeighbours) {
  CellSet s(4, 4);
  for (Cell c : {Cell(0, 0), Cell(1, 1), Cell(2, 1), Cell(3, 3)}) s.insert(c);
  EXPECT_EQ(AreaView::component_count(s), 3) << "a diagonal does not join";
  EXPECT_EQ(AreaView::component_count(CellSet(4, 4)), 0);
}

}  // namespace
}  // namespace tw
