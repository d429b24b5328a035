/*
 * Drives the bag, chest and decor picker panels through the HUD as a player would, then checks the
 * texts shown, the slots listed and the calls the backend recorded. A test first enters an area
 * with a given bag, then opens a panel, and only then touches slots or presses buttons, because
 * the helpers search whichever panel is open at that moment. When the world is patched under an
 * open panel, the harness is stepped before the panel is read again.
 */
#include <gtest/gtest.h>

#include "core/world.hpp"
#include "house_fixture.hpp"
#include "ui/panels/decor_picker_panel.hpp"
#include "ui/panels/inventory_panel.hpp"

namespace tw::uitest {
namespace {

class HousePanelsTest : public HouseTest {
 protected:
  // A touch on a slot of the open panel.
  void touch(const std::string& slot_name) {
    GamePanel* p = hud->current_panel();
    // A failed ASSERT leaves only this helper. The calling test runs on with the failure recorded,
    // so its later checks may fail as well.
    ASSERT_NE(p, nullptr);
    auto* slot = dynamic_cast<ui::Control*>(p->body->find_child(slot_name));
    ASSERT_NE(slot, nullptr) << slot_name;
    InputEvent ev;
    ev.type = InputEvent::Type::TouchDown;
    // The event is emitted on the slot itself, with no hit test and no position. What is checked
    // is the slot's reaction, not whether a finger could reach it.
    slot->gui_event.emit(ev, {});
    f.h.step(2);
  }
  // Gives the names in child order, which the sorting tests compare. With no panel open, or no
  // such holder, the list is empty and nothing fails here.
  std::vector<std::string> slot_names(const std::string& holder) {
    std::vector<std::string> out;
    GamePanel* p = hud->current_panel();
    Node* grid = p ? p->body->find_child(holder) : nullptr;
    if (grid)
      for (const auto& c : grid->children()) out.push_back(c->name());
    return out;
  }
  // Null stands for three cases: no open panel, no node of that name, or a node that is not a
  // Control. Tests use it to check absence as well as presence.
  ui::Control* control(const std::string& name) {
    GamePanel* p = hud->current_panel();
    return p ? dynamic_cast<ui::Control*>(p->body->find_child(name)) : nullptr;
  }
};

TEST_F(HousePanelsTest, TheBagSortsByTheCategoryOrderThenById) {
  enter("bedroom", Json::array(),
        {{"wall_rose", 1}, {"tomato", 2}, {"mystery", 1}, {"tomato_seed", 1}, {"table", 1}, {"bean_seed", 4},
         {"hoe", 1}, {"zzz_unknown", 1}, {"beet", 0}});
  show("inventory");
  // The beet has a count of 0 and gets no slot, so nine entries give eight slots. Ids decide only
  // within a category: bean_seed comes before tomato_seed, yet both come after hoe.
  EXPECT_EQ(slot_names("Items"),
            std::vector<std::string>({"Slot_mystery", "Slot_zzz_unknown", "Slot_hoe", "Slot_bean_seed",
                                      "Slot_tomato_seed", "Slot_tomato", "Slot_table", "Slot_wall_rose"}));
  // Eight slots but seven kinds, so one of the listed items does not count towards the limit. A
  // bag over its limit of 3 shows the real count and is not cut down to it.
  EXPECT_TRUE(shows("Bag: 7/3 kinds, up to 10 of each"));
}

TEST_F(HousePanelsTest, TheSelectionSurvivesRefreshesAndEmptiesWhenTheItemIsGone) {
  enter("bedroom", Json::array(), {{"tomato", 3}, {"beet", 1}});
  show("inventory");
  touch("Slot_tomato");
  EXPECT_TRUE(shows("Tomato  x3"));
  EXPECT_TRUE(shows("Sells for 5 at the market"));
  f.world.apply_patch({{"inventory", {{"tomato", 2}, {"beet", 1}}}}, -1, false);
  f.h.step(2);
  EXPECT_TRUE(shows("Tomato  x2"));
  // An inventory patch replaces the whole bag and is not merged key by key, so leaving the tomato
  // out removes it.
  f.world.apply_patch({{"inventory", {{"beet", 1}}}}, -1, false);
  f.h.step(2);
  auto* p = dynamic_cast<InventoryPanel*>(hud->current_panel());
  ASSERT_NE(p, nullptr);
  // The empty string means that nothing is selected. The Detail holder stays in the panel and only
  // loses its children.
  EXPECT_EQ(p->selected(), "");
  EXPECT_FALSE(shows("Tomato  x2"));
  ASSERT_NE(control("Detail"), nullptr);
  EXPECT_TRUE(control("Detail")->children().empty());
}

TEST_F(HousePanelsTest, AnEmptyBagSaysSoAndShowsNoGrid) {
  enter("bedroom");
  show("inventory");
  EXPECT_TRUE(shows("Empty for now. Harvest crops, gather wildflowers, or visit the shops in town."));
  // The holder itself is missing, not merely childless. slot_names() would give an empty list in
  // both cases, so the node is looked up directly.
  EXPECT_EQ(control("Items"), nullptr);
}

TEST_F(HousePanelsTest, UseInThisRoomStylesOnlyIndoorsAndPlaceStartsDecorating) {
  enter("farm", Json::array(), {{"floor_tile", 1}});
  show("inventory");
  touch("Slot_floor_tile");
  press(button("Use in this room"));
  // The refusal is decided before anything is sent: the player gets a toast and the backend no
  // call.
  EXPECT_TRUE(backend->calls.empty());
  EXPECT_EQ(toast_texts().back(), "Go inside the room you want to redecorate.");

  enter("bedroom", Json::array(), {{"floor_tile", 1}, {"table", 1}});
  show("inventory");
  touch("Slot_floor_tile");
  press(button("Use in this room"));
  ASSERT_EQ(backend->calls.size(), 1u);
  EXPECT_EQ(backend->calls[0].action, "style");
  EXPECT_EQ(backend->calls[0].payload, (Json{{"room", "bedroom"}, {"floor", "floor_tile"}}));
  // Applying a style closes the bag, so it has to be opened again before the table can be touched.
  EXPECT_EQ(hud->current_panel(), nullptr);

  show("inventory");
  touch("Slot_table");
  press(button("Place"));
  EXPECT_EQ(hud->current_panel(), nullptr);
  EXPECT_TRUE(GameUI::decorating());
  EXPECT_EQ(decor().mode, "placing");
  EXPECT_EQ(decor().item, "table");
}

TEST_F(HousePanelsTest, TheChestOffersWhatTheBagHasRoomFor) {
  struct Case {
    const char* what;
    Json bag, chest;
    const char* row;
    bool take_one;
    const char* second;  // "" for none
    const char* subtitle;
  };
  // The bag takes three kinds and ten of each. With 8 tomatoes held, 10 - 8 = 2 of the chest's 5
  // fit, hence "Take 2"; 4 beets are a second kind and fit whole. Three kinds held leave no room
  // for tomato_seed as a fourth, while wood gets past both limits with 40 at once.
  const Case cases[] = {
      {"room for some", {{"tomato", 8}}, {{"tomato", 5}}, "Chest_tomato", true, "Take 2", ""},
      {"room for all", {{"tomato", 8}}, {{"beet", 4}}, "Chest_beet", true, "Take all", ""},
      {"kind already full", {{"tomato", 10}}, {{"tomato", 5}}, "Chest_tomato", false, "", "No room in your bag for more."},
      {"no kind left", {{"tomato", 1}, {"beet", 1}, {"bean_seed", 1}}, {{"tomato_seed", 2}}, "Chest_tomato_seed", false, "",
       "No room in your bag for more."},
      {"bag-exempt, however full", {{"tomato", 1}, {"beet", 1}, {"bean_seed", 1}}, {{"wood", 40}}, "Chest_wood", true,
       "Take all", ""},
  };
  for (const Case& c : cases) {
    enter("bedroom", Json::array(), c.bag, {{"storage", c.chest}});
    f.world.apply_patch({{"storage", c.chest}}, -1, false);
    show("storage");
    ui::Button* one = button("Take 1", c.row);
    ASSERT_NE(one, nullptr) << c.what;
    EXPECT_EQ(!one->disabled(), c.take_one) << c.what;
    Node* row = hud->current_panel()->body->find_child(c.row);
    int buttons = 0;
    std::string second;
    // The second button is whichever one is not "Take 1". If there is none, the text stays empty
    // and equals the "" in the table.
    for (const auto& ch : row->children())
      if (auto* b = dynamic_cast<ui::Button*>(ch.get())) {
        ++buttons;
        if (b != one) second = b->text();
      }
    EXPECT_EQ(second, c.second) << c.what;
    // Looks at the first character only: it is the terminating zero for "", so one button is
    // expected, and otherwise two.
    EXPECT_EQ(buttons, *c.second ? 2 : 1) << c.what;
    if (*c.subtitle) EXPECT_TRUE(shows(c.subtitle)) << c.what;
    hud->close_panel();
    f.h.step();
  }
}

TEST_F(HousePanelsTest, StorageMovesSendAtMost999AndStoreAllTheBagsQuantity) {
  enter("bedroom", Json::array(), {{"bean_seed", 3}});
  f.world.apply_patch({{"storage", {{"wood", 1500}}}}, -1, false);
  show("storage");
  EXPECT_TRUE(shows("Wood  x1500"));
  press(button("Take all", "Chest_wood"));
  press(button("Store all", "Bag_bean_seed"));
  // The row is still there after "Store all", since the recorded calls do not change the mirrored
  // bag. Only a patch does that, as further down.
  press(button("Store 1", "Bag_bean_seed"));
  ASSERT_EQ(backend->calls.size(), 3u);
  EXPECT_EQ(backend->calls[0].action, "retrieve");
  EXPECT_EQ(backend->calls[0].payload, (Json{{"item", "wood"}, {"qty", 999}}));
  EXPECT_EQ(backend->calls[1].action, "store");
  EXPECT_EQ(backend->calls[1].payload, (Json{{"item", "bean_seed"}, {"qty", 3}}));
  EXPECT_EQ(backend->calls[2].payload, (Json{{"item", "bean_seed"}, {"qty", 1}}));
  EXPECT_NE(hud->current_panel(), nullptr);

  f.world.apply_patch({{"storage", Json::object()}, {"inventory", Json::object()}}, -1, false);
  f.h.step(2);
  EXPECT_TRUE(shows("Empty for now."));
  EXPECT_TRUE(shows("Your bag is empty."));
}

TEST_F(HousePanelsTest, StylesOwnedByDefaultAreSelectableAndTheCurrentOneIsTinted) {
  enter("living_room", Json::array(), {{"floor_tile", 1}});
  f.world.apply_patch({{"rooms", {{"living_room", {{"unlocked", true}, {"floor", "floor_tile"}}}}}}, -1, false);
  show("decor_picker", {{"room", "living_room"}, {"tab", "styles"}});
  EXPECT_EQ(slot_names("Floors"), std::vector<std::string>({"Style_floor_wood", "Style_floor_tile", "Style_floor_moss"}));
  // Two separate marks: the style in use has its colour channels lowered to 0.8, and one the
  // player lacks has a lower alpha.
  EXPECT_EQ(control("Style_floor_tile")->modulate().r, 0.8f);
  // floor_wood is not in the bag, yet it is drawn at full alpha and can be chosen below, because
  // it is owned by default.
  EXPECT_EQ(control("Style_floor_wood")->modulate().a, 1.0f);
  EXPECT_EQ(control("Style_floor_moss")->modulate().a, DecorPickerPanel::NOT_OWNED_ALPHA);
  EXPECT_EQ(control("Style_wall_cream")->modulate().b, 0.8f);  // the default wall is the current one

  touch("Style_floor_moss");
  EXPECT_TRUE(backend->calls.empty());
  EXPECT_EQ(toast_texts().back(), "Buy Moss Floor at the Furniture Store.");
  touch("Style_floor_wood");
  ASSERT_EQ(backend->calls.size(), 1u);
  EXPECT_EQ(backend->calls[0].payload, (Json{{"room", "living_room"}, {"floor", "floor_wood"}}));
  // Unlike the bag, the picker stays open after a style is sent, so another can be tried at once.
  EXPECT_NE(hud->current_panel(), nullptr);
}

TEST_F(HousePanelsTest, TheFurnitureTabListsWhatMayStandInTheAreaAndHandsItToTheGhost) {
  enter("bedroom", Json::array(), {{"bench", 1}, {"tomato", 2}, {"table", 2}});
  decor().start(hud->area());
  show("decor_picker", {{"room", "bedroom"}});
  EXPECT_TRUE(shows("Tap something to place it in the bedroom."));
  // Only the table is offered. The tomatoes are no furniture, the bench may not stand in a
  // bedroom, and two tables share one slot.
  EXPECT_EQ(slot_names("Furniture"), std::vector<std::string>({"Slot_table"}));
  touch("Slot_table");
  EXPECT_EQ(hud->current_panel(), nullptr);
  EXPECT_EQ(decor().mode, "placing");
  EXPECT_EQ(decor().item, "table");

  // A bag holding nothing but a bench counts as having nothing to place here.
  enter("bedroom", Json::array(), {{"bench", 1}});
  show("decor_picker", {{"room", "bedroom"}});
  EXPECT_TRUE(shows("Nothing to place here yet. Juniper's Furniture Store in town has lovely things."));
}

}  // namespace
}  // namespace tw::uitest
