/*
 * Pins down where things may be placed in gardens and rooms, which reason a refusal gives, and
 * which reason wins when several apply. Placement checks answer with a reason string, where an
 * empty string means the spot is allowed; the ring, pen, tile and reachability checks answer with
 * a bool. Each test builds a small in-memory catalogue, reads an area fixture and passes both to
 * static GameRules functions, so no state is carried from one test to the next. Expected values
 * depend on the exact coordinates in the fixtures and in the shared busy garden, so moving one
 * thing there can change the answers of several tables.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/rules/game_rules.hpp"
#include "rules_test_data.hpp"

using tw::Cell;
using tw::GameRules;
using tw::GardenState;
using tw::Json;
using tw::Rect;

namespace {

// Leaves fields out on purpose so that the defaults are exercised: a piece without "w" or "h" is
// one cell in that direction, and one without "layer" behaves as an object-layer piece. The table
// is wider than it is high, which is what makes rotation visible in the room tests.
std::unique_ptr<tw::GameData> catalogue() {
  Json furniture = {{"furniture",
                     {{"chair", Json::object()},
                      {"table", {{"w", 2}}},
                      {"rug", {{"w", 2}, {"layer", "floor"}}},
                      {"painting", {{"w", 2}, {"layer", "wall"}}},
                      {"picnic_blanket", {{"w", 2}, {"h", 2}, {"layer", "floor"}}}}}};
  // The rock carries no size and therefore covers one cell, while the log covers two cells side by
  // side.
  Json obstacles = {{"obstacles", {{"rock", Json::object()}, {"log", {{"w", 2}, {"h", 1}}}}}};
  return tw::test::make_data({{"data/furniture/furniture.json", furniture}, {"data/world/obstacles.json", obstacles}});
}

// The farm with a board at (3,1), the house at (7..9, 1..2), an exit at (0, 4..5), the spawn
// at (5,1), the pen at (2..4, 6..7) and buildings barn (solid 7..8, 6) and coop (10,7).
GardenState busy_garden() {
  // Features stay empty here, so barn, coop and the other buildable parts block nothing until a
  // case switches them on.
  GardenState g;
  // The rug is two wide and covers (2,8) and (3,8). The last piece has a type the catalogue lacks,
  // which lets the tests show that unknown furniture does not block.
  g.objects = Json::parse(R"([
      {"id": "rug1", "type": "rug", "x": 2, "y": 8},
      {"id": "chair1", "type": "chair", "x": 6, "y": 8},
      {"id": "ghost", "type": "unicorn_statue", "x": 8, "y": 8}])");
  g.spots = Json::parse(R"([{"x": 10, "y": 4}])");
  // Cell ids are y * 100 + x, so 309 is (9,3) and the crop at 409 is (9,4), directly below it.
  g.tilled = {309};
  g.crop_cells = {409};
  // The record gives no size, so the log takes its width of 2 from the catalogue and also covers
  // (10,5).
  g.obstacles = Json::parse(R"([{"type": "log", "x": 9, "y": 5}])");
  return g;
}

// Rect is x, y, width, height, not two corners, so a single cell needs 1 and 1 at the end.
Rect cell(int64_t x, int64_t y) { return Rect{x, y, 1, 1}; }

}  // namespace

// An id packs the row into the hundreds: (34,12) gives 12 * 100 + 34 = 1234. The round trip covers
// both sides of a row change, 99 being (99,0) and 100 being (0,1), and the largest four-digit id,
// (99,99).
TEST(RulesCells, IdsAndCoordinates) {
  EXPECT_EQ(GameRules::cell_id(34, 12), 1234);
  EXPECT_EQ(GameRules::cell_xy(1234), (Cell{34, 12}));
  EXPECT_EQ(GameRules::cell_xy(7), (Cell{7, 0}));
  for (int64_t id : {0, 99, 100, 9999}) {
    Cell c = GameRules::cell_xy(id);
    EXPECT_EQ(GameRules::cell_id(c.x, c.y), id);
  }
}

// "solid" is written in map coordinates for the building's original place, so a move has to shift
// it by the same distance. The barn's origin is (7,5) and its solid part starts at (7,6), one row
// lower; moved to (2,3), the solid part starts at (2,4) and keeps its 2x1 size.
TEST(RulesBuildings, MovedBuildingsCarryTheirSolidPart) {
  const Json barn = Json::parse(R"({"feature": "barn", "x": 7, "y": 5, "w": 2, "h": 2, "solid": [7, 6, 2, 1]})");
  const Json coop = Json::parse(R"({"feature": "coop", "x": 10, "y": 7})");
  EXPECT_EQ(GameRules::building_origin(barn, Json::object()), (Cell{7, 5}));
  EXPECT_EQ(GameRules::building_rect(barn, Json::object()), (Rect{7, 6, 2, 1}));
  // Moved positions are keyed by feature name, each with an [x, y] pair.
  const Json moved = {{"barn", {2, 3}}};
  EXPECT_EQ(GameRules::building_origin(barn, moved), (Cell{2, 3}));
  EXPECT_EQ(GameRules::building_rect(barn, moved), (Rect{2, 4, 2, 1}));
  // Without "solid" the whole building blocks; a malformed position is ignored.
  EXPECT_EQ(GameRules::building_rect(coop, Json::object()), (Rect{10, 7, 1, 1}));
  // Three numbers instead of two, or text instead of a number, both fall back to the position in
  // the building's own record.
  EXPECT_EQ(GameRules::building_origin(barn, {{"barn", {2, 3, 4}}}), (Cell{7, 5}));
  EXPECT_EQ(GameRules::building_origin(barn, {{"barn", {"a", 3}}}), (Cell{7, 5}));
}

// A cell off the map and a character the legend lacks both answer with an empty name, so negative
// coordinates need no separate check by the caller.
TEST(RulesLegend, TileOfACell) {
  const Json farm = tw::test::read_fixture("garden_farm.json");
  struct Case { int64_t x, y; const char* want; };
  const Case cases[] = {{1, 1, "grass"}, {0, 0, "fence"}, {10, 1, "path"}, {10, 2, ""},  // no legend entry
                        {12, 1, ""},     {-1, 1, ""},     {1, 10, ""},     {1, -1, ""}};
  for (const Case& k : cases) EXPECT_EQ(GameRules::legend_tile(farm, k.x, k.y), k.want) << k.x << "," << k.y;
}

// The table relies on rule order: area and tile first, then doors, then occupied cells. A
// rectangle that breaks several rules must report the earliest one, so reordering the checks
// changes the reason even where the refusal itself stays the same.
TEST(RulesGarden, ChecksAnswerInOrder) {
  auto gd = catalogue();
  const Json farm = tw::test::read_fixture("garden_farm.json");
  // read_fixture does not report a failed read, so this stops the test with a clear cause instead
  // of letting every row below fail against an empty area.
  ASSERT_TRUE(farm.contains("layout"));
  // The ignore field comes last and has a default, so only rows that move something need to name
  // it.
  struct Case {
    const char* what;
    Rect r;
    const char* purpose;
    Json features;
    const char* want;
    const char* ignore = "";
  };
  const Json none = Json::object();
  // In a garden the exit also blocks its neighbours, diagonals included: with the exit at
  // (0,4..5), (1,3) is refused and (1,2) is free. Tilled soil reads "already_tilled" only for
  // tilling; other purposes get "space_taken". Ignoring a building works only with the purpose
  // "building", and lifts that building alone: the barn at (9,6) covers (9..10, 6..7) and still
  // hits the coop at (10,7).
  const Case cases[] = {
      {"open grass", cell(2, 3), "till", none, ""},
      {"empty rectangle", Rect{2, 3, 0, 1}, "till", none, "cannot_place_here"},
      {"2x1 at the last column", Rect{10, 3, 2, 1}, "object", none, "cannot_place_here"},
      {"2x1 one column before", Rect{9, 3, 2, 1}, "obstacle", none, "space_taken"},  // tilled (9,3)
      {"2x1 in the open", Rect{7, 3, 2, 1}, "obstacle", none, ""},
      {"outside the placement rectangle", cell(0, 3), "till", none, "cannot_place_here"},
      {"path tile", cell(10, 1), "till", none, "cannot_place_here"},
      {"character without legend", cell(10, 2), "till", none, "cannot_place_here"},
      {"one cell off the exit", cell(1, 4), "till", none, "blocks_door"},
      {"diagonal to the exit", cell(1, 3), "till", none, "blocks_door"},
      {"two cells above the exit", cell(1, 2), "till", none, ""},
      {"spawn cell", cell(5, 1), "tree", none, "blocks_door"},
      {"house", cell(8, 2), "tree", none, "space_taken"},
      {"board", cell(3, 1), "till", none, "space_taken"},
      {"row below the board", cell(3, 2), "till", none, "space_taken"},
      {"two rows below the board", cell(3, 3), "till", none, ""},
      {"pen", cell(3, 6), "till", none, "space_taken"},
      {"beside the pen, no fence", cell(5, 6), "till", none, ""},
      {"beside the pen, fence built", cell(5, 6), "till", {{"fence", true}}, "space_taken"},
      {"barn not built", cell(7, 6), "till", none, ""},
      {"barn built", cell(7, 6), "till", {{"barn", true}}, "space_taken"},
      {"barn flag not true", cell(7, 6), "till", {{"barn", "yes"}}, ""},
      {"barn over its own place", Rect{7, 5, 2, 2}, "building", {{"barn", true}}, "", "barn"},
      {"barn over the coop", Rect{9, 6, 2, 2}, "building", {{"barn", true}, {"coop", true}}, "space_taken", "barn"},
      {"barn's own place, other purpose", Rect{7, 5, 2, 2}, "till", {{"barn", true}}, "space_taken", "barn"},
      {"flower bed", cell(5, 3), "till", {{"flower_garden", true}}, "space_taken"},
      {"flower bed not built", cell(5, 3), "till", none, ""},
      {"picnic blanket corner", cell(7, 4), "till", {{"picnic_corner", true}}, "space_taken"},
      {"beyond the blanket", cell(8, 4), "till", {{"picnic_corner", true}}, ""},
      {"tilled, tilling", cell(9, 3), "till", none, "already_tilled"},
      {"tilled, furniture", cell(9, 3), "object", none, "space_taken"},
      {"crop", cell(9, 4), "till", none, "space_taken"},
      {"spot", cell(10, 4), "till", none, "space_taken"},
      {"obstacle's second cell", cell(10, 5), "till", none, "space_taken"},
      // Earlier rules win: the door before the tilled cell at the row's far end.
      {"door before tilled", Rect{1, 3, 9, 1}, "till", none, "blocks_door"},
      {"tilled before crop and spot", Rect{9, 3, 2, 2}, "till", none, "already_tilled"},
  };
  // Each case works on its own copy, so features set by one row cannot leak into the next.
  const GardenState g = busy_garden();
  for (const Case& k : cases) {
    GardenState gk = g;
    gk.features = k.features;
    EXPECT_EQ(GameRules::garden_blocked(*gd, farm, gk, k.r, k.purpose, k.ignore), k.want) << k.what;
  }
  GardenState below_board = busy_garden();
  // Puts soil on the cell under the board so that two rules apply to it at once; if the tilled
  // check ran first, the answer would be "already_tilled".
  below_board.tilled.push_back(GameRules::cell_id(3, 2));
  // The row below the board is taken before the tilled rule is asked.
  EXPECT_EQ(GameRules::garden_blocked(*gd, farm, below_board, cell(3, 2), "till"), "space_taken");
}

// For "object" and "floor" the purpose doubles as the layer to compare, so a chair may stand on a
// rug but a second rug may not lie there. Other purposes, such as tilling or an animal, are
// stopped by a piece on either layer. Here the ignored name is a piece's id, not its type.
TEST(RulesGarden, FurnitureLayersBlockOnlyTheirOwnLayer) {
  auto gd = catalogue();
  const Json farm = tw::test::read_fixture("garden_farm.json");
  const GardenState g = busy_garden();
  struct Case { Cell at; const char* purpose; const char* ignore; const char* want; };
  const Case cases[] = {
      {{2, 8}, "object", "", ""},              // rug is floor-layer
      {{2, 8}, "floor", "", "space_taken"},
      {{3, 8}, "till", "", "space_taken"},     // every other purpose: any layer
      {{6, 8}, "floor", "", ""},               // chair is object-layer
      {{6, 8}, "object", "", "space_taken"},
      {{6, 8}, "object", "chair1", ""},         // the piece being moved
      {{6, 8}, "animal", "", "space_taken"},
      {{8, 8}, "object", "", ""},              // unknown furniture type blocks nothing
  };
  for (const Case& k : cases)
    EXPECT_EQ(GameRules::garden_blocked(*gd, farm, g, cell(k.at.x, k.at.y), k.purpose, k.ignore), k.want)
        << k.at.x << "," << k.at.y << " " << k.purpose;
}

// A width in the record overrides the type's, so the second log shrinks from two cells to one.
// With neither a recorded size nor a known type, the obstacle counts as a single cell.
TEST(RulesGarden, ObstacleSizeComesFromTheRecordThenTheType) {
  auto gd = catalogue();
  struct Case { Json ob; Rect want; };
  const Case cases[] = {
      {{{"type", "log"}, {"x", 9}, {"y", 5}}, Rect{9, 5, 2, 1}},
      {{{"type", "log"}, {"x", 9}, {"y", 5}, {"w", 1}}, Rect{9, 5, 1, 1}},
      {{{"type", "rock"}, {"x", 1}, {"y", 2}}, Rect{1, 2, 1, 1}},
      {{{"type", "mystery"}, {"x", 1}, {"y", 2}}, Rect{1, 2, 1, 1}},
  };
  for (const Case& k : cases) EXPECT_EQ(GameRules::obstacle_rect(*gd, k.ob), k.want) << k.ob.dump();
}

// A missing rectangle means no cell is allowed, not that there is no limit. Cell (2,3) is the open
// grass accepted in the ordering test, so its refusal here comes from the erased key.
TEST(RulesGarden, AreaWithoutPlacementRectangleAllowsNothing) {
  auto gd = catalogue();
  Json farm = tw::test::read_fixture("garden_farm.json");
  farm.erase("placement_rect");
  for (const char* purpose : {"till", "tree", "building", "object"})
    EXPECT_EQ(GameRules::garden_blocked(*gd, farm, GardenState(), cell(2, 3), purpose), "cannot_place_here");
  EXPECT_EQ(GameRules::garden_blocked(*gd, farm, GardenState(), cell(0, 0), "till"), "cannot_place_here");
}

// The ring is the block of cells one step out from the rectangle. For (5,5) it spans (4..6, 4..6)
// and meets the pen's corner at (4,6); for (2,3) it spans (1..3, 2..4), which includes the row
// under the board and a cell beside the exit, yet stays clear. Rules that refuse a cell for
// placing are thus not all applied to the ring.
TEST(RulesGarden, RingAroundANewObstacle) {
  auto gd = catalogue();
  const Json farm = tw::test::read_fixture("garden_farm.json");
  GardenState g = busy_garden();
  struct Case { const char* what; Rect r; bool want; };
  const Case cases[] = {
      {"open field", cell(5, 4), true},  // flower anchors and exits are no part of the ring rules
      {"against the fence", cell(1, 1), false},
      {"ring touches the board's row below only", cell(2, 3), true},
      {"ring touches the board", cell(2, 2), false},
      {"ring touches the pen", cell(5, 5), false},
      {"ring touches the house", cell(6, 3), false},
      {"ring touches the chair", cell(6, 7), false},
      {"ring touches the log", cell(8, 4), false},
      {"ring touches the path tile", cell(9, 2), false},
      {"ring touches the character without legend", cell(9, 3), false},
  };
  for (const Case& k : cases) EXPECT_EQ(GameRules::garden_ring_clear(*gd, farm, g, k.r), k.want) << k.what;

  // Floor pieces leave the ring clear; built features block it.
  GardenState rug_only;
  // The rug covers (5,2) and (6,2), both within the ring of (5,3).
  rug_only.objects = Json::parse(R"([{"id": "r", "type": "rug", "x": 5, "y": 2}])");
  EXPECT_TRUE(GameRules::garden_ring_clear(*gd, farm, rug_only, cell(5, 3)));
  // Fresh gardens are used because the busy one has a chair at (6,8), inside the ring of (7,7),
  // which would refuse it with or without the barn. The built barn is solid at (7..8, 6), touching
  // that ring's top row.
  GardenState barn;
  barn.features = {{"barn", true}};
  EXPECT_FALSE(GameRules::garden_ring_clear(*gd, farm, barn, cell(7, 7)));
  EXPECT_TRUE(GameRules::garden_ring_clear(*gd, farm, GardenState(), cell(7, 7)));
}

// Both edges of the pen belong to it: (4,7) is inside and (5,7) is not. Animals may stand on pen
// cells that are refused as taken for tilling, while outside the pen they meet the usual door and
// occupied-cell rules.
TEST(RulesGarden, AnimalSpotsAndThePen) {
  auto gd = catalogue();
  const Json farm = tw::test::read_fixture("garden_farm.json");
  const GardenState g = busy_garden();
  EXPECT_TRUE(GameRules::in_pen(farm, Cell{2, 6}));
  EXPECT_TRUE(GameRules::in_pen(farm, Cell{4, 7}));
  EXPECT_FALSE(GameRules::in_pen(farm, Cell{5, 7}));
  EXPECT_EQ(GameRules::animal_spot_error(*gd, farm, g, Cell{3, 6}), "");
  EXPECT_EQ(GameRules::animal_spot_error(*gd, farm, g, Cell{9, 3}), "space_taken");
  EXPECT_EQ(GameRules::animal_spot_error(*gd, farm, g, Cell{1, 4}), "blocks_door");
  EXPECT_EQ(GameRules::animal_spot_error(*gd, farm, g, Cell{2, 3}), "");
  // With no pen defined nothing counts as inside it, and the same cell is judged as ordinary
  // ground, where it is free.
  Json no_pen = farm;
  no_pen.erase("pen_rect");
  EXPECT_FALSE(GameRules::in_pen(no_pen, Cell{3, 6}));
  EXPECT_EQ(GameRules::animal_spot_error(*gd, no_pen, GardenState(), Cell{3, 6}), "");
}

// Type is checked before rotation, and rotation must be 0 to 3. An odd turn swaps width and
// height: the table at (6,3) turned once covers (6,3) and (6,4) and lands on the exit, while
// unturned it would run past the last column. Unlike in a garden, only the exit cell itself
// blocks, and floor pieces may cover it.
TEST(RulesRoom, ValidatePlacementInOrder) {
  auto gd = catalogue();
  const tw::AreaDefinition room = tw::AreaDefinition::from_dict(tw::test::read_fixture("cottage_room.json"));
  // The table covers (2,3) and (3,3). Moving it to (3,3) overlaps its old place, which is allowed
  // only because its own id is excluded.
  const Json objects = Json::parse(R"([
      {"id": "o1", "type": "table", "x": 2, "y": 3},
      {"id": "o2", "type": "unicorn_statue", "x": 4, "y": 4}])");
  struct Case {
    const char* what;
    const char* type;
    int64_t x, y, rot;
    const char* want;
    const char* exclude = "";
    Json features = Json::object();
  };
  // Wall pieces skip the floor rectangle and use the wall row and its range instead. The painting
  // is two wide, so at x 5 it ends on 6, the last allowed column, and at x 6 it would need column
  // 7.
  const Case cases[] = {
      {"unknown type before rotation", "sofa", 2, 2, 4, "not_furniture"},
      {"rotation 4", "chair", 2, 2, 4, "bad_payload"},
      {"rotation -1", "chair", 2, 2, -1, "bad_payload"},
      {"free floor", "chair", 3, 4, 0, ""},
      {"2x1 at the last column", "table", 6, 3, 0, "cannot_place_here"},
      {"2x1 one column before", "table", 5, 3, 0, ""},
      {"above the placement rectangle", "chair", 2, 1, 0, "cannot_place_here"},
      {"on the exit", "chair", 6, 4, 0, "blocks_door"},
      {"beside the exit", "chair", 5, 4, 0, ""},
      {"turned onto the exit", "table", 6, 3, 1, "blocks_door"},
      {"turned beside the exit", "table", 5, 3, 1, ""},
      {"floor piece over the exit", "rug", 5, 4, 0, ""},
      {"on the stove", "chair", 6, 2, 0, "space_taken"},
      {"floor piece under the stove", "rug", 5, 2, 0, ""},
      {"fireplace not built", "chair", 1, 2, 0, ""},
      {"fireplace built", "chair", 1, 2, 0, "space_taken", "", {{"fireplace", true}}},
      {"on the table", "chair", 3, 3, 0, "space_taken"},
      {"moving the table onto itself", "table", 3, 3, 0, "", "o1"},
      {"rug under the table", "rug", 2, 3, 0, ""},
      {"unknown piece blocks nothing", "chair", 4, 4, 0, ""},
      {"wall piece on the wall row", "painting", 1, 1, 0, ""},
      {"wall piece at the range's end", "painting", 5, 1, 0, ""},
      {"wall piece past the range", "painting", 6, 1, 0, "cannot_place_here"},
      {"wall piece off the wall row", "painting", 2, 2, 0, "cannot_place_here"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(GameRules::validate_placement(*gd, room, objects, k.type, k.x, k.y, k.rot, k.exclude, k.features),
              k.want)
        << k.what;

  // Wall pieces block each other, and only each other.
  const Json hung = Json::parse(R"([{"id": "p1", "type": "painting", "x": 1, "y": 1}])");
  // The hung painting covers columns 1 and 2, so a second one collides at x 2 and fits from x 3.
  EXPECT_EQ(GameRules::validate_placement(*gd, room, hung, "painting", 2, 1, 0), "space_taken");
  EXPECT_EQ(GameRules::validate_placement(*gd, room, hung, "painting", 3, 1, 0), "");
}

// Floor and object pieces depend on the placement rectangle and wall pieces on the wall row, so
// both keys are removed to cover the three layers.
TEST(RulesRoom, MissingRectanglesAllowNothing) {
  auto gd = catalogue();
  Json raw = tw::test::read_fixture("cottage_room.json");
  raw.erase("placement_rect");
  raw.erase("wall_row");
  const tw::AreaDefinition bare = tw::AreaDefinition::from_dict(raw);
  for (const char* type : {"chair", "rug", "painting"})
    EXPECT_EQ(GameRules::validate_placement(*gd, bare, Json::array(), type, 2, 3, 0), "cannot_place_here") << type;
  // This rectangle holds two corners, x0, y0, x1, y1, unlike a building's "solid" list, which
  // holds a position and a size. Reversed corners enclose nothing, so even the first corner (1,2)
  // is refused.
  raw["placement_rect"] = {1, 2, -1, 4};  // x1 below x0
  EXPECT_EQ(GameRules::validate_placement(*gd, tw::AreaDefinition::from_dict(raw), Json::array(), "chair", 1, 2, 0),
            "cannot_place_here");
}

// For a garden area the room call hands over to the garden checks, so the answers follow the
// garden's wider door rule. Objects and features are taken from the call's own arguments; the
// garden argument still supplies the rest, such as the tilled cells.
TEST(RulesRoom, GardenAreasUseTheGardenRules) {
  auto gd = catalogue();
  const tw::AreaDefinition farm = tw::AreaDefinition::from_dict(tw::test::read_fixture("garden_farm.json"));
  GardenState g = busy_garden();
  const Json objects = g.objects;
  struct Case { const char* what; const char* type; int64_t x, y; const char* want; Json features; };
  const Case cases[] = {
      {"open grass", "chair", 2, 3, "", Json::object()},
      {"beside the exit", "chair", 1, 4, "blocks_door", Json::object()},  // grown door on the garden
      {"tilled cell", "chair", 9, 3, "space_taken", Json::object()},
      {"rug on the rug", "rug", 2, 8, "space_taken", Json::object()},
      {"chair on the rug", "chair", 2, 8, "", Json::object()},
      {"features come from the call", "chair", 7, 6, "space_taken", {{"barn", true}}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(GameRules::validate_placement(*gd, farm, objects, k.type, k.x, k.y, 0, "", k.features, g), k.want)
        << k.what;
  // The given objects replace the garden's own.
  EXPECT_EQ(GameRules::validate_placement(*gd, farm, Json::array(), "chair", 6, 8, 0, "", Json::object(), g), "");
}

// A spot on open floor is reachable only if that tile is free, whatever lies next to it. A spot on
// something solid, such as the counter, needs a free tile beside it instead.
TEST(RulesRoom, FreeTilesAndReachableSpots) {
  auto gd = catalogue();
  const Json room = tw::test::read_fixture("cottage_room.json");
  const Json none = Json::array();
  EXPECT_TRUE(GameRules::tile_free(*gd, room, none, 3, 3));
  EXPECT_FALSE(GameRules::tile_free(*gd, room, none, 4, 2));   // counter
  EXPECT_FALSE(GameRules::tile_free(*gd, room, none, 0, 3));   // wall
  EXPECT_FALSE(GameRules::tile_free(*gd, room, none, -1, 3));
  EXPECT_FALSE(GameRules::tile_free(*gd, room, none, 8, 3));   // past the row's end
  EXPECT_FALSE(GameRules::tile_free(*gd, room, none, 3, 6));   // below the last row
  const Json rug = Json::parse(R"([{"id": "r", "type": "rug", "x": 3, "y": 3}])");
  const Json chair = Json::parse(R"([{"id": "c", "type": "chair", "x": 3, "y": 3}])");
  EXPECT_TRUE(GameRules::tile_free(*gd, room, rug, 3, 3));     // floor pieces do not block
  EXPECT_FALSE(GameRules::tile_free(*gd, room, chair, 3, 3));

  EXPECT_TRUE(GameRules::spot_reachable(*gd, room, none, 3, 3));
  EXPECT_FALSE(GameRules::spot_reachable(*gd, room, chair, 3, 3));  // a floor spot under a chair
  EXPECT_TRUE(GameRules::spot_reachable(*gd, room, none, 4, 2));    // counter, free floor below
  // The chairs close the cells below, left and right of the counter. The floor diagonally below at
  // (3,3) and (5,3) is still free, so diagonal neighbours do not count as a way in.
  const Json boxed = Json::parse(R"([
      {"id": "a", "type": "chair", "x": 4, "y": 3},
      {"id": "b", "type": "chair", "x": 3, "y": 2},
      {"id": "c", "type": "chair", "x": 5, "y": 2}])");
  EXPECT_FALSE(GameRules::spot_reachable(*gd, room, boxed, 4, 2));  // wall above, chairs around
  Json two = boxed;
  // Erases by index, which removes the third chair and opens (5,2).
  two.erase(2);
  EXPECT_TRUE(GameRules::spot_reachable(*gd, room, two, 4, 2));     // right side still free
}

// Signed overflow is undefined in C++, so sums such as x + w or x - 1 must not be formed blindly
// from caller input. Extreme values have to give the same ordinary refusals as any cell off the
// map.
TEST(RulesRoom, HugeCoordinatesAreRefusedCleanly) {
  auto gd = catalogue();
  const tw::AreaDefinition room = tw::AreaDefinition::from_dict(tw::test::read_fixture("cottage_room.json"));
  const Json farm = tw::test::read_fixture("garden_farm.json");
  const int64_t big = std::numeric_limits<int64_t>::max();
  const int64_t small = std::numeric_limits<int64_t>::min();
  // The smallest value tests the step to the left or up, the largest the step to the right or
  // down. One below the largest catches a bound that overflows only when a width of 2 is added.
  for (int64_t v : {big, small, big - 1}) {
    EXPECT_EQ(GameRules::validate_placement(*gd, room, Json::array(), "table", v, 3, 0), "cannot_place_here");
    EXPECT_EQ(GameRules::validate_placement(*gd, room, Json::array(), "painting", v, 1, 0), "cannot_place_here");
    EXPECT_EQ(GameRules::garden_blocked(*gd, farm, GardenState(), Rect{v, 3, big, 1}, "till"), "cannot_place_here");
    EXPECT_FALSE(GameRules::garden_ring_clear(*gd, farm, GardenState(), Rect{v, v, 1, 1}));
    EXPECT_FALSE(GameRules::tile_free(*gd, farm, Json::array(), v, v));
    EXPECT_FALSE(GameRules::spot_reachable(*gd, farm, Json::array(), v, v));
  }

  // Furniture data of absurd size: nothing fits beside it, and it fits nowhere itself.
  auto huge = tw::test::make_data(
      {{"data/furniture/furniture.json",
        {{"furniture", {{"giant", {{"w", 1e19}, {"h", 1e19}}}, {"chair", Json::object()}}}}}});
  // A size of 1e19 is above the int64_t maximum of about 9.22e18, so it cannot be converted as it
  // stands. The piece must still act as huge: placed at (2,3), it has to cover (3,4), which would
  // come out free if its size turned into zero or a negative number.
  const Json giant = Json::parse(R"([{"id": "g", "type": "giant", "x": 2, "y": 3}])");
  EXPECT_EQ(GameRules::validate_placement(*huge, room, Json::array(), "giant", 2, 3, 0), "cannot_place_here");
  EXPECT_EQ(GameRules::validate_placement(*huge, room, giant, "chair", 3, 4, 0), "space_taken");
  // tile_free takes the area's raw JSON, whereas validate_placement takes the parsed definition.
  EXPECT_FALSE(GameRules::tile_free(*huge, room.raw, giant, 3, 4));
  // The garden checks must read the same oversized piece the same way; (2,3) is otherwise open
  // grass, so only the giant can make it taken.
  GardenState g;
  g.objects = giant;
  EXPECT_EQ(GameRules::garden_blocked(*huge, farm, g, cell(2, 3), "till"), "space_taken");
}
