/*
 * Opens rooms built from piece records and checks the furniture nodes that result: their cells,
 * pictures, prompts, sleeping poses, quilts and glows. Each test sets the world's records with
 * set_room, opens the area, finds nodes by record id and then acts through the player, the partner
 * or a patch to the world. The fixture's area, player and recorded panel calls are shared by the
 * steps of a test, so loops clear them between cases. Nodes are freed and rebuilt with a delay,
 * which is why a step of the harness comes before most checks that follow a change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/sprite.hpp"
#include "house_fixture.hpp"
#include "world/area_dressing.hpp"

namespace tw::housetest {
namespace {

// A quarter turn in radians.
constexpr float kQuarter = 1.57079632679f;

// Counts a dynamic glow only while its sprite still exists, so an entry whose sprite is gone adds
// nothing.
int dynamic_glows(AreaView* a) {
  int n = 0;
  for (const auto& g : a->dressing->glows())
    if (g.dynamic && g.sprite.get()) ++n;
  return n;
}

TEST_F(HouseTest, ABedTurnedOnceCoversTurnedCellsShowsItsSideArtAndLaysTwoSleepersApart) {
  set_room({piece("b1", "bed", 3, 4, 1)});
  open();
  FurnitureNode* bed = node("b1");
  ASSERT_NE(bed, nullptr);
  EXPECT_EQ(bed->name(), "F_b1");
  EXPECT_EQ(bed->footprint(), (Vec2i{1, 2}));
  EXPECT_TRUE(a->room_objects->blocks({3, 4}));
  EXPECT_TRUE(a->room_objects->blocks({3, 5}));
  EXPECT_FALSE(a->room_objects->blocks({4, 4}));
  EXPECT_TRUE(a->is_solid({3, 5}));
  // With cells of 16 pixels, column 3 has its middle at 3.5 * 16 = 56, and two rows from row 4 end
  // at 6 * 16 = 96.
  EXPECT_EQ(bed->position(), (Vec2{56.0f, 96.0f})) << "the bottom centre of the turned footprint";
  EXPECT_EQ(bed->sprite()->texture().id, picture("assets/furniture/bed_double_side.png"));
  EXPECT_FALSE(bed->sprite()->flip_h());
  EXPECT_FLOAT_EQ(bed->reach, 22.0f + 12.0f);

  PlayerCharacter* me = player();
  me->rest("sleep", bed);
  // The argument picks the sleeper: true for the own player, false for the partner. The answer is
  // -1 or 1 for the two sides and 0 for the middle.
  EXPECT_EQ(bed->sleeper_side(true), 0) << "alone in the middle";
  RestPiece::Pose lone = bed->sleep_pose(0);
  EXPECT_EQ(lone.pos, bed->position() + Vec2(4.5f, -21.5f));
  EXPECT_FLOAT_EQ(lone.rot, -kQuarter);
  EXPECT_EQ(me->position(), lone.pos);

  partner_sleeps("b1");
  ASSERT_EQ(bed->sleeper_side(true), -1) << "\"me\" sorts before \"zed\"";
  EXPECT_EQ(bed->sleeper_side(false), 1);
  // The two lie 5 pixels either side of the lone sleeper's -21.5. In a turned bed they are parted
  // along y, while x stays at 4.5 for both.
  EXPECT_FLOAT_EQ(bed->sleep_pose(-1).pos.y - bed->position().y, -26.5f);
  EXPECT_FLOAT_EQ(bed->sleep_pose(1).pos.y - bed->position().y, -16.5f);
  EXPECT_FLOAT_EQ(bed->sleep_pose(1).pos.x - bed->position().x, 4.5f);
  EXPECT_FLOAT_EQ(bed->sleep_pose(1).rot, -kQuarter);
}

// Sides follow the order of the user ids, not who is the own player. "alice" sorts before "me" and
// "me" before "zed", so the own side is 1 beside alice and -1 beside zed. If each client put its
// own player on the left, the two screens would disagree.
TEST_F(HouseTest, BothClientsAgreeWhoLiesLeftInAnUnturnedBed) {
  // Each case is one client's view: its own id and its partner's.
  struct Case {
    const char* partner_id;
    int own_side;
  };
  for (const Case& c : {Case{"zed", -1}, Case{"alice", 1}}) {
    set_room({piece("b1", "bed", 3, 4, 0)}, Json::array(), Json::object(), c.partner_id);
    open();
    FurnitureNode* bed = node("b1");
    // The player of the previous pass belonged to an area that has since been freed, so the
    // pointer is cleared before asking for one in this area.
    p = nullptr;
    player()->rest("sleep", bed);
    partner_sleeps("b1");
    EXPECT_EQ(bed->sleeper_side(true), c.own_side) << c.partner_id;
    EXPECT_EQ(bed->sleeper_side(false), -c.own_side) << c.partner_id;
    // In an unturned bed the sides are parted along x instead, 6 pixels from the middle.
    EXPECT_FLOAT_EQ(bed->sleep_pose(bed->sleeper_side(true)).pos.x - bed->position().x, 6.0f * float(c.own_side));
    EXPECT_FLOAT_EQ(bed->sleep_pose(0).pos.y - bed->position().y, -18.0f);
    EXPECT_FLOAT_EQ(bed->sleep_pose(0).rot, 0.0f);
    // The free is only queued; the step carries it out before the next case opens its own area.
    a->queue_free();
    f.h.step();
  }
}

// Rotations 0 and 2 share the front picture and 1 and 3 the side picture, with the higher of each
// pair mirrored. A type without a side picture keeps its front one when turned.
TEST_F(HouseTest, APieceShowsItsArtByRotationAndTheFileNamedByItsTypeWithoutAnEntry) {
  struct Case {
    const char* type;
    int64_t rot;
    const char* path;
    bool mirrored;
  };
  const Case cases[] = {
      {"bed", 0, "assets/furniture/bed_double.png", false},
      {"bed", 1, "assets/furniture/bed_double_side.png", false},
      {"bed", 2, "assets/furniture/bed_double.png", true},
      {"bed", 3, "assets/furniture/bed_double_side.png", true},
      {"table", 1, "assets/furniture/dining_table.png", false},  // no side art
      {"chair", 0, "assets/furniture/chair.png", false},          // no manifest entry
  };
  Json objects = Json::array();
  // The pieces stand one row apart and overlap: p1 is turned at (1, 2) and also covers (1, 3),
  // where p2 stands. Each must still get its own node.
  for (size_t i = 0; i < std::size(cases); ++i)
    objects.push_back(piece("p" + std::to_string(i), cases[i].type, 1, int64_t(1 + i), cases[i].rot));
  set_room(objects);
  open();
  for (size_t i = 0; i < std::size(cases); ++i) {
    FurnitureNode* n = node("p" + std::to_string(i));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->picture_path(), cases[i].path) << i;
    EXPECT_EQ(n->sprite()->flip_h(), cases[i].mirrored) << i;
  }
}

TEST_F(HouseTest, TheQuiltCoversTheSleepersOnlyWhileTheBedIsInUse) {
  struct Case {
    int64_t rot;
    Rect2 region;  // in the bed picture's size
    float left;    // the quilt's left edge from the bed picture's left edge
    float top;
  };
  set_room({piece("b0", "bed", 2, 2, 0), piece("b1", "bed", 6, 2, 1), piece("b3", "bed", 8, 5, 3)});
  open();
  for (const char* id : {"b0", "b1", "b3"}) {
    FurnitureNode* bed = node(id);
    const Vec2 size = bed->sprite()->frame_size();
    // Larger than the strips cut off below, so every expected region has a positive size.
    ASSERT_GT(size.x, 16.0f);
    ASSERT_GT(size.y, 21.0f);
    // The region leaves out the pillow end: the top 21 rows of the front picture or the left 16
    // columns of the side one. For rotation 3 the same columns are cut but the picture is
    // mirrored, so the quilt begins at the left edge, 0, instead of 16.
    const Case c = bed->rot() == 0   ? Case{0, {0, 21, size.x, size.y - 21}, 0, 21}
                   : bed->rot() == 1 ? Case{1, {16, 0, size.x - 16, size.y}, 16, 0}
                                     : Case{3, {16, 0, size.x - 16, size.y}, 0, 0};
    EXPECT_EQ(bed->quilt(), nullptr) << id;
    partner_sleeps(id);
    f.h.step();
    Sprite* q = bed->quilt();
    ASSERT_NE(q, nullptr) << id;
    EXPECT_EQ(q->z_index(), FurnitureNode::QUILT_DEPTH);
    EXPECT_EQ(q->region().pos, c.region.pos) << id;
    EXPECT_EQ(q->region().size, c.region.size) << id;
    EXPECT_EQ(q->flip_h(), bed->sprite()->flip_h()) << id;
    // Offsets count from the bed's bottom centre, so half the width and the full height are added
    // to measure from the picture's top left corner. In a picture 48 wide, an offset of -8 gives
    // -8 + 24 = 16.
    EXPECT_FLOAT_EQ(q->offset().x + size.x * 0.5f, c.left) << id;
    EXPECT_FLOAT_EQ(q->offset().y + size.y, c.top) << id;
    partner_sleeps(id, "kitchen");
    f.h.step();
    EXPECT_EQ(bed->quilt(), nullptr) << id << ": the partner sleeps in another room";
  }
  // The own player in bed is enough.
  FurnitureNode* bed = node("b0");
  // With the partner offline, only the own player can bring the quilt out.
  partner->online = false;
  player()->rest("sleep", bed);
  f.h.step();
  EXPECT_NE(bed->quilt(), nullptr);
  p->stop_resting();
  f.h.step();
  EXPECT_EQ(bed->quilt(), nullptr);
}

TEST_F(HouseTest, APieceOffersItsUseAndDecoratingPicksAnyPieceUp) {
  struct Case {
    const char* type;
    const char* prompt;
    const char* icon;
    bool usable;
    const char* opens;  // panel key, "" for none
    Json args;
    const char* rest;   // the player's rest afterwards
  };
  const Case cases[] = {
      {"stove", "Cook", "cook", true, "cooking", Json::object(), ""},
      {"oven", "Use the Oven", "cook", true, "cooking", {{"station", "bakery"}}, ""},
      {"bed", "Take a nap", "sleepy", true, "", nullptr, "sleep"},
      {"chair", "Sit down", "happy", true, "", nullptr, "sit"},
      {"table", "Oak table", "info", false, "", nullptr, ""},
      {"mystery", "Mystery", "info", false, "", nullptr, ""},
  };
  Json objects = Json::array();
  // Three to a row and three cells apart: p2 lands at (7, 2) and p5 at (7, 5). The record expected
  // for the picked up bed below depends on this.
  for (size_t i = 0; i < std::size(cases); ++i)
    objects.push_back(piece("p" + std::to_string(i), cases[i].type, 1 + int64_t(i % 3) * 3, 2 + int64_t(i / 3) * 3));
  set_room(objects);
  open();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    FurnitureNode* n = node("p" + std::to_string(i));
    ASSERT_NE(n, nullptr) << c.type;
    EXPECT_EQ(n->get_prompt(), c.prompt) << c.type;
    EXPECT_EQ(n->get_icon(), c.icon) << c.type;
    EXPECT_EQ(n->can_interact(), c.usable) << c.type;
    ui.opened.clear();
    ui.opened_args.clear();
    // Each case gets a new player, so a rest begun on one piece can't be mistaken for the effect
    // of the next.
    p = nullptr;
    PlayerCharacter* me = player({5, 7});
    n->interact(*me);
    // True when the expected panel key is not the empty string.
    if (*c.opens) {
      ASSERT_EQ(ui.opened, std::vector<std::string>{c.opens}) << c.type;
      EXPECT_EQ(ui.opened_args[0], c.args) << c.type;
    } else {
      EXPECT_TRUE(ui.opened.empty()) << c.type;
    }
    EXPECT_EQ(me->is_resting(), c.rest) << c.type;
    me->queue_free();
    f.h.step();
  }
  EXPECT_EQ(node("p5")->sprite(), nullptr) << "an unknown type draws nothing";

  ui.decorating_now = true;
  p = nullptr;
  // Stops before the last case, the unknown type, which can't be moved and is checked separately
  // below.
  for (size_t i = 0; i < std::size(cases) - 1; ++i) {
    FurnitureNode* n = node("p" + std::to_string(i));
    // A search backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(n->get_prompt().rfind("Move ", 0), 0u) << cases[i].type;
    EXPECT_EQ(n->get_icon(), "move");
    EXPECT_TRUE(n->can_interact());
  }
  EXPECT_EQ(node("p2")->get_prompt(), "Move Cosy bed");
  EXPECT_FALSE(node("p5")->can_interact()) << "not even while decorating";
  ui.opened.clear();
  node("p2")->interact(*player());
  ASSERT_EQ(ui.picked.size(), 1u);
  EXPECT_EQ(ui.picked[0], piece("p2", "bed", 7, 2));
  EXPECT_TRUE(ui.opened.empty());
  EXPECT_EQ(p->is_resting(), "") << "picked up, not slept in";
}

// The spot lies at (3, 3), well away from b2, yet both beds change: the kind of mess in the room
// decides, not its distance from the bed.
TEST_F(HouseTest, AMessyBedSpotTurnsEveryBedIntoTheCleaningGame) {
  set_room({piece("b1", "bed", 2, 2), piece("b2", "bunk", 7, 2)}, {spot("s1", "messy_bed", 3, 3)});
  open();
  for (const char* id : {"b1", "b2"}) {
    FurnitureNode* bed = node(id);
    EXPECT_EQ(bed->get_prompt(), "Make the bed / sleep") << id;
    ui.opened.clear();
    ui.opened_args.clear();
    bed->interact(*player());
    ASSERT_EQ(ui.opened, std::vector<std::string>{"clean"}) << id;
    EXPECT_EQ(jstr(ui.opened_args[0], "spot"), "s1");
    EXPECT_EQ(p->is_resting(), "") << id;
  }
  set_room({piece("b1", "bed", 2, 2), piece("b2", "bunk", 7, 2)}, {spot("s2", "crumbs", 3, 3)});
  // The area stays open this time, so the change is announced by hand and given half a second to
  // reach the nodes.
  f.world.room_changed.emit("bedroom");
  run(0.5);
  EXPECT_EQ(node("b1")->get_prompt(), "Take a nap") << "another kind of mess is no messy bed";
}

// Follows the same three records through an unchanged sync, a move, a change of type and a
// removal. Nodes are matched by record id, and only a moved piece is replaced.
TEST_F(HouseTest, TheRoomKeepsOneNodePerPieceAndBlocksOnlyWithObjectLayerPieces) {
  set_room({piece("t1", "table", 2, 2), piece("r1", "rug", 6, 5), piece("w1", "painting", 6, 1)});
  open();
  FurnitureNode* table = node("t1");
  FurnitureNode* rug = node("r1");
  FurnitureNode* wall = node("w1");
  ASSERT_TRUE(table && rug && wall);
  // The table covers three columns and two rows from (2, 2), so the last blocked column is 4 and
  // (5, 2) is free.
  for (int64_t y = 2; y < 4; ++y)
    for (int64_t x = 2; x < 5; ++x) EXPECT_TRUE(a->room_objects->blocks({x, y})) << x << "," << y;
  EXPECT_FALSE(a->room_objects->blocks({5, 2}));
  EXPECT_NE(table->body(), nullptr);
  for (FurnitureNode* flat : {rug, wall}) {
    EXPECT_EQ(flat->body(), nullptr) << flat->name();
    const Rect2i r = flat->cells();
    for (int64_t y = r.y; y < r.y + r.h; ++y)
      for (int64_t x = r.x; x < r.x + r.w; ++x) EXPECT_FALSE(a->room_objects->blocks({x, y})) << flat->name();
  }
  EXPECT_EQ(rug->parent(), a->floor_items);
  EXPECT_EQ(table->parent(), a->entities);
  EXPECT_EQ(wall->parent(), a->entities);
  // Blocking also has to reach the walkable area: (3, 3) lies under the table.
  EXPECT_FALSE(a->reachable().contains({3, 3}));

  // The same records again: nothing is made.
  const size_t entities = a->entities->children().size();
  a->room_objects->sync();
  f.h.step();
  EXPECT_EQ(node("t1"), table);
  EXPECT_EQ(node("r1"), rug);
  EXPECT_EQ(a->entities->children().size(), entities);

  // The table one cell right and the rug's type changed: only the table is rebuilt.
  Ref<FurnitureNode> old_table(table);
  f.world.apply_patch({{"rooms",
                        {{"bedroom",
                          {{"objects", {piece("t1", "table", 3, 2), piece("r1", "chair", 6, 5), piece("w1", "painting", 6, 1)}}}}}}},
                      -1, false);
  f.h.step();
  EXPECT_FALSE(old_table.alive());
  ASSERT_NE(node("t1"), nullptr);
  EXPECT_NE(node("t1"), table);
  EXPECT_EQ(node("t1")->cells().x, 3);
  EXPECT_EQ(node("r1"), rug) << "a change of type alone keeps the node";
  // The table now covers columns 3 to 5, so (2, 2) has come free and (5, 3) is newly blocked.
  EXPECT_FALSE(a->room_objects->blocks({2, 2}));
  EXPECT_TRUE(a->room_objects->blocks({5, 3}));
  EXPECT_TRUE(a->reachable().contains({2, 3})) << "the walkable area follows the move";

  // Gone from the record: gone from the room.
  Ref<FurnitureNode> old_rug(rug);
  f.world.apply_patch({{"rooms", {{"bedroom", {{"objects", Json::array()}}}}}}, -1, false);
  f.h.step();
  EXPECT_FALSE(old_rug.alive());
  EXPECT_TRUE(a->room_objects->nodes.empty());
  EXPECT_FALSE(a->room_objects->blocks({3, 2}));
}

// The table stays in the room throughout, so the count shows that it adds no glow and that
// removing the lamp alone brings the count to zero.
TEST_F(HouseTest, ALampGlowsUntilItLeavesTheRoom) {
  set_room({piece("l1", "lamp", 4, 3), piece("t1", "table", 6, 5)});
  open();
  ASSERT_EQ(dynamic_glows(a), 1);
  // For the lamp at (4, 3), x is 4.5 * 16 = 72, the middle of its column, and y is 20 pixels above
  // the bottom of its row at 64.
  for (const auto& g : a->dressing->glows())
    if (g.dynamic) EXPECT_EQ(g.sprite->position(), (Vec2{72.0f, 44.0f}));
  f.world.apply_patch({{"rooms", {{"bedroom", {{"objects", {piece("t1", "table", 6, 5)}}}}}}}, -1, false);
  f.h.step();
  EXPECT_EQ(dynamic_glows(a), 0);
}

// The room has no objects at all, so the blanket can come only from the feature flag. The pass
// with the flag false shows that it is absent until the corner is built.
TEST_F(HouseTest, ThePicnicCornerLaysItsBlanketOnTheFloorToSitOn) {
  for (bool built : {false, true}) {
    Json features = Json::object();
    features["picnic_corner"] = built;
    set_room(Json::array(), Json::array(), Json::object(), "zed", features);
    open("farm");
    auto* blanket = dynamic_cast<FurnitureNode*>(a->floor_items->find_child("F_feature_picnic", false));
    EXPECT_EQ(blanket != nullptr, built);
    if (blanket) {
      // Read through the base type, as a place to rest: the blanket must supply a record of its
      // own although the room's list has none.
      RestPiece* rest = blanket;
      EXPECT_EQ(rest->rest_record(), piece("feature_picnic", "picnic_blanket", 4, 4));
      EXPECT_EQ(rest->rest_footprint(), (Vec2i{2, 2}));
      // Two columns from 4 have their middle at 5 * 16 = 80, and two rows from 4 end at 6 * 16 =
      // 96.
      EXPECT_EQ(blanket->position(), (Vec2{80.0f, 96.0f}));
      EXPECT_EQ(blanket->body(), nullptr);
      EXPECT_FALSE(a->is_solid({4, 4}));
    }
    a->queue_free();
    f.h.step();
  }
}

}  // namespace
}  // namespace tw::housetest
