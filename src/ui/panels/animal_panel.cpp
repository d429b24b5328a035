/*
 * Builds the care panel for the animal named in the panel's arguments and sends its care actions
 * to the network service. build() reads the animal from the world and derives the texts, meters
 * and button states from GameRules::animal_status. Feed, water, pet and collect share one path:
 * begin_task() starts the work, care_task awaits the answer, end_task() tells the panel, and a
 * callback plays the sound and shows any toast. Rename uses the same coroutine without the panel
 * step, while picking up goes straight to the player character. The callbacks hold the services
 * pointer and copied strings instead of the panel.
 */
#include "ui/panels/animal_panel.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/task.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "multiplayer/partner.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "ui/widgets/grid_container.hpp"
#include "ui/widgets/line_edit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {

double now_of(const GameServices& s) { return s.clock ? s.clock->now() : 0.0; }

// The jitter reaches only the audio service; the panel_tools fallback plays the sound without it.
void play(const GameServices& s, const std::string& name, double jitter = 0.06) {
  if (s.audio)
    s.audio->sfx(name, jitter);
  else
    panel_tools::sfx(name);
}

std::string or_default(const std::string& s, const char* def) { return s.empty() ? def : s; }

std::string product_name(const GameServices& s, const AnimalDefinition& def) {
  return ascii_lower(s.data->item_name(def.product_item));
}

Json one_animal(const std::string& id) {
  Json p = Json::object();
  p["animal"] = id;
  return p;
}

// Each care action: the panel hides while the character works, the answer comes, the panel
// goes; `then` sees the answer once the panel has been told.
Task<void> care_task(Ref<GamePanel> panel, GameServices* s, std::string action, Json payload,
                     std::function<void(const Json&)> then) {
  const Json answer = co_await s->net->action(action, std::move(payload));
  // The reference is null for _rename(), which never called begin_task() and so has nothing to
  // end. For the other actions this runs on success and failure alike, so a refused action also
  // ends the task.
  if (GamePanel* p = panel.get()) p->end_task();
  // A failed answer skips the callback, and an empty callback is allowed.
  if (jbool(answer, "ok") && then) then(answer);
}

}  // namespace

// With an interval of 21600 and a time 5400 seconds ago, this gives 100 * (1 - 0.25) = 75. The
// clamp holds overdue times at 0 and times in the future at 100. Testing the interval first avoids
// a division by zero.
int AnimalPanel::_left(const Json& time, double interval, double now) {
  if (!time.is_number() || interval <= 0) return 0;
  const double left = std::round(100.0 * (1.0 - (now - time.get<double>()) / interval));
  return int(std::clamp(left, 0.0, 100.0));
}

// Each bound belongs to the higher mood: 90 is "over the moon" and 89 is "happy". The callers'
// default of 70 also reads "happy".
std::string AnimalPanel::mood_word(int64_t happiness) {
  if (happiness >= 90) return "over the moon";
  if (happiness >= 70) return "happy";
  if (happiness >= 50) return "content";
  return "a little lonely";
}

std::string AnimalPanel::species_sound(const std::string& species) {
  if (species == "dog") return "bark";
  if (species == "cat") return "meow";
  if (species == "fish") return "splash";
  // Species without a case above use their own name as the sound name, so a new species needs a
  // sound of that name or a case here. An empty species falls back to "chicken".
  return species.empty() ? "chicken" : species;
}

void AnimalPanel::setup() {
  GameServices* s = panel_tools::services(*this);
  const Json& a = s && s->world ? s->world->animal(_id()) : Json::object();
  title_text = or_default(jstr(a, "name"), "Friend");
  title_icon = "heart";
  max_size = {500, 360};
  if (s && s->world) {
    watch(s->world->animals_changed);
    watch(s->world->inventory_changed);
  }
}

// Without a farm definition or a numeric home_x the animal counts as penned, so _yield_text()
// doesn't describe it as roaming.
bool AnimalPanel::_penned(const GameServices& s, const Json& animal) const {
  const AreaDefinition* farm = s.data ? s.data->area("farm") : nullptr;
  if (!farm || !jget(animal, "home_x").is_number()) return true;
  return GameRules::in_pen(farm->raw, Cell{jint(animal, "home_x"), jint(animal, "home_y")});
}

std::string AnimalPanel::_yield_text(const GameServices& s, const Json& animal) const {
  const AnimalDefinition* def = s.data ? s.data->animals.find(jstr(animal, "species")) : nullptr;
  if (!def || def->product_item.empty()) return "";
  const ItemDefinition* item = s.data->item(def->product_item);
  std::string where = "roaming the farm";
  // The pen has two wordings: only with the fence feature does the text say the animal stays in
  // it. An animal whose home cell is outside keeps the roaming text, fence or not.
  if (_penned(s, animal))
    where = s.world && s.world->has_feature("fence") ? "in the pen" : "wandering off (a fence keeps them in the pen)";
  return fill("Gives 1 %s every %s after a meal (2 at %d%%+ happiness)  •  sells for %d each  •  %s",
              {product_name(s, *def), Clock::format_duration(double(def->production_seconds)),
               s.data->cfg_int("animals.happiness_bonus_threshold", 90), item ? item->sell_price : 0, where});
}

std::string AnimalPanel::_status_text(const GameServices& s, const Json& animal) const {
  const AnimalDefinition* def = s.data ? s.data->animals.find(jstr(animal, "species")) : nullptr;
  const double now = now_of(s);
  const AnimalStatus st = GameRules::animal_status(*s.data, animal, now);
  // Sickness replaces the whole status, so no product or countdown is shown beside it. Water is
  // mentioned only for species that need it.
  if (st.sick)
    return fill("Feeling unwell from being left hungry or thirsty too long. Feed%s them soon, or they may not make it.",
                {st.needs_water ? " and water" : ""});
  const std::string product = def && !def->product_item.empty() ? product_name(s, *def) : "";
  std::vector<std::string> parts;
  if (st.kind == "pet") {
    parts.push_back(st.hungry ? "Hungry" : "Well fed");
    const Json& fed = jget(animal, "fed_at");
    const Json& born = jget(animal, "born_at");
    // The hunger clock starts at the last meal, or at birth for a pet never fed. With neither time
    // known it starts now, which leaves the full allowance.
    const double since = fed.is_number() ? fed.get<double>() : born.is_number() ? born.get<double>() : now;
    const double left = s.data->cfg("animals.death_after_seconds", 345600.0) - (now - since);
    // With the default allowance of 345600, a pet last fed 259200 seconds ago has 86400 left,
    // below the 172800 limit, so a hungry one gets the warning. Past the deadline the value is
    // negative, and the max shows it as zero.
    if (st.hungry && left < PET_WARNING_SECONDS)
      parts.push_back(fill("feed %s within %s or they won't make it",
                           {or_default(jstr(animal, "name"), "them"), Clock::format_duration(std::max(0.0, left))}));
  } else if (st.product_ready) {
    parts.push_back(fill("Ready to collect %s!", {product}));
  } else if (!st.fed) {
    parts.push_back(fill("Hungry: feed to start the next %s", {product}));
  } else if (st.needs_water && !st.watered) {
    parts.push_back(fill("Thirsty: needs water before the %s is ready", {product}));
  } else {
    // A missing next_product_at counts as now, giving a countdown of zero; an overdue time is also
    // held at zero.
    const double next = jnum(animal, "next_product_at", now) - now;
    parts.push_back(fill("Next %s in %s", {product, Clock::format_duration(std::max(0.0, next))}));
  }
  // Requiring watered keeps this from repeating the "Thirsty" part, which covers animals not yet
  // watered.
  if (st.needs_water && st.thirsty && st.watered) parts.push_back("getting thirsty");
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "  •  ") + p;
  return out;
}

void AnimalPanel::_meters(const GameServices& s, const Json& animal) {
  const AnimalStatus st = GameRules::animal_status(*s.data, animal, now_of(s));
  const double now = now_of(s);
  // Each meter fills two cells, a label and a bar, so two meters need 4 columns and three need 6
  // to stay on one row.
  auto* grid = body->add(std::make_unique<GridContainer>(st.needs_water ? 6 : 4, "Meters"));
  grid->add_theme_constant_override("h_separation", 6);
  auto meter = [&](const std::string& name, int value) {
    grid->add(UIKit::label(fill("%s %d%%", {name, value}), "SmallLabel"))->set_name("Meter_" + name);
    grid->add(panel_tools::bar(value, 100, 52));
  };
  meter("Happy", int(jint(animal, "happiness", 70)));
  meter("Food", _left(jget(animal, "fed_at"), s.data->cfg("animals.feed_interval_seconds", 21600.0), now));
  if (st.needs_water)
    meter("Water", _left(jget(animal, "watered_at"), s.data->cfg("animals.water_interval_seconds", 21600.0), now));
}

void AnimalPanel::build() {
  // Cleared before the early returns, so a build that stops short leaves no pointer to an earlier
  // field and _rename() does nothing.
  _name_field = nullptr;
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data) return;
  const Json& a = s->world->animal(_id());
  // An empty record means the world has no such animal, for example when it vanished while the
  // panel was open, so the panel closes itself.
  if (a.empty()) {
    close();
    return;
  }
  const std::string species = jstr(a, "species");
  const AnimalDefinition* def = s->data->animals.find(species);
  const AnimalStatus st = GameRules::animal_status(*s->data, a, now_of(*s));
  const bool pet = st.kind == "pet";
  const std::string name = or_default(jstr(a, "name"), "Friend");

  std::string extra;
  if (jbool(a, "scared")) extra += "  •  a fox spooked them last night";
  if (pet) extra += fill("  •  level %d", {jint(a, "level", 1)});
  if (pet && def && def->guard)
    extra += fill("  •  guard strength %d/%d", {st.strength, s->data->cfg_int("animals.dog_strength_max", 5)});
  auto* head = row(UIKit::item_icon("animal_" + species),
                   fill("%s the %s", {name, ascii_lower(def ? def->name : species)}),
                   fill("Personality: %s  •  feeling %s%s",
                        {jstr(a, "personality"), mood_word(jint(a, "happiness", 70)), extra}));
  head->set_name("Heading");

  _meters(*s, a);
  // Pets and species without a product get no yield line.
  if (!pet && def && !def->product_item.empty())
    body->add(UIKit::wrap_label(_yield_text(*s, a), "SmallLabel", 420))->set_name("Yield");
  body->add(UIKit::wrap_label(_status_text(*s, a), "SmallLabel", 420))->set_name("Status");

  auto* actions = body->add(UIKit::hbox(8));
  actions->set_name("Actions");
  auto* feed = actions->add(UIKit::button("Feed", [this] { _feed(); }, "PrimaryButton", "gift"));
  feed->set_name("Feed");
  feed->set_disabled(!st.can_feed);
  if (st.needs_water) {
    auto* water = actions->add(UIKit::button(fill("Water (%d)", {jint(s->world->me(), "water", 0)}),
                                             [this] { _water(); }, "PrimaryButton", "water_drop"));
    water->set_name("Water");
    // The button follows the animal's need alone, so it stays enabled with an empty can; _water()
    // checks the can at the click and explains the refusal.
    water->set_disabled(!st.can_water);
  }
  actions->add(UIKit::button("Pet", [this] { _pet(); }, "", pet ? "paw" : "heart"))->set_name("Pet");
  if (!pet) {
    auto* collect = actions->add(UIKit::button("Collect", [this] { _collect(); }, "PrimaryButton", "basket"));
    collect->set_name("Collect");
    collect->set_disabled(!st.product_ready);
  }
  // Picking up is offered only for livestock, and only while the panel's area is the farm.
  if (st.kind == "livestock" && panel_tools::area_key(*this) == "farm")
    actions->add(UIKit::button("Pick up", [this] { _pick_up(); }, "", "pickup"))->set_name("PickUp");

  if (def) {
    std::string eats;
    // The number in brackets is how many of that item the world reports in stock, so an entry at 0
    // is edible but not at hand.
    for (const std::string& item : def->feed_items)
      eats += (eats.empty() ? "" : ", ") + fill("%s (%d)", {s->data->item_name(item), s->world->qty(item)});
    body->add(UIKit::label("Eats: " + eats, "SmallLabel"))->set_name("Eats");
  }
  if (pet && def && def->guard)
    body->add(UIKit::wrap_label("A well-fed, loved dog grows stronger and chases off stronger foxes. A fence and a "
                                "garden lantern help too.",
                                "SmallLabel", 380))
        ->set_name("Guard");

  auto* naming = body->add(UIKit::hbox(8));
  naming->set_name("Naming");
  auto field = std::make_unique<LineEdit>("NameField");
  field->set_max_length(NAME_LENGTH);
  field->set_text(jstr(a, "name"));
  field->set_custom_minimum_size({160, 44});
  // Ownership moves into the row, and the member keeps only a plain pointer for _rename() to read
  // the text from.
  _name_field = naming->add(std::move(field));
  naming->add(UIKit::button("Rename", [this] { _rename(); }))->set_name("Rename");
}

void AnimalPanel::_feed() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->net || !s->scheduler) return;
  const Json& a = s->world ? s->world->animal(_id()) : Json::object();
  // Looked up before the request, so the callback needs neither the panel nor the animal's record
  // when the answer arrives.
  const std::string sound = species_sound(jstr(a, "species"));
  begin_task("feed", FEED_SECONDS);
  s->scheduler->spawn(care_task(Ref<GamePanel>(this), s, "feed_animal", one_animal(_id()), [s, sound](const Json&) {
    play(*s, sound);
    s->ui().notify_event("feed");
  }));
}

void AnimalPanel::_water() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->net || !s->scheduler || !s->world) return;
  // Checked before begin_task(), so an empty can costs neither the working time nor a request, and
  // the panel stays as it is.
  if (jint(s->world->me(), "water", 0) <= 0) {
    s->ui().warn(Net::message("need_water"), "water_drop");
    return;
  }
  begin_task("water", WATER_SECONDS);
  s->scheduler->spawn(care_task(Ref<GamePanel>(this), s, "water_animal", one_animal(_id()), [s](const Json&) {
    play(*s, "splash");
    s->ui().notify_event("water_animal");
  }));
}

void AnimalPanel::_pet() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->net || !s->scheduler) return;
  const Json& a = s->world ? s->world->animal(_id()) : Json::object();
  const std::string id = _id();
  const std::string name = jstr(a, "name");
  const std::string sound = species_sound(jstr(a, "species"));
  begin_task("pet", PET_SECONDS);
  auto then = [s, id, name, sound](const Json& answer) {
    play(*s, sound, 0.1);
    const Json& r = panel_tools::result_of(answer);
    // An answer marked together takes precedence over cuddle: it tells the partner and shows the
    // couple moment with its synergy, 0 if absent. The other two outcomes differ in their toast,
    // and only the last one invites the partner.
    if (jbool(r, "together")) {
      if (s->partner) s->partner->send_coop("couple_done", {{"kind", "pet_together"}});
      s->ui().couple_moment("pet_together", jint(r, "synergy", 0));
    } else if (jbool(r, "cuddle")) {
      s->ui().info(fill("%s loved the cuddle.", {or_default(name, "They")}), "heart");
    } else {
      s->ui().info(fill("%s loved that.", {or_default(name, "They")}), "heart");
      // The invitation goes out only to a partner who is online, with the id and name copied
      // before the request.
      if (s->partner && s->partner->online) s->partner->send_coop("pet_invite", {{"animal", id}, {"name", name}});
    }
  };
  s->scheduler->spawn(care_task(Ref<GamePanel>(this), s, "pet_animal", one_animal(id), then));
}

void AnimalPanel::_collect() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->net || !s->scheduler) return;
  begin_task("collect", COLLECT_SECONDS);
  s->scheduler->spawn(care_task(Ref<GamePanel>(this), s, "collect_product", one_animal(_id()), [s](const Json& answer) {
    const Json& r = panel_tools::result_of(answer);
    play(*s, "harvest");
    const std::string item = jstr(r, "item");
    // A missing qty counts as 1, and without game data the raw item id stands in for its name.
    s->ui().success(fill("+%d %s", {jint(r, "qty", 1), s->data ? s->data->item_name(item) : item}), "basket");
  }));
}

void AnimalPanel::_rename() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->net || !s->scheduler || !_name_field) return;
  const std::string name = ascii_trim(_name_field->text());
  // A name of nothing but whitespace trims to empty and is dropped without a request or message.
  if (name.empty()) return;
  Json payload = one_animal(_id());
  payload["name"] = name;
  // No working time is started here, hence the null panel. The empty callback means a successful
  // rename shows no toast of its own; a change in the world's animals is what setup() watches for.
  s->scheduler->spawn(care_task(Ref<GamePanel>(nullptr), s, "name_animal", std::move(payload), {}));
}

void AnimalPanel::_pick_up() {
  // The hud and the id are read before close(), so the carry step uses locals and no longer
  // depends on the panel's state.
  GameUI* hud = ui.get();
  const std::string id = _id();
  close();
  if (PlayerCharacter* p = hud ? hud->player() : nullptr) p->carry_animal(id);
}

}  // namespace tw
