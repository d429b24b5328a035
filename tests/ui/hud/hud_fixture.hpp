#pragma once
// The HUD over a small world scene: the game-side world fixture, the program theme, the
// partner's presence without a connection, and a stand-in interface that keeps hints with
// their repeat windows on a clock the test moves.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "characters/rest_piece.hpp"
#include "core/log.hpp"
#include "multiplayer/partner.hpp"
#include "networking/realtime.hpp"
#include "support/world_fixture.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/game_panel.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "world/world_root.hpp"

namespace tw::uitest {

struct HudStandIn : test::StandInUi {
  struct Hint {
    std::string key, text, icon;
    double hours;
    bool warning;
    bool shown;
  };
  std::vector<Hint> hints;
  std::map<std::string, double> last_shown;
  double hours_now = 0.0;
  bool is_tester = false;

  bool hint(const std::string& key, const std::string& text, const std::string& icon, double every_hours,
            bool as_warning) override {
    auto it = last_shown.find(key);
    const bool shown = it == last_shown.end() || hours_now - it->second >= every_hours;
    if (shown) last_shown[key] = hours_now;
    hints.push_back({key, text, icon, every_hours, as_warning, shown});
    return shown;
  }
  bool tester() const override { return is_tester; }
  // The HUD's own answers, as the program's link gives them.
  double energy() const override { return GameUI::energy(); }
  double food() const override { return GameUI::food(); }
  bool injured() const override { return GameUI::injured(); }
  bool modal_open() const override { return GameUI::modal_open(); }
  bool decorating() const override { return GameUI::decorating(); }
  bool decor_tap(Vec2 world_point) override {
    GameUI* h = GameUI::instance.get();
    return h && h->decor_tap(world_point);
  }
  bool typing() const override { return GameUI::typing(); }
  void set_context(Interactable* target) override { GameUI::set_context(target); }
  void on_area_changed(AreaView* area) override {
    if (GameUI* h = GameUI::instance.get()) h->on_area_changed(area);
  }
  void set_rest_context(const std::string& kind) override {
    if (GameUI* h = GameUI::instance.get()) h->set_rest_context(kind);
  }
};

// A bed or seat to rest on, one cell wide.
struct TestBed : Node2D, RestPiece {
  Json record = {{"id", "o_bed"}, {"item", "bed"}, {"x", 3}, {"y", 3}, {"rot", 0}};
  TestBed() : Node2D("Bed") { set_position({56, 64}); }
  Node2D* rest_node() override { return this; }
  const Json& rest_record() const override { return record; }
  Vec2i rest_footprint() const override { return {1, 1}; }
  Pose sleep_pose(int) const override { return {position(), 0.0f}; }
  int sleeper_side(bool) const override { return 0; }
};

// A panel for the registry tests: it counts how many of its kind are on screen.
struct StandInPanel : GamePanel {
  explicit StandInPanel(std::string title) : GamePanel(title + "Panel"), _title(std::move(title)) {}

 protected:
  void setup() override { title_text = _title; }
  void build() override { row({}, _title + " row"); }

 private:
  std::string _title;
};

inline std::vector<std::string> room_rows(int w, int h) {
  std::vector<std::string> rows;
  rows.push_back(std::string(size_t(w), '#'));
  for (int y = 1; y < h - 1; ++y) rows.push_back("#" + std::string(size_t(w - 2), '.') + "#");
  rows.push_back(std::string(size_t(w), '#'));
  return rows;
}

inline std::map<std::string, Json> hud_areas() {
  const std::vector<std::string> grass(22, std::string(36, 'g'));
  return {{"bedroom", test::area_doc("bedroom", room_rows(12, 10),
                                     {{"name", "Bedroom"},
                                      {"spawns", {{"default", {4, 6}}}},
                                      {"placement_rect", {1, 1, 10, 8}}})},
          {"kitchen", test::area_doc("kitchen", room_rows(14, 10),
                                     {{"name", "Kitchen"}, {"placement_rect", {1, 1, -1, 8}}})},
          {"attic", test::area_doc("attic", room_rows(12, 8), {{"name", "Attic"}, {"placement_rect", {1, 1, 0, 0}}})},
          {"farm", test::area_doc("farm", grass, {{"name", "Farm"}, {"spawns", {{"default", {4, 4}}}}}, "outdoor")}};
}

class HudTest : public ::testing::Test {
 protected:
  // No areas: the documents' own areas (the packaged ones, say).
  explicit HudTest(std::map<std::string, Json> docs = {}, const std::map<std::string, Json>& areas = hud_areas())
      : f(areas, std::move(docs)) {
    f.services.ui_link = &ui;
    f.use_settings();
    rt = std::make_unique<Realtime>("A", true, RealtimeHooks{}, nullptr, nullptr);
    partner = std::make_unique<Partner>(f.data, f.world, f.clock, *rt, PartnerHooks{});
    f.services.realtime = rt.get();
    f.services.partner = partner.get();
    ui::Theme::set_project_default(UITheme::build(false));
    UIKit::Services kit;
    kit.sfx = [this](const std::string& name) { sounds.push_back(name); };
    kit.reduced_motion = [] { return true; };
    kit.textures = &f.h.engine().textures();
    UIKit::set_services(kit);
  }
  ~HudTest() override {
    Node* root = f.h.root();
    while (!root->children().empty()) root->remove_child(root->children().back().get());
    ui::Theme::set_project_default(nullptr);
    UIKit::set_services({});
  }

  // The world scene in the area with the HUD on it (as the program's link adds it).
  GameUI& open_hud(const std::string& area = "bedroom", Json world = Json::object(), Json me = Json::object()) {
    Json rooms = {{"bedroom", {{"unlocked", true}}}, {"kitchen", {{"unlocked", true}}}};
    me["last_room"] = area;
    f.load_world(world, rooms, me);
    root = f.h.root()->make_child<WorldRoot>(f.services);
    auto made = std::make_unique<GameUI>(f.services);
    made->world_root = root;
    hud = root->add(std::move(made));
    f.h.step(2);
    return *hud;
  }
  // The screen point of a control's centre.
  Vec2 centre(ui::Control* c) {
    hud->layout_hud();
    return c->global_rect().center();
  }

  test::WorldFixture f;
  HudStandIn ui;
  std::unique_ptr<Realtime> rt;
  std::unique_ptr<Partner> partner;
  WorldRoot* root = nullptr;
  GameUI* hud = nullptr;
  std::vector<std::string> sounds;
};

// Registers stand-in panels under the keys for the test's length and puts the old
// factories back afterwards.
class PanelsRegistered {
 public:
  explicit PanelsRegistered(const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
      _old.emplace_back(key, GameUI::register_panel(key, [key] { return std::make_unique<StandInPanel>(key); }));
  }
  ~PanelsRegistered() {
    for (auto& [key, make] : _old) GameUI::register_panel(key, make);
  }

 private:
  std::vector<std::pair<std::string, GameUI::PanelFactory>> _old;
};

}  // namespace tw::uitest
