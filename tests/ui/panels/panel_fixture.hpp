/*
 * Builds a HUD whose outside contacts are replaced: network calls end in a queue of scripted
 * answers, toasts and events in plain vectors, and environment lookups find nothing. A test calls
 * start() first, since it opens the HUD that show() and button() work on, then opens a panel,
 * presses something and compares texts(), backend->calls or the lists in pui. The helpers that
 * open, press or move time run two frames before returning, so the panel can react. Parts of the
 * fixture are handed to the shared services as raw pointers, which ties the teardown order to
 * their lifetime.
 */
#pragma once
// The garden and trade panels over the HUD: small game data (crops, items, animals, a shop,
// day phases), a gateway whose answers the test scripts, and lookups of what a panel shows.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/config.hpp"
#include "networking/backend_impl.hpp"
#include "networking/net.hpp"
#include "ui/hud/hud_fixture.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/label.hpp"

namespace tw::uitest {

// Keeps every call, whatever function it was for, and uses each answer once, front to back. With
// two answers queued, the third call gets the plain ok.
struct PanelBackend : BackendImpl {
  struct Call {
    std::string action;
    Json payload;
  };
  std::vector<Call> calls;
  std::deque<Json> answers;
  Task<Json> call_fn(std::string, Json args) override {
    calls.push_back({jstr(args, "p_action"), jget(args, "p_payload")});
    // The answer is copied out before pop_front destroys the element.
    Json a = answers.empty() ? Json{{"ok", true}} : answers.front();
    if (!answers.empty()) answers.pop_front();
    co_return a;
  }
};

// Keeps toast texts, without their icons, and event names in the order they came.
struct PanelUi : HudStandIn {
  std::vector<std::string> successes;
  std::vector<std::string> events;
  void success(const std::string& text, const std::string&) override { successes.push_back(text); }
  void notify_event(const std::string& event) override { events.push_back(event); }
};

// A day lasts 1800 real seconds, so a game hour is 1800 / 24 = 75, the figure start() relies on;
// change one and the other must follow. The bag limits are low, 3 kinds of 10, so a test can reach
// them with few entries.
inline std::map<std::string, Json> trade_docs() {
  std::map<std::string, Json> d;
  d["data/balance.json"] = Json::parse(R"({
    "phases": [{"id": "deep_night", "start_hour": 0}, {"id": "morning", "start_hour": 6},
               {"id": "night", "start_hour": 21}],
    "clock": {"real_seconds_per_game_day": 1800, "start_hour": 6},
    "inventory": {"bag_kinds": 3, "bag_per_kind": 10}
  })");
  // Some items have no sell_price and only the axe has a stack_max, so tests meet both the given
  // and the missing field.
  d["data/items/items.json"] = Json::parse(R"({"items": {
    "tomato_seed": {"name": "Tomato Seeds", "sell_price": 1}, "tomato": {"name": "Tomato", "sell_price": 5},
    "melon_seed": {"name": "Melon Seeds"}, "melon": {"name": "Melon", "sell_price": 9},
    "berry_seed": {"name": "Berry Seeds"}, "berry": {"name": "Berry", "sell_price": 2},
    "apple_sapling": {"name": "Apple Sapling"}, "apple": {"name": "Apple"},
    "axe": {"name": "Axe", "stack_max": 1, "description": "Fells old trees."},
    "lamp": {"name": "Lamp", "description": "A warm light."},
    "egg": {"name": "Egg"}, "wheat": {"name": "Wheat"}
  }})");
  // The melon is the only crop outside spring. The berry is perennial without being an orchard
  // crop, while the apple is both.
  d["data/crops/crops.json"] = Json::parse(R"({"crops": {
    "tomato": {"name": "Tomato", "plural": "Tomatoes", "seed_item": "tomato_seed", "growth_seconds": 600,
               "water_required": 2, "harvest_item": "tomato", "harvest_quantity": 3, "seasons": ["spring"]},
    "melon": {"name": "Melon", "plural": "Melons", "seed_item": "melon_seed", "growth_seconds": 3600,
              "water_required": 1, "harvest_item": "melon", "harvest_quantity": 1, "seasons": ["summer"]},
    "berry": {"name": "Berry Bush", "plural": "Berries", "seed_item": "berry_seed", "growth_seconds": 600,
              "water_required": 1, "harvest_item": "berry", "harvest_quantity": 4, "seasons": ["spring"],
              "perennial": true},
    "apple": {"name": "Apple Tree", "plural": "Apples", "seed_item": "apple_sapling", "growth_seconds": 600,
              "water_required": 1, "harvest_item": "apple", "harvest_quantity": 2, "orchard": true,
              "perennial": true, "seasons": ["spring"]}
  }})");
  d["data/animals/animals.json"] = Json::parse(R"({"animals": {
    "chicken": {"name": "Chicken", "product_item": "egg", "feed_items": ["wheat"], "max_count": 2, "barn_bonus": 2},
    "dog": {"name": "Dog", "kind": "pet", "guard": true, "max_count": 1}
  }})");
  // gs_lamp and gs_star sell the same item for different currencies, so an offer has to be told
  // apart by its id, not by its item. The dog carries two conditions at once, an unlock and a
  // feature.
  d["data/shops/shops.json"] = Json::parse(R"({"shops": {"general_store": {
    "name": "Hazel's General Store", "keeper": "Hazel", "greeting": "Mind the hens.",
    "offers": [
      {"id": "gs_axe", "item": "axe", "price": 80},
      {"id": "gs_lamp", "item": "lamp", "price": 10},
      {"id": "gs_chicken", "animal": "chicken", "price": 40},
      {"id": "gs_dog", "animal": "dog", "price": 5, "requires_unlock": "pets", "requires_feature": "kennel"},
      {"id": "gs_star", "item": "lamp", "price": 3, "currency": "cozy_stars"}
    ]}}})");
  d["data/world/unlocks.json"] = Json::parse(R"({"unlocks": {"pets": {"name": "Pet Friends"}}})");
  return d;
}

class PanelTest : public HudTest {
 protected:
  // The raw backend pointer is taken before the unique_ptr moves into Net, which owns the object
  // from then on. The getenv stub finds nothing, so the settings don't depend on the machine
  // running the tests.
  explicit PanelTest(std::map<std::string, Json> docs = trade_docs()) : HudTest(std::move(docs)) {
    f.services.ui_link = &pui;
    ConfigInput in;
    in.getenv = [](const std::string&) { return std::optional<std::string>(); };
    config = std::make_unique<Config>(in);
    auto b = std::make_unique<PanelBackend>();
    backend = b.get();
    net = std::make_unique<Net>(f.sched, *config, std::move(b), &f.data);
    f.services.net = net.get();
    // The HUD's farm is a garden here, so the panels find its plots.
    AreaDefinition farm = *f.data.areas.find("farm");
    // The change is made on a copy and stored with set(). The data must hold an area called
    // "farm", as the lookup is dereferenced directly.
    farm.raw["garden"] = true;
    f.data.areas.set("farm", farm);
  }
  // Members of this class are destroyed before those of HudTest, and f with its node tree belongs
  // to HudTest. Emptying the tree here lets the panels go while pui, net and config still exist.
  // The loop takes the last child until none is left, because each removal changes the list it
  // reads.
  ~PanelTest() override {
    Node* root = f.h.root();
    while (!root->children().empty()) root->remove_child(root->children().back().get());
  }

  // The HUD on the farm at 10:00 in the morning, with the bag and the world fields given.
  GameUI& start(Json bag = Json::object(), Json world = Json::object()) {
    // Four game hours are 300 real seconds, which moves the clock from start_hour 6 to 10:00. A
    // clock_epoch passed in by the caller is overwritten.
    world["clock_epoch"] = f.clock.now() - 4 * 75.0;  // 75 real seconds per game hour
    open_hud("farm", world);
    f.world.apply_patch({{"inventory", bag}}, -1, false);
    f.h.step();
    return *hud;
  }
  // The result is borrowed from the HUD and is null when no panel is open after the two frames.
  GamePanel* show(const std::string& key, Json args = Json::object()) {
    hud->open_panel(key, args);
    f.h.step(2);
    return hud->current_panel();
  }
  // Every text the panel's body shows, in tree order.
  static void collect(Node* n, std::vector<std::string>& out) {
    // A node of any type counts, even one already queued for deletion; ProgressTest's version
    // skips those.
    if (!n->text().empty()) out.push_back(n->text());
    for (const auto& c : n->children()) collect(c.get(), out);
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    if (GamePanel* p = hud->current_panel()) collect(p->body, out);
    return out;
  }
  // Compares whole texts, so "Melon" does not match a label reading "Melon Seeds".
  bool shows(const std::string& text) {
    for (const std::string& t : texts())
      if (t == text) return true;
    return false;
  }
  // Goes depth first, parent before children, and takes the first button whose node name or
  // caption matches. A caption that occurs in several rows therefore needs the row passed to
  // button().
  static ui::Button* find_button(Node* n, const std::string& name) {
    if (auto* b = dynamic_cast<ui::Button*>(n); b && (n->name() == name || b->text() == name)) return b;
    for (const auto& c : n->children())
      if (ui::Button* b = find_button(c.get(), name)) return b;
    return nullptr;
  }
  // A button of the row whose title is `title` (or the body's when title is empty).
  ui::Button* button(const std::string& name, const std::string& row_named = "") {
    // The row is found by its node name. A missing panel, row or button comes back as null, which
    // press() reports as a failure.
    GamePanel* p = hud->current_panel();
    if (!p) return nullptr;
    Node* in = row_named.empty() ? static_cast<Node*>(p->body) : p->body->find_child(row_named);
    return in ? find_button(in, name) : nullptr;
  }
  void press(ui::Button* b) {
    // A failed ASSERT leaves only this helper, and the test continues after the call. The signal
    // is emitted without looking at disabled(), so a test that cares about that state checks it
    // separately.
    ASSERT_NE(b, nullptr);
    b->pressed.emit();
    f.h.step(2);
  }
  // Moves the server time on and lets the clock look at it.
  void move_time(double seconds) {
    // The clock is told of a later server time and then ticked with a counter that grows by 1 per
    // call, so each call hands it a new value. With these documents move_time(75) is one game
    // hour.
    f.clock.observe_server_time(f.clock.now() + seconds);
    tick += 1.0;
    f.clock.tick(tick);
    f.h.step(2);
  }

  PanelUi pui;
  // Declared before net, which is built from it, so that net is destroyed first.
  std::unique_ptr<Config> config;
  // Owned by net and valid only as long as net is.
  PanelBackend* backend = nullptr;
  std::unique_ptr<Net> net;
  double tick = 0.0;
};

}  // namespace tw::uitest
