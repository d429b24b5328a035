/*
 * Shows one shop's offers with what stands in the way of each, and buys one unit at a time. Setup
 * picks the shop from args and watches the wallet, inventory, animals and clock phase, since each
 * can change what a row says. The build step works out ownership, bag room, locks and price for
 * each offer before adding its row. A purchase runs as a coroutine on the scheduler, and its
 * answer decides the message, the sound and the analytics marks.
 */
#include "ui/panels/shop_panel.hpp"

#include "core/analytics.hpp"
#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {

// The offer id is taken by value so that it lives in the coroutine across the await. Without an ok
// answer the task ends before any sound, message or mark.
Task<void> buy_task(GameServices* s, std::string offer) {
  Json payload = Json::object();
  payload["offer"] = offer;
  payload["qty"] = 1;
  const Json answer = co_await s->net->action("buy", payload);
  if (!jbool(answer, "ok")) co_return;
  const Json& r = jobj(answer, "result");
  if (s->audio) s->audio->sfx("coin");
  // An animal is recognised by a non-empty string in the result, so a missing or null field counts
  // as an item. An animal purchase sets both first-time marks, since the purchase mark below is
  // shared.
  if (jget(r, "animal").is_string() && !jstr(r, "animal").empty()) {
    s->ui().success(fill("Welcome home, %s!", {jstr(r, "name")}), "heart");
    if (s->analytics) s->analytics->track_once("first_animal");
  } else {
    s->ui().success(fill("Bought: %s", {s->data ? s->data->item_name(jstr(r, "item")) : jstr(r, "item")}), "bag");
  }
  if (s->analytics) s->analytics->track_once("first_purchase");
  s->ui().notify_event("buy");
}

}  // namespace

// Counts as open when there is no data or clock to judge by. Without a numeric epoch the current
// time is passed as the epoch too, so the rules see no time elapsed.
bool ShopPanel::open_now(const GameServices& s) {
  if (!s.data || !s.clock) return true;
  const double now = s.clock->now();
  // One arm is a temporary, so the conditional yields a value, and binding it to the reference
  // keeps it alive to the end of the function.
  const Json& epoch = s.world ? jget(s.world->world(), "clock_epoch") : Json();
  return GameRules::shops_open(*s.data, epoch.is_number() ? epoch.get<double>() : now, now);
}

void ShopPanel::setup() {
  // Read once here and kept, because the build step looks up the same shop each time.
  _shop = jstr(args, "shop", "general_store");
  GameUI* hud = ui.get();
  const ShopRecord* shop = hud && hud->services().data ? hud->services().data->shops.find(_shop) : nullptr;
  title_text = shop && !shop->name.empty() ? shop->name : "Shop";
  title_icon = "shop";
  if (!hud) return;
  if (World* w = hud->services().world) {
    watch(w->wallet_changed);
    watch(w->inventory_changed);
    watch(w->animals_changed);
  }
  if (Clock* c = hud->services().clock) watch(c->phase_changed);
}

void ShopPanel::build() {
  GameUI* hud = ui.get();
  if (!hud || !hud->services().world || !hud->services().data) return;
  const GameServices& s = hud->services();
  if (!open_now(s)) {
    body->add(UIKit::wrap_label(CLOSED_TEXT, "", 440))->set_name("Closed");
    return;
  }
  const World& world = *s.world;
  const GameData& data = *s.data;
  const ShopRecord* shop = data.shops.find(_shop);
  const std::string keeper = shop ? shop->keeper : "";
  const std::string greeting = shop ? shop->greeting : "";
  body->add(UIKit::wrap_label(keeper + ": \"" + greeting + "\"", "SmallLabel", 480))->set_name("Greeting");
  if (!shop) return;

  for (const ShopItemDefinition& offer : shop->offers) {
    const bool locked_unlock = !offer.requires_unlock.empty() && !world.has_unlock(offer.requires_unlock);
    const AnimalDefinition* animal = offer.animal.empty() ? nullptr : data.animals.find(offer.animal);
    std::string feature = offer.requires_feature;
    // The offer's own feature takes precedence; the animal's is used when the offer names none.
    if (feature.empty() && animal) feature = animal->requires_feature;
    const bool locked_feature = !feature.empty() && !world.has_feature(feature);

    std::string title, sub;
    gfx::Texture icon;
    bool owned = false, bag_full = false;
    if (!offer.animal.empty()) {
      title = animal ? animal->name : offer.animal;
      icon = UIKit::item_icon("animal_" + offer.animal);
      if (animal && animal->kind == "pet") {
        sub = animal->guard ? "A loyal friend who follows you around. Guards the hens from foxes."
                            : "A cuddly friend who follows you around.";
      } else if (animal) {
        const std::string feed = animal->feed_items.empty() ? "feed" : ascii_lower(data.item_name(animal->feed_items[0]));
        sub = fill("Gives %s. Needs %s%s.", {ascii_lower(data.item_name(animal->product_item)), feed,
                                              animal->needs_water ? " and water" : ""});
      }
      if (animal) {
        // A working barn raises the limit. With max_count 4 and barn_bonus 2 the row turns to
        // owned at 4 animals of the species, or at 6 with the barn.
        const int64_t limit = animal->max_count + (world.building_working("barn") ? animal->barn_bonus : 0);
        int64_t have = 0;
        for (const Json& a : world.animals())
          if (jstr(a, "species") == offer.animal) ++have;
        if (have >= limit) {
          owned = true;
          sub = fill("You have all the %ss you can care for (%d).", {ascii_lower(animal->name), limit});
        }
      }
    } else {
      const ItemDefinition* item = data.item(offer.item);
      title = data.item_name(offer.item);
      sub = item ? item->description : "";
      icon = UIKit::item_icon(offer.item);
      const int64_t held = world.qty(offer.item);
      // An item that stacks to 1 counts as owned once held. For other items a full bag blocks the
      // purchase only while there is no attic.
      if (item && item->stack_max == 1 && held > 0) {
        owned = true;
      } else if (world.bag_room(offer.item) <= 0 && !world.has_attic()) {
        bag_full = true;
        sub = held > 0 ? fill("You already carry %d. Sell or use some first.", {held})
                       : "Your bag is full. Sell, use or store something first.";
      }
    }
    bool locked = false;
    // The locks are tested last so that their text replaces the description or limit text set
    // above. When both apply, the unlock is named first.
    if (locked_unlock) {
      locked = true;
      const UnlockEntry* u = data.unlocks.find(offer.requires_unlock);
      const std::string name = u ? u->name() : offer.requires_unlock;
      sub = "Unlock \"" + name + "\" with Cozy Stars first.";
    } else if (locked_feature) {
      locked = true;
      const std::string project = data.feature_project_name(feature);
      sub = project.empty() ? "Not available yet." : fill("Finish the %s project first.", {project});
    }
    const bool coins = offer.currency == "coins";
    // Anything not priced in coins is checked against stars and shown with the star price.
    const bool affordable = coins ? world.coins() >= offer.price : world.stars() >= offer.price;
    HBoxContainer* r = row(icon, title, sub);
    r->set_name("Offer_" + offer.id);
    auto* price = r->add(UIKit::price(offer.price, coins ? "coins" : "cozy_stars"));
    price->set_v_size_flags(SizeShrinkCenter);
    // The label follows a fixed order: an offer that is both owned and locked reads "Owned". One
    // that costs too much still reads "Buy", but its button is disabled below.
    const char* label = owned ? "Owned" : locked ? "Locked" : bag_full ? "Bag full" : "Buy";
    auto* b = r->add(UIKit::button(label, [this, id = offer.id] { buy(id); }, "PrimaryButton"));
    b->set_name("Buy");
    b->set_disabled(locked || owned || bag_full || !affordable);
  }
}

// The purchase coroutine uses net without testing it, so net and scheduler are both required here.
// The panel stays open for further purchases.
void ShopPanel::buy(const std::string& offer_id) {
  GameUI* hud = ui.get();
  if (!hud || !hud->services().net || !hud->services().scheduler) return;
  GameServices& s = hud->services();
  s.scheduler->spawn(buy_task(&s, offer_id));
}

}  // namespace tw
