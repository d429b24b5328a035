/*
 * Shows either the pond's animals or the pen animals that need water, depending on pond_mode().
 * setup() watches the world's animals, members and inventory signals, and build() draws the rows
 * from listed(), the filter that thirsty() narrows to animals that can be watered now. In trough
 * mode a button passes the ids from thirsty() through _water_all() to a coroutine on the
 * scheduler, which sends one water_animal request after another. Each row's Care button closes
 * this board and opens the animal's own panel.
 */
#include "ui/panels/animal_list_panel.hpp"

#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/task.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {

double now_of(const GameServices& s) { return s.clock ? s.clock->now() : 0.0; }

// One at a time, so a can that runs dry stops the round where it ran out.
Task<void> water_all_task(GameServices* s, std::vector<std::string> ids) {
  int64_t watered = 0;
  for (const std::string& id : ids) {
    Json payload = Json::object();
    payload["animal"] = id;
    const Json answer = co_await s->net->action("water_animal", payload, true);
    // Any refusal ends the round, but only need_water brings a warning. If the can runs dry after
    // two of three animals, the third answer breaks the loop and the toast below still reports 2.
    if (!jbool(answer, "ok")) {
      if (jstr(answer, "error") == "need_water") s->ui().warn(s->net->friendly(answer), "water_drop");
      break;
    }
    ++watered;
  }
  // A round that watered nothing ends without splash, success toast or event.
  if (watered == 0) co_return;
  if (s->audio) s->audio->sfx("splash");
  else panel_tools::sfx("splash");
  s->ui().success(fill("Watered %d animal%s.", {watered, watered == 1 ? "" : "s"}), "water_drop");
  s->ui().notify_event("water_animal");
}

}  // namespace

void AnimalListPanel::setup() {
  title_text = pond_mode() ? "Koi pond" : "Water trough";
  title_icon = pond_mode() ? "fish" : "water_drop";
  if (GameServices* s = panel_tools::services(*this); s && s->world) {
    watch(s->world->animals_changed);
    watch(s->world->members_changed);
    watch(s->world->inventory_changed);
  }
}

std::vector<Json> AnimalListPanel::listed() const {
  std::vector<Json> out;
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data) return out;
  const bool pond = pond_mode();
  for (const Json& a : s->world->animals()) {
    const AnimalDefinition* def = s->data->animals.find(jstr(a, "species"));
    if (!def) continue;
    // The pond goes by habitat alone. The trough wants both needs_water and the pen habitat, so a
    // pen species that needs no water stays off the board.
    const bool keep = pond ? def->habitat == "pond" : def->needs_water && def->habitat == "pen";
    if (keep) out.push_back(a);
  }
  return out;
}

std::vector<std::string> AnimalListPanel::thirsty() const {
  std::vector<std::string> out;
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->data) return out;
  for (const Json& a : listed())
    if (GameRules::animal_status(*s->data, a, now_of(*s)).can_water) out.push_back(jstr(a, "id"));
  return out;
}

std::string AnimalListPanel::state_text(const Json& animal) const {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->data) return "Happy";
  const AnimalStatus st = GameRules::animal_status(*s->data, animal, now_of(*s));
  // The first match wins, so an animal that is both hungry and thirsty reads "Hungry", although
  // thirsty() still includes it.
  if (st.sick) return "Sick! Needs food and water";
  if (st.product_ready) return "Ready!";
  if (st.can_feed) return "Hungry";
  if (st.can_water) return "Thirsty";
  return "Happy";
}

void AnimalListPanel::build() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data) return;
  const std::vector<Json> animals = listed();
  if (!pond_mode()) {
    const int64_t can = jint(s->world->me(), "water", 0);
    body->add(UIKit::wrap_label(
                  fill("Your can has %d water. Each thirsty animal needs 1. Fill up at the well.", {can}),
                  "SmallLabel", 440))
        ->set_name("Can");
    // The button's lambda keeps its own copy of these ids, so a click waters the animals that were
    // thirsty when the panel was built.
    const std::vector<std::string> ids = thirsty();
    const int64_t n = int64_t(ids.size());
    auto* b = body->add(UIKit::button(fill("Water %d thirsty animal%s", {n, n == 1 ? "" : "s"}),
                                      [this, ids] { _water_all(ids); }, "PrimaryButton", "water_drop"));
    b->set_name("WaterAll");
    // Less water than there are thirsty animals leaves the button enabled; the round then covers
    // as many as it can.
    b->set_disabled(ids.empty() || can <= 0);
  } else if (animals.empty()) {
    body->add(UIKit::wrap_label("No koi yet. Hazel's General Store sells them once you have a pond.", "", 400))
        ->set_name("NoKoi");
  }
  for (const Json& a : animals) {
    const std::string id = jstr(a, "id");
    HBoxContainer* r = row(UIKit::item_icon("animal_" + jstr(a, "species")), jstr(a, "name"), state_text(a));
    r->set_name("Animal_" + id);
    // The lambda carries its own hud reference and id, so nothing has to be read from this panel
    // after close().
    Ref<GameUI> hud = ui;
    auto* care = r->add(UIKit::button("Care", [this, hud, id] {
      close();
      if (GameUI* h = hud.get()) h->open_panel("animal", {{"animal", id}});
    }));
    care->set_name("Care_" + id);
  }
}

void AnimalListPanel::_water_all(const std::vector<std::string>& ids) {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->net || !s->scheduler || ids.empty()) return;
  s->scheduler->spawn(water_all_task(s, ids));
}

}  // namespace tw
