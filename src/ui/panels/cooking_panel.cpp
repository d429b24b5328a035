/*
 * Shows one production station and runs its actions. setup() picks the station and watches the
 * jobs, the inventory and a timer, and build() redraws everything from the world's current state,
 * so no row is updated in place. The buttons lead to _start(), _join() and _collect(), which share
 * one pattern: begin_task(), a named action, then end_task() in the answer's callback.
 * building_row() adds a row when the station's building is damaged or stopped.
 */
#include "ui/panels/cooking_panel.hpp"

#include <algorithm>

#include "core/analytics.hpp"
#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/scene/timer.hpp"
#include "multiplayer/partner.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/panels/upkeep_panel.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {

// An unknown station gets the first entry, the stove's.
const CookingPanel::Title& title_of(const std::string& station) {
  for (const CookingPanel::Title& t : CookingPanel::TITLES)
    if (station == t.station) return t;
  return CookingPanel::TITLES[0];
}

// A job without a station counts as a stove job, matching the default in setup().
std::string job_station(const Json& job) {
  const std::string s = jstr(job, "station");
  return s.empty() ? "stove" : s;
}

bool is_participant(const Json& job, const std::string& user) {
  for (const Json& p : jarr(job, "participants"))
    if (p.is_string() && p.get<std::string>() == user) return true;
  return false;
}

}  // namespace

CookingPanel::CookingPanel() : GamePanel("CookingPanel") {}

void CookingPanel::setup() {
  station = jstr(args, "station");
  if (station.empty()) station = "stove";
  const Title& t = title_of(station);
  title_text = t.title;
  title_icon = t.icon;
  if (GameServices* s = panel_tools::services(*this); s && s->world) {
    watch(s->world->jobs_changed);
    watch(s->world->inventory_changed);
  }
  auto* timer = add(std::make_unique<Timer>("Refresh"));
  timer->set_wait_time(REFRESH_SECONDS);
  watch(timer->timeout);
  timer->start();
}

void CookingPanel::build() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data || !s->clock) return;
  const World& w = *s->world;
  const GameData& gd = *s->data;
  const double now = s->clock->now();
  const bool stove = station == "stove";

  // Holds the jobs of this station only. Finished ones stay in until they leave the world's list,
  // so they still take up a slot.
  std::vector<Json> jobs;
  if (w.cooking_jobs().is_array())
    for (const Json& j : w.cooking_jobs())
      if (job_station(j) == station) jobs.push_back(j);

  // One slot unless the configuration says otherwise. For the stove, the kitchen upgrade replaces
  // this number and doesn't add to it.
  int64_t burners = gd.cfg(CfgPath{"cooking", "station_slots", station}, int64_t{1});
  if (stove && w.has_unlock("kitchen_upgrade"))
    burners = gd.cfg(CfgPath{"cooking", "upgraded_max_concurrent_jobs"}, int64_t{2});
  const double window = gd.cfg(CfgPath{"cooking", "join_window_seconds"}, 180.0);
  const int64_t bonus = gd.cfg(CfgPath{"coop", "bonus_pct"}, int64_t{15});

  if (!jobs.empty()) section(stove ? "On the stove" : "In progress");
  for (const Json& job : jobs) {
    const RecipeDefinition* recipe = gd.recipes.find(jstr(job, "recipe"));
    // A job whose recipe isn't in the game data gets no row, but it still counts in jobs.size()
    // below.
    if (!recipe) continue;
    // ready_at is on the same clock as now, so zero or less means done.
    const double remaining = jnum(job, "ready_at", 0.0) - now;
    std::string sub = remaining <= 0 ? std::string("Ready!") : "Ready in " + Clock::format_duration(remaining);
    std::string names;
    for (const Json& p : jarr(job, "participants")) names += (names.empty() ? "" : " & ") + w.member_name(p);
    sub += "  •  " + names;
    if (jbool(job, "coop")) sub += fill("  •  co-op +%d%%", {bonus});
    HBoxContainer* r = row(UIKit::item_icon(recipe->output_item), recipe->name, sub);
    r->set_name("Job_" + jstr(job, "id"));
    // At least one second, to keep the division below from dividing by zero. A 60 second recipe
    // with 15 left fills 0.75 of the bar, and an overdue one is clamped to 1.
    const double cook = double(std::max<int64_t>(1, recipe->cook_seconds));
    r->add(panel_tools::bar(std::clamp(1.0 - remaining / cook, 0.0, 1.0), 1.0, BAR_WIDTH));
    if (remaining <= 0) {
      // Set when part of the dish is still waiting; without it no count is shown.
      const Json& left = jget(job, "left");
      if (!left.is_null()) r->add(UIKit::label(fill("%d left", {jint(job, "left")}), "SmallLabel"));
      // The job is captured by value because the local list is gone by the time the button is
      // pressed.
      r->add(UIKit::button("Collect", [this, job] { _collect(job); }, "PrimaryButton", "check"));
    } else if (!is_participant(job, w.my_user_id()) && now - jnum(job, "started_at", 0.0) < window) {
      r->add(UIKit::button("Cook together", [this, job] { _join(job); }, "PrimaryButton", "heart"));
    }
  }

  building_row();

  // Only a building that is built but not working blocks the recipes; an unbuilt one doesn't.
  const bool stopped = w.building_built(station) && !w.building_working(station);
  section(fill("Recipes  (%d/%d %s in use)", {int64_t(jobs.size()), burners, stove ? "burners" : "slots"}));
  const bool full = int64_t(jobs.size()) >= burners;
  for (const auto& [id, recipe] : gd.recipes) {
    if (recipe.station != station) continue;
    std::string needs;
    bool short_of = false;
    // One missing ingredient is enough to disable the button. Having 1 of 2 shows as "1/2" and
    // sets short_of, which later ingredients can't clear.
    for (const auto& [item, qty] : recipe.ingredients) {
      const int64_t have = w.qty(item);
      short_of = short_of || have < qty;
      needs += (needs.empty() ? "" : ", ") + fill("%s %d/%d", {gd.item_name(item), have, qty});
    }
    HBoxContainer* r = row(UIKit::item_icon(recipe.output_item), recipe.name,
                           needs + "  •  " + Clock::format_duration(double(recipe.cook_seconds)));
    r->set_name("Recipe_" + id);
    auto* b = r->add(
        UIKit::button(stove ? "Cook" : "Make", [this, rid = id] { _start(rid); }, "PrimaryButton", title_icon));
    const bool locked = !recipe.requires_feature.empty() && !w.has_feature(recipe.requires_feature);
    b->set_disabled(short_of || full || locked || stopped);
  }

  const char* tip = station == "feed_mill"
                        ? "Animals need their own feed to start producing. Grind crops you grow here, or buy feed at "
                          "Hazel's General Store."
                    : station == "workshop"
                        ? "Craft furniture from wood and stone. Made items go to your storage, ready to place."
                        : "Tip: when your partner joins a dish you started, you both get a co-op bonus. Sit down "
                          "somewhere to eat what you cook, ideally together!";
  // Other stations get no tip, so the last text above is only ever shown for the stove.
  if (stove || station == "feed_mill" || station == "workshop")
    body->add(UIKit::wrap_label(tip, "SmallLabel", 480))->set_name("Tip");
}

// Called from build() after its checks, and relies on them: the services, world and clock are used
// here without another test.
void CookingPanel::building_row() {
  GameServices* s = panel_tools::services(*this);
  const World& w = *s->world;
  if (!w.building_built(station)) return;
  const std::string name = ascii_lower(UpkeepPanel::building_name(station));
  const std::string b = station;
  auto open_upkeep = [this, b] {
    if (GameUI* hud = ui.get()) hud->open_panel("upkeep", Json{{"building", b}});
  };
  HBoxContainer* r = nullptr;
  // Damage is checked before upkeep, so a building with both troubles shows the storm row first.
  if (w.building_damaged(station)) {
    // Above zero means a repair has been started: the row then shows a countdown, held at zero or
    // more, and no Repair button.
    const double until = w.repair_until(station);
    r = row(UIKit::ui_icon("hammer"), fill("The storm damaged the %s", {name}),
            until > 0 ? fill("Being repaired: working again in %s.",
                             {Clock::format_duration(std::max(0.0, until - s->clock->now()))})
                      : std::string("Repair it to start making things again."));
    if (until <= 0) r->add(UIKit::button("Repair", open_upkeep, "PrimaryButton", "hammer"));
  } else if (!w.building_working(station)) {
    r = row(UIKit::ui_icon("coin"), fill("The %s has stopped", {name}), "Pay its upkeep to start making things again.");
    r->add(UIKit::button("Pay upkeep", open_upkeep, "PrimaryButton", "coin"));
  }
  if (r) r->set_name("Building");
}

// The invitation waits for a good answer because the job's id comes from it. A refused start sends
// the partner nothing.
void CookingPanel::_start(const std::string& recipe_id) {
  begin_task("cook", COOK_TASK_SECONDS);
  panel_tools::act<CookingPanel>(*this, "cook_start", Json{{"recipe", recipe_id}},
                                 [recipe_id](CookingPanel& p, const Json& a) {
                                   if (jbool(a, "ok")) {
                                     panel_tools::sfx("cook_sizzle");
                                     if (GameServices* s = panel_tools::services(p)) {
                                       const std::string job = jstr(panel_tools::result_of(a), "job");
                                       if (s->partner) s->partner->send_coop("cook_invite", {{"job", job}, {"recipe", recipe_id}});
                                       s->ui().notify_event("cook_start");
                                     }
                                   }
                                   // Runs after a refusal too, so the task begun above doesn't
                                   // stay open.
                                   p.end_task();
                                 });
}

// The message, the sound and the analytics event follow only a good answer, but the task ends
// either way.
void CookingPanel::_join(const Json& job) {
  begin_task("cook", COOK_TASK_SECONDS);
  panel_tools::act<CookingPanel>(*this, "cook_join", Json{{"job", jstr(job, "id")}}, [](CookingPanel& p, const Json& a) {
    if (jbool(a, "ok")) {
      panel_tools::sfx("cook_sizzle");
      if (GameServices* s = panel_tools::services(p)) {
        s->ui().success("Cooking together!", "heart");
        if (s->analytics) s->analytics->track_once("first_coop_activity");
      }
    }
    p.end_task();
  });
}

void CookingPanel::_collect(const Json& job) {
  begin_task("collect", COLLECT_TASK_SECONDS);
  panel_tools::act<CookingPanel>(*this, "cook_collect", Json{{"job", jstr(job, "id")}}, [](CookingPanel& p,
                                                                                         const Json& a) {
    // The panel is closing either way; the services outlive it.
    GameServices* s = panel_tools::services(p);
    p.end_task();
    if (!jbool(a, "ok") || !s) return;
    panel_tools::sfx("harvest");
    const Json& r = panel_tools::result_of(a);
    const std::string item = s->data ? s->data->item_name(jstr(r, "item")) : jstr(r, "item");
    const int64_t left = jint(r, "left", 0), xp = jint(r, "xp", 0);
    // The order of the cases matters. Leftovers come first: with qty 3 and left 2 the player reads
    // that 3 were taken and 2 wait, and XP isn't mentioned. Without leftovers, XP above zero means
    // the dish is announced as ready, and zero XP is worded as taking the rest.
    if (left > 0) {
      s->ui().info(fill("You took %d %s. Your bag is full, so %d more wait here: make room and come back.",
                        {jint(r, "qty", 0), ascii_lower(item), left}),
                   "bag");
    } else if (xp > 0) {
      s->ui().success(fill("%s is ready! +%d XP%s", {item, xp, jget(r, "coop").is_object() ? "  (co-op bonus!)" : ""}),
                      "cook");
    } else {
      s->ui().success(fill("You took the rest of the %s.", {ascii_lower(item)}), "cook");
    }
    // Sent after any successful collect, including a partial one.
    s->ui().notify_event("cook");
  });
}

}  // namespace tw
