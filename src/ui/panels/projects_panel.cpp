/*
 * Lists the couple projects with what they still need, below a row about building upkeep. build
 * works out how much the player can add to a requirement and puts that amount into its button;
 * _give then starts the build animation through begin_task and spawns contribute. That task sends
 * the contribution, plays the sounds and ends the work with end_task, so begin_task and end_task
 * must stay paired.
 */
#include "ui/panels/projects_panel.hpp"

#include <algorithm>
#include <vector>

#include "core/game_data.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/task.hpp"
#include "core/world.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/panels/upkeep_panel.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {

// The contribution as a piece of work: the panel hides, the character builds, the answer
// comes, and a moment later the panel returns unless the project is done.
Task<void> contribute(Ref<GamePanel> panel, GameServices* s, Json payload, std::string name) {
  Json answer = co_await s->net->action("contribute", std::move(payload));
  const bool ok = jbool(answer, "ok");
  // completed counts only in an accepted answer, so a refusal can't trigger the celebration.
  const bool completed = ok && jbool(panel_tools::result_of(answer), "completed");
  if (ok) {
    panel_tools::sfx("coin");
    if (completed) {
      panel_tools::sfx("level_up");
      s->ui().success(fill("You built the %s together!", {name}), "hammer");
    }
  }
  // The wait and end_task run after a refusal too. completed is false then, so end_task gets true
  // and the panel comes back.
  co_await s->scheduler->wait(ProjectsPanel::AFTER_ANSWER_SECONDS);
  if (GamePanel* p = panel.get()) p->end_task(!completed);
}

}  // namespace

ProjectsPanel::ProjectsPanel() : GamePanel("ProjectsPanel") {}

// With 12 held, 50 needed and 45 already given, the result is min(12, 5) = 5; with 3 held it is 3.
// An overfilled requirement gives a negative number, which build and _give treat as nothing to
// give.
int64_t ProjectsPanel::give_amount(int64_t held, int64_t need, int64_t have) {
  return std::min(held, need - have);
}

void ProjectsPanel::setup() {
  title_text = "Couple projects";
  title_icon = "hammer";
  if (GameServices* s = panel_tools::services(*this); s && s->world) {
    // The projects decide what is missing, while the bag and the wallet decide what the player can
    // add, so the amounts on the buttons depend on all three.
    watch(s->world->projects_changed);
    watch(s->world->inventory_changed);
    watch(s->world->wallet_changed);
  }
}

void ProjectsPanel::build() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data) return;
  const World& w = *s->world;
  const GameData& gd = *s->data;

  const std::vector<std::string> stopped = w.buildings_stopped();
  std::string names;
  for (const std::string& b : stopped) names += (names.empty() ? "" : ", ") + UpkeepPanel::building_name(b);
  auto* up = row(UIKit::ui_icon("coin"), "Building upkeep",
                 stopped.empty() ? "Your buildings need a few coins each game day to keep working"
                                 : "Stopped: " + names);
  up->set_name("Upkeep");
  Ref<GameUI> hud = ui;
  auto* up_btn = up->add(UIKit::button(
      "Upkeep",
      [hud] {
        if (GameUI* h = hud.get()) h->open_panel("upkeep");
      },
      stopped.empty() ? "" : "PrimaryButton", "coin"));
  up_btn->set_name("UpkeepButton");
  up_btn->set_v_size_flags(SizeShrinkCenter);

  // The pointers lead into gd.projects and are used within this build. The stable sort keeps
  // projects with an equal order value in the sequence the container gave them.
  std::vector<const ProjectDefinition*> defs;
  for (const auto& [id, def] : gd.projects) defs.push_back(&def);
  std::stable_sort(defs.begin(), defs.end(),
                   [](const ProjectDefinition* a, const ProjectDefinition* b) { return a->order < b->order; });

  for (const ProjectDefinition* def : defs) {
    const Json& pr = w.project_row(def->id);
    const bool finished = jhas(pr, "completed_at");
    std::string heading = ascii_upper(def->name);
    if (finished) {
      heading += "  •  finished!";
    } else if (!def->available) {
      heading += "  •  coming soon";
    }
    section(heading);
    body->add(UIKit::wrap_label(def->description, "SmallLabel", 480));
    // A finished or not yet available project shows its heading and description but no
    // requirements or contributors.
    if (finished || !def->available) continue;

    const Json& given = jobj(pr, "contributions");
    for (const auto& [resource, need] : def->requirements) {
      const int64_t have = jint(given, resource, 0);
      const bool coins = resource == "coins";
      auto* r = row(coins ? UIKit::ui_icon("coin") : UIKit::item_icon(resource),
                    fill("%s  %d / %d", {coins ? std::string("Coins") : gd.item_name(resource), have, need}));
      r->set_name("Need_" + resource);
      // The maximum is at least 1, so a requirement of 0 doesn't give the bar an empty range.
      r->add(panel_tools::bar(double(have), double(std::max<int64_t>(need, 1)), 80));
      // A met requirement keeps its row and full bar but gets no button.
      if (have >= need) continue;
      // Coins are held in the wallet and other resources in the bag, hence the two sources.
      const int64_t give = give_amount(coins ? w.coins() : w.qty(resource), need, have);
      const std::string project = def->id, res = resource;
      // give is fixed when the button is built, and the label and the press use the same number.
      // At 0 or less the label is a plain "Add" and the button is disabled.
      auto* b = r->add(UIKit::button(give > 0 ? fill("Add %d", {give}) : std::string("Add"),
                                     [this, project, res, give] { _give(project, res, give); }, "PrimaryButton"));
      b->set_name("Add_" + resource);
      b->set_disabled(give <= 0);
      b->set_v_size_flags(SizeShrinkCenter);
    }
    // The contributors' keys are member ids, which member_name turns into names; the values are
    // the amounts behind them, joined with commas.
    const Json& who = jobj(pr, "contributors");
    if (!who.empty()) {
      std::string line;
      for (auto it = who.begin(); it != who.end(); ++it)
        line += (line.empty() ? "" : ", ") + fill("%s %d", {w.member_name(it.key()), jint(who, it.key())});
      body->add(UIKit::wrap_label("Chipped in: " + line, "SmallLabel", 480))->set_name("ChippedIn");
    }
  }
}

void ProjectsPanel::_give(const std::string& project, const std::string& resource, int64_t qty) {
  GameServices* s = panel_tools::services(*this);
  // These checks must come before begin_task: the matching end_task is called in contribute, so
  // returning after begin_task without spawning it would leave the work unfinished.
  if (!s || !s->net || !s->scheduler || qty <= 0) return;
  const ProjectDefinition* def = s->data ? s->data->projects.find(project) : nullptr;
  begin_task("build", BUILD_SECONDS);
  Json payload = {{"project", project}, {"resource", resource}, {"qty", qty}};
  // The name is for the success message; a project without a definition is called by its id.
  s->scheduler->spawn(contribute(Ref<GamePanel>(this), s, std::move(payload), def ? def->name : project));
}

}  // namespace tw
