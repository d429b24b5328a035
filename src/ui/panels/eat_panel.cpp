/*
 * Lists the edible things in the bag and runs the meal when one is chosen. A press on Eat hides
 * the panel through begin_task and sends the "eat" action; the answer's callback plays the sound,
 * tells the partner, shows the gains and then calls end_task, which closes the panel. Only the
 * inventory is watched, so the partner line and the energy and hunger figures are those of the
 * last build.
 */
#include "ui/panels/eat_panel.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "characters/player_character.hpp"
#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "multiplayer/partner.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

EatPanel::EatPanel() : GamePanel("EatPanel") {}

void EatPanel::setup() {
  title_text = "Time to eat";
  title_icon = "eat";
  max_size = {480, 320};
  if (GameServices* s = panel_tools::services(*this); s && s->world) watch(s->world->inventory_changed);
}

void EatPanel::build() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data) return;
  const World& w = *s->world;
  const GameData& gd = *s->data;
  const Partner* mate = s->partner;
  const std::string here = panel_tools::area_key(*this);

  // The area key must not be empty: otherwise a partner without a room would match a player
  // without one, and the two would count as eating together.
  const bool together = mate && mate->online && !here.empty() && mate->room == here;
  body->add(UIKit::wrap_label(together ? fill("%s is here too. Eat together for a synergy bonus!", {w.partner_name()})
                                       : std::string("Meals taste better together. Invite your partner, or enjoy one "
                                                     "on your own."),
                              "SmallLabel", 400))
      ->set_name("Company");
  // lround gives the nearest whole number, so 49.5 shows as 50; the doubled percent signs print
  // one each.
  body->add(UIKit::label(fill("Energy %d%%  •  Hunger %d%% full",
                              {int64_t(std::lround(GameUI::energy())), int64_t(std::lround(GameUI::food()))}),
                         "SmallLabel"))
      ->set_name("Vitals");

  // def points into the game data and is not owned; these entries live only while build runs.
  struct Food {
    std::string id;
    const ItemDefinition* def;
    int64_t qty;
  };
  std::vector<Food> foods;
  const Json& bag = w.inventory();
  if (bag.is_object())
    for (auto it = bag.begin(); it != bag.end(); ++it) {
      const ItemDefinition* def = gd.items.find(it.key());
      // A value that is not a number counts as 0, and the test below then leaves the item out.
      const int64_t qty = it.value().is_number() ? it.value().get<int64_t>() : 0;
      if (def && def->edible && qty > 0) foods.push_back({it.key(), def, qty});
    }
  // Best first by energy plus half the food value: 20 energy with 10 food scores 25 and stands
  // above 10 energy with 28 food, which scores 24. The stable sort keeps equal scores in bag
  // order, so rows do not swap places between refreshes.
  std::stable_sort(foods.begin(), foods.end(), [](const Food& a, const Food& b) {
    return double(a.def->energy) + 0.5 * double(a.def->food) > double(b.def->energy) + 0.5 * double(b.def->food);
  });
  for (const Food& f : foods) {
    HBoxContainer* r = row(UIKit::item_icon(f.id), fill("%s  x%d", {f.def->name, f.qty}),
                           fill("+%d energy  •  +%d food  •  %s", {f.def->energy, f.def->food, f.def->description}));
    r->set_name("Food_" + f.id);
    // The id is copied into the handler because foods is gone by the time the button is pressed.
    r->add(UIKit::button("Eat", [this, id = f.id] { _eat(id); }, "PrimaryButton", "eat"));
  }
  if (foods.empty())
    body->add(UIKit::wrap_label("Nothing to eat yet. Pick some fruit, or cook something at the stove.", "", 380))
        ->set_name("NoFood");

  auto* footer = body->add(UIKit::hbox(6));
  footer->set_name("Footer");
  // The button depends on the world having a partner record, not on the partner being online.
  if (!w.partner().empty())
    footer->add(UIKit::button(fill("Invite %s", {w.partner_name()}), [this] { _invite(); }, "", "heart"))
        ->set_name("Invite");
  footer->add(UIKit::spacer());
  GameUI* hud = ui.get();
  PlayerCharacter* p = hud ? hud->player() : nullptr;
  if (p && p->is_resting() == "sit") {
    // The handler may run long after this build, so it holds a Ref and checks it at the press
    // instead of keeping the raw pointer.
    Ref<PlayerCharacter> who(p);
    footer->add(UIKit::button("Stand up", [this, who] {
      close();
      if (PlayerCharacter* c = who.get()) c->stop_resting();
    }))->set_name("StandUp");
  }
}

void EatPanel::_invite() {
  GameServices* s = panel_tools::services(*this);
  if (!s) return;
  if (s->partner) s->partner->send_coop("eat_invite", {{"room", panel_tools::area_key(*this)}});
  s->ui().info(fill("Invited %s to eat with you.", {s->world ? s->world->partner_name() : "your partner"}), "heart");
}

void EatPanel::_eat(const std::string& item_id) {
  // Hiding the panel before sending keeps the Eat buttons out of reach until the answer arrives,
  // so one meal is not asked for twice.
  begin_task("eat", EAT_TASK_SECONDS);
  panel_tools::act<EatPanel>(*this, "eat", Json{{"item", item_id}}, [item_id](EatPanel& p, const Json& a) {
    GameServices* s = panel_tools::services(p);
    if (jbool(a, "ok") && s) {
      panel_tools::sfx("eat");
      const Json& r = panel_tools::result_of(a);
      if (s->partner) s->partner->send_coop("eat", {{"item", item_id}});
      // A shared meal shows the couple moment with its synergy in place of the plain toast with
      // the gains; a missing synergy counts as 0.
      if (jbool(r, "together")) {
        if (s->partner) s->partner->send_coop("couple_done", {{"kind", "eat_together"}});
        s->ui().couple_moment("eat_together", jint(r, "synergy", 0));
      } else {
        s->ui().success(fill("Yum! +%d energy, +%d food, +%d XP",
                             {jint(r, "energy_gain", 0), jint(r, "food_gain", 0), jint(r, "xp", 0)}),
                        "eat");
      }
    }
    // This stands outside the success test so that a refused meal ends the task as well. Without
    // it the panel would stay hidden but open.
    p.end_task();
  });
}

}  // namespace tw
