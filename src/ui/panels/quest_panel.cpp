/*
 * Shows the goals of one tab with their progress and lets the player collect the rewards. The tab
 * key drives both the highlighted header button and, through kind_of, which quest rows build asks
 * the world for; set_tab changes it and updates both. Collecting goes through panel_tools::act,
 * and the world's quests_changed signal is watched for the result.
 */
#include "ui/panels/quest_panel.hpp"

#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

QuestPanel::QuestPanel() : GamePanel("QuestPanel") {}

// Translates a tab key to the kind the world files quests under. "today" has no line of its own
// and falls to "daily", as does an unknown key.
std::string QuestPanel::kind_of(const std::string& t) {
  if (t == "week") return "weekly";
  if (t == "long") return "long";
  if (t == "couple") return "couple";
  return "daily";
}

// Amounts of 0 or less are left out: 20 coins and 2 stars read "20 coins, 2 stars", 1 star alone
// reads "1 star", and no reward gives "".
std::string QuestPanel::rewards_text(const Json& reward) {
  std::string out;
  const int64_t coins = jint(reward, "coins");
  const int64_t stars = jint(reward, "cozy_stars");
  if (coins > 0) out = fill("%d coins", {coins});
  if (stars > 0) {
    if (!out.empty()) out += ", ";
    out += fill("%d star%s", {stars, stars > 1 ? "s" : ""});
  }
  return out;
}

void QuestPanel::setup() {
  title_text = "Goals";
  title_icon = "quest";
  if (GameServices* s = panel_tools::services(*this); s && s->world) watch(s->world->quests_changed);
}

void QuestPanel::extra_header(HBoxContainer* row) {
  _tabs = row->add(UIKit::hbox(4));
  _tabs->set_name("Tabs");
  fill_header();
}

// Refilling moves the primary look to the current tab. The row is emptied first, as the new
// buttons would otherwise join the old ones.
void QuestPanel::fill_header() {
  if (!_tabs) return;
  UIKit::clear(_tabs);
  panel_tools::fill_tabs(
      _tabs, {{"Today", "today"}, {"This week", "week"}, {"Big goals", "long"}, {"Together", "couple"}}, tab,
      [this](const std::string& k) { set_tab(k); });
}

void QuestPanel::set_tab(const std::string& key) {
  // Set first, because fill_header and the later build both read it.
  tab = key;
  fill_header();
  queue_refresh();
}

void QuestPanel::build() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data) return;
  const World& w = *s->world;
  const GameData& gd = *s->data;
  const Json rows = w.quest_rows(kind_of(tab));
  const bool today = tab == "today";
  if (today)
    body->add(UIKit::wrap_label("Optional little goals. Skipping a day never costs anything.", "SmallLabel", 480));

  int shown = 0, done = 0;
  for (const Json& q : rows) {
    const QuestDefinition* def = gd.quest_def(jstr(q, "quest_id"));
    // A row without a known definition counts in neither shown nor done, so it can't hold back the
    // daily bonus.
    if (!def) continue;
    ++shown;
    const bool completed = jhas(q, "completed_at");
    if (completed) ++done;
    const int64_t progress = jint(q, "progress", 0), target = jint(q, "target", 1);
    auto* r = row(UIKit::ui_icon(completed ? "check" : "quest"), def->name,
                  fill("%d / %d   •   %s", {progress, target, rewards_text(def->reward)}));
    // A target below 1 is raised to 1 to give the bar a usable range.
    r->add(panel_tools::bar(double(progress), double(std::max<int64_t>(target, 1)), 60));
    // The claim is checked before the completion, since a claimed goal can also have completed_at
    // and would offer Collect again.
    if (jhas(q, "claimed_at")) {
      r->add(UIKit::label("Done!", "SmallLabel"))->set_v_size_flags(SizeShrinkCenter);
    } else if (completed) {
      // Copied for the button's lambda, because q belongs to rows, which ends with this function.
      const std::string id = jstr(q, "quest_id"), period = jstr(q, "period");
      auto* b = r->add(UIKit::button("Collect", [this, id, period] { _claim(id, period); }, "PrimaryButton", "gift"));
      b->set_name("Collect");
      b->set_v_size_flags(SizeShrinkCenter);
    }
  }

  // Without goals done < shown would be 0 < 0, leaving the bonus button enabled, so the row needs
  // at least one shown goal.
  if (today && shown > 0) {
    auto* r = row(UIKit::ui_icon("gift"), "Daily bonus",
                  fill("Finish all of today's goals: %d coins + %d star",
                       {gd.cfg_int("daily.bonus_coins", 30), gd.cfg_int("daily.bonus_stars", 1)}));
    r->set_name("DailyBonus");
    if (w.daily_bonus_claimed()) {
      r->add(UIKit::label("Collected", "SmallLabel"))->set_v_size_flags(SizeShrinkCenter);
    } else {
      auto* b = r->add(UIKit::button(fill("Collect (%d/%d)", {done, shown}), [this] { _bonus(); }, "PrimaryButton"));
      b->set_name("Bonus");
      // With 2 of 3 goals done the button reads "Collect (2/3)" and stays disabled until the
      // numbers are equal.
      b->set_disabled(done < shown);
      b->set_v_size_flags(SizeShrinkCenter);
    }
  }
  if (shown == 0) body->add(UIKit::label("Nothing here right now.", "SmallLabel"));
}

// The period goes along with the quest id, so the request names the goal of that particular
// period. A refusal plays no sound.
void QuestPanel::_claim(const std::string& quest, const std::string& period) {
  Json payload = {{"quest", quest}, {"period", period}};
  panel_tools::act<QuestPanel>(*this, "claim_quest", payload, [](QuestPanel&, const Json& a) {
    if (jbool(a, "ok")) panel_tools::sfx("level_up");
  });
}

void QuestPanel::_bonus() {
  // The callback takes the services from the panel it is given, so it needs no captured pointer
  // that could go stale during the wait.
  panel_tools::act<QuestPanel>(*this, "claim_daily_bonus", Json::object(), [](QuestPanel& p, const Json& a) {
    if (!jbool(a, "ok")) return;
    panel_tools::sfx("level_up");
    if (GameServices* s = panel_tools::services(p)) s->ui().success("Daily bonus collected!", "gift");
  });
}

}  // namespace tw
