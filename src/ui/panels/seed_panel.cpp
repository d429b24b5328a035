/*
 * Lists the crops or saplings the player has for one plot and starts the planting, tilling or
 * untilling that is chosen. The plot number and the orchard and can_till flags come in through
 * args, and the build step combines them with the world's stock, the season and the crop
 * definitions. The button handlers read what they need, close the panel, and then act through the
 * farm view, the garden cursor or a coroutine on the scheduler.
 */
#include "ui/panels/seed_panel.hpp"

#include <algorithm>

#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "farming/farm_plots.hpp"
#include "farming/garden_cursor.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/ui_kit.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {

// Gives null when the HUD, its area or the farm view is missing, so callers need to test just the
// result.
FarmPlots* farm_of(GameUI* hud) {
  AreaView* a = hud ? hud->area() : nullptr;
  return a ? a->farm_view : nullptr;
}

// The farm is held by Ref and resolved when the task runs, because it may be gone by then. The
// crop id is taken by value so that it lives in the coroutine.
Task<void> plant_task(Ref<FarmPlots> farm, int64_t plot, std::string crop) {
  if (FarmPlots* f = farm.get()) co_await f->plant_at(plot, crop);
}

Task<void> untill_task(GameServices* s, int64_t plot) {
  Json payload = Json::object();
  payload["plot"] = plot;
  const Json answer = co_await s->net->action("untill", payload);
  if (jbool(answer, "ok")) s->ui().info("Back to grass. You can till a plot somewhere else now.", "leaf");
}

}  // namespace

void SeedPanel::setup() {
  title_text = "Plant something";
  title_icon = "seed";
  max_size = {440, 260};
  if (GameUI* hud = ui.get(); hud && hud->services().world) watch(hud->services().world->inventory_changed);
}

void SeedPanel::build() {
  GameUI* hud = ui.get();
  if (!hud || !hud->services().world || !hud->services().data) return;
  const GameServices& s = hud->services();
  const World& world = *s.world;
  const int64_t plot = jint(args, "plot", 0);
  const bool orchard = jbool(args, "orchard", false);
  // Plot numbers from GREENHOUSE_BASE upwards are greenhouse beds, which skip the season test
  // below.
  const bool greenhouse = plot >= FarmPlots::GREENHOUSE_BASE;
  const std::string season = s.clock ? s.clock->season() : "";

  int listed = 0;
  for (const auto& [id, def] : s.data->crops) {
    if (def.orchard != orchard) continue;
    int64_t have = world.qty(def.seed_item);
    bool from_crop = false;
    // A harvested crop can stand in for its seed, but only when no seeds are left and the crop is
    // not perennial. With 0 seeds and 4 harvested the row shows x4 and the crop's icon; with 1
    // seed and 4 harvested it shows x1 and the seed's icon.
    if (have <= 0 && !def.perennial && !def.harvest_item.empty() && world.qty(def.harvest_item) > 0) {
      have = world.qty(def.harvest_item);
      from_crop = true;
    }
    if (have <= 0) continue;
    const bool plantable =
        greenhouse || std::find(def.seasons.begin(), def.seasons.end(), season) != def.seasons.end();
    std::string sub;
    if (!plantable) {
      sub = world.has_feature("greenhouse")
                ? fill("Doesn't grow outside in %s: plant it in the greenhouse", {season})
                : fill("Doesn't grow in %s (a greenhouse lets you grow it)", {season});
    } else {
      sub = fill("Grows in %s • needs %d watering%s • gives %d",
                 {Clock::format_duration(double(def.growth_seconds)), def.water_required,
                  def.water_required > 1 ? "s" : "", def.harvest_quantity});
      if (def.perennial) sub += " • fruits again after each harvest";
      if (from_crop) sub += fill(" • uses 1 %s", {ascii_lower(s.data->item_name(def.harvest_item))});
    }
    HBoxContainer* r = row(UIKit::item_icon(from_crop ? def.harvest_item : def.seed_item),
                           fill("%s  x%d", {def.name, have}), sub);
    // The init capture copies the id, so the handler does not depend on the loop's binding.
    auto* b = r->add(UIKit::button("Plant", [this, crop = id] { plant(crop); }, "PrimaryButton"));
    b->set_name("Plant_" + id);
    // An out-of-season crop keeps its row with a disabled button, so that the text can say why it
    // can't be planted here.
    b->set_disabled(!plantable);
    ++listed;
  }
  if (listed == 0) {
    body->add(UIKit::wrap_label(
        orchard ? "No saplings yet. Basil's Seed Store in town sells apple, orange, peach and cherry saplings."
                : "No seeds yet. Basil's Seed Store in town has plenty (and fruit tree saplings too).",
        "", 360));
  }
  if (orchard) {
    int64_t trees = 0;
    // The farm's list mixes field crops and trees, so each entry's definition decides whether it
    // counts. Three orchard entries among ten crops give 3, and an id without a definition is
    // skipped.
    for (const Json& c : jarr(world.farm(), "crops")) {
      const CropDefinition* d = s.data->crops.find(jstr(c, "crop"));
      if (d && d->orchard) ++trees;
    }
    const bool has_orchard = world.has_feature("orchard");
    auto* l = body->add(UIKit::label(
        fill("Fruit trees: %d of %d%s", {trees, GameRules::tree_cap(*s.data, has_orchard),
                                        has_orchard ? "" : " (the Orchard project makes room for more)"}),
        "SmallLabel"));
    l->set_name("TreeCount");
  }
  if (orchard && jbool(args, "can_till", false) && farm_of(hud)) {
    body->add(UIKit::button("Till soil here instead", [this] { till_instead(); }, "", "hoe"))->set_name("TillInstead");
  } else if (!orchard) {
    body->add(UIKit::button("Turn this plot back into grass", [this] { untill(); }, "", "leaf"))->set_name("Untill");
  }
}

// The plot is read from args before the panel closes. The tool animation starts before the
// planting task is spawned, so it does not wait for that task.
void SeedPanel::plant(const std::string& crop_id) {
  GameUI* hud = ui.get();
  const int64_t plot = jint(args, "plot", 0);
  close();
  if (!hud) return;
  if (PlayerCharacter* p = hud->player()) p->play_tool("hoe");
  FarmPlots* farm = farm_of(hud);
  if (farm && hud->services().scheduler) hud->services().scheduler->spawn(plant_task(Ref<FarmPlots>(farm), plot, crop_id));
}

// No early return is needed for a missing HUD: the farm, cursor and player each become null in
// turn, and tilling needs both cursor and player.
void SeedPanel::till_instead() {
  GameUI* hud = ui.get();
  close();
  FarmPlots* farm = farm_of(hud);
  GardenCursor* cursor = farm ? farm->cursor() : nullptr;
  PlayerCharacter* p = hud ? hud->player() : nullptr;
  if (cursor && p) cursor->till(*p);
}

void SeedPanel::untill() {
  GameUI* hud = ui.get();
  const int64_t plot = jint(args, "plot", 0);
  close();
  if (!hud) return;
  GameServices& s = hud->services();
  // The task uses net without testing it, so the test has to happen here before spawning.
  if (s.net && s.scheduler) s.scheduler->spawn(untill_task(&s, plot));
}

}  // namespace tw
