/*
 * Lists what the bag holds that has a price, lets the player set a quantity per item and sells it
 * over the network. _qty holds the chosen quantities; build() corrects them against the bag, the
 * arrows change them and refresh, and a successful sale erases the entry. The sale runs as a
 * coroutine on the scheduler, so the panel may close while the answer is awaited.
 */
#include "ui/panels/market_panel.hpp"

#include <algorithm>

#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/shop_panel.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {

// Item and payload values live in the coroutine's own frame, as the caller has returned by the
// time the answer comes. The chosen pointer leads into the panel, so it may be used only after
// panel.get() has shown that the panel still exists.
Task<void> sell_task(Ref<MarketPanel> panel, std::map<std::string, int64_t>* chosen, GameServices* s,
                     std::string item, int64_t qty) {
  Json payload = Json::object();
  payload["item"] = item;
  payload["qty"] = qty;
  const Json answer = co_await s->net->action("sell", payload);
  if (!jbool(answer, "ok")) co_return;
  const Json& r = jobj(answer, "result");
  if (s->audio) s->audio->sfx("coin");
  s->ui().success(fill("Sold %d %s for %d coins.",
                       {qty, ascii_lower(s->data ? s->data->item_name(item) : item), jint(r, "coins")}),
                  "coin");
  if (MarketPanel* p = panel.get()) {
    // With the entry gone, the next build offers the whole remaining stack again.
    chosen->erase(item);
    p->queue_refresh();
  }
  // Sent for a successful sale even if the panel was closed meanwhile.
  s->ui().notify_event("sell");
}

}  // namespace

// Both the bag and the phase of the day are watched, because build() depends on each: the one for
// the rows, the other for opening hours.
void MarketPanel::setup() {
  title_text = "Market";
  title_icon = "sell";
  GameUI* hud = ui.get();
  if (!hud) return;
  if (World* w = hud->services().world) watch(w->inventory_changed);
  if (Clock* c = hud->services().clock) watch(c->phase_changed);
}

void MarketPanel::build() {
  GameUI* hud = ui.get();
  if (!hud || !hud->services().world || !hud->services().data) return;
  const GameServices& s = hud->services();
  if (!ShopPanel::open_now(s)) {
    body->add(UIKit::wrap_label(ShopPanel::CLOSED_TEXT, "", 440))->set_name("Closed");
    return;
  }
  body->add(UIKit::wrap_label("Sell what you've grown and made. Prices are fair and never change on you.",
                              "SmallLabel", 480));
  int listed = 0;
  for (const auto& [item_id, qty_json] : s.world->inventory().items()) {
    const ItemDefinition* item = s.data->item(item_id);
    const int64_t have = qty_json.is_number() ? qty_json.get<int64_t>() : 0;
    if (!item || item->sell_price <= 0 || have <= 0) continue;
    auto it = _qty.find(item_id);
    // Without an earlier choice the whole stack is offered. A choice of 5 with 3 left becomes 3;
    // the check above guarantees at least 1, so the clamp's bounds are in order.
    const int64_t chosen = std::clamp<int64_t>(it == _qty.end() ? have : it->second, 1, have);
    // Written back so that the buttons' handlers, which read _qty when pressed, find the corrected
    // number.
    _qty[item_id] = chosen;
    HBoxContainer* r = row(UIKit::item_icon(item_id), fill("%s  x%d", {item->name, have}),
                           fill("%d coins each", {item->sell_price}));
    r->set_name("Item_" + item_id);
    r->add(UIKit::icon_button(
               "arrow_left",
               [this, id = item_id] {
                 _qty[id] = std::max<int64_t>(1, _qty[id] - 1);
                 refresh();
               },
               "Less", 36))
        ->set_name("Less");
    auto* count = r->add(UIKit::label(std::to_string(chosen), "", HAlign::Center));
    count->set_name("Qty");
    count->set_custom_minimum_size({28, 0});
    count->set_v_size_flags(SizeShrinkCenter);
    r->add(UIKit::icon_button(
               "arrow_right",
               [this, id = item_id, have] {
                 // The upper bound is the quantity at the time of this build, captured by value.
                 _qty[id] = std::min<int64_t>(have, _qty[id] + 1);
                 refresh();
               },
               "More", 36))
        ->set_name("More");
    // The label shows the total, so 3 items at 12 coins read "Sell (36)".
    r->add(UIKit::button(fill("Sell (%d)", {chosen * item->sell_price}), [this, id = item_id] { sell(id, _qty[id]); },
                         "PrimaryButton", "coin"))
        ->set_name("Sell");
    ++listed;
  }
  if (listed == 0)
    body->add(UIKit::wrap_label("Nothing to sell right now. Crops, eggs, milk and meals all sell well.", "", 400))
        ->set_name("Nothing");
}

void MarketPanel::sell(const std::string& item, int64_t qty) {
  GameUI* hud = ui.get();
  if (!hud || !hud->services().net || !hud->services().scheduler) return;
  GameServices& s = hud->services();
  s.scheduler->spawn(sell_task(Ref<MarketPanel>(this), &_qty, &s, item, qty));
}

}  // namespace tw
