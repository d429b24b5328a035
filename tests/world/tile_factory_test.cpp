/*
 * These tests fix how tile names become atlas cells and how ground variants are spread over the
 * map. Small manifests are built by hand, each with one peculiarity such as a missing void or a
 * gap in the numbering. A variant is picked from a hash of the cell, so the tests repeat that
 * formula and compare cell by cell. The last test covers the shared tile set with its open and
 * solid sources.
 */
#include "world/tile_factory.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/rules/game_rules.hpp"

namespace tw {
namespace {

// Wraps the names in the manifest layout, each cell as a [column, row] array: void at (3, 2)
// becomes {"tiles": {"void": [3, 2]}}.
Json manifest(std::initializer_list<std::pair<const char*, Cell>> tiles) {
  Json t = Json::object();
  for (const auto& [name, at] : tiles) t[name] = {at.x, at.y};
  return {{"tiles", t}};
}

// Has to stay in step with the hash the factory uses, offsets and modulus included, or the
// expected variants below no longer match.
int64_t cell_hash(Cell c) { return GameRules::hash32(c.x + 1000, c.y + 1000) % 100; }

TEST(TileFactory, CoordsFallBackToVariantZeroThenVoidThenTheTopLeftCell) {
  const TileFactory with_void(manifest({{"void", {3, 2}}, {"grass_0", {1, 0}}, {"hedge", {14, 0}}}), {});
  const TileFactory without_void(manifest({{"hedge", {14, 0}}}), {});
  struct Case {
    // A reference, so the factories must be declared before the table and outlive it.
    const TileFactory& tiles;
    const char* name;
    Cell want;
  };
  const Case cases[] = {
      {with_void, "hedge", {14, 0}},
      {with_void, "grass", {1, 0}},    // only its variant 0 is named
      {with_void, "cobble", {3, 2}},   // unknown: void
      {without_void, "cobble", {0, 0}},  // no void either
  };
  for (const Case& c : cases) EXPECT_EQ(c.tiles.coords(c.name), c.want) << c.name;
  EXPECT_TRUE(with_void.has("grass_0"));
  EXPECT_FALSE(with_void.has("grass"));
}

TEST(TileFactory, AManifestThatIsNotAnObjectNamesNothing) {
  const TileFactory tiles(Json::array({1, 2}), {});
  EXPECT_FALSE(tiles.has("void"));
  EXPECT_EQ(tiles.coords("grass"), Cell(0, 0));
  // Entries that are not [column, row] are skipped.
  const TileFactory odd(Json{{"tiles", {{"grass", "1,0"}, {"path", {5}}, {"water", {7, 0}}}}}, {});
  EXPECT_FALSE(odd.has("grass"));
  EXPECT_FALSE(odd.has("path"));
  EXPECT_TRUE(odd.has("water"));
}

TEST(TileFactory, VariantsShowZeroOnSeventyPercentOfCellsAndSpreadTheRestOverTheOthers) {
  const TileFactory one(manifest({{"grass_0", {1, 0}}}), {});
  const TileFactory four(manifest({{"grass_0", {1, 0}}, {"grass_1", {2, 0}}, {"grass_2", {3, 0}}, {"grass_3", {4, 0}}}),
                         {});
  // With path_1 missing, path_2 is unreachable, even on cells whose hash is 70 or more.
  const TileFactory gap(manifest({{"path_0", {5, 0}}, {"path_2", {11, 0}}}), {});
  const TileFactory plain(manifest({{"water", {7, 0}}, {"water_0", {8, 0}}, {"water_1", {9, 0}}}), {});
  std::map<std::string, int> seen;
  for (int64_t y = 0; y < 24; ++y)
    for (int64_t x = 0; x < 40; ++x) {
      const Cell c{x, y};
      const int64_t h = cell_hash(c);
      ASSERT_EQ(one.variant("grass", c), "grass_0");
      const std::string v = four.variant("grass", c);
      // Counted for the share check after the loop: 0.7 plus or minus 0.06 of 960 cells allows 615
      // to 729.
      ++seen[v];
      if (h < 70) {
        ASSERT_EQ(v, "grass_0") << x << "," << y;
      } else {
        // Hash 70 gives 1 + 70 % 3 = 2, so grass_2; 71 gives grass_3 and 72 gives grass_1.
        ASSERT_EQ(v, "grass_" + std::to_string(1 + h % 3)) << x << "," << y;
      }
      ASSERT_EQ(gap.variant("path", c), "path_0") << "numbering stops at the first gap";
      ASSERT_EQ(plain.variant("water", c), "water") << "a base the manifest names is drawn as it is";
      ASSERT_EQ(four.variant("cobble", c), "cobble") << "no variants: the base, for coords to resolve";
    }
  // About 70 % of the town-sized grid shows variant 0, and every other variant shows up.
  EXPECT_NEAR(seen["grass_0"] / 960.0, 0.7, 0.06);
  EXPECT_GT(seen["grass_1"], 0);
  EXPECT_GT(seen["grass_2"], 0);
  EXPECT_GT(seen["grass_3"], 0);
}

TEST(TileFactory, TheTileSetIsBuiltOnceWithAnOpenAndACollidingSource) {
  const TileFactory tiles(manifest({{"void", {0, 0}}}), gfx::Texture{7, 256, 64});
  auto set = tiles.tileset();
  ASSERT_TRUE(set);
  // Equality of the two results means the second call hands back the same set instead of building
  // another.
  EXPECT_EQ(set, tiles.tileset());
  EXPECT_EQ(set->tile_size(), 16);
  ASSERT_EQ(set->source_count(), 2);
  EXPECT_FALSE(set->source(TileFactory::SOURCE_OPEN)->collides);
  EXPECT_TRUE(set->source(TileFactory::SOURCE_SOLID)->collides);
  EXPECT_EQ(set->source(TileFactory::SOURCE_SOLID)->texture.id, 7u);
  EXPECT_EQ(set->collision_layer(), 1u) << "world collision layer 1";
}

}  // namespace
}  // namespace tw
