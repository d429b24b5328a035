/*
 * Shows what one plot's crop is doing and lets the player uproot it. The plot number comes in
 * through args and is read both by build, for the text, and by uproot, for the request. uproot
 * spawns uproot_task on the scheduler, which waits for the answer and, on success, plays the tool
 * animation, shows a message and closes the panel.
 */
#include "ui/panels/plot_panel.hpp"

#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {

// The parameters are taken by value so that they live in the coroutine across the wait. Panel and
// HUD are Refs because either may be gone when the answer arrives; s is a plain pointer and has to
// stay valid until then.
Task<void> uproot_task(Ref<PlotPanel> panel, Ref<GameUI> hud, GameServices* s, int64_t plot) {
  Json payload = Json::object();
  payload["plot"] = plot;
  const Json answer = co_await s->net->action("uproot", payload);
  // A refusal ends here with the panel still open.
  if (!jbool(answer, "ok")) co_return;
  if (GameUI* h = hud.get())
    if (PlayerCharacter* p = h->player()) p->play_tool("hoe");
  s->ui().info("Uprooted.", "hoe");
  if (PlotPanel* p = panel.get()) p->close();
}

}  // namespace

void PlotPanel::setup() {
  title_text = "Your plant";
  title_icon = "leaf";
  max_size = {420, 220};
  if (GameUI* hud = ui.get(); hud && hud->services().world) watch(hud->services().world->farm_changed);
}

void PlotPanel::build() {
  GameUI* hud = ui.get();
  if (!hud || !hud->services().world) return;
  const GameServices& s = hud->services();
  const Json crop = s.world->crop_now(jint(args, "plot", 0));
  if (crop.empty()) {
    body->add(UIKit::label("Nothing is growing here.", "SmallLabel"))->set_name("Nothing");
    return;
  }
  const CropDefinition* def = s.data ? s.data->crops.find(jstr(crop, "crop")) : nullptr;
  const std::string status = jstr(crop, "status", "growing");
  std::string sub;
  // A thirsty, ready or dead status wins over the time; the countdown is for other statuses with a
  // numeric ready_at. With ready_at 1000 and now 940, format_duration gets 60.
  if (status == "thirsty") {
    sub = "Thirsty: it needs water to keep growing.";
  } else if (status == "ready") {
    sub = "Ready to harvest!";
  } else if (status == "dead") {
    sub = "It dried out.";
  } else if (jget(crop, "ready_at").is_number()) {
    const double now = s.clock ? s.clock->now() : 0.0;
    sub = fill("Ready in %s.", {Clock::format_duration(jnum(crop, "ready_at") - now)});
  } else {
    sub = "Growing.";
  }
  // A crop without a known definition is still shown, with the carrot seed icon and the name
  // "Plant".
  row(UIKit::item_icon(def ? def->harvest_item : "seed_carrot"), def ? def->name : "Plant", sub);
  const std::string note = def && def->orchard
                               ? "Uproot the tree: its spot goes back to grass."
                               : "Changed your mind? Uproot it: the plot stays tilled for something else.";
  body->add(UIKit::wrap_label(note + " The seed isn't given back.", "SmallLabel", 380));
  auto* buttons = body->add(UIKit::hbox(8));
  buttons->add(UIKit::button("Keep growing", [this] { close(); }))->set_name("Keep");
  buttons->add(UIKit::button("Uproot", [this] { uproot(); }, "DangerButton", "hoe"))->set_name("Uproot");
}

void PlotPanel::uproot() {
  GameUI* hud = ui.get();
  // Both are needed: net sends the request and the scheduler runs the task that waits for it.
  if (!hud || !hud->services().net || !hud->services().scheduler) return;
  GameServices& s = hud->services();
  s.scheduler->spawn(uproot_task(Ref<PlotPanel>(this), Ref<GameUI>(hud), &s, jint(args, "plot", 0)));
}

}  // namespace tw
