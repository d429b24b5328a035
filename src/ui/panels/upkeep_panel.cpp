/*
 * Shows storm-damaged buildings with their repair and built buildings with their upkeep, and sends
 * the payment and repair requests. Which buildings appear, and at what price, comes from the
 * storms and upkeep config, crossed with the world's state of each building. build checks the
 * services once and repair_row relies on that, so repair_row must only be called from there. The
 * buttons lead to _pay and _repair, which report a successful answer; the rows themselves change
 * when a watched world signal arrives.
 */
#include "ui/panels/upkeep_panel.hpp"

#include <cctype>
#include <cmath>
#include <vector>

#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"
#include "world/world_root.hpp"

namespace tw {

using namespace ui;

namespace {

// The display texts of one building. The last one is a verb phrase, because the upkeep row puts
// "It " in front of it.
struct Building {
  const char* id;
  const char* name;
  const char* does;
};

// Only a source of texts: a building missing here still gets its row when the config has it, with
// the fallback name and "works".
constexpr Building BUILDINGS[] = {
    {"feed_mill", "Feed Mill", "makes animal feed"},
    {"workshop", "Workshop", "crafts garden decorations"},
    {"barn", "Barn", "houses more animals and your sheep"},
    {"greenhouse", "Greenhouse", "grows any crop in any season"},
};

// Counted in game days. With a game day of 1800 seconds they come to 6 hours, 1 day and 3 days of
// real time.
const std::vector<int64_t> DEFAULT_PAY_DAYS = {12, 48, 144};

}  // namespace

UpkeepPanel::UpkeepPanel() : GamePanel("UpkeepPanel") {}

std::string UpkeepPanel::building_name(const std::string& building_id) {
  for (const Building& b : BUILDINGS)
    if (building_id == b.id) return b.name;
  // Outside the table the id itself becomes the name: "old_wind_mill" turns into "Old Wind Mill".
  // Letters after the first of a word are lowered.
  std::string out = building_id;
  bool word_start = true;
  for (char& c : out) {
    if (c == '_') {
      c = ' ';
      word_start = true;
      continue;
    }
    // toupper and tolower are undefined for a negative char, which a byte above 127 can be, hence
    // the unsigned value.
    const unsigned char u = static_cast<unsigned char>(c);
    c = static_cast<char>(word_start ? std::toupper(u) : std::tolower(u));
    word_start = c == ' ';
  }
  return out;
}

std::string UpkeepPanel::building_does(const std::string& building_id) {
  for (const Building& b : BUILDINGS)
    if (building_id == b.id) return b.does;
  return "works";
}

std::string UpkeepPanel::span_text(double seconds) {
  // Rounds to whole hours first and to days afterwards, halves upwards: 84960 seconds are 23.6
  // hours, become 24 and read "1 day"; 36 hours are 1.5 days and read "2 days".
  const int64_t h = std::llround(seconds / 3600.0);
  if (h < 24) return std::to_string(h) + "h";
  const int64_t d = std::llround(double(h) / 24.0);
  return d == 1 ? std::string("1 day") : fill("%d days", {d});
}

void UpkeepPanel::setup() {
  title_text = "Buildings";
  title_icon = "hammer";
  max_size = {540, 360};
  if (GameServices* s = panel_tools::services(*this); s && s->world) {
    // Each signal covers something the rows show: paid time, storm damage, the coins that enable
    // buttons and the wood a repair takes.
    watch(s->world->upkeep_changed);
    watch(s->world->damage_changed);
    watch(s->world->wallet_changed);
    watch(s->world->inventory_changed);
  }
}

void UpkeepPanel::build() {
  GameServices* s = panel_tools::services(*this);
  // The clock is required too, since both the remaining paid time and the remaining repair time
  // are measured against it.
  if (!s || !s->world || !s->data || !s->clock) return;
  const World& w = *s->world;
  const GameData& gd = *s->data;
  const double now = s->clock->now();
  const double day_seconds = gd.cfg("clock.real_seconds_per_game_day", 1800.0);
  const std::string focus = jstr(args, "building");

  body->add(UIKit::wrap_label(
      fill("Your buildings need a few coins each game day (a game day is %s of real time) to keep working. Pay ahead "
           "for 6 hours, a day or three days of real time; when it runs out, the building stops until you pay. "
           "Thunderstorms can damage them too: then they stop until repaired.",
           {Clock::format_duration(day_seconds)}),
      "SmallLabel", 480));

  std::vector<std::string> damaged;
  const Json& repairs = gd.cfg(CfgPath{"storms", "repairs"}, Json::object());
  if (repairs.is_object())
    for (auto it = repairs.begin(); it != repairs.end(); ++it)
      if (w.building_damaged(it.key())) damaged.push_back(it.key());
  // Moves the focused building to the front and keeps the order of the rest: barn, feed_mill,
  // workshop with focus on workshop becomes workshop, barn, feed_mill. The loop must end after the
  // move, as the indexes have shifted.
  for (size_t i = 0; i < damaged.size(); ++i)
    if (damaged[i] == focus) {
      damaged.erase(damaged.begin() + long(i));
      damaged.insert(damaged.begin(), focus);
      break;
    }
  if (!damaged.empty()) {
    section("STORM DAMAGE");
    for (const std::string& b : damaged) repair_row(b, b == focus);
    section("UPKEEP");
  }

  const Json& fees = gd.cfg(CfgPath{"upkeep", "fees"}, Json::object());
  std::vector<int64_t> pay_days;
  const Json& days_cfg = gd.cfg(CfgPath{"upkeep", "pay_days"}, Json());
  if (days_cfg.is_array()) {
    // Entries that are not numbers are skipped and fractions are cut off, so 1.5 counts as 1. An
    // empty array gives no payment buttons; the defaults apply only when the setting is no array.
    for (const Json& d : days_cfg)
      if (d.is_number()) pay_days.push_back(int64_t(d.get<double>()));
  } else {
    pay_days = DEFAULT_PAY_DAYS;
  }
  const int64_t coins = w.coins();
  int built = 0;
  if (fees.is_object()) {
    for (auto it = fees.begin(); it != fees.end(); ++it) {
      const std::string b = it.key();
      // Unbuilt buildings are left out and not counted, so the closing line about no buildings
      // appears exactly when no upkeep row was made.
      if (!w.building_built(b)) continue;
      ++built;
      const int64_t fee = jint(fees, b);
      // The upkeep value is the moment the payment runs out, on the same clock as now: paid until
      // 1900 at time 1000 leaves 900 seconds. A building without an entry counts as paid until 0.
      const double left = jnum(w.upkeep(), b, 0.0) - now;
      const bool stopped = !(left > 0);
      const std::string status =
          stopped ? "Stopped: pay to start it again" : fill("Paid for %s more", {Clock::format_duration(left)});
      auto* r = row(UIKit::ui_icon("coin"), fill("%s  (%d coins a game day)", {building_name(b), fee}),
                    fill("It %s.  %s", {building_does(b), status}));
      r->set_name("Upkeep_" + b);
      if (b == focus) r->set_modulate(r->modulate() * UPKEEP_TINT);
      auto* buttons = body->add(UIKit::hbox(6));
      buttons->set_name("Pay_" + b);
      for (int64_t days : pay_days) {
        // A fee of 5 for 12 game days costs 60; with 1800-second days that button reads "6h  60".
        const int64_t cost = fee * days;
        auto* btn = buttons->add(UIKit::button(span_text(double(days) * day_seconds) + "  " + std::to_string(cost),
                                               [this, b, days] { _pay(b, days); }, stopped ? "PrimaryButton" : "",
                                               "coin"));
        btn->set_tooltip(fill("Pay %d coins for %d game days", {cost, days}));
        btn->set_disabled(coins < cost);
      }
    }
  }
  if (built == 0) body->add(UIKit::label("No buildings with upkeep yet.", "SmallLabel"));
}

// Adds either a row with the time left, when a repair is under way, or a damage row with its price
// and button. The services are used unchecked here because build has tested them.
void UpkeepPanel::repair_row(const std::string& b, bool highlighted) {
  GameServices* s = panel_tools::services(*this);
  const World& w = *s->world;
  const std::string name = building_name(b);
  const double until = w.repair_until(b);
  if (until > 0) {
    // The time left is held at zero, so a repair whose end has passed while the world still lists
    // it does not show a negative duration.
    auto* r = row(UIKit::ui_icon("hammer"), fill("%s: being repaired", {name}),
                  fill("Working again in %s.", {Clock::format_duration(std::max(0.0, until - s->clock->now()))}));
    r->set_name("Repair_" + b);
    return;
  }
  // entry is read from this object until the end of the method, so the object is kept as a local
  // copy.
  const Json repairs = s->data->cfg(CfgPath{"storms", "repairs"}, Json::object());
  const Json& entry = jobj(repairs, b);
  // A repair without a configured length is shown as one hour; the config counts hours and the
  // formatter takes seconds, so 2 becomes 7200.
  auto* r = row(UIKit::ui_icon("hammer"), fill("%s: damaged by the storm", {name}),
                fill("It's stopped until it's fixed. Repairing takes %s.",
                     {Clock::format_duration(jnum(entry, "hours", 1.0) * 3600.0)}));
  r->set_name("Repair_" + b);
  if (highlighted) r->set_modulate(r->modulate() * DAMAGE_TINT);
  const int64_t coins = jint(entry, "coins", 0), wood = jint(entry, "wood", 0);
  const int64_t have_coins = w.coins(), have_wood = w.qty("wood");
  auto* buttons = body->add(UIKit::hbox(6));
  buttons->set_name("RepairButtons_" + b);
  auto* fix = buttons->add(UIKit::button(fill("Repair: %d coins + %d wood", {coins, wood}), [this, b] { _repair(b); },
                                         "PrimaryButton", "hammer"));
  fix->set_name("Repair");
  // Both materials must suffice: enough coins with too little wood still leaves the button
  // disabled.
  fix->set_disabled(have_coins < coins || have_wood < wood);
  fix->set_tooltip(fill("You have %d coins and %d wood. Wood comes from chopping trees, fallen branches or the "
                        "General Store.",
                        {have_coins, have_wood}));
  if (b == "greenhouse") {
    // The callback holds a handle that is tested when pressed, not a bare pointer to a panel that
    // may be gone by then.
    Ref<GamePanel> self(this);
    auto* go = buttons->add(UIKit::button(
        "Go inside",
        [self] {
          GamePanel* p = self.get();
          if (!p) return;
          // The world root is fetched through the panel before the panel closes; the travel
          // afterwards no longer needs the panel.
          WorldRoot* root = panel_tools::world_root(*p);
          p->close();
          if (root) root->travel("greenhouse", "default");
        },
        "", "home"));
    go->set_name("GoInside");
  }
}

void UpkeepPanel::_pay(const std::string& building, int64_t days) {
  Json payload = {{"building", building}, {"days", days}};
  // The coins in the message come from the answer, so they are what was charged and not the price
  // the button was drawn with.
  panel_tools::act<UpkeepPanel>(*this, "pay_upkeep", payload, [building](UpkeepPanel& p, const Json& a) {
    if (!jbool(a, "ok")) return;
    panel_tools::sfx("coin");
    if (GameServices* s = panel_tools::services(p))
      s->ui().success(fill("%s paid up (%d coins).", {building_name(building), jint(panel_tools::result_of(a), "cost")}),
                      "coin");
  });
}

void UpkeepPanel::_repair(const std::string& building) {
  panel_tools::act<UpkeepPanel>(*this, "repair", Json{{"building", building}}, [building](UpkeepPanel& p,
                                                                                          const Json& a) {
    if (!jbool(a, "ok")) return;
    panel_tools::sfx("coin");
    GameServices* s = panel_tools::services(p);
    if (!s || !s->clock) return;
    // The answer gives the end of the repair as a point in time; taking off the current time turns
    // it into the duration for the message.
    const double left = jnum(panel_tools::result_of(a), "repair_until") - s->clock->now();
    s->ui().success(fill("Repairs on the %s have started: it'll be working again in %s.",
                         {ascii_lower(building_name(building)), Clock::format_duration(left)}),
                    "hammer");
  });
}

}  // namespace tw
