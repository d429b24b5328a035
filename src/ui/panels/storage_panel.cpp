/*
 * Shows the chest and the bag as two lists and moves items between them. Both lists are built from
 * the world's counts, and setup watches the signals of both stores because one move changes the
 * two. The buttons fix the item and quantity when their row is built, and all moves go through one
 * method that sends the action.
 */
#include "ui/panels/storage_panel.hpp"

#include <algorithm>
#include <vector>

#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {
// Item ids of a count map with a quantity above 0, by display name.
std::vector<std::string> by_name(const Json& counts, const GameData& gd) {
  std::vector<std::string> out;
  // Values that are not numbers, or are below 1, are left out, so a used-up item with a count of 0
  // gets no row.
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it.value().is_number() && it.value().get<double>() >= 1) out.push_back(it.key());
  std::sort(out.begin(), out.end(), [&](const std::string& a, const std::string& b) {
    const std::string na = gd.item_name(a), nb = gd.item_name(b);
    // Items with the same display name are ordered by id, so rows keep their places from one
    // rebuild to the next.
    return na != nb ? na < nb : a < b;
  });
  return out;
}
}  // namespace

void StoragePanel::setup() {
  title_text = "Storage chest";
  title_icon = "bag";
  max_size = {600, 360};
  if (GameServices* s = panel_tools::services(*this); s && s->world) {
    watch(s->world->inventory_changed);
    watch(s->world->storage_changed);
  }
}

void StoragePanel::build() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data) return;
  const World& w = *s->world;
  const GameData& gd = *s->data;
  body->add(UIKit::wrap_label(
      fill("Anything you keep here is safe and doesn't count against your bag (%d kinds, %d of each). When a "
           "harvest doesn't fit in the bag, the rest comes up here by itself.",
           {gd.cfg_int({"inventory", "bag_kinds"}, 20), gd.cfg_int({"inventory", "bag_per_kind"}, 2)}),
      "SmallLabel", 560));

  section("IN THE CHEST");
  const std::vector<std::string> chest = by_name(w.storage(), gd);
  if (chest.empty()) body->add(UIKit::label("Empty for now.", "SmallLabel"));
  for (const std::string& id : chest) {
    const int64_t n = to_int(jget(w.storage(), id), 0);
    // The number that can be taken is limited by the chest and by the bag. With 5 in the chest and
    // room for 2 the buttons are "Take 1" and "Take 2"; with room for 5 or more the second reads
    // "Take all"; with room for 1 there is just the first; with none it is disabled.
    const int64_t room = std::min(n, w.bag_room(id));
    HBoxContainer* r = row(UIKit::item_icon(id), fill("%s  x%d", {gd.item_name(id), n}),
                           room == 0 ? "No room in your bag for more." : "");
    r->set_name("Chest_" + id);
    r->add(UIKit::button("Take 1", [this, id] { move("retrieve", id, 1); }))->set_disabled(room < 1);
    if (room > 1) {
      r->add(UIKit::button(room < n ? fill("Take %d", {room}) : std::string("Take all"),
                           [this, id, room] { move("retrieve", id, room); }, "PrimaryButton"));
    }
  }

  section("IN YOUR BAG");
  const std::vector<std::string> bag = by_name(w.inventory(), gd);
  if (bag.empty()) body->add(UIKit::label("Your bag is empty.", "SmallLabel"));
  for (const std::string& id : bag) {
    const int64_t n = w.qty(id);
    HBoxContainer* r = row(UIKit::item_icon(id), fill("%s  x%d", {gd.item_name(id), n}));
    r->set_name("Bag_" + id);
    r->add(UIKit::button("Store 1", [this, id] { move("store", id, 1); }));
    // Left out for a single item, where it would do the same as "Store 1".
    if (n > 1) r->add(UIKit::button("Store all", [this, id, n] { move("store", id, n); }, "PrimaryButton"));
  }
}

// Serves both directions, with the action naming which. The quantity is held between 1 and
// MAX_MOVE, so a larger stack needs more than one press.
void StoragePanel::move(const std::string& action, const std::string& item, int64_t qty) {
  Json payload = {{"item", item}, {"qty", std::clamp<int64_t>(qty, 1, MAX_MOVE)}};
  // The callback gets the panel as a parameter instead of capturing it, since the answer comes
  // later.
  panel_tools::act<StoragePanel>(*this, action, std::move(payload), [](StoragePanel& p, const Json& answer) {
    if (!jbool(answer, "ok")) return;
    GameServices* s = panel_tools::services(p);
    if (s && s->audio) {
      // The services' audio plays the sound with its own settings; the panel helper is used when
      // there is none.
      s->audio->sfx("pickup", 0.05, -6.0);
    } else {
      panel_tools::sfx("pickup");
    }
  });
}

}  // namespace tw
