// A hen's day through the real server: a sandbox host over a temporary folder with the
// packaged data and the developer tool, the HUD on the packaged farm, and the care panel's
// buttons pressed as a player would.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/rules/game_rules.hpp"
#include "support/packaged_docs.hpp"
#include "support/sandbox_game.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/hud/hud_fixture.hpp"
#include "ui/panels/animal_panels.hpp"
#include "ui/widgets/button.hpp"
#include "world/world_root.hpp"

namespace tw {
namespace {

struct ServerUi : uitest::HudStandIn {
  std::vector<std::string> successes, warnings;
  void success(const std::string& text, const std::string&) override { successes.push_back(text); }
  void warn(const std::string& text, const std::string&) override { warnings.push_back(text); }
};

class AnimalServerTest : public uitest::HudTest {
 protected:
  AnimalServerTest() : HudTest(testing::packaged_docs(), {}), game(f) {
    for (const GameUI::PanelEntry& e : GameUI::PANELS()) _old.emplace_back(e.key, e.make);
    register_animal_panels();
    f.services.ui_link = &link;
  }
  ~AnimalServerTest() override {
    for (auto& [key, make] : _old) GameUI::register_panel(key, make);
  }

  Json await(Task<Json> call) { return game.await(std::move(call)); }
  Json act(const std::string& action, Json payload) { return game.act(action, std::move(payload)); }
  Json debug(Json payload) { return game.debug(std::move(payload)); }
  void sync() {
    const Json state = await(game.net->get_world_state());
    ASSERT_TRUE(jbool(state, "ok"));
    f.world.apply_full(jget(state, "state"));
    f.h.step(2);
  }
  // The HUD on the packaged farm, as the program's world scene has it.
  void open_farm() {
    root = f.h.root()->make_child<WorldRoot>(f.services);
    auto made = std::make_unique<GameUI>(f.services);
    made->world_root = root;
    hud = root->add(std::move(made));
    f.h.step(2);
    root->load_area("farm");
    f.h.step(5);
    ASSERT_NE(root->area(), nullptr);
    ASSERT_EQ(root->area()->key, "farm");
  }
  ui::Button* button(const std::string& name) {
    GamePanel* p = hud->current_panel();
    auto* b = p ? dynamic_cast<ui::Button*>(p->body->find_child(name)) : nullptr;
    return b && !b->is_queued_for_deletion() ? b : nullptr;
  }
  std::string status() {
    GamePanel* p = hud->current_panel();
    Node* n = p ? p->body->find_child("Status") : nullptr;
    return n ? n->text() : "";
  }
  // Presses a care button and lets the character work until the answer closed the panel.
  void care(const std::string& id, const std::string& name) {
    hud->open_panel("animal", {{"animal", id}});
    f.h.step(2);
    ui::Button* b = button(name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_FALSE(b->disabled()) << name << ": " << status();
    b->pressed.emit();
    f.h.advance(2.0);
    EXPECT_EQ(hud->current_panel(), nullptr) << name;
  }
  const Json& hen() { return f.world.animal(hen_id); }
  // Stands the player on a cell facing right and puts the carried animal down on the next one.
  void put_down_from(Cell stand) {
    PlayerCharacter* p = hud->player();
    p->set_position(AreaView::tile_to_world(stand));
    p->facing = "right";
    f.h.step(2);
    p->put_down_animal();
    f.h.advance(0.5);
  }

  testing::SandboxGame game;
  ServerUi link;
  std::string hen_id;

 private:
  std::vector<std::pair<std::string, GameUI::PanelFactory>> _old;
};

TEST_F(AnimalServerTest, AHenBoughtFedWateredAndCollectedFromThenCarriedOutAndBackIntoThePen) {
  ASSERT_TRUE(jbool(await(game.net->save_character("Ann", Json::object())), "ok"));
  ASSERT_TRUE(jbool(await(game.net->create_world("Our Place")), "ok"));
  sync();
  debug({{"op", "add_coins"}, {"amount", 1000}});
  debug({{"op", "add_feature"}, {"feature", "fence"}});
  debug({{"op", "give_item"}, {"item", "chicken_feed"}, {"qty", 3}});
  ASSERT_EQ(f.world.qty("basket"), 1);  // from the start bag: collecting needs it
  debug({{"op", "fill_water"}});
  act("visit", {{"place", "general_store"}});
  const Json bought = act("buy", {{"offer", "gs_chicken"}, {"qty", 1}});
  EXPECT_EQ(jstr(jobj(bought, "result"), "animal"), "chicken");
  for (const Json& a : f.world.animals())
    if (jstr(a, "species") == "chicken") hen_id = jstr(a, "id");
  ASSERT_FALSE(hen_id.empty()) << f.world.animals().dump();
  ASSERT_FALSE(hen().empty());
  open_farm();

  // A new hen is hungry: feeding takes one of the feed from the bag.
  hud->open_panel("animal", {{"animal", hen_id}});
  f.h.step(2);
  EXPECT_EQ(status(), "Hungry: feed to start the next egg");
  ASSERT_NE(button("PickUp"), nullptr);
  ASSERT_NE(button("Collect"), nullptr);
  EXPECT_TRUE(button("Collect")->disabled());
  care(hen_id, "Feed");
  EXPECT_EQ(f.world.qty("chicken_feed"), 2);
  EXPECT_TRUE(jget(hen(), "fed_at").is_number());

  // Watering uses one of the can.
  const int64_t can = jint(f.world.me(), "water");
  ASSERT_GT(can, 0);
  care(hen_id, "Water");
  EXPECT_EQ(jint(f.world.me(), "water"), can - 1);
  EXPECT_TRUE(jget(hen(), "watered_at").is_number());
  EXPECT_TRUE(link.warnings.empty());

  // Once its time has come the egg is ready, and collecting puts it in the bag.
  const double production = double(f.data.animals.find("chicken")->production_seconds);
  debug({{"op", "advance_time"}, {"seconds", int64_t(production * 1.2) + 60}});
  sync();
  hud->open_panel("animal", {{"animal", hen_id}});
  f.h.step(2);
  EXPECT_EQ(status(), "Ready to collect egg!");
  hud->close_panel();
  const int64_t eggs = f.world.qty("egg");
  care(hen_id, "Collect");
  EXPECT_GT(f.world.qty("egg"), eggs);
  ASSERT_EQ(link.successes.size(), 1u);
  EXPECT_EQ(link.successes[0], "+" + std::to_string(f.world.qty("egg") - eggs) + " Egg");

  // Carried out of the pen onto the grass, then back in.
  const Rect pen = *Rect::from_list(jget(root->area()->def.raw, "pen_rect"));
  const std::string name = jstr(hen(), "name");
  care(hen_id, "PickUp");
  EXPECT_EQ(hud->player()->carrying_animal, hen_id);
  const Cell outside{pen.x - 6, pen.y + pen.h + 3};
  put_down_from({outside.x - 1, outside.y});
  EXPECT_TRUE(hud->player()->carrying_animal.empty());
  EXPECT_EQ(jint(hen(), "home_x"), outside.x);
  EXPECT_EQ(jint(hen(), "home_y"), outside.y);
  EXPECT_FALSE(GameRules::in_pen(root->area()->def.raw, outside));

  care(hen_id, "PickUp");
  const Cell inside{pen.x + 2, pen.y + 2};
  put_down_from({inside.x - 1, inside.y});
  EXPECT_TRUE(hud->player()->carrying_animal.empty());
  EXPECT_EQ(jint(hen(), "home_x"), inside.x);
  EXPECT_EQ(jint(hen(), "home_y"), inside.y);
  EXPECT_TRUE(jget(hen(), "escaped_at").is_null());
  bool back = false;
  for (const auto& t : link.toasts) back = back || t.text == name + " is back in the pen.";
  EXPECT_TRUE(back);
}

}  // namespace
}  // namespace tw
