/*
 * Checks how an area's decorations follow the loaded game state: feature buildings and their
 * boards, storm damage, the pen's gate, the house, exits, lamp glows and butterflies. A test sets
 * fields on a DressingFixture, calls load(), fetches the view with d.f.area() and then inspects
 * its node tree, its solid cells and its dressing object. A later change is followed by another
 * load(), which updates the same AreaView, so the pointer to the area stays in use while the
 * sprites and boards inside it are looked up again. Area documents go in through the fixture's
 * constructor, so a test with its own layout prepares them first.
 */
#include "world/area_dressing.hpp"

#include <gtest/gtest.h>

#include "engine/scene/tile_layer.hpp"
#include "support/dressing_fixture.hpp"
#include "world/board_interactable.hpp"
#include "world/butterfly.hpp"
#include "world/fence_gate.hpp"

namespace tw {
namespace {

using test::DressingFixture;

// Side of a cell in pixels: column 28 starts at x = 28 * 16 = 448.
constexpr float T = 16.0f;

// Collects the nodes of type N below root, root itself included. The dynamic_cast also accepts
// types derived from N. The pointers are borrowed from the tree, so they hold only as long as the
// tree keeps those nodes.
template <class N>
std::vector<N*> all_of(Node* root) {
  std::vector<N*> out;
  std::vector<Node*> stack{root};
  // The last child pushed is taken first, so siblings come out in reverse order. The tests here
  // depend on counts and matches, not on that order.
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (auto* m = dynamic_cast<N*>(n)) out.push_back(m);
    for (const auto& c : n->children()) stack.push_back(c.get());
  }
  return out;
}

// Gives the first board all_of() meets with this action. An empty target accepts any target, so
// the short form suits an area that has a single board for the action. Absence is reported as
// nullptr, which several tests expect.
BoardInteractable* board_for(AreaView* a, const std::string& action, const std::string& target = "") {
  for (BoardInteractable* b : all_of<BoardInteractable>(a))
    if (b->action == action && (target.empty() || b->target == target)) return b;
  return nullptr;
}

// Null means either that no child has the name or that the child is not a Sprite, since
// dynamic_cast passes a null pointer through.
Sprite* sprite_named(Node* in, const std::string& name) { return dynamic_cast<Sprite*>(in->find_child(name)); }

// The barn covers columns 28 to 32 and rows 13 to 16, so its ground line is the top of row 17. One
// view goes through absent, built and absent again, which shows that load() removes what it added
// earlier.
TEST(AreaDressing, AFeatureBuildingAppearsWithItsCellsAndBoardOnlyOnceBuilt) {
  DressingFixture d;
  d.load();
  AreaView* a = d.f.area("farm");
  EXPECT_EQ(sprite_named(a, "Feature_barn"), nullptr);
  EXPECT_FALSE(a->is_solid({30, 15}));
  EXPECT_EQ(board_for(a, "upkeep", "barn"), nullptr);
  // Reading the reachable set here fills the cache before the barn exists. Without this call the
  // later check could pass on a set computed for the first time.
  EXPECT_TRUE(a->reachable().contains({30, 15}));

  d.build("barn");
  d.load();
  Sprite* barn = sprite_named(a, "Feature_barn");
  ASSERT_NE(barn, nullptr);
  EXPECT_EQ(barn->parent(), a->entities);
  EXPECT_EQ(barn->position(), Vec2(28 * T, 17 * T)) << "bottom-left anchored on its ground line";
  EXPECT_EQ(barn->texture().id, d.picture_id("barn"));
  EXPECT_TRUE(a->is_solid({28, 13}));
  EXPECT_TRUE(a->is_solid({32, 16}));
  EXPECT_FALSE(a->is_solid({33, 16}));
  EXPECT_FALSE(a->reachable().contains({30, 15})) << "the reach cache was marked stale";
  BoardInteractable* b = board_for(a, "upkeep", "barn");
  ASSERT_NE(b, nullptr);
  // Half the barn's width of 5 cells is 5 * 8 = 40 pixels, so the board sits at its middle, 4
  // pixels below the ground line: (488, 276).
  EXPECT_EQ(b->position(), Vec2(28 * T + 5 * 8, 17 * T + 4));
  EXPECT_EQ(b->highlight_target.get(), barn) << "the whole building lights up";

  d.build("barn", false);
  d.load();
  d.f.h.step();
  EXPECT_EQ(sprite_named(a, "Feature_barn"), nullptr);
  EXPECT_FALSE(a->is_solid({30, 15}));
  EXPECT_EQ(board_for(a, "upkeep", "barn"), nullptr);
}

// With the origin at (10, 8) the barn's 5 x 4 cells run to (14, 11) and its ground line moves to
// row 12, giving a sprite position of (160, 192).
TEST(AreaDressing, AMovedBuildingRedrawsItsPictureCellsBoardAndStormLookAtTheNewOrigin) {
  DressingFixture d;
  d.build("barn");
  // Damage with repair_until at 0 stands for a building that is hit but not under repair, so the
  // damaged picture is expected.
  d.damage = {{"barn", {{"at", 1.0}, {"repair_until", 0}}}};
  d.load();
  AreaView* a = d.f.area("farm");
  ASSERT_NE(sprite_named(a, "Feature_barn"), nullptr);
  EXPECT_EQ(sprite_named(a, "Feature_barn")->texture().id, d.picture_id("barn_damaged"));

  d.world_fields["building_pos"] = {{"barn", {10, 8}}};
  d.load();
  d.f.h.step();
  Sprite* barn = sprite_named(a, "Feature_barn");
  ASSERT_NE(barn, nullptr);
  EXPECT_EQ(barn->position(), Vec2(10 * T, 12 * T));
  EXPECT_EQ(barn->texture().id, d.picture_id("barn_damaged")) << "the storm look follows the building";
  EXPECT_TRUE(a->is_solid({10, 8}));
  EXPECT_TRUE(a->is_solid({14, 11}));
  EXPECT_FALSE(a->is_solid({28, 13})) << "the old place is free";
  BoardInteractable* b = board_for(a, "upkeep", "barn");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->position(), Vec2(10 * T + 40, 12 * T + 4));
  EXPECT_EQ(a->dressing->repairs().count("barn"), 1u);
  // The repairs entry has to point at the redrawn sprite. An entry left on the sprite from the old
  // place would no longer match the one found by name.
  EXPECT_EQ(a->dressing->repairs().at("barn").sprite.get(), barn);
}

TEST(AreaDressing, TheStormLookKeepsAPlainPictureAndShowsTheScaffoldOnlyWhileARepairRuns) {
  // The feed mill and the workshop come with damaged pictures; a "well" picture has none.
  Json balance = test::packaged("data/balance.json");
  // The shed gets its own repair entry in the balance document. This happens before the fixture is
  // constructed, because the documents are handed over there.
  balance["storms"]["repairs"]["shed"] = {{"coins", 1}, {"hours", 1}};
  auto docs = test::packaged_docs();
  docs["data/balance.json"] = balance;
  DressingFixture d(test::small_world(), docs);
  d.build("shed");
  struct Case {
    const char* building;
    Json damage;
    const char* picture;
    bool scaffold;
  };
  // The undamaged feed mill comes first as the baseline. A damage record without repair_until
  // shows no scaffold, while 2e9 counts as a repair still running. The shed keeps its plain "well"
  // picture in both of its cases, so only the scaffold tells them apart.
  const Case cases[] = {
      {"feed_mill", Json::object(), "feed_mill", false},
      {"feed_mill", {{"at", 1.0}}, "feed_mill_damaged", false},
      {"feed_mill", {{"at", 1.0}, {"repair_until", 2e9}}, "feed_mill_damaged", true},
      {"shed", {{"at", 1.0}}, "well", false},
      {"shed", {{"at", 1.0}, {"repair_until", 2e9}}, "well", true},
  };
  d.load();
  AreaView* a = d.f.area("farm");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.building) + " " + c.damage.dump());
    // Damage is cleared on each pass so that one case can't leak into the next. An empty case
    // leaves the building's key out altogether instead of storing an empty record.
    d.damage = Json::object();
    if (!c.damage.empty()) d.damage[c.building] = c.damage;
    d.load();
    d.f.h.step();
    // The entry is expected even for an undamaged building, and the assertion must come before
    // at(), which throws on a missing key.
    ASSERT_EQ(a->dressing->repairs().count(c.building), 1u);
    Sprite* sp = a->dressing->repairs().at(c.building).sprite.get();
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->texture().id, d.picture_id(c.picture));
    Sprite* scaffold = dynamic_cast<Sprite*>(sp->find_child("Scaffold", false));
    EXPECT_EQ(scaffold != nullptr, c.scaffold);
    if (scaffold) {
      // The scaffold is a child of the building's sprite, so its position is relative to that
      // sprite. Comparing right edges keeps the check independent of how wide either picture is.
      EXPECT_FLOAT_EQ(scaffold->position().x + scaffold->frame_size().x, sp->frame_size().x + 6.0f)
          << "its right edge 6 px right of the building's";
      EXPECT_FLOAT_EQ(scaffold->position().y, 0.0f) << "on the building's bottom edge";
    }
  }
}

// The fence anchor gives the inside of the pen, and the ring lies one cell outside it. A new
// fixture is made per case because the gate's place is part of the area document.
TEST(AreaDressing, TheGateCellStaysOpenOnEverySideOfTheRing) {
  struct Case {
    const char* side;
    Json gate;
    Cell cell;
  };
  // The pen's inside is (24, 3) 6 x 4; the ring runs from (23, 2) to (30, 7).
  const Case cases[] = {
      {"left, given", {23, 5}, {23, 5}},
      {"right", {30, 4}, {30, 4}},
      {"top", {26, 2}, {26, 2}},
      {"bottom", {27, 7}, {27, 7}},
      {"left middle by default", Json(), {23, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    Json anchors = {{"fence", {24, 3, 6, 4}}};
    // With no gate given the key is left out, and the gate falls on the left side. The inside rows
    // 3 to 6 have two middle rows, 4 and 5, and the upper one is used.
    if (!c.gate.is_null()) anchors["fence_gate"] = c.gate;
    DressingFixture d(test::small_world({{"feature_anchors", anchors}}));
    d.build("fence");
    d.load();
    AreaView* a = d.f.area("farm");
    FenceGate* g = a->dressing->gate();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->cell(), c.cell);
    // The gate stands at the bottom centre of its cell: 8 pixels in from the left edge and 16 down
    // from the top.
    EXPECT_EQ(g->position(), Vec2(float(c.cell.x) * T + 8, float(c.cell.y) * T + 16));
    EXPECT_FALSE(a->is_solid(c.cell));
    EXPECT_FALSE(a->features->has_cell(c.cell));
    int ring = 0;
    for (int64_t x = 23; x <= 30; ++x)
      for (int64_t y = 2; y <= 7; ++y) {
        const bool edge = x == 23 || x == 30 || y == 2 || y == 7;
        if (!edge || Cell{x, y} == c.cell) continue;
        ++ring;
        EXPECT_TRUE(a->is_solid({x, y})) << x << "," << y;
      }
    // The ring is 8 x 6 cells, 48 in all, less the 24 inside; that leaves 24, and 23 without the
    // gate cell. The count proves that the loop really visited the ring.
    EXPECT_EQ(ring, 23);
    EXPECT_TRUE(a->reachable().contains({26, 4})) << "the pen is reached through the gate cell";
  }
}

// Walks a real player at the gate, so the result comes from movement and collision and not from
// the cell grid alone.
TEST(AreaDressing, TheOpenGateLetsThePlayerWalkThroughAndTheClosedOneStopsThem) {
  for (bool open : {true, false}) {
    SCOPED_TRACE(open ? "open" : "closed");
    DressingFixture d;
    d.build("fence");
    d.farm = {{"gate_open", open}};
    d.load();
    AreaView* a = d.f.area("farm");
    ASSERT_NE(a->dressing->gate(), nullptr);
    EXPECT_EQ(a->dressing->gate()->is_open(), open);
    EXPECT_EQ(a->dressing->gate()->get_prompt(), open ? "Close the gate" : "Open the gate");
    // From outside the gate (23, 5) straight into the pen.
    PlayerCharacter* p = d.f.player_in(a, AreaView::tile_to_world({21, 5}) + Vec2(0, 4));
    d.f.h.step(2);
    d.f.h.key_down(Key::Right);
    d.f.h.advance(1.6);
    d.f.h.key_up(Key::Right);
    const Cell at = AreaView::world_to_tile(p->position());
    if (open) EXPECT_GE(at.x, 24) << "inside the pen";
    else EXPECT_LE(at.x, 22) << "stopped at the closed gate";
  }
}

// A balcony without the second floor falls back to the plain picture, because only the combination
// has a variant. The cases share one view, so the third also checks that the tall picture is
// dropped again.
TEST(AreaDressing, TheHouseShowsTheVariantOfItsBuiltUpgrades) {
  struct Case {
    bool upstairs, balcony;
    const char* picture;
  };
  // The fixture's farm lists no "balcony" variant.
  const Case cases[] = {{false, false, "house_exterior"},
                        {true, false, "house_exterior_tall"},
                        {false, true, "house_exterior"},
                        {true, true, "house_exterior_tall_balcony"}};
  DressingFixture d;
  d.load();
  AreaView* a = d.f.area("farm");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    d.build("second_floor", c.upstairs);
    d.build("balcony", c.balcony);
    d.load();
    Sprite* h = a->dressing->house();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(a->dressing->house_picture(), c.picture);
    EXPECT_EQ(h->texture().id, d.picture_id(c.picture));
    EXPECT_EQ(h->position(), Vec2(2 * T, 6 * T)) << "a taller picture grows up from the same ground line";
    // An offset of minus the picture's height puts its bottom edge on the sprite's position. A
    // taller picture therefore reaches higher while y stays at 96.
    EXPECT_FLOAT_EQ(h->offset().y, -h->frame_size().y);
  }
}

// Each board tests another mix of picture and blocking. The highlight target exists just where the
// board has its own picture, so the sign, drawn by a structure in the same cell, has neither.
TEST(AreaDressing, BoardsFollowTheirPictureRules) {
  Json town = {{"structures", Json::array({{{"sprite", "signpost"}, {"x", 3}, {"y", 10}, {"solid", {3, 10, 1, 1}}}})},
               {"interactables",
                Json::array({{{"x", 3}, {"y", 10}, {"action", "sign"}, {"label", "To the farm"}, {"sprite", "signpost"}},
                             {{"x", 5}, {"y", 7}, {"w", 2}, {"action", "shop"}, {"target", "general_store"},
                              {"label", "General Store"}, {"sprite", "counter_sign"}},
                             {{"x", 9}, {"y", 7}, {"action", "quests"}, {"label", "Notice board"}, {"sprite", "notice_board"}},
                             {{"x", 12}, {"y", 7}, {"action", "coming_soon"}, {"label", "The old bridge"}}})}};
  auto areas = test::small_world();
  areas["town"] = test::area_doc("town", test::grass(30, 20), town, "outdoor");
  DressingFixture d(areas);
  d.load();
  AreaView* a = d.f.area("town");
  struct Case {
    const char* action;
    bool picture, blocks;
    Cell cell;
  };
  const Case cases[] = {{"sign", false, true, {3, 10}},  // the structure draws and blocks it
                        {"shop", true, false, {5, 7}},
                        {"quests", true, true, {9, 7}},
                        {"coming_soon", false, false, {12, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    BoardInteractable* b = board_for(a, c.action);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->find_child("Picture", false) != nullptr, c.picture);
    EXPECT_EQ(b->highlight_target.get() != nullptr, c.picture);
    EXPECT_EQ(a->is_solid(c.cell), c.blocks);
  }
  // The shop board is 2 cells wide, so its centre is 16 pixels right of column 5, at x = 96. Its y
  // of 126 is 2 pixels above the lower edge of row 7.
  EXPECT_EQ(board_for(a, "shop")->position(), Vec2(5 * T + 16, 8 * T - 2));
  EXPECT_FALSE(a->is_solid({6, 7})) << "a counter sign stands in front of its shop";
}

// The four exits are a plain one, one behind a feature, one behind an unlock and one behind an
// unlock that leads to an area with no definition.
TEST(AreaDressing, ExitsFireForTheLocalPlayerOnlyAndLockedDoorsSpeakThroughBoards) {
  Json house = {{"name", "Bedroom"},
                {"spawns", {{"default", {4, 4}}}},
                {"exits", Json::array({{{"rect", {5, 7, 2, 1}}, {"to", "kitchen"}, {"spawn", "default"}},
                                       {{"rect", {9, 2, 1, 1}}, {"to", "attic"}, {"requires_feature", "second_floor"}},
                                       {{"rect", {1, 3, 1, 2}}, {"to", "kitchen"}, {"requires_unlock", "back_door"}},
                                       {{"rect", {1, 6, 1, 1}}, {"to", "cellar"}, {"requires_unlock", "cellar"}}})}};
  auto areas = test::small_world();
  areas["bedroom"] = test::area_doc("bedroom", test::walled(12, 10), house);
  DressingFixture d(areas);
  d.load();
  std::vector<std::string> warnings;
  // The sink is in place only around the area() call, where the warning is expected. It must be
  // put back because the lambda refers to the local warnings vector.
  auto old = log::set_sink([&](log::Level l, const std::string& m) {
    if (l == log::Level::Warning) warnings.push_back(m);
  });
  AreaView* a = d.f.area("bedroom");
  log::set_sink(old);
  ASSERT_EQ(warnings.size(), 1u) << "an exit into an undefined area is named once";
  EXPECT_NE(warnings[0].find("cellar"), std::string::npos);

  BoardInteractable* stairs = board_for(a, "needs_feature", "second_floor");
  ASSERT_NE(stairs, nullptr);
  EXPECT_EQ(stairs->get_prompt(), "Stairs to the attic");
  EXPECT_EQ(stairs->position(), Vec2(9 * T + 8, 2 * T + 8));
  EXPECT_EQ(stairs->find_child("Picture", false), nullptr);
  ASSERT_NE(board_for(a, "unlock_door", "back_door"), nullptr);
  EXPECT_EQ(board_for(a, "unlock_door", "back_door")->get_prompt(), "Open the kitchen");
  ASSERT_NE(board_for(a, "unlock_door", "cellar"), nullptr);
  EXPECT_EQ(board_for(a, "unlock_door", "cellar")->get_prompt(), "Open the cellar") << "labelled by its id";
  EXPECT_FALSE(a->is_solid({9, 2})) << "an exit adds no solid cells";

  std::vector<std::string> entered;
  a->exit_entered.connect([&](const Json& e) { entered.push_back(jstr(e, "to")); });
  // Another body on the player's layer that is not the local player.
  auto* other = a->entities->make_child<CharacterBody>("Other");
  other->set_circle_shape(5.0f);
  // The body shares the player's collision layer and is put inside the exit, so a filter by layer
  // alone would let it fire the signal.
  other->set_collision_layer(layer_bit(3));
  other->set_position(AreaView::tile_to_world({5, 7}));
  d.f.h.step(3);
  EXPECT_TRUE(entered.empty());
  PlayerCharacter* p = d.f.player_in(a, AreaView::tile_to_world({5, 5}));
  d.f.h.step(2);
  // The player starts two rows above the exit and is then moved into its second cell. Three steps
  // inside must give one signal, not one per step.
  p->set_position(AreaView::tile_to_world({6, 7}));
  d.f.h.step(3);
  EXPECT_EQ(entered, std::vector<std::string>{"kitchen"});
}

// The hours lie on both sides of each change: off at 17.9 and on at 18.5, still on at 3.0 and off
// again at 6.2.
TEST(AreaDressing, GlowsShowInTheEveningAndAtNightOnly) {
  struct Case {
    double hour;
    bool on;
  };
  const Case cases[] = {{7.0, false}, {12.0, false}, {17.9, false}, {18.5, true}, {22.0, true}, {3.0, true}, {6.2, false}};
  DressingFixture d;
  d.load();
  AreaView* a = d.f.area("farm");
  ASSERT_EQ(a->dressing->glows().size(), 1u);
  Sprite* lamp = a->dressing->glows()[0].sprite.get();
  EXPECT_EQ(lamp->position(), Vec2(12 * T + 8, 6 * T + 6));
  EXPECT_FLOAT_EQ(lamp->scale().x, 1.2f);
  EXPECT_EQ(lamp->blend_mode(), BlendMode::Additive);
  EXPECT_EQ(lamp->parent(), a->glows) << "above the tint";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hour);
    d.set_hour(c.hour);
    d.load();
    // Emitting the signal by hand tells the view about the phase whether or not the new hour moved
    // into another one.
    d.f.clock.phase_changed.emit(d.f.clock.game_time().phase);
    EXPECT_EQ(a->glows->visible(), c.on);
    // Adding a glow by day must not turn the lights on, since visibility belongs to the shared
    // parent node. Clearing removes only the added glow, so the count goes from 2 back to 1.
    a->add_dynamic_glow({40, 40});
    EXPECT_EQ(a->glows->visible(), c.on);
    EXPECT_EQ(a->dressing->glows().size(), 2u);
    a->clear_dynamic_glows();
    EXPECT_EQ(a->dressing->glows().size(), 1u) << "the lamp post's glow stays";
  }
}

// The season comes from the fixture's clock, so the expected number is 3 in spring or summer and 0
// otherwise.
TEST(AreaDressing, ButterfliesRoamOutdoorsInASeasonThatListsThem) {
  DressingFixture d;
  d.load();
  AreaView* farm = d.f.area("farm");
  AreaView* kitchen = d.f.area("kitchen");
  const bool listed = d.f.clock.season() == "spring" || d.f.clock.season() == "summer";
  const auto flies = all_of<Butterfly>(farm);
  EXPECT_EQ(flies.size(), listed ? 3u : 0u) << d.f.clock.season();
  // The roaming area keeps 24 pixels clear of each edge, so width and height lose 48: 576 x 352
  // becomes 528 x 304.
  for (Butterfly* b : flies) EXPECT_EQ(b->area_rect, Rect2(24, 24, 36 * T - 48, 22 * T - 48));
  EXPECT_TRUE(all_of<Butterfly>(kitchen).empty());
}

}  // namespace
}  // namespace tw
