#pragma once
// What the progress panels share: the services a panel reaches through its HUD, the tab
// buttons of a header, the sounds, and a game action whose answer comes back to a panel
// that may be gone by then.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "engine/scene/node.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/game_panel.hpp"

namespace tw {

struct GameServices;
class WorldRoot;
class AreaView;

namespace panel_tools {

// The HUD's services; null for a panel opened without a HUD.
GameServices* services(const GamePanel& p);
WorldRoot* world_root(const GamePanel& p);
// The key of the area the player is in ("" without one).
std::string area_key(const GamePanel& p);

void sfx(const std::string& name);

// A row of tab buttons (label, key) at least 36 px high; the current one is primary. A
// press calls on_pick with the key.
void fill_tabs(ui::HBoxContainer* row, const std::vector<std::pair<std::string, std::string>>& tabs,
               const std::string& current, const std::function<void(const std::string&)>& on_pick);

// A bar of value out of max that is at least min_width wide, centred in its row.
std::unique_ptr<ui::ProgressBar> bar(double value, double max, float min_width);

// Makes the HUD build a P for the key.
template <class P>
void register_as(const char* key) {
  GameUI::register_panel(key, [] { return std::make_unique<P>(); });
}

// A press on the control (a click or a touch) calls on_press.
void on_press(ui::Control* c, std::function<void()> on_press);

// Sends the action through Net and hands the answer to then(panel, answer) while the panel
// still exists. Without a gateway the answer is a refusal.
template <class P>
void act(P& panel, const std::string& name, Json payload, std::function<void(P&, const Json&)> then);

void run_action(Ref<GamePanel> panel, GameServices* s, const std::string& name, Json payload,
                std::function<void(GamePanel&, const Json&)> then);

// The answer's result fields.
const Json& result_of(const Json& answer);

template <class P>
void act(P& panel, const std::string& name, Json payload, std::function<void(P&, const Json&)> then) {
  run_action(Ref<GamePanel>(&panel), services(panel), name, std::move(payload),
             [then = std::move(then)](GamePanel& p, const Json& a) {
               if (then) then(static_cast<P&>(p), a);
             });
}

}  // namespace panel_tools
}  // namespace tw
