/*
 * Turns a board's action word into a prompt, an icon and an effect through three chains of
 * comparisons, so a new word has to be handled in each of them. needs_repair() is asked first in
 * all three, which lets storm damage override the board's usual job. Using a board mostly opens a
 * UI panel with the target as its argument; entering a building travels instead. Network requests
 * run as spawned tasks, so interact() does not wait for an answer.
 */
#include "world/board_interactable.hpp"

#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine_textures.hpp"
#include "networking/net.hpp"
#include "world/game_services.hpp"
#include "world/world_root.hpp"

namespace tw {

namespace {
Json arg(const char* key, const std::string& value) {
  Json j = Json::object();
  j[key] = value;
  return j;
}
}  // namespace

BoardInteractable::BoardInteractable(GameServices& services, std::string name)
    : Interactable(std::move(name)), _s(services) {}

// Damage is looked up only for the actions whose target is a building. Elsewhere the target names
// something else, such as a shop or a feature.
bool BoardInteractable::needs_repair() const {
  if (action != "station" && action != "enter" && action != "upkeep") return false;
  const World* w = _s.world;
  return w && w->building_damaged(target) && !(w->repair_until(target) > 0);
}

bool BoardInteractable::working() const { return _s.world && _s.world->building_working(target); }

// Without game data or a clock the shop counts as open. If the world has no "clock_epoch", the
// current time stands in for it.
bool BoardInteractable::shop_open() const {
  if (!_s.data || !_s.clock) return true;
  const double now = _s.clock->now();
  const double epoch = _s.world ? jnum(_s.world->world(), "clock_epoch", now) : now;
  return GameRules::shops_open(*_s.data, epoch, now);
}

int64_t BoardInteractable::can_capacity() const {
  return _s.data ? _s.data->cfg_int({"water", "can_capacity"}, DEFAULT_CAN_CAPACITY) : DEFAULT_CAN_CAPACITY;
}

int64_t BoardInteractable::can_water() const { return _s.world ? jint(_s.world->me(), "water", 0) : 0; }

// The stairs prompt disappears once the feature is there. With no world to ask, it stays.
bool BoardInteractable::shows_prompt() const {
  if (action == "needs_feature") return !(_s.world && _s.world->has_feature(target));
  return true;
}

// The first match wins. The lower-case label is for the middle of a sentence: a damaged
// "Greenhouse" gives "Repair the storm-damaged greenhouse".
std::string BoardInteractable::get_prompt() const {
  const std::string& L = label_text;
  const std::string l = ascii_lower(L);
  if (needs_repair()) return "Repair the storm-damaged " + l;
  if (action == "shop") return shop_open() ? "Shop at the " + L : fill("The %s is closed for the night", {L});
  if (action == "market") return shop_open() ? "Sell at the market" : "The market is closed for the night";
  if (action == "notes") return "Check the mailbox";
  if (action == "quests") return "Read the notice board";
  if (action == "projects") return "Couple projects";
  if (action == "unlock_door") return "Open the " + L;
  if (action == "well") {
    // With 2 of 6 the prompt ends in "(2/6)"; at or above the capacity it says the can is full.
    const int64_t have = can_water(), cap = can_capacity();
    return have < cap ? fill("Fill your watering can (%d/%d)", {have, cap}) : "Your can is full";
  }
  if (action == "trough") return "Water the animals";
  if (action == "station") return "Use the " + L;
  if (action == "pond") return "Visit the koi pond";
  if (action == "needs_feature") return "Stairs to the " + L;
  if (action == "enter") return working() ? "Go into the " + L : fill("The %s needs its upkeep paid", {l});
  if (action == "upkeep") return working() ? fill("%s: upkeep", {L}) : fill("The %s needs its upkeep paid", {l});
  if (action == "storage") return "Open the storage chest";
  return L;  // "coming_soon" and any other word
}

// Tests repair first, like get_prompt(), so the icon and the text agree. An unlisted action falls
// back to "info".
std::string BoardInteractable::get_icon() const {
  if (needs_repair()) return "hammer";
  if (action == "shop") return "shop";
  if (action == "market") return "sell";
  if (action == "notes") return "note";
  if (action == "quests") return "quest";
  if (action == "projects") return "hammer";
  if (action == "unlock_door" || action == "needs_feature") return "lock";
  if (action == "well" || action == "trough") return "water_drop";
  if (action == "station") return target == "feed_mill" ? "mill" : "hammer";
  if (action == "pond") return "fish";
  if (action == "enter") return working() ? "home" : "coin";
  if (action == "upkeep") return "coin";
  if (action == "storage") return "bag";
  return "info";
}

// Takes the services and not the board, so the request does not depend on the board still
// existing. The name and payload are taken by value because the coroutine can outlive the caller's
// temporaries. The answer is dropped.
Task<void> BoardInteractable::send_quietly(GameServices* s, std::string name, Json payload) {
  if (s->net) (void)co_await s->net->action(std::move(name), std::move(payload), true);
}

void BoardInteractable::interact(PlayerCharacter& player) {
  UiLink& ui = _s.ui();
  // Returns early, so a damaged building opens the repair panel and its usual action is not
  // reached.
  if (needs_repair()) {
    ui.open("upkeep", arg("building", target));
    return;
  }
  if (action == "shop" || action == "market") {
    const std::string place = action == "market" ? std::string("market") : target;
    // The visit is sent without waiting, and the panel opens whatever becomes of it. A market is
    // reported as "market" regardless of its target.
    if (_s.net && _s.scheduler) _s.scheduler->spawn(send_quietly(&_s, "visit", arg("place", place)));
    if (action == "market") ui.open("market");
    else ui.open("shop", arg("shop", target));
  } else if (action == "notes") {
    ui.open("notes");
  } else if (action == "quests") {
    ui.open("quests");
  } else if (action == "projects") {
    ui.open("projects");
  } else if (action == "coming_soon") {
    ui.info(fill("%s: coming soon! This path is still being tidied up.", {label_text}), "leaf");
  } else if (action == "unlock_door") {
    ui.open("unlocks", arg("highlight", target));
  } else if (action == "well") {
    fetch_water(player);
  } else if (action == "trough") {
    ui.open("animals", arg("mode", "trough"));
  } else if (action == "station") {
    ui.open("cooking", arg("station", target));
  } else if (action == "pond") {
    ui.open("animals", arg("mode", "pond"));
  } else if (action == "needs_feature") {
    // The message shows the project's display name when the data has one, and the raw target
    // otherwise.
    std::string project = target;
    if (_s.data)
      if (const ProjectDefinition* p = _s.data->projects.find(target)) project = p->name;
    ui.info(fill("Build the %s couple project to open the %s.", {project, label_text}), "hammer");
    ui.open("projects");
  } else if (action == "enter") {
    enter();
  } else if (action == "upkeep") {
    ui.open("upkeep", arg("building", target));
  } else if (action == "storage") {
    ui.open("storage");
  }
}

// Climbs the parents to the nearest WorldRoot and does nothing if there is none. A building that
// is not working still lets the player in; the hint only tells them why planting fails. Its key
// includes the target, so each building has its own hint.
void BoardInteractable::enter() {
  WorldRoot* root = nullptr;
  for (Node* n = parent(); n && !root; n = n->parent()) root = dynamic_cast<WorldRoot*>(n);
  if (!root) return;
  if (!working())
    _s.ui().hint("enter_stopped:" + target, "You can go in, but nothing can be planted until it's working again.",
                 "coin", ENTER_HINT_HOURS);
  root->travel(target, "default");
}

void BoardInteractable::fetch_water(PlayerCharacter& player) {
  if (!_s.net || !_s.scheduler) return;
  _s.scheduler->spawn(run_well(Ref<BoardInteractable>(this), Ref<PlayerCharacter>(&player)));
}

// The board and the player are held as Refs because either may be gone when the answer arrives;
// both are tested again after the wait. The services pointer is taken before the wait for the same
// reason, so it must outlive the request.
Task<void> BoardInteractable::run_well(Ref<BoardInteractable> self, Ref<PlayerCharacter> player) {
  GameServices* s = &self->_s;
  const Json answer = co_await s->net->action("fetch_water", Json::object());
  // A refused request ends here, with no sound or message from this task.
  if (!jbool(answer, "ok")) co_return;
  if (s->audio) s->audio->sfx("fill_water");
  if (PlayerCharacter* p = player.get(); p && s->data)
    p->show_above(EngineTextureSource::handle(s->data->ui_icon("water_drop")));
  // If the board has gone, the default capacity of 6 is shown.
  const int64_t cap = self ? self->can_capacity() : DEFAULT_CAN_CAPACITY;
  s->ui().success(fill("Watering can filled (%d/%d)", {jint(jobj(answer, "result"), "water", 0), cap}), "water_drop");
  s->ui().notify_event("fetch_water");
}

}  // namespace tw
