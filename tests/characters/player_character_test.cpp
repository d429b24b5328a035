/*
 * Drives the player's figure through a small walled area and checks how it moves, plans walks,
 * picks what to use and gets out of solid cells. field turns text rows into the area's JSON; Play
 * loads it into a WorldFixture, places the player and steps one frame. The tests then press keys,
 * set the stick or ask for a walk, step the harness and read back position, path and focus.
 * Expected distances come from frame counts: 60 fixed frames make a second, so a full speed of 72
 * px a second gives 36 px in 30 frames.
 */
#include "characters/player_character.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "characters/emote_bubble.hpp"
#include "characters/layered_character.hpp"
#include "characters/thought_bubble.hpp"
#include "engine/scene/sprite.hpp"
#include "support/world_fixture.hpp"

namespace tw {
namespace {

using test::area_doc;
using test::TestObject;
using test::WorldFixture;

// Open ground, 20 x 12 cells, walls all round.
Json field(std::vector<std::string> inner = {}) {
  // Row i of inner is laid over the ground from cell (1, i + 1) rightwards, and a space keeps the
  // grass: {"", "     #"} puts a single wall on cell (6, 2). Rows after the tenth and characters
  // after the eighteenth are ignored, so the outer wall stays closed.
  std::vector<std::string> rows;
  rows.push_back(std::string(20, '#'));
  for (int y = 1; y < 11; ++y) {
    std::string r = "#" + std::string(18, 'g') + "#";
    if (size_t(y - 1) < inner.size())
      for (size_t x = 0; x < inner[size_t(y - 1)].size() && x < 18; ++x)
        if (inner[size_t(y - 1)][x] != ' ') r[x + 1] = inner[size_t(y - 1)][x];
    rows.push_back(r);
  }
  rows.push_back(std::string(20, '#'));
  return area_doc("farm", rows, {{"spawns", {{"default", {10, 9}}}}}, "outdoor");
}

// A loaded world with its player. The pointers refer to objects belonging to f, so they are good
// only while this Play lives. A fresh Play for each case also means that no held key, walk or
// strike carries over from the case before.
struct Play {
  WorldFixture f;
  AreaView* area = nullptr;
  PlayerCharacter* player = nullptr;
  explicit Play(Json doc = field(), Vec2 at = {40, 44}) : f({{"farm", doc}}) {
    f.load_world();
    area = f.area("farm");
    player = f.player_in(area, at);
    f.h.step();  // the arrival's own check
  }
  void hold(std::vector<Key> keys, int frames) {
    for (Key k : keys) f.h.key_down(k);
    f.h.step(frames);
    for (Key k : keys) f.h.key_up(k);
    f.h.step();
  }
};

// Where the player stands in a cell: 4 px below its centre. Cells are 16 px, so cell (2, 2) has
// its centre at (40, 40) and gives (40, 44), the default start of Play.
Vec2 cell_feet(Cell c) { return AreaView::tile_to_world(c) + Vec2(0, 4); }

TEST(PlayerCharacter, KeysMoveAtTheSpeedLimitedToLengthOneAndSlowedByTiredness) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    double energy;
    Vec2 per_second;
    const char* facing;  // a diagonal faces along y
  };
  // Two keys together must not be faster than one, so the unit diagonal gives 72 * 0.707, about
  // 50.9 px a second along each axis. At energy 25 the speed is four fifths, 57.6.
  const float diag = 72.0f * std::sqrt(0.5f);
  const Case cases[] = {
      {"right", {Key::D}, 100, {72, 0}, "right"},
      {"right and down", {Key::D, Key::S}, 100, {diag, diag}, "down"},
      {"the arrow keys", {Key::Left, Key::Up}, 100, {-diag, -diag}, "up"},
      {"tired at energy 25", {Key::Right}, 25, {57.6f, 0}, "right"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The start lies far enough from the walls that no case touches one: the longest run is 36 px.
    Play p(field(), {160, 100});
    p.f.ui.energy_now = c.energy;
    const Vec2 from = p.player->position();
    for (Key k : c.keys) p.f.h.key_down(k);
    p.f.h.step(30);  // half a second of fixed steps
    const Vec2 moved = p.player->position() - from;
    EXPECT_NEAR(moved.x, c.per_second.x * 0.5f, 0.05f);
    EXPECT_NEAR(moved.y, c.per_second.y * 0.5f, 0.05f);
    EXPECT_EQ(p.player->animation(), "walk");
    EXPECT_EQ(p.player->character->anim(), "walk");
    EXPECT_EQ(p.player->character->facing(), c.facing);
  }
}

TEST(PlayerCharacter, TheLookIsDressedFromTheOwnMemberElseTheSessionCharacter) {
  const Json mine = {{"hair", "hair_04"}};
  const Json session = {{"hair", "hair_02"}};
  struct Case {
    const char* name;
    Json member_look, session_look, want;
  };
  const Case cases[] = {
      {"the member's own", mine, session, mine},
      {"the session's character", Json(), session, session},
      {"nothing known", Json(), Json(), Json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldFixture f({{"farm", field()}});
    // A null look in the table means no appearance key is passed at all, which is what makes the
    // player fall back to the session's record.
    f.load_world({}, {}, c.member_look.is_null() ? Json::object() : Json{{"appearance", c.member_look}});
    if (!c.session_look.is_null()) f.ui.character_record = {{"appearance", c.session_look}};
    PlayerCharacter* p = f.player_in(f.area("farm"), {40, 44});
    EXPECT_EQ(p->character->appearance(), c.want);
    // Both offsets are relative to the player, and y grows downwards, so negative values lie above
    // the figure.
    EXPECT_EQ(p->bubble->position(), Vec2(0, -34));
    EXPECT_EQ(p->thought->position(), Vec2(0, -38));
  }
  // A later member record with a look dresses the figure again.
  WorldFixture f({{"farm", field()}});
  f.load_world();
  PlayerCharacter* p = f.player_in(f.area("farm"), {40, 44});
  // The world loaded first had no look for the member. No frame runs before the check, so the new
  // look has to arrive through this load itself.
  f.load_world({}, {}, {{"appearance", mine}});
  EXPECT_EQ(p->character->appearance(), mine);
}

TEST(PlayerCharacter, TheStickReplacesTheKeysOnlyWhenDeflectedBeyondAFifteenth) {
  struct Case {
    Vec2 stick;
    Vec2 want;  // per half second
  };
  // D is held in all three cases. A deflection of 0.15 still leaves the key in charge, 36 px to
  // the right; at 0.5 the x movement is zero, so the stick replaces the key and is not added to
  // it. Speed follows the deflection: 0.5 * 36 = 18 px, and (0.6, 0.8) has length one and gives
  // (21.6, 28.8).
  for (const Case& c : {Case{{0, 0.15f}, {36, 0}}, Case{{0, 0.5f}, {0, 18}}, Case{{0.6f, 0.8f}, {21.6f, 28.8f}}}) {
    SCOPED_TRACE(std::to_string(c.stick.y));
    Play p(field(), {160, 100});
    p.player->joystick_vector = c.stick;
    p.f.h.key_down(Key::D);
    const Vec2 from = p.player->position();
    p.f.h.step(30);
    const Vec2 moved = p.player->position() - from;
    EXPECT_NEAR(moved.x, c.want.x, 0.05f);
    EXPECT_NEAR(moved.y, c.want.y, 0.05f);
  }
}

TEST(PlayerCharacter, AWalkOnOpenGroundEndsExactlyAtTheTap) {
  Play p;
  p.player->walk_to({201.5f, 77.25f});
  ASSERT_FALSE(p.player->path().empty());
  EXPECT_EQ(p.player->path().front(), cell_feet({2, 2})) << "the start cell first";
  EXPECT_EQ(p.player->path().back(), Vec2(201.5f, 77.25f));
  p.f.h.advance(4.0);
  EXPECT_TRUE(p.player->path().empty());
  // The path's last point is the tap itself, but the walk may count as finished up to 3 px short
  // of it.
  EXPECT_LE(p.player->position().distance_to({201.5f, 77.25f}), 3.0f);
  EXPECT_EQ(p.player->animation(), "idle");
}

TEST(PlayerCharacter, ATapOnABlockedCellWalksToItsNearestFreeNeighbour) {
  // The player stands on cell (2, 2); "#" cells are solid.
  struct Case {
    const char* name;
    std::vector<std::string> inner;  // cells (1, 1) onward
    Cell tapped;
    Cell goal;
  };
  // The candidates are ranked by distance from the start cell. In the last case left, right and
  // both lower diagonals are solid, leaving down (5, 3) and up (5, 1) equally far away. Cell (4,
  // 1) is free and closer to the start, yet the goal is (5, 3): the upper diagonals do not count
  // as neighbours.
  const Case cases[] = {
      {"left is nearest to the start", {"", "     #"}, {6, 2}, {5, 2}},
      {"down-left when left is blocked", {"", "    ##"}, {6, 2}, {5, 3}},
      {"down before up on a tie", {"", "   ###", "   # #"}, {5, 2}, {5, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play p(field(c.inner), {40, 44});
    ASSERT_TRUE(p.area->is_solid(c.tapped));
    p.player->walk_to(AreaView::tile_to_world(c.tapped));
    ASSERT_FALSE(p.player->path().empty());
    EXPECT_EQ(p.player->path().back(), cell_feet(c.goal)) << "the free neighbour, not the wall";
    p.f.h.advance(3.0);
    EXPECT_TRUE(p.player->path().empty()) << "the walk finishes";
  }
}

TEST(PlayerCharacter, ATapThatCannotBeWalkedLeavesTheCurrentWalkAlone) {
  //                           the tapped cell (6, 3) and its six neighbours are solid
  Play p(field({"", "    ###", "    ###", "    ###"}), {40, 44});
  p.player->walk_to({250, 100});
  // No frame runs after this copy, so the path can only stay equal if the refused taps neither
  // cleared it nor planned it again.
  const std::vector<Vec2> walk = p.player->path();
  ASSERT_FALSE(walk.empty());
  p.player->walk_to(AreaView::tile_to_world({6, 3}));
  EXPECT_EQ(p.player->path(), walk) << "fully blocked";
  p.player->walk_to({-20, 40});
  EXPECT_EQ(p.player->path(), walk) << "outside the area";
  p.player->walk_to({40, 400});
  EXPECT_EQ(p.player->path(), walk) << "below the area";
}

TEST(PlayerCharacter, AWalkToAnObjectEndsBelowTheLastCellsCentreAndUsesIt) {
  struct Case {
    const char* name;
    std::vector<std::string> inner;
    Vec2 object;
    Cell last;
  };
  // In the second case the object sits in the hole at cell (9, 5). Cell (9, 3) is two cells away,
  // while (7, 4) and (8, 3) are about 2.2 away, so the walk ends on (9, 3).
  const Case cases[] = {
      {"a reachable object", {}, {200, 120}, {12, 7}},
      // Walled in: the walk ends on the reachable cell nearest to it and still uses it.
      {"an object behind a wall", {"", "", "", "       ###", "      ## ##", "      #####", "      #####"}, {152, 88}, {9, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play p(field(c.inner), {40, 44});
    TestObject* obj = p.f.object_in(p.area, c.object);
    p.player->walk_to_interact(obj);
    ASSERT_FALSE(p.player->path().empty());
    EXPECT_EQ(p.player->path_target(), obj);
    EXPECT_EQ(p.player->path().back(), cell_feet(c.last));
    p.f.h.advance(5.0);
    // Behind the wall the player stops about 36 px from the object, further than the 26 px focus
    // reach in the next test. The use therefore has to come from path_target, and it must happen
    // once, not on each frame after arrival.
    EXPECT_EQ(obj->uses, 1);
    EXPECT_EQ(p.player->path_target(), nullptr);
  }
}

TEST(PlayerCharacter, FocusGoesToTheNearestUsableObjectStrictlyInsideItsReach) {
  Play p(field(), {100, 100});  // facing down: the probe is at (100, 106)
  TestObject* left = p.f.object_in(p.area, {90, 106}, "Left");
  TestObject* right = p.f.object_in(p.area, {110, 106}, "Right");
  TestObject* edge = p.f.object_in(p.area, {100, 132}, "Edge");  // exactly 26 below the probe
  // Left and Right are both 10 px from the probe. Every change below is followed by seven frames,
  // because the focus is not expected to move in the same instant.
  p.f.h.step(7);
  EXPECT_EQ(p.player->focused.get(), left) << "equal distances: the earlier in scene order";
  EXPECT_TRUE(left->focused());
  EXPECT_EQ(p.f.ui.context, left);

  left->offers_prompt = false;
  p.f.h.step(7);
  EXPECT_EQ(p.player->focused.get(), right);
  EXPECT_FALSE(left->focused());

  right->hide();
  p.f.h.step(7);
  EXPECT_EQ(p.player->focused.get(), nullptr) << "the object exactly at its reach is not focused";
  EXPECT_EQ(p.f.ui.context, nullptr);
  // Now 25.9 px from the probe, just inside the reach of 26.
  edge->set_position({100, 131.9f});
  p.f.h.step(7);
  EXPECT_EQ(p.player->focused.get(), edge);

  p.player->interact_nearest();
  EXPECT_EQ(edge->uses, 1);
}

TEST(PlayerCharacter, ABoxedInPlayerIsRescuedAtTheSecondCheckInARow) {
  for (bool freed_between : {false, true}) {
    SCOPED_TRACE(freed_between ? "free again at the second check" : "boxed in at both checks");
    Play p(field(), {40, 44});
    const Vec2 at = p.player->position();
    // The solid cell is the one under the player's feet. Each edit of obstacle_solid is followed
    // by invalidate_nav so that the next check works from the changed cells.
    p.area->obstacle_solid.insert({2, 2});
    p.area->invalidate_nav();
    // Two checks a second means one every 30 frames: these 32 frames contain the first, the
    // following 30 the second.
    p.f.h.step(32);  // the first check after being boxed in (twice a second): one strike
    EXPECT_EQ(p.player->position(), at);
    if (freed_between) {
      p.area->obstacle_solid.erase({2, 2});
      p.area->invalidate_nav();
    }
    p.f.h.step(30);
    if (freed_between) {
      EXPECT_EQ(p.player->position(), at);
      continue;
    }
    EXPECT_EQ(p.player->position(), cell_feet({3, 2})) << "the rescue point: right first";
    int puffs = 0;
    for (const auto& c : p.area->entities->children())
      if (auto* s = dynamic_cast<Sprite*>(c.get()); s && s->name() == "Fx" && s->visible()) ++puffs;
    EXPECT_EQ(puffs, 1) << "with a dust puff";
  }
}

TEST(PlayerCharacter, ArrivingInsideSolidCellsIsCorrectedAtTheEndOfTheFrame) {
  // Play is not used here because its constructor steps a frame, and the correction would be over
  // before the test could see the uncorrected position. Cells (1, 1) to (3, 3) are solid, so the
  // search to the right passes (3, 2) and stops at (4, 2).
  WorldFixture f({{"farm", field({"###", "###", "###"})}});
  f.load_world();
  AreaView* a = f.area("farm");
  PlayerCharacter* p = f.player_in(a, {40, 44});
  EXPECT_EQ(p->position(), Vec2(40, 44)) << "not before the frame's end";
  f.h.tree().flush_deferred();
  EXPECT_EQ(p->position(), cell_feet({4, 2})) << "the rescue point at once, without a second check";
  EXPECT_FALSE(a->is_boxed_in(p->position()));
}

TEST(PlayerCharacter, WhileAPanelIsOpenAHeldKeyNeitherMovesNorCancelsThePath) {
  Play p(field(), {40, 44});
  // The walk is about 106 px long and 20 frames cover at most 24 px, so the path must still have
  // points left when the panel closes.
  p.player->walk_to({40, 150});
  ASSERT_FALSE(p.player->path().empty());
  p.f.ui.modal = true;
  p.f.h.key_down(Key::D);
  p.f.h.step(20);
  EXPECT_NEAR(p.player->position().x, 40.0f, 0.01f) << "the key does not move the player";
  EXPECT_GT(p.player->position().y, 44.0f) << "the path goes on";
  EXPECT_FALSE(p.player->path().empty());

  p.f.ui.modal = false;
  // D is still down from before and is not pressed again, so a key held through the panel takes
  // effect as soon as the panel is gone.
  p.f.h.step(2);
  EXPECT_TRUE(p.player->path().empty()) << "once the panel is closed the key takes over";
  EXPECT_GT(p.player->position().x, 40.0f);
}

}  // namespace
}  // namespace tw
