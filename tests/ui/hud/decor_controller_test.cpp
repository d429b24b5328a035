/*
 * Exercises the decorating mode from start to stop: a test enters an area with chosen pieces and a
 * bag, starts the controller, then taps cells or presses bar buttons and reads the result back.
 * From idle the mode goes to placing, moving or building, and comes back on cancel or when the
 * answer to a confirmed action allows it. A tap gives the top-left cell of a footprint, and the
 * rules judge that cell; their verdict shows in the bar's text, its confirm button and the ghost.
 * The test backend records calls and hands out queued answers. Loops over cases reuse one fixture,
 * so they clear what they count.
 */
#include <gtest/gtest.h>

#include "core/world.hpp"
#include "engine/engine.hpp"
#include "engine/scene/sprite.hpp"
#include "ui/panels/house_fixture.hpp"
#include "world/area_view.hpp"

namespace tw::uitest {
namespace {

// Adds nothing to HouseTest; it gives these tests their suite name and BuildingTest a base that
// starts on the farm.
class DecorTest : public HouseTest {};

// The bar shows the piece's name, a bullet and then one of these texts. This one goes with the
// error code blocks_way, the next with cannot_place_here, so a test that checks both code and text
// pins the mapping between them.
const char* const BLOCKS_WAY = "That would block the way. Leave a path so nobody gets boxed in.";
const char* const CANNOT_PLACE = "That can't go there. Try another spot.";

TEST_F(DecorTest, AreasWithoutAPlacementRectangleOrWithAnEmptyOneRefuseAndStayInactive) {
  struct Case {
    const char* area;
    const char* toast;
  };
  // The plain farm of the HUD fixture has no rectangle; the kitchen's right column is -1.
  const Case cases[] = {{"town", "You can decorate inside the house and on the farm."},
                        {"kitchen", "Nothing to decorate here."}};
  for (const Case& c : cases) {
    enter("bedroom");
    // Cleared after entering and before start, so the exact comparison below sees only what start
    // itself said.
    pui.toasts.clear();
    // No area is handed over for the town, so the first case covers a null area and the second a
    // real area whose rectangle is empty. Both must end with no bar and one toast, but with
    // different words.
    AreaView* a = std::string(c.area) == "town" ? nullptr : f.area(c.area);
    decor().start(a);
    EXPECT_FALSE(GameUI::decorating()) << c.area;
    EXPECT_FALSE(decor().bar.alive()) << c.area;
    EXPECT_EQ(toast_texts(), std::vector<std::string>({c.toast})) << c.area;
  }
}

TEST_F(DecorTest, StartingShowsTheIdleBarAndHidesTheBottomBarUntilDone) {
  enter("bedroom");
  // Starts through the button's signal instead of calling start, which also covers the wiring from
  // the HUD to the controller.
  hud->decorate_btn->pressed.emit();
  f.h.step();
  ASSERT_TRUE(GameUI::decorating());
  EXPECT_EQ(GameUI::decor_controller(), &decor());
  EXPECT_EQ(decor().bar->name(), "DecorBar");
  EXPECT_FALSE(hud->bottom_bar->visible());
  EXPECT_EQ(bar_info(), "Decorating: tap furniture to move it, or add something new.");
  for (const char* b : {"Add item", "Floor & walls", "Done"}) EXPECT_NE(bar_button(b), nullptr) << b;

  press(bar_button("Add item"));
  ASSERT_NE(hud->current_panel(), nullptr);
  // The add panel learns the room from its arguments, so the area's id has to be passed on when
  // the bar opens it.
  EXPECT_EQ(jstr(hud->current_panel()->args, "room"), "bedroom");
  hud->close_panel();
  f.h.step();

  press(bar_button("Done"));
  EXPECT_FALSE(GameUI::decorating());
  EXPECT_FALSE(decor().bar.alive());
  EXPECT_TRUE(hud->bottom_bar->visible());
}

TEST_F(DecorTest, TheBackButtonAndAnAreaChangeStopTheMode) {
  enter("bedroom");
  decor().start(hud->area());
  EXPECT_TRUE(hud->back());
  EXPECT_FALSE(GameUI::decorating());
  // The first back was used up by leaving the mode. With nothing left to close, the second must
  // report false so that the caller can treat it as unhandled.
  EXPECT_FALSE(hud->back());

  decor().start(hud->area());
  // The same area is passed again on purpose: the notification alone ends the mode, without a
  // comparison of old and new area.
  hud->on_area_changed(hud->area());
  EXPECT_FALSE(GameUI::decorating());
}

TEST_F(DecorTest, InIdleATapOnAPieceSelectsItAndATapOnEmptyFloorIsLeftToWalking) {
  enter("bedroom", {piece("o2", "rug", 2, 2), piece("o1", "table", 5, 4, 1)});
  decor().start(hud->area());
  // False tells the caller that the tap was not taken, and the mode must stay as it was.
  EXPECT_FALSE(decor().tap(at(8, 7)));
  EXPECT_EQ(decor().mode, "idle");
  // The table turned once covers 2 x 3 cells from (5, 4).
  EXPECT_TRUE(decor().tap(at(6, 6)));
  EXPECT_EQ(decor().mode, "moving");
  EXPECT_EQ(decor().object_id, "o1");
  EXPECT_EQ(decor().item, "table");
  EXPECT_EQ(decor().rot, 1);
  EXPECT_EQ(decor().cell, (Cell{5, 4}));
  EXPECT_EQ(bar_info(), "Oak Table");
}

TEST_F(DecorTest, TheTappedTileBecomesTheBottomCentreOfTheFootprintAndWallPiecesKeepTheirRow) {
  enter("living_room", Json::array(), {{"table", 1}, {"painting", 1}});
  decor().start(hud->area(), "table");
  EXPECT_EQ(decor().mode, "placing");
  // The rectangle (1, 1) to (10, 5) is 10 x 5: its centre cell is (6, 3).
  EXPECT_EQ(decor().cell, (Cell{6, 3}));
  // The table is 3 x 2, so the left column is 10 - 3 / 2 = 9 with whole-number division and the
  // top row is 8 - (2 - 1) = 7. The tap is not pulled back into the rectangle, although row 7 lies
  // below its last row, 5.
  decor().tap(at(10, 8));
  EXPECT_EQ(decor().cell, (Cell{9, 7}));
  // Turned, the table is 2 x 3: the same tap gives column 10 - 2 / 2 = 9 and row 8 - (3 - 1) = 6.
  decor().rotate();
  decor().tap(at(10, 8));
  EXPECT_EQ(decor().cell, (Cell{9, 6}));

  decor().begin_place("painting");
  EXPECT_EQ(decor().cell, (Cell{6, 1}));
  // The tapped row 4 is dropped and row 1 kept; only the column follows the finger.
  decor().tap(at(3, 4));
  EXPECT_EQ(decor().cell, (Cell{3, 1}));
  EXPECT_TRUE(decor().valid);
  // Up and Down may still take it off the row, which the rules refuse.
  press(bar_button("Down"));
  EXPECT_EQ(decor().cell, (Cell{3, 2}));
  EXPECT_EQ(decor().error, "cannot_place_here");
  EXPECT_EQ(bar_info(), std::string("Painting  •  ") + CANNOT_PLACE);
}

TEST_F(DecorTest, ATableThatSealsOneDoorFromTheOtherIsRefusedButARugIsNeverPathChecked) {
  enter("living_room", Json::array(), {{"table", 1}, {"rug", 1}});
  decor().start(hud->area(), "table");
  decor().tap(at(5, 3));  // covers (4..6, 2..3): the whole gap
  EXPECT_EQ(decor().cell, (Cell{4, 2}));
  EXPECT_EQ(decor().error, "blocks_way");
  EXPECT_EQ(bar_info(), std::string("Oak Table  •  ") + BLOCKS_WAY);
  // The assertion must stop the test here, because the next line dereferences the button.
  ASSERT_NE(bar_button("Place"), nullptr);
  EXPECT_TRUE(bar_button("Place")->disabled());
  EXPECT_FALSE(decor().ghost->valid);

  // Gives cell (8, 1), so the table covers columns 8 to 10 and rows 1 to 2. The same button must
  // be enabled again, which shows that the verdict is worked out anew after a tap.
  decor().tap(at(9, 2));  // away from the gap and the doors
  EXPECT_TRUE(decor().valid) << decor().error;
  EXPECT_FALSE(bar_button("Place")->disabled());

  decor().begin_place("rug");
  // The very tap that was refused for the table, landing on the same cell (4, 2), so the item is
  // the only difference.
  decor().tap(at(5, 3));
  EXPECT_EQ(decor().cell, (Cell{4, 2}));
  EXPECT_TRUE(decor().valid) << decor().error;
}

TEST_F(DecorTest, MovingAPieceFreesItsOwnCellsForTheRulesAndThePathCheck) {
  // The table covers the gap's right cell; moved three cells left it covers the two others,
  // which leaves the way open only because its old cells count as freed.
  enter("living_room", {piece("t1", "table", 6, 2)});
  AreaView* a = hud->area();
  // Marks the table's six cells, columns 6 to 8 and rows 2 to 3, as solid for walking. The
  // invalidation after the loop is needed so that path checks do not use a grid built before the
  // change.
  for (int64_t y = 2; y <= 3; ++y)
    for (int64_t x = 6; x <= 8; ++x) a->furniture_solid.insert({x, y});
  a->invalidate_nav();
  decor().start(a);
  ASSERT_TRUE(decor().tap(at(7, 3)));
  ASSERT_EQ(decor().mode, "moving");
  // The table now covers columns 4 and 5 of the gap and also column 3. Column 6 stays as the way
  // through, but it is still in furniture_solid, so the check has to leave out the moved piece's
  // old cells.
  decor().tap(at(4, 3));
  EXPECT_EQ(decor().cell, (Cell{3, 2}));
  EXPECT_TRUE(decor().valid) << decor().error;
  // Nudged one cell right it overlaps its old place, which only it held.
  decor().cell = {6, 2};
  // The cell was written directly, which runs no rules; the button press moves it to column 7 and
  // has the result judged. Columns 7 and 8 overlap the piece's stored place.
  press(bar_button("NudgeRight"));
  EXPECT_EQ(decor().cell, (Cell{7, 2}));
  EXPECT_TRUE(decor().valid) << decor().error;
}

TEST_F(DecorTest, TheBarOffersRotateAndPutAwayOnlyWhereTheyApply) {
  struct Case {
    const char* type;
    bool partner_online;
    bool rotate, put_away, ask;
  };
  // The two table rows differ only in the partner being online, which must bring the help button
  // and the toast. The stove row keeps the partner online, so a missing help button there comes
  // from the piece itself.
  const Case cases[] = {
      {"table", false, true, true, false},
      {"table", true, true, true, true},
      {"stove", true, false, false, false},
  };
  for (const Case& c : cases) {
    enter("bedroom", {piece("p1", c.type, 4, 4)});
    partner->online = c.partner_online;
    pui.toasts.clear();
    decor().start(hud->area());
    decor().tap(at(4, 4));
    ASSERT_EQ(decor().mode, "moving") << c.type;
    EXPECT_EQ(bar_button("Rotate") != nullptr, c.rotate) << c.type;
    EXPECT_EQ(bar_button("PutAway") != nullptr, c.put_away) << c.type;
    EXPECT_EQ(bar_button("Ask for help") != nullptr, c.ask) << c.type;
    EXPECT_NE(bar_button("Move here"), nullptr) << c.type;
    EXPECT_NE(bar_button("Cancel"), nullptr) << c.type;
    // The emptiness test comes first because back() on an empty list is undefined.
    const bool heavy_toast =
        !pui.toasts.empty() &&
        pui.toasts.back().text == "Heavy! Ask Your partner to help for a co-op bonus (or just move it yourself).";
    EXPECT_EQ(heavy_toast, c.ask) << c.type;
    press(bar_button("Cancel"));
    EXPECT_EQ(decor().mode, "idle") << c.type;
    EXPECT_FALSE(decor().ghost.alive()) << c.type;
    decor().stop();
    // The partner belongs to the fixture and outlives the pass, so the flag is put back.
    partner->online = false;
  }
}

TEST_F(DecorTest, TheGhostStandsAtDepthFiftyWithItsPictureMirroredForTheLastTwoTurns) {
  enter("bedroom", Json::array(), {{"table", 1}});
  decor().start(hud->area(), "table");
  DecorGhost* g = decor().ghost.get();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->z_index(), DecorGhost::DEPTH);
  EXPECT_EQ(g->parent(), hud->area());
  // Cells are 16 pixels wide and high, so the unturned table's box is 3 x 16 = 48 by 2 x 16 = 32.
  EXPECT_EQ(g->position(), (Vec2{float(decor().cell.x) * 16, float(decor().cell.y) * 16}));
  EXPECT_EQ(g->box.size, (Vec2{48, 32}));
  const bool flips[] = {false, false, true, true};  // by rotation
  for (int turn = 1; turn <= 4; ++turn) {
    // Rotation wraps after four turns: turns 2 and 3 are mirrored, and turn 4 gives index 0, the
    // unmirrored start. The extra turn after the loop is therefore rotation 1, with the box's
    // sides swapped.
    decor().rotate();
    EXPECT_EQ(decor().ghost->picture->flip_h(), flips[turn % 4]) << turn;
  }
  decor().rotate();
  EXPECT_EQ(decor().ghost->box.size, (Vec2{32, 48}));
}

TEST_F(DecorTest, ConfirmingSendsTheActionAndAnAnswerDecidesWhetherTheGhostStays) {
  struct Case {
    const char* what;
    Json answer;
    const char* mode_after;
  };
  // A refusal does not always end placing. Without the item there is nothing left to place, so the
  // mode goes idle; a taken space can be solved by another spot, so the ghost stays.
  const Case cases[] = {
      {"placed", {{"ok", true}, {"result", {{"room", "bedroom"}}}}, "idle"},
      {"gone from the bag", {{"ok", false}, {"error", "not_enough_items"}}, "idle"},
      {"taken meanwhile", {{"ok", false}, {"error", "space_taken"}}, "placing"},
  };
  for (const Case& c : cases) {
    enter("bedroom", Json::array(), {{"table", 1}});
    backend->calls.clear();
    pui.events.clear();
    // Queued before the press, since the mode is checked straight after it.
    backend->answers.push_back(c.answer);
    decor().start(hud->area(), "table");
    decor().tap(at(8, 4));
    ASSERT_TRUE(decor().valid) << c.what << " " << decor().error;
    press(bar_button("Place"));
    ASSERT_EQ(backend->calls.size(), 1u) << c.what;
    EXPECT_EQ(backend->calls[0].action, "place");
    EXPECT_EQ(backend->calls[0].payload,
              (Json{{"room", "bedroom"}, {"item", "table"}, {"x", 7}, {"y", 3}, {"rot", 0}}));
    EXPECT_EQ(decor().mode, c.mode_after) << c.what;
    // Compares two truths: the place event must be there exactly when the answer said ok, so a
    // refused action may not report one.
    EXPECT_EQ(pui.events == std::vector<std::string>({"place"}), jbool(c.answer, "ok")) << c.what;
    // The last case is still placing at this point, so the mode is ended explicitly.
    decor().stop();
  }
}

TEST_F(DecorTest, MovingTogetherToastsTheBonusAndPuttingAwaySendsPickup) {
  enter("bedroom", {piece("t1", "table", 2, 2)});
  decor().start(hud->area());
  decor().tap(at(2, 2));
  // The bonus toast depends on the coop entry in the answer, not on anything the controller knew
  // when it sent the move.
  backend->answers.push_back({{"ok", true}, {"result", {{"object", "t1"}, {"coop", {{"bonus", 5}}}}}});
  press(bar_button("NudgeRight"));
  press(bar_button("Move here"));
  ASSERT_EQ(backend->calls.size(), 1u);
  EXPECT_EQ(backend->calls[0].action, "move");
  EXPECT_EQ(backend->calls[0].payload, (Json{{"room", "bedroom"}, {"object", "t1"}, {"x", 3}, {"y", 2}, {"rot", 0}}));
  EXPECT_EQ(pui.successes, std::vector<std::string>({"Moved it together! Co-op bonus."}));
  EXPECT_EQ(decor().mode, "idle");

  // The old cell still finds the table although the move was accepted: at (3, 2) it would start at
  // column 3 and this tap would miss. The controller leaves the stored pieces alone and relies on
  // the house data to bring the new place.
  decor().tap(at(2, 2));
  press(bar_button("PutAway"));
  ASSERT_EQ(backend->calls.size(), 2u);
  EXPECT_EQ(backend->calls[1].action, "pickup");
  EXPECT_EQ(backend->calls[1].payload, (Json{{"room", "bedroom"}, {"object", "t1"}}));
  EXPECT_EQ(decor().mode, "idle");
}

TEST_F(DecorTest, ATapTheGhostTakesIsNotAlsoAUseOfWhatLiesUnderIt) {
  enter("bedroom", Json::array(), {{"table", 1}});
  // Put under the spot to be tapped, so that a touch falling through the ghost would show up in
  // its use count.
  test::TestObject* thing = f.object_in(hud->area(), at(3, 3) + Vec2{0, 8});
  decor().start(hud->area(), "table");
  Engine& e = f.h.engine();
  const Vec2 screen = e.world_to_screen(at(3, 3));
  e.push_input(InputEvent::touch(InputEvent::Type::TouchDown, 0, screen));
  e.push_input(InputEvent::touch(InputEvent::Type::TouchUp, 0, screen));
  // Long enough for a wrongly started walk or use to show; checking right after the release could
  // miss one that comes later.
  f.h.step(180);
  EXPECT_EQ(decor().mode, "placing");
  EXPECT_EQ(decor().cell, (Cell{2, 2}));
  EXPECT_EQ(thing->uses, 0);
  EXPECT_TRUE(hud->player()->path().empty());
}

// Starts each test on a farm that has the barn, with the mode already on and idle, so a first tap
// selects.
class BuildingTest : public DecorTest {
 protected:
  void SetUp() override {
    enter("farm", Json::array(), Json::object(), {{"features", {{"barn", true}}}});
    decor().start(hud->area());
  }
};

TEST_F(BuildingTest, ABuildingIsPickedByItsPictureAndMayNotLeaveTheFarmsBounds) {
  EXPECT_EQ(bar_info(), "Decorating: tap furniture or a building to move it, or add something new.");
  EXPECT_EQ(bar_button("Floor & walls"), nullptr);
  // (28, 13) is the picture's top-left, outside its solid part.
  ASSERT_TRUE(decor().tap(at(28, 13)));
  EXPECT_EQ(decor().mode, "building");
  EXPECT_EQ(decor().building, "barn");
  EXPECT_EQ(decor().cell, (Cell{28, 13}));
  EXPECT_TRUE(decor().valid) << decor().error;
  // The box is the solid part, measured from the picture's top-left: one cell right, two down, 3 x
  // 2 cells in size. At (28, 13) it covers columns 29 to 31 and rows 15 to 16.
  EXPECT_EQ(decor().ghost->box, (Rect2{{16, 32}, {48, 32}}));
  struct Case {
    Cell cell;
    const char* error;
  };
  // Pairs on either side of the left, right and lower limits. Column 1 puts the box on columns 2
  // to 4 and is accepted, while column 0 is refused. The last case overlaps the barn's present
  // place, which must not count against it.
  const Case cases[] = {
      {{0, 5}, "cannot_place_here"},  {{1, 5}, ""},  {{31, 5}, "cannot_place_here"}, {{30, 5}, ""},
      {{10, 18}, "cannot_place_here"}, {{10, 17}, ""}, {{27, 13}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(decor().building_error(c.cell), c.error) << c.cell.x << "," << c.cell.y;
}

TEST_F(BuildingTest, ATapMovesTheGhostByTheBuildingsBottomCentreAndConfirmSendsMoveBuilding) {
  ASSERT_TRUE(decor().tap(at(30, 14)));
  // The whole picture counts here, not the solid box: it is four cells high, so the row is 9 - 3 =
  // 6, and half its width is two cells, so the column is 12 - 2 = 10.
  decor().tap(at(12, 9));
  EXPECT_EQ(decor().cell, (Cell{10, 6}));
  EXPECT_EQ(bar_info(), "Barn");
  EXPECT_EQ(bar_button("Rotate"), nullptr);
  press(bar_button("Move here"));
  ASSERT_EQ(backend->calls.size(), 1u);
  EXPECT_EQ(backend->calls[0].action, "move_building");
  EXPECT_EQ(backend->calls[0].payload, (Json{{"feature", "barn"}, {"x", 10}, {"y", 6}}));
  EXPECT_EQ(decor().mode, "idle");
}

}  // namespace
}  // namespace tw::uitest
