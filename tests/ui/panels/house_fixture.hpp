#pragma once
// The house's interface over the HUD: a few furniture pieces, styles and bag items, a small
// hall that one table can seal in two, and a farm with a barn whose picture is larger than its
// solid part.
#include <map>
#include <string>

#include "panel_fixture.hpp"
#include "ui/hud/decor_controller.hpp"
#include "ui/panels/house_panels.hpp"

namespace tw::uitest {

inline std::map<std::string, Json> house_docs() {
  std::map<std::string, Json> d;
  d["data/balance.json"] = Json::parse(R"({
    "inventory": {"bag_kinds": 3, "bag_per_kind": 10, "bag_exempt_categories": ["tool", "material"]}
  })");
  d["data/items/items.json"] = Json::parse(R"({"items": {
    "table": {"name": "Oak Table", "category": "furniture", "description": "Seats four.", "sell_price": 30},
    "rug": {"name": "Round Rug", "category": "furniture"},
    "painting": {"name": "Painting", "category": "furniture"},
    "stove": {"name": "Stove", "category": "furniture"},
    "bench": {"name": "Garden Bench", "category": "furniture"},
    "floor_wood": {"name": "Wood Floor", "category": "floor"},
    "floor_tile": {"name": "Tile Floor", "category": "floor"},
    "floor_moss": {"name": "Moss Floor", "category": "floor"},
    "wall_cream": {"name": "Cream Wallpaper", "category": "wall"},
    "wall_rose": {"name": "Rose Wallpaper", "category": "wall"},
    "tomato": {"name": "Tomato", "category": "crop", "sell_price": 5},
    "beet": {"name": "Beet", "category": "crop"},
    "tomato_seed": {"name": "Tomato Seeds", "category": "seed"},
    "bean_seed": {"name": "Bean Seeds", "category": "seed"},
    "hoe": {"name": "Hoe", "category": "tool"},
    "wood": {"name": "Wood", "category": "material"},
    "mystery": {"name": "Mystery Box", "category": "curio"}
  }})");
  d["data/furniture/furniture.json"] = Json::parse(R"({"furniture": {
    "table": {"w": 3, "h": 2, "layer": "object", "heavy": true, "rotatable": true},
    "rug": {"w": 2, "h": 2, "layer": "floor", "rotatable": true},
    "painting": {"w": 1, "h": 1, "layer": "wall"},
    "stove": {"w": 1, "h": 1, "layer": "object", "fixed": true, "station": "stove"},
    "bench": {"w": 2, "h": 1, "layer": "object", "placeable": ["outdoor"]}
  }})");
  return d;
}

// Two halves joined by a gap three cells wide in row 3; a door in each half.
inline Json hall_doc() {
  return test::area_doc("living_room",
                        {"#####..#####", "#..........#", "#..........#", "####...#####", "#..........#",
                         "#..........#", "#####..#####"},
                        {{"name", "Living Room"},
                         {"placement_rect", {1, 1, 10, 5}},
                         {"wall_row", 1},
                         {"wall_x_range", {1, 10}},
                         {"default_floor", "floor_wood"},
                         {"default_wall", "wall_cream"},
                         {"spawns", {{"default", {2, 1}}}},
                         {"exits", {{{"rect", {5, 0, 2, 1}}, {"to", "bedroom"}}, {{"rect", {5, 6, 2, 1}}, {"to", "kitchen"}}}}});
}

class HouseTest : public PanelTest {
 protected:
  HouseTest() : PanelTest(with_hall(house_docs())) {
    AreaDefinition farm = *f.data.areas.find("farm");
    farm.raw["placement_rect"] = {1, 1, 34, 20};
    farm.raw["feature_structures"] = Json::parse(R"([
      {"feature": "barn", "sprite": "barn", "x": 28, "y": 13, "w": 5, "h": 4, "solid": [29, 15, 3, 2]}
    ])");
    f.data.areas.set("farm", farm);
    // The house's own panels for the test's length; other tests of the binary see the old ones.
    for (const char* key : {"inventory", "storage", "decor_picker", "clean"})
      _old.emplace_back(key, GameUI::register_panel(key, {}));
    register_house_panels();
  }
  ~HouseTest() override {
    for (auto& [key, make] : _old) GameUI::register_panel(key, make);
  }
  static std::map<std::string, Json> with_hall(std::map<std::string, Json> docs) {
    docs["data/areas/living_room.json"] = hall_doc();
    return docs;
  }

  // The HUD in the area with the room's objects, the bag and the world fields given.
  GameUI& enter(const std::string& area, Json objects = Json::array(), Json bag = Json::object(),
                Json world = Json::object()) {
    open_hud(area, world);
    Json room = {{"unlocked", true}, {"objects", objects}};
    f.world.apply_patch({{"rooms", {{area, room}}}, {"inventory", bag}}, -1, false);
    f.h.step();
    return *hud;
  }
  DecorController& decor() { return *hud->decor; }
  static Json piece(const std::string& id, const std::string& type, int64_t x, int64_t y, int64_t rot = 0) {
    return {{"id", id}, {"type", type}, {"x", x}, {"y", y}, {"rot", rot}};
  }
  static Vec2 at(int64_t x, int64_t y) { return AreaView::tile_to_world({x, y}); }
  // A button of the decorating bar by name or text (after the frame that drops old ones).
  ui::Button* bar_button(const std::string& name) {
    f.h.step();
    ui::PanelContainer* b = decor().bar.get();
    return b ? find_button(b, name) : nullptr;
  }
  std::string bar_info() { return decor().info ? decor().info->text() : ""; }
  std::vector<std::pair<std::string, GameUI::PanelFactory>> _old;
  std::vector<std::string> toast_texts() const {
    std::vector<std::string> out;
    for (const auto& t : pui.toasts) out.push_back(t.text);
    return out;
  }
};

}  // namespace tw::uitest
