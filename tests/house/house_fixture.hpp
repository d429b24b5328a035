/*
 * Builds a world from JSON and lets house tests act on the live nodes made from it. The
 * constructor wires the net, the realtime connection and the partner into the services before an
 * area exists, then applies an unfurnished room. A test describes its furniture and spots with
 * set_room, calls open, and only then asks for the player or a node, because those use the area
 * that open stored. Actions land in the log of net, which also holds the prepared answers, and
 * what a user would be told lands in ui. Time moves only when a test steps the harness.
 */
#pragma once
// A small bedroom with a few furniture pieces and spot types, real pictures, a gateway that
// answers each game action with what the test sets, the partner's presence, and a stand-in
// interface that records the decorating picks, warnings, successes and tutorial events.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "characters/player_character.hpp"
#include "core/config.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/label2d.hpp"
#include "house/furniture_node.hpp"
#include "house/room_objects.hpp"
#include "house/spot_node.hpp"
#include "house/spots_view.hpp"
#include "multiplayer/partner.hpp"
#include "networking/realtime.hpp"
#include "support/stand_in_net.hpp"
#include "support/world_fixture.hpp"

namespace tw::housetest {

// Each list keeps its calls in order and grows until a test clears it, so a test with several
// rounds empties the lists between them.
struct HouseUi : test::StandInUi {
  // Set directly by a test to make the scene believe that decorating is on.
  bool decorating_now = false;
  std::vector<Json> picked;
  std::vector<test::StandInUi::Toast> warnings, successes;
  std::vector<std::string> events;

  bool decorating() const override { return decorating_now; }
  void select_existing(const Json& record) override { picked.push_back(record); }
  void warn(const std::string& text, const std::string& icon = "") override { warnings.push_back({text, icon}); }
  void success(const std::string& text, const std::string& icon = "") override { successes.push_back({text, icon}); }
  void notify_event(const std::string& event) override { events.push_back(event); }
};

// The types differ so that each rule has a case: the bed lies two cells wide and can turn, the
// bunk stands two cells tall and has no such flag, the stove is a fixed station and the oven a
// station that is not fixed. The rug and the painting cover the floor and wall layers.
inline Json furniture_docs() {
  return {{"furniture",
           {{"bed", {{"w", 2}, {"h", 1}, {"layer", "object"}, {"bed", true}, {"rotatable", true}}},
            {"bunk", {{"w", 1}, {"h", 2}, {"layer", "object"}, {"bed", true}}},
            {"table", {{"w", 3}, {"h", 2}, {"layer", "object"}, {"rotatable", true}}},
            {"chair", {{"w", 1}, {"h", 1}, {"layer", "object"}, {"seat", true}}},
            {"stove", {{"w", 2}, {"h", 1}, {"layer", "object"}, {"station", "stove"}, {"fixed", true}}},
            {"oven", {{"w", 1}, {"h", 1}, {"layer", "object"}, {"station", "bakery"}}},
            {"lamp", {{"w", 1}, {"h", 1}, {"layer", "object"}, {"light", true}}},
            {"rug", {{"w", 2}, {"h", 2}, {"layer", "floor"}}},
            {"painting", {{"w", 2}, {"h", 1}, {"layer", "wall"}}},
            {"picnic_blanket", {{"w", 2}, {"h", 2}, {"layer", "floor"}, {"placeable", {"outdoor"}}}}}}};
}

// Three situations in one table: the bed names a second picture, the table and the rug hold a null
// in that place, and the other types have no entry at all.
inline Json furniture_art() {
  return {{"bed", {{"file", "assets/furniture/bed_double.png"}, {"r1", "assets/furniture/bed_double_side.png"}}},
          {"table", {{"file", "assets/furniture/dining_table.png"}, {"r1", nullptr}}},
          {"rug", {{"file", "assets/furniture/rug_round.png"}, {"r1", nullptr}}}};
}

// Only the dust bunny names a tool and a sprite; crumbs and the messy bed leave both out and so
// exercise the defaults. The berries are the one forage spot, with two different items to give.
inline Json spot_docs() {
  return {{"spots",
           {{"dust_bunny", {{"name", "Dust bunny"}, {"kind", "dirt"}, {"tool", "broom"}, {"sprite", "dust_bunny"}}},
            {"crumbs", {{"name", "Crumbs"}, {"kind", "dirt"}}},
            {"messy_bed", {{"name", "Messy bed"}, {"kind", "dirt"}}},
            {"berries", {{"name", "Wild berries"}, {"kind", "forage"}, {"gives", {{"berry", 2}, {"stick", 1}}}}}}}};
}

// The names differ from the ids, as with table and Oak table, so a text can show which of the two
// it was built from. Types such as the chair have no item here.
inline Json item_docs() {
  return {{"items",
           {{"bed", {{"name", "Cosy bed"}}},
            {"table", {{"name", "Oak table"}}},
            {"berry", {{"name", "Berry"}}},
            {"stick", {{"name", "Stick"}}},
            {"broom", {{"name", "Broom"}}}}}};
}

// Twelve by ten cells with a wall all round. The placement rectangle starts at 1,1 and is 10 wide
// and 8 high, which is exactly the floor inside the walls.
inline Json bedroom() {
  return test::area_doc("bedroom", {"############", "#..........#", "#..........#", "#..........#", "#..........#",
                                    "#..........#", "#..........#", "#..........#", "#..........#", "############"},
                        {{"spawns", {{"default", {5, 5}}}}, {"placement_rect", {1, 1, 10, 8}}});
}

// Sixteen by twelve cells of one ground. The placement rectangle, 14 by 10 from 1,1, leaves a
// border one cell wide.
inline Json farm() {
  return test::area_doc("farm", std::vector<std::string>(12, std::string(16, 'g')),
                        {{"placement_rect", {1, 1, 14, 10}}, {"feature_anchors", {{"picnic_corner", {4, 4}}}}}, "outdoor");
}

// A furniture record as the room state holds it, with x and y in cells and rot in quarter turns.
inline Json piece(const std::string& id, const std::string& type, int64_t x, int64_t y, int64_t rot = 0) {
  return {{"id", id}, {"type", type}, {"x", x}, {"y", y}, {"rot", rot}};
}

inline Json spot(const std::string& id, const std::string& type, int64_t x, int64_t y) {
  return {{"id", id}, {"type", type}, {"x", x}, {"y", y}, {"t", 0}};
}

class HouseTest : public ::testing::Test {
 protected:
  HouseTest()
      : f({{"bedroom", bedroom()}, {"farm", farm()}}, {{"data/furniture/furniture.json", furniture_docs()},
                                     {"assets/furniture/furniture.json", furniture_art()},
                                     {"data/world/spots.json", spot_docs()},
                                     {"data/items/items.json", item_docs()}}) {
    f.services.ui_link = &ui;
    // Both the game data and the services get the same source, so a picture looked up by a test
    // has the same id as the one a node shows.
    source = std::make_unique<EngineTextureSource>(f.h.engine().textures());
    f.data.set_texture_source(source.get());
    f.services.textures = source.get();
    net = std::make_unique<test::StandInNet>(f.sched, f.services, &f.world);
    rt = std::make_unique<Realtime>("A", true, RealtimeHooks{}, nullptr, nullptr);
    partner = std::make_unique<Partner>(f.data, f.world, f.clock, *rt, PartnerHooks{});
    f.services.realtime = rt.get();
    f.services.partner = partner.get();
    set_room({});
  }
  // Clears the scene first, since ui, source, net, rt and partner are declared after f and are
  // therefore destroyed before its harness, while the nodes still refer to them.
  ~HouseTest() override {
    Node* root = f.h.root();
    while (!root->children().empty()) root->remove_child(root->children().back().get());
  }

  // The world with the bedroom's objects and spots, the bag, and a partner of that user id.
  void set_room(Json objects, Json spots = Json::array(), Json bag = Json::object(),
                const std::string& partner_id = "zed", Json features = Json::object()) {
    // An empty partner id leaves a world with one member. The id also matters where user ids are
    // compared, as for the sides of a bed: "me" sorts before the default "zed".
    Json members = Json::array({{{"user_id", "me"}, {"name", "Me"}}});
    if (!partner_id.empty()) members.push_back({{"user_id", partner_id}, {"name", "Robin"}});
    // A full state replaces what was there, so whatever a call leaves out returns to its default.
    // Only the bedroom gets a room record.
    f.world.apply_full({{"world", {{"id", "w1"}, {"unlocks", Json::array()}, {"features", features}}},
                        {"members", members},
                        {"inventory", bag},
                        {"rooms", {{"bedroom", {{"unlocked", true}, {"objects", objects}, {"spots", spots}}}}}});
  }
  AreaView* open(const std::string& id = "bedroom") {
    a = f.area(id);
    f.h.step();
    return a;
  }
  // The player is made once, in the area open at that time. Later calls return the same one and
  // ignore the cell.
  PlayerCharacter* player(Cell at = {5, 7}) {
    if (!p) p = f.player_in(a, AreaView::tile_to_world(at));
    return p;
  }
  FurnitureNode* node(const std::string& id) const { return a->room_objects->node_for(id); }
  // Gives null for an id the view no longer lists, even if its node is still fading out.
  SpotNode* spot_node(const std::string& id) const {
    auto it = a->spots_view->nodes.find(id);
    return it == a->spots_view->nodes.end() ? nullptr : it->second.get();
  }
  // The partner online in this room, sleeping (or not) in that piece.
  void partner_sleeps(const std::string& object, const std::string& room = "bedroom") {
    // Written straight into the partner, with no message or signal. An empty object means awake.
    partner->online = true;
    partner->room = room;
    partner->rest_kind = object.empty() ? "" : "sleep";
    partner->rest_object = object;
  }
  // Sixty steps a second, rounded to the nearest: 0.3 seconds is 18 steps, even if the product
  // comes out a hair below 18.
  void run(double seconds) { f.h.step(int(seconds * 60.0 + 0.5)); }
  // In the order of the children, so the newest text is the last.
  std::vector<std::string> float_texts() const {
    std::vector<std::string> out;
    for (const auto& c : a->entities->children())
      if (auto* l = dynamic_cast<Label2D*>(c.get()); l && l->name() == "FloatText") out.push_back(l->text());
    return out;
  }
  gfx::TextureId picture(const std::string& path) { return EngineTextureSource::handle(f.data.tex(path)).id; }

  // Declared first so that it outlives everything below that was built from it.
  test::WorldFixture f;
  HouseUi ui;
  std::unique_ptr<EngineTextureSource> source;
  std::unique_ptr<test::StandInNet> net;
  std::unique_ptr<Realtime> rt;
  std::unique_ptr<Partner> partner;
  AreaView* a = nullptr;
  PlayerCharacter* p = nullptr;
};

}  // namespace tw::housetest
