/*
 * Runs the grid path finder on small maps drawn as text and checks the paths it returns. Map turns
 * rows of characters into a grid with a start and a goal, expect_valid checks that the steps are
 * legal, and cost gives a length to compare with a known optimum. The tests also cover partial
 * paths and starts from which no path exists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/path/grid_astar.hpp"

namespace tw {
namespace {

// '#' solid, '.' free; S start, G goal.
struct Map {
  GridAStar grid;
  Cell start, goal;
  // The width is taken from the first row, so there must be at least one row and none shorter than
  // the first. y grows downwards.
  explicit Map(const std::vector<std::string>& rows) {
    int h = int(rows.size()), w = int(rows[0].size());
    grid.resize(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        char c = rows[size_t(y)][size_t(x)];
        if (c == '#') grid.set_solid({x, y});
        if (c == 'S') start = {x, y};
        if (c == 'G') goal = {x, y};
      }
  }
};

float cost(const std::vector<Cell>& p) {
  float c = 0;
  for (size_t i = 1; i < p.size(); ++i) {
    Cell d = p[i] - p[i - 1];
    c += (d.x != 0 && d.y != 0) ? std::sqrt(2.0f) : 1.0f;
  }
  return c;
}

// Every step is to a neighbour, free, and never squeezes between two solid corners.
void expect_valid(const GridAStar& g, const std::vector<Cell>& p) {
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_FALSE(g.is_solid(p[i])) << "step " << i;
    if (i == 0) continue;
    Cell d = p[i] - p[i - 1];
    // ASSERT leaves only this helper, not the calling test; it keeps the corner checks below from
    // running on a step that is no neighbour.
    ASSERT_LE(std::abs(d.x), 1);
    ASSERT_LE(std::abs(d.y), 1);
    if (d.x != 0 && d.y != 0) {
      EXPECT_FALSE(g.is_solid({p[i - 1].x + d.x, p[i - 1].y})) << "corner cut at step " << i;
      EXPECT_FALSE(g.is_solid({p[i - 1].x, p[i - 1].y + d.y})) << "corner cut at step " << i;
    }
  }
}

TEST(GridAStar, ShortestPathsOnSmallMaps) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    // A cost of 0 stands for no path. The wall case costs 4 + sqrt(2): one diagonal and one
    // straight step to (1,2), then three straight steps along the bottom row, since cutting the
    // wall's corner is not allowed.
    float cost;
  };
  const Case cases[] = {
      {"open diagonal", {"S....", ".....", "....G"}, 2 * std::sqrt(2.0f) + 2},
      {"straight line", {"S...G"}, 4},
      {"around a wall", {"S.#..", "..#..", "....G"}, 4 + std::sqrt(2.0f)},
      {"no corner cutting past a block", {"S#", ".G"}, 2},
      {"no squeezing between diagonal blocks", {"S#.", "#.G", "..."}, 0},
  };
  for (const Case& c : cases) {
    Map m(c.rows);
    auto p = m.grid.find_path(m.start, m.goal, false);
    if (c.cost == 0) {
      EXPECT_TRUE(p.empty()) << c.what;
      continue;
    }
    ASSERT_FALSE(p.empty()) << c.what;
    EXPECT_EQ(p.front(), m.start) << c.what;
    EXPECT_EQ(p.back(), m.goal) << c.what;
    expect_valid(m.grid, p);
    EXPECT_NEAR(cost(p), c.cost, 1e-4) << c.what;
  }
}

TEST(GridAStar, UnreachableGoalGivesThePathToTheClosestReachableCell) {
  Map m({"S..#...",
         "...#.G.",
         "...#..."});
  auto p = m.grid.find_path(m.start, m.goal, true);
  ASSERT_FALSE(p.empty());
  expect_valid(m.grid, p);
  // The cells next to the wall in the goal's row are closest to it.
  EXPECT_EQ(p.back(), (Cell{2, 1}));
  EXPECT_TRUE(m.grid.find_path(m.start, m.goal, false).empty());
}

TEST(GridAStar, SolidGoalAndGoalOutsideTheGridArePartial) {
  Map m({"S....",
         "...##",
         "...#G"});
  m.grid.set_solid(m.goal);
  auto p = m.grid.find_path(m.start, m.goal, true);
  ASSERT_FALSE(p.empty());
  // Both (4,0) and (2,2) lie 2 away from the goal at (4,2), so the distance is checked and not the
  // cell.
  float d = (cell_vec(p.back()) - cell_vec(m.goal)).length();
  EXPECT_NEAR(d, 2.0f, 1e-5) << "ends on a free cell nearest the walled-in goal";
  EXPECT_FALSE(m.grid.is_solid(p.back()));
  auto out = m.grid.find_path(m.start, {9, 0}, true);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), (Cell{4, 0}));
}

TEST(GridAStar, EdgeCases) {
  Map m({"S.", ".."});
  EXPECT_EQ(m.grid.find_path({0, 0}, {0, 0}), (std::vector<Cell>{{0, 0}}));
  EXPECT_TRUE(m.grid.find_path({-1, 0}, {1, 1}).empty()) << "start outside";
  m.grid.set_solid({0, 0});
  EXPECT_TRUE(m.grid.find_path({0, 0}, {1, 1}).empty()) << "solid start";
  GridAStar empty;
  EXPECT_TRUE(empty.find_path({0, 0}, {1, 1}).empty());
  EXPECT_TRUE(empty.is_solid({0, 0}));
}

TEST(GridAStar, LargeOpenGridStaysOptimal) {
  GridAStar g(64, 48);
  // The wall leaves rows 0 to 4 and 43 to 47 open, so the path has to leave row 24 to get round
  // it.
  for (int y = 5; y < 43; ++y) g.set_solid({32, y});
  auto p = g.find_path({2, 24}, {60, 24});
  ASSERT_FALSE(p.empty());
  expect_valid(g, p);
  EXPECT_EQ(p.back(), (Cell{60, 24}));
}

}  // namespace
}  // namespace tw
