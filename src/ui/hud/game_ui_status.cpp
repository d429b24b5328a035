// What the HUD's status elements show: the wallet, water, clock and partner pills, the quest
// badge, the meters, the Interact button with its prompt, and the building hints. All of it
// is read from the mirror, the clock and the partner's presence; nothing here changes the
// shared world.
#include <cmath>

#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/settings.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "multiplayer/partner.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/upkeep_panel.hpp"
#include "ui/ui_kit.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"
#include "world/interactable.hpp"

namespace tw {

using namespace ui;

namespace {

constexpr Color kLowSynergy{1.0f, 0.75f, 0.75f, 1.0f};
constexpr Color kLowMeter{1.0f, 0.75f, 0.6f, 1.0f};
// Compared with a strict less-than: 40% is still white, 39% is tinted.
constexpr int kSynergyLow = 40;
constexpr float kStaleAlpha = 0.5f;
constexpr float kNoContextAlpha = 0.55f;
// Marks storm damage in _stopped_seen, which holds plain building keys for unpaid upkeep too. With
// the prefix, one building can have both troubles noted separately.
constexpr const char* kDamaged = "damaged:";

void set_icon(TextureRect* r, const std::string& name) {
  if (r) r->set_texture(UIKit::ui_icon(name));
}

// Changes the opacity alone and keeps the colour already set on the item.
void set_alpha(CanvasItem* c, float a) {
  if (c) c->set_modulate(with_alpha(c->modulate(), a));
}

std::string member_name(const Json& member) {
  const std::string n = jstr(member, "name");
  return n.empty() ? "Partner" : n;
}

std::string lower_building_name(const std::string& key) { return ascii_lower(UpkeepPanel::building_name(key)); }

}  // namespace

void GameUI::refresh_wallet() {
  World* w = _s.world;
  // coins_label speaks for the whole group: the other wallet widgets are used below without a
  // check, so they have to be built along with it.
  if (!w || !coins_label) return;
  coins_label->set_text(std::to_string(w->coins()));
  stars_label->set_text(std::to_string(w->stars()));

  // Synergy belongs to two, so a player with no partner doesn't see it.
  const bool paired = !w->partner().empty();
  synergy_icon->set_visible(paired);
  synergy_label->set_visible(paired);
  const int64_t synergy = jint(w->world(), "synergy", 0);
  synergy_label->set_text(fill("%d%%", {synergy}));
  synergy_label->add_theme_color_override("font_color", synergy < kSynergyLow ? kLowSynergy : Color::white());

  const int64_t water = jint(w->me(), "water", 0);
  const int64_t capacity = _s.data ? _s.data->cfg_int(CfgPath{"water", "can_capacity"}, 6) : 6;
  const AreaView* a = area();
  // An empty can is hidden, except on the farm, where "0/6" tells the player to fill it.
  water_pill->set_visible(water > 0 || (a && a->key == "farm"));
  water_label->set_text(fill("%d/%d", {water, capacity}));

  // The numbers count as current only once the world has synced and the connection is up.
  // Otherwise the last known ones stay readable at half opacity, with the sync icon beside them.
  const bool fresh = w->synced() && _s.net && _s.net->online();
  set_alpha(coins_label, fresh ? 1.0f : kStaleAlpha);
  set_alpha(stars_label, fresh ? 1.0f : kStaleAlpha);
  sync_icon->set_visible(!fresh);
  queue_hud_layout();
}

void GameUI::refresh_clock(const GameTime& t) {
  if (!clock_label) return;
  clock_label->set_text(fill("%02d:%02d", {t.hour, t.minute}));
  const std::string weather = _s.clock ? _s.clock->weather() : "";
  const WeatherDefinition* def = _s.data ? _s.data->weather.find(weather) : nullptr;
  const bool night = _s.clock && _s.clock->is_night();
  // Also the icon when the weather is unknown or the game data isn't there.
  std::string icon = def ? def->icon : "sun";
  // Only these two turn into a moon at night; other weather keeps its own icon, so rain still
  // shows as rain after dark.
  if (night && (weather == "sunny" || weather == "cloudy")) icon = "moon";
  set_icon(weather_icon, icon);
  weather_icon->set_tooltip(fill("%s • %s", {t.label, def && !def->name.empty() ? def->name : weather}));
  const SeasonDefinition* season = _s.data && _s.clock ? _s.data->seasons.find(_s.clock->season()) : nullptr;
  season_label->set_text(season ? season->name : "");
}

void GameUI::refresh_partner() {
  World* w = _s.world;
  if (!w || !partner_label) return;
  const Json& mate = w->partner();
  Partner* p = _s.partner;
  // Three cases: nobody paired yet, partner online, partner away. The room is added in the online
  // case alone.
  if (mate.empty()) {
    partner_label->set_text("Invite your partner");
    set_icon(partner_icon, "heart");
  } else if (p && p->online) {
    std::string text = member_name(mate);
    const AreaDefinition* room = _s.data ? _s.data->area(p->room) : nullptr;
    // Needs a room the game data knows and the setting switched on. An outdoor area reads "on the
    // farm", any other kind "in the kitchen".
    if (room && _s.settings && _s.settings->get_bool("show_partner_room"))
      text += fill(" • %s %s", {room->kind == "outdoor" ? "on the" : "in the", ascii_lower(room->name)});
    partner_label->set_text(text);
    set_icon(partner_icon, "online");
  } else {
    partner_label->set_text(fill("%s is away", {member_name(mate)}));
    set_icon(partner_icon, "offline");
  }
  queue_hud_layout();
}

void GameUI::refresh_badges() {
  if (!quest_badge || !_s.world) return;
  const int64_t n = _s.world->claimable_count();
  // Zero gives an empty text rather than a "0".
  quest_badge->set_text(n > 0 ? std::to_string(n) : "");
}

void GameUI::refresh_meters() {
  if (!energy_label) return;
  const double tired = _s.data ? _s.data->cfg(CfgPath{"energy", "tired_below"}, 50.0) : 50.0;
  const double hungry = _s.data ? _s.data->cfg(CfgPath{"hunger", "hungry_below"}, 25.0) : 25.0;
  auto show = [](ProgressBar* bar, Label* label, double value, double low) {
    bar->set_value(value);
    // The label rounds but the colour goes by the exact value: with a limit of 50, an energy of
    // 49.6 reads "50%" and is already tinted.
    label->set_text(fill("%d%%", {std::lround(value)}));
    label->add_theme_color_override("font_color", value < low ? kLowMeter : Color::white());
  };
  show(energy_bar, energy_label, _energy, tired);
  show(food_bar, food_label, _food, hungry);
}

// Decides what the Interact button shows, first match wins: a carried animal, then resting, then
// the target in reach, then a faded hand without text. refresh_prompt_text follows the same order,
// so change the two together.
void GameUI::apply_context(Interactable* target) {
  // Stored before anything else, even when carrying or resting hides it, so that set_rest_context
  // can bring the target back once the rest ends.
  _context = target;
  if (!interact_btn) return;
  PlayerCharacter* p = player();
  std::string icon = "hand", text;
  float alpha = 1.0f;
  if (p && !p->carrying_animal.empty()) {
    const std::string name = _s.world ? jstr(_s.world->animal(p->carrying_animal), "name") : "";
    text = fill("Put %s down here", {name.empty() ? "them" : name});
  } else if (!_rest_context.empty()) {
    const bool sitting = _rest_context == "sit";
    icon = sitting ? "eat" : "sleepy";
    text = sitting ? "Eat something" : "Wake up";
  } else if (Interactable* it = _context.get()) {
    icon = it->get_icon();
    text = it->get_prompt();
  } else {
    alpha = kNoContextAlpha;
  }
  interact_btn->set_icon(UIKit::ui_icon(icon));
  set_alpha(interact_btn, alpha);
  prompt_label->set_text(text);
}

void GameUI::set_rest_context(const std::string& kind) {
  _rest_context = kind;
  // The stored target may have gone during the rest; get() then gives null and the button falls
  // back to its faded state.
  apply_context(_context.get());
}

// Updates just the words for a target whose prompt changes while it stays in reach. It backs off
// while resting or carrying, because the text then belongs to those.
void GameUI::refresh_prompt_text() {
  Interactable* it = _context.get();
  if (!it || !_rest_context.empty() || !prompt_label) return;
  if (PlayerCharacter* p = player(); p && !p->carrying_animal.empty()) return;
  prompt_label->set_text(it->get_prompt());
}

void GameUI::check_buildings() {
  World* w = _s.world;
  if (!w || !w->has_world()) return;
  UiLink& ui = _s.ui();
  for (const std::string& b : w->buildings_stopped()) {
    // insert reports whether the key was new, so a building that stays stopped is announced once
    // and not again on each check.
    if (!_stopped_seen.insert(b).second) continue;
    ui.hint("stopped:" + b,
            fill("The %s has stopped: its upkeep needs paying. Walk up to it (or the project board) to pay.",
                 {lower_building_name(b)}),
            "coin", BUILDING_HINT_HOURS, true);
  }

  std::vector<std::string> names;
  // The keys of this table are the buildings a storm can damage; the values aren't read here.
  const Json repairs = _s.data ? _s.data->cfg(CfgPath{"storms", "repairs"}, Json::object()) : Json::object();
  if (repairs.is_object()) {
    for (auto it = repairs.begin(); it != repairs.end(); ++it) {
      const std::string& b = it.key();
      // Damage already under repair needs no hint. Such a building isn't noted as seen either.
      if (!w->building_damaged(b) || w->repair_until(b) > 0) continue;
      if (!_stopped_seen.insert(kDamaged + b).second) continue;
      names.push_back("the " + lower_building_name(b));
    }
  }
  if (!names.empty()) {
    std::string joined;
    // New damage is gathered into one hint: two buildings read "the well and the barn", and the
    // verb and pronouns follow the count.
    for (size_t i = 0; i < names.size(); ++i) joined += (i ? " and " : "") + names[i];
    const bool many = names.size() > 1;
    ui.hint("damaged",
            fill("Storm damage: %s %s working. Walk up to %s to repair %s (coins and wood).",
                 {joined, many ? "aren't" : "isn't", many ? "them" : "it", many ? "them" : "it"}),
            "hammer", BUILDING_HINT_HOURS, true);
  }

  // Forgets buildings that are in order again, so the next breakdown is announced anew. A damage
  // key also goes once the damage is mended, even if the building still stands idle for another
  // reason.
  for (auto it = _stopped_seen.begin(); it != _stopped_seen.end();) {
    const bool damage_key = it->rfind(kDamaged, 0) == 0;
    // "damaged:well" gives "well". It is a copy, so it doesn't depend on the set entry that may be
    // erased below.
    const std::string b = damage_key ? it->substr(std::string(kDamaged).size()) : *it;
    if (w->building_working(b) || (damage_key && !w->building_damaged(b)))
      it = _stopped_seen.erase(it);
    else
      ++it;
  }
}

}  // namespace tw
