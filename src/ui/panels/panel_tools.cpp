/*
 * Gives panels short ways to the HUD's services, to common widgets and to network actions. The
 * lookups pass through the panel's reference to the HUD and give null or an empty text when a link
 * is absent, so callers check the result. run_action() starts a coroutine that calls back only if
 * the panel still exists.
 */
#include "ui/panels/panel_tools.hpp"

#include "core/scheduler.hpp"
#include "core/task.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/ui_kit.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"
#include "world/world_root.hpp"

namespace tw::panel_tools {

using namespace ui;

GameServices* services(const GamePanel& p) {
  GameUI* hud = p.ui.get();
  return hud ? &hud->services() : nullptr;
}

WorldRoot* world_root(const GamePanel& p) {
  GameUI* hud = p.ui.get();
  return hud ? hud->world_root.get() : nullptr;
}

std::string area_key(const GamePanel& p) {
  GameUI* hud = p.ui.get();
  AreaView* a = hud ? hud->area() : nullptr;
  return a ? a->key : "";
}

void sfx(const std::string& name) {
  // The sound hook is optional, and without one the call does nothing.
  if (UIKit::services().sfx) UIKit::services().sfx(name);
}

void fill_tabs(HBoxContainer* row, const std::vector<std::pair<std::string, std::string>>& tabs,
               const std::string& current, const std::function<void(const std::string&)>& on_pick) {
  if (!row) return;
  for (const auto& [label, key] : tabs) {
    const std::string k = key;
    // The handler keeps its own copies of the callback and the key, as it outlives this call and
    // its arguments.
    auto* b = row->add(UIKit::button(label, [on_pick, k] { on_pick(k); }, k == current ? "PrimaryButton" : ""));
    b->set_name("Tab_" + k);
    b->set_custom_minimum_size({0, 36});
  }
}

std::unique_ptr<ProgressBar> bar(double value, double max, float min_width) {
  auto b = UIKit::progress(value, max);
  b->set_custom_minimum_size({min_width, b->custom_minimum_size().y});
  b->set_v_size_flags(SizeShrinkCenter);
  return b;
}

// Marks a press as handled and leaves other events untouched. A null control is ignored.
void on_press(Control* c, std::function<void()> on_press) {
  if (!c) return;
  c->set_mouse_filter(MouseFilter::Stop);
  c->gui_event.connect([on_press = std::move(on_press)](const InputEvent& ev, Vec2) {
    if (!ev.is_press()) return;
    ev.handled = true;
    on_press();
  });
}

const Json& result_of(const Json& answer) { return jobj(answer, "result"); }

namespace {
// Parameters are taken by value because the frame outlives run_action(); the panel is looked up
// again after the wait, and if it has gone the answer is dropped.
Task<void> answer_of(Ref<GamePanel> panel, Net* net, std::string name, Json payload,
                     std::function<void(GamePanel&, const Json&)> then) {
  Json answer = co_await net->action(name, std::move(payload));
  if (GamePanel* p = panel.get()) then(*p, answer);
}
}  // namespace

void run_action(Ref<GamePanel> panel, GameServices* s, const std::string& name, Json payload,
                std::function<void(GamePanel&, const Json&)> then) {
  if (!s || !s->net || !s->scheduler) {
    // Without a connection or scheduler the callback runs at once, before run_action() returns,
    // with an answer whose "ok" is false, so callers need no separate path.
    if (GamePanel* p = panel.get()) then(*p, Json{{"ok", false}, {"error", "offline"}});
    return;
  }
  s->scheduler->spawn(answer_of(panel, s->net, name, std::move(payload), std::move(then)));
}

}  // namespace tw::panel_tools
