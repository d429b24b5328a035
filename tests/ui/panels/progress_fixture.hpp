/*
 * Puts the progress panels on a test HUD and plays the server behind them. A test calls
 * with_state() to open the HUD and patch the world, then open() to show a panel, and presses a
 * button; the action travels through Net to ActionBackend, and settle() runs the frames in which
 * the answer takes effect. Results are read from the panel's texts, backend->sent and
 * link.successes. The panel registry is shared by the whole process, so the fixture saves its
 * factories before registering its own and puts them back at the end.
 */
#pragma once
// The progress panels on the HUD over a small world: a gateway whose backend records each
// game action and answers it from a table the test fills, a few quests, chapters, projects
// and unlocks, and helpers that read what the open panel shows.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config.hpp"
#include "networking/net.hpp"
#include "ui/hud/hud_fixture.hpp"
#include "ui/panels/progress_panels.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/label.hpp"

namespace tw::uitest {

// Records each game action; answers "ok" unless the test set another answer for its name.
class ActionBackend : public BackendImpl {
 public:
  struct Sent {
    std::string action;
    Json payload;
  };
  std::vector<Sent> sent;
  std::map<std::string, Json> answers;

  // Calls other than "game_action" get a plain ok and are not recorded, so sent holds game actions
  // alone. An answer stays in the table after use: later actions of that name get it again until
  // the test changes it.
  Task<Json> call_fn(std::string fn, Json args) override {
    if (fn != "game_action") co_return Json{{"ok", true}};
    const std::string name = jstr(args, "p_action");
    sent.push_back({name, args["p_payload"]});
    auto it = answers.find(name);
    co_return it == answers.end() ? Json{{"ok", true}, {"result", Json::object()}} : it->second;
  }
};

inline std::map<std::string, Json> progress_docs() {
  std::map<std::string, Json> d;
  d["data/items/items.json"] = {{"items",
                                 {{"wood", {{"name", "Wood"}, {"category", "material"}}},
                                  {"stone", {{"name", "Stone"}, {"category", "material"}}}}}};
  // The four daily quests cover rewards of coins only, stars only and both together; the fifth
  // quest is the one weekly.
  d["data/quests/quests.json"] = {
      {"quests",
       {{{"id", "d_water"}, {"kind", "daily"}, {"text", "Water crops"}, {"count", 6}, {"reward", {{"coins", 25}}}},
        {{"id", "d_plant"}, {"kind", "daily"}, {"text", "Plant seeds"}, {"count", 4}, {"reward", {{"cozy_stars", 1}}}},
        {{"id", "d_till"}, {"kind", "daily"}, {"text", "Till plots"}, {"count", 2},
         {"reward", {{"coins", 10}, {"cozy_stars", 2}}}},
        {{"id", "d_sell"}, {"kind", "daily"}, {"text", "Sell things"}, {"count", 3}, {"reward", {{"coins", 5}}}},
        {{"id", "w_cook"}, {"kind", "weekly"}, {"text", "Cook meals"}, {"count", 5}, {"reward", {{"coins", 50}}}}}}};
  Json chapters = Json::array();
  // Ids, titles and rewards follow n: for n = 3 the chapter is "ch3", titled "Part c", and pays 30
  // coins and 3 stars. The second goal has no count, unlike the first, so both forms occur in
  // every chapter.
  for (int n = 1; n <= 4; ++n) {
    const std::string id = "ch" + std::to_string(n);
    chapters.push_back({{"id", id},
                        {"number", n},
                        {"title", "Part " + std::string(1, char('a' + n - 1))},
                        {"subtitle", "Sub " + std::to_string(n)},
                        {"goals",
                         {{{"id", id + "_a"}, {"text", "Goal A" + std::to_string(n)}, {"event", "till"}, {"count", 3}},
                          {{"id", id + "_b"}, {"text", "Goal B" + std::to_string(n)}, {"event", "plant"}}}},
                        {"reward", {{"coins", 10 * n}, {"cozy_stars", n}}}});
  }
  d["data/quests/life_book.json"] = {{"chapters", chapters}};
  // Neither the written sequence nor the alphabet matches the order fields (fence 1, barn 2,
  // orchard 3), so a list in the right order shows that the field was used. The barn is marked
  // unavailable.
  d["data/projects/projects.json"] = {
      {"projects",
       {{"fence",
         {{"name", "Pen Fence"},
          {"order", 1},
          {"description", "A fence."},
          {"requirements", {{"coins", 500}, {"wood", 20}}},
          {"reward", {{"feature", "fence"}}}}},
        {"orchard", {{"name", "Orchard"}, {"order", 3}, {"description", "Trees."}, {"requirements", {{"coins", 50}}}}},
        {"barn",
         {{"name", "Barn"},
          {"order", 2},
          {"available", false},
          {"description", "Later."},
          {"requirements", {{"coins", 900}}}}}}}};
  // The fireplace names living_room in requires, so it depends on another unlock. The boat is
  // marked unavailable, and it and the bigger field have no description.
  d["data/world/unlocks.json"] = {
      {"unlocks",
       {{"living_room",
         {{"name", "Living Room"}, {"description", "A room."}, {"kind", "room"}, {"target", "living_room"},
          {"cozy_stars", 5}}},
        {"bigger_field", {{"name", "A Bigger Field"}, {"kind", "plots"}, {"plots", 4}, {"cozy_stars", 4}}},
        {"fireplace",
         {{"name", "Fireplace"}, {"description", "Warm."}, {"kind", "upgrade"}, {"requires", "living_room"},
          {"cozy_stars", 1}}},
        {"boat", {{"name", "Boat"}, {"kind", "area"}, {"available", false}, {"cozy_stars", 2}}}}}};
  return d;
}

// The HUD's stand-in that also keeps the success toasts.
struct ProgressStandIn : HudStandIn {
  std::vector<Toast> successes;
  void success(const std::string& text, const std::string& icon = "") override { successes.push_back({text, icon}); }
};

class ProgressTest : public HudTest {
 protected:
  // The entries must be copied before register_progress_panels() runs, or the saved factories
  // would already be the replaced ones. The services get plain pointers to net and link, which
  // this fixture keeps alive.
  explicit ProgressTest(std::map<std::string, Json> docs = progress_docs()) : HudTest(std::move(docs)) {
    for (const GameUI::PanelEntry& e : GameUI::PANELS()) _old.emplace_back(e.key, e.make);
    register_progress_panels();
    ConfigInput in;
    in.getenv = [](const std::string&) { return std::optional<std::string>(); };
    in.app_version = "1.0.0";
    config = std::make_unique<Config>(in);
    auto b = std::make_unique<ActionBackend>();
    backend = b.get();
    net = std::make_unique<Net>(f.sched, *config, std::move(b), &f.data);
    net->attach(&f.world, &f.clock);
    f.services.net = net.get();
    f.services.ui_link = &link;
  }
  // Restores by key, so later tests in the same process find the factories that were there before.
  ~ProgressTest() override {
    for (auto& [key, make] : _old) GameUI::register_panel(key, make);
  }

  // The HUD, then the mirror's sections on top of its world.
  GameUI& with_state(Json world_fields, Json sections = Json::object(), const std::string& area = "bedroom") {
    // The HUD is already open when the patch arrives, so the sections reach it as a change to a
    // running world. Empty sections skip the patch.
    open_hud(area, std::move(world_fields));
    if (!sections.empty()) f.world.apply_patch(sections);
    return *hud;
  }
  // Returns the panel that is current after two frames, which is null if none is open.
  GamePanel* open(const std::string& key, const Json& args = Json::object()) {
    hud->open_panel(key, args);
    f.h.step(2);
    return hud->current_panel();
  }
  // Runs the frames until the actions were answered and the panel settled.
  void settle(double seconds = 0.2) { f.h.advance(seconds); }

  // Every text of the panel's body, top to bottom, leaving out what is on its way out.
  static void collect(Node* n, std::vector<std::string>& out) {
    // A node waiting for deletion can still hang in the tree. Skipping it with its whole subtree
    // keeps a rebuilt panel from listing its old rows beside the new ones.
    if (n->is_queued_for_deletion()) return;
    if (auto* c = dynamic_cast<ui::Control*>(n)) {
      // Only labels and buttons count; other nodes are just passed through to their children.
      if (dynamic_cast<ui::Label*>(n) || dynamic_cast<ui::Button*>(n))
        if (!c->text().empty()) out.push_back(c->text());
    }
    for (const auto& ch : n->children()) collect(ch.get(), out);
  }
  std::vector<std::string> texts(Node* under = nullptr) {
    GamePanel* p = hud->current_panel();
    std::vector<std::string> out;
    // Without an argument the whole body is read, with one only that node's subtree, such as a
    // single row. With neither an argument nor an open panel the list stays empty.
    if (!under) under = p ? static_cast<Node*>(p->body) : nullptr;
    if (under) collect(under, out);
    return out;
  }
  bool shows(const std::string& text) {
    for (const std::string& t : texts())
      if (t == text) return true;
    return false;
  }
  static ui::Button* find_button(Node* n, const std::string& text) {
    if (n->is_queued_for_deletion()) return nullptr;
    // The caption must match exactly, so "Add" does not find "Add 120". Among equal captions the
    // first in tree order wins.
    if (auto* b = dynamic_cast<ui::Button*>(n); b && b->text() == text) return b;
    for (const auto& ch : n->children())
      if (ui::Button* b = find_button(ch.get(), text)) return b;
    return nullptr;
  }
  ui::Button* button(const std::string& text) {
    GamePanel* p = hud->current_panel();
    // Searches from the panel itself rather than its body, so a button outside the body is found
    // too, even though texts() does not list it.
    return p ? find_button(p, text) : nullptr;
  }
  Node* named(const std::string& name) {
    GamePanel* p = hud->current_panel();
    if (!p) return nullptr;
    Node* n = p->body->find_child(name);
    // A node on its way out counts as missing. Tests that chain a call onto the result rely on the
    // row being there.
    return n && !n->is_queued_for_deletion() ? n : nullptr;
  }

  ProgressStandIn link;
  std::unique_ptr<Config> config;
  // Borrowed from the Net built in the constructor; giving net another object ends its life.
  ActionBackend* backend = nullptr;
  std::unique_ptr<Net> net;

 private:
  // Key and factory of each panel as registered before this fixture changed them.
  std::vector<std::pair<std::string, GameUI::PanelFactory>> _old;
};

}  // namespace tw::uitest
