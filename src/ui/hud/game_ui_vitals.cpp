// The HUD's energy, food and health loop: both values run down on the client every frame so
// the meters move and hints come at the moment a threshold is crossed; the server's values
// replace them whenever its time stamps are newer; drops go back to the server now and then
// as a quiet report; a long enough sleep asks for a refill; and the health pill shows a
// starving or hurt player and offers the paid recovery.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/task.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "multiplayer/partner.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/containers.hpp"
#include "ui/widgets/label.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {

// Fixed, unlike the hunger threshold.
constexpr int kTired[] = {50, 25, 10};
constexpr double kTiredEveryHours = 6.0;
constexpr double kHungryEveryHours = 6.0;
constexpr double kStarvingEveryHours = 3.0;
constexpr double kDangerEveryHours = 1.0;
// Forces the report out in the frame both values hit 0.
constexpr double kReportNow = 999.0;

// Has a case for the thresholds in kTired, with 10 falling to the default. A new threshold needs
// its own case, or it gets the "Exhausted!" text.
const char* tired_text(int threshold) {
  switch (threshold) {
    case 50: return "You're getting sleepy. A nap in bed will perk you up.";
    case 25: return "Very tired: you're moving slowly. A nap in bed helps.";
    default: return "Exhausted! Find a bed for a little nap.";
  }
}

// True only in the step that goes below the threshold: 50 to 49.9 counts, 49.9 to 49.8 doesn't.
// Hints therefore fire once per descent, and a value that starts out low fires none.
bool crossed(double before, double after, double threshold) { return before >= threshold && after < threshold; }

double cfg(const GameServices& s, const char* group, const char* key, double def) {
  return s.data ? s.data->cfg(CfgPath{group, key}, def) : def;
}

// Runs on_ok while the HUD still exists and the server agreed.
Task<void> quiet_action(Ref<GameUI> hud, Net* net, std::string name, Json payload, std::function<void()> on_ok) {
  const Json answer = co_await net->action(name, std::move(payload), true);
  if (hud.alive() && jbool(answer, "ok")) on_ok();
}

// Covers recovering alone and being the one who pays for the partner: the server's "healed" id
// tells which of them got up, and the text follows it.
Task<void> heal_task(Ref<GameUI> hud, GameServices* s) {
  const Json answer = co_await s->net->action("heal", Json::object());
  GameUI* h = hud.get();
  if (!h) co_return;
  if (jbool(answer, "ok")) {
    // Takes over new energy and food right away if the mirror already holds a newer stamp;
    // otherwise it changes nothing.
    h->_sync_energy();
    const Json& result = jobj(answer, "result");
    const std::string healed = jstr(result, "healed");
    std::string text = s->world && healed == s->world->my_user_id()
                           ? std::string("You're back on your feet")
                           : fill("%s is back on their feet", {s->world ? s->world->partner_name() : ""});
    // A free recovery ends with a plain full stop; a cost of 40 gives "You're back on your feet
    // (40 coins)."
    const int64_t cost = jint(result, "cost", 0);
    text += cost > 0 ? fill(" (%d coins).", {cost}) : std::string(".");
    s->ui().success(text, "heart");
    if (s->partner) s->partner->send_coop("healed");
  }
  // Also runs after a refusal, so the pill is redrawn from the current state either way.
  h->refresh_health();
}

}  // namespace

// ------------------------------------------------------------------ class-level answers

double GameUI::energy() {
  GameUI* h = instance.get();
  // Without a HUD both answers are a full 100, so callers elsewhere see a player who is neither
  // tired nor hungry.
  return h ? h->_energy : 100.0;
}

double GameUI::food() {
  GameUI* h = instance.get();
  return h ? h->_food : 100.0;
}

bool GameUI::injured() { return instance.alive() && health_state() == "injured"; }

// A null member means this device's own player. Being injured outranks danger, so a member with
// both marks counts as injured.
std::string GameUI::health_state(const Json& member) {
  if (member.is_null()) {
    GameUI* h = instance.get();
    if (!h || !h->_s.world) return "ok";
    return health_state(h->_s.world->me());
  }
  if (jbool(member, "injured")) return "injured";
  if (!jget(member, "danger_until").is_null()) return "danger";
  return "ok";
}

// ------------------------------------------------------------------ the loop

void GameUI::connect_vitals() {
  if (heal_btn) heal_btn->pressed.connect(_links, [this] { _heal(); });
  _sync_energy();
}

void GameUI::_sync_energy() {
  if (World* w = _s.world) {
    const Json& me = w->me();
    const Json& energy = jget(me, "energy");
    const double energy_at = jnum(me, "energy_at", 0.0);
    // The stamp must be strictly newer. The mirror keeps the same old value between updates, and
    // taking it again would undo the run-down made here since.
    if (energy.is_number() && energy_at > _energy_server_at) {
      _energy_server_at = energy_at;
      const double now = _s.clock ? _s.clock->now() : energy_at;
      // The server's value is as old as its stamp, so it is brought forward to the present before
      // use.
      _energy = _s.data ? GameRules::energy_now(*_s.data, energy.get<double>(), energy_at, now) : energy.get<double>();
      // The server knows this value already, so the next report measures the drop from here.
      _energy_reported = _energy;
    }
    const Json& food = jget(me, "food");
    const double food_at = jnum(me, "food_at", 0.0);
    if (food.is_number() && food_at > _food_server_at) {
      _food_server_at = food_at;
      _food = food.get<double>();
      _food_reported = _food;
    }
  }
  refresh_meters();
}

void GameUI::tick_vitals(double dt) {
  World* w = _s.world;
  PlayerCharacter* p = player();
  if (!w || !w->has_world() || !p) return;
  UiLink& ui = _s.ui();
  const std::string& resting = p->is_resting();

  // Asleep, nothing drains and nothing is reported, as the return skips the rest. The flag keeps
  // the request to one per sleep, even if the server refuses it.
  if (resting == "sleep") {
    _sleep_t += dt;
    if (_sleep_t >= cfg(_s, "energy", "sleep_seconds", 20.0) && !_rested_sent) {
      _rested_sent = true;
      send_rested();
    }
    return;
  }
  // Waking early loses the time slept: with a limit of 20 seconds, two naps of 15 don't add up to
  // a rest.
  _sleep_t = 0.0;
  _rested_sent = false;

  // Other kinds of rest, such as sitting, pause the drain but still reach the report and the
  // meters below.
  if (resting.empty() && _s.data) {
    // Kept so that crossed() can compare the values on either side of this frame's step.
    const double e0 = _energy, f0 = _food;
    // Energy goes first because its drain depends on the food level from before this frame's own
    // loss.
    _energy = std::max(0.0, _energy - GameRules::energy_drain(*_s.data, dt, _food));
    _food = std::max(0.0, _food - GameRules::food_drain(*_s.data, dt));
    for (int t : kTired)
      if (crossed(e0, _energy, t))
        ui.hint(fill("tired_%d", {t}), tired_text(t), "sleepy", kTiredEveryHours, false);
    const bool hungry = crossed(f0, _food, cfg(_s, "hunger", "hungry_below", 25.0));
    if (hungry)
      ui.hint("hungry", "You're getting hungry. Sit down and eat something to keep your energy up.", "eat",
              kHungryEveryHours, false);
    else if (f0 > 0 && _food <= 0)
      ui.hint("starving", "Starving! Your energy runs down much faster until you eat.", "eat", kStarvingEveryHours,
              true);
  }

  _energy_report_t += dt;
  // True once for each time both run out: the report sets the reported values to 0, which makes
  // this false until one of them has risen again.
  const bool emptied = _energy <= 0 && _food <= 0 && (_energy_reported > 0 || _food_reported > 0);
  if (emptied) _energy_report_t = kReportNow;
  if (_energy_report_t >= cfg(_s, "energy", "report_seconds", 60.0)) {
    _energy_report_t = 0.0;
    // Emptied values go out even when a last fraction of a point was all that was left.
    if (emptied || _energy_reported - _energy >= 1.0 || _food_reported - _food >= 1.0) {
      // Rounded down because whole numbers are sent. If 75 was last reported and energy is now
      // 73.6, the drop of 1.4 is enough and 73 goes out; the next report on energy alone then
      // waits for 72.
      _energy_reported = std::floor(_energy);
      _food_reported = std::floor(_food);
      if (_s.net && _s.scheduler) {
        const Json payload = {{"value", int64_t(_energy_reported)}, {"food", int64_t(_food_reported)}};
        _s.scheduler->spawn(_s.net->action("energy", payload, true));
      }
    }
  }

  // Redrawing on some frames only is enough for values that move this slowly, and it spares the
  // labels.
  if (_s.engine && _s.engine->frame() % METERS_EVERY == 0) refresh_meters();
}

void GameUI::send_rested() {
  if (!_s.net || !_s.scheduler) return;
  // The lambda uses this without a check because quiet_action runs it only while the HUD is alive.
  // Energy is filled after the server agrees, not before, and the reported value rises with it so
  // the refill isn't taken for an unreported change.
  _s.scheduler->spawn(quiet_action(Ref<GameUI>(this), _s.net, "rest", Json{{"kind", "rested"}}, [this] {
    _energy = _energy_reported = cfg(_s, "energy", "max", 100.0);
    refresh_meters();
    _s.ui().success("Well rested! You're full of energy again.", "sleepy");
  }));
}

// ------------------------------------------------------------------ health

int64_t GameUI::_heal_cost(bool solo) const {
  const int64_t coins = _s.world ? _s.world->coins() : 0;
  const int64_t pct = solo ? int64_t(cfg(_s, "health", "solo_cost_pct", 100.0))
                           : int64_t(cfg(_s, "health", "partner_cost_pct", 50.0));
  // Whole-number division rounds down: with 101 coins the fallback rates give 101 alone and 50 for
  // a partner. It is an estimate for the labels; the price paid comes back in the server's answer.
  return std::max<int64_t>(0, coins * pct / 100);
}

void GameUI::_heal() {
  if (!_s.net || !_s.scheduler) return;
  _s.scheduler->spawn(heal_task(Ref<GameUI>(this), &_s));
}

void GameUI::refresh_health() {
  World* w = _s.world;
  if (!w || !w->has_world() || !health_pill) return;
  UiLink& ui = _s.ui();
  const Json& me = w->me();
  const std::string state = health_state(me);
  const Json& mate = w->partner();
  const bool solo = mate.empty();
  const bool mate_hurt = !solo && health_state(mate) == "injured";
  const std::string mate_name = w->partner_name();
  // Hidden first, so that only the two cases with something to pay for show it again.
  heal_btn->hide();

  // One's own trouble comes before the partner's in the pill. The partner being hurt is shown only
  // when this player is neither hurt nor in danger.
  if (state == "injured") {
    std::string text = "You're hurt and can't move.";
    if (solo) {
      heal_btn->set_text(fill("Recover (%d coins)", {_heal_cost(true)}));
      heal_btn->show();
    } else {
      // An injured player with a partner gets no button, because the partner's HUD is the one that
      // offers to pay.
      text += fill(" %s can help (%d coins).", {mate_name, _heal_cost(false)});
    }
    health_label->set_text(text);
  } else if (state == "danger") {
    // Time left until the deadline, held at zero so that a deadline just past doesn't show as
    // negative.
    const double left = jnum(me, "danger_until", 0.0) - (_s.clock ? _s.clock->now() : 0.0);
    health_label->set_text(
        fill("Starving and exhausted! Eat and rest within %s.", {Clock::format_duration(std::max(0.0, left))}));
  } else if (mate_hurt) {
    health_label->set_text(fill("%s is hurt.", {mate_name}));
    heal_btn->set_text(fill("Help them recover (%d coins)", {_heal_cost(false)}));
    heal_btn->show();
  }

  const bool show = state != "ok" || mate_hurt;
  // A visible pill may have changed its width with its text, so it asks for a layout each time; a
  // hidden one asks only when it has just disappeared.
  if (show || show != health_pill->visible()) queue_hud_layout();
  health_pill->set_visible(show);

  // Messages follow a change of state, so repeated refreshes in the same state stay quiet. "You're
  // feeling better" needs an earlier danger or injury, which keeps it away from the first refresh.
  if (state != _health_seen) {
    if (state == "danger") {
      ui.hint("danger",
              fill("You're starving and exhausted! Eat something and get some rest within %d hours, or you'll get "
                   "hurt.",
                   {int64_t(cfg(_s, "health", "danger_hours", 8.0))}),
              "info", kDangerEveryHours, true);
    } else if (state == "injured") {
      ui.warn(solo ? std::string("You got hurt and can't move. Recovering costs all your coins.")
                   : fill("You got hurt and can't move. %s can pay to help you recover.", {mate_name}));
    } else if (_health_seen == "danger" || _health_seen == "injured") {
      ui.success("You're feeling better.", "heart");
    }
    _health_seen = state;
  }

  if (mate_hurt && !_partner_hurt_seen)
    ui.warn(fill("%s is hurt and can't move. Help them recover (%d coins).", {mate_name, _heal_cost(false)}));
  // Follows the partner's state both ways, so a recovery re-arms the warning for the next injury.
  _partner_hurt_seen = mate_hurt;
}

}  // namespace tw
