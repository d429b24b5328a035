/*
 * Draws the bag as a grid of slots and, below it, a detail row for the chosen item with the
 * actions its category allows. build() lays out the limits, the sorted grid and the detail box,
 * and fill_detail() then fills that box. A tap goes through select(), which refills only the box
 * and leaves the grid standing. _selected carries the choice from one build to the next, while
 * _detail points into the widgets of the latest build.
 */
#include "ui/panels/inventory_panel.hpp"

#include <algorithm>

#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "ui/hud/decor_controller.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {
// The position in this array is the rank: "tool" is 0, "crop" 2 and "wall" 9. A category missing
// here ranks -1, so its items come before the tools.
const char* const CATEGORY_ORDER[] = {"tool", "seed",      "crop",     "product", "meal",
                                      "material", "supply", "furniture", "floor", "wall"};
}  // namespace

// An id without a definition and a category absent from the order both give -1, so callers can't
// tell the two apart.
int InventoryPanel::category_rank(const GameData& data, const std::string& item) {
  const ItemDefinition* def = data.item(item);
  if (!def) return -1;
  int i = 0;
  for (const char* c : CATEGORY_ORDER) {
    if (def->category == c) return i;
    ++i;
  }
  return -1;
}

std::vector<std::string> InventoryPanel::sorted_items(const World& world, const GameData& data) {
  std::vector<std::string> out;
  const Json& bag = world.inventory();
  for (auto it = bag.begin(); it != bag.end(); ++it)
    if (world.qty(it.key()) > 0) out.push_back(it.key());
  // Ids are unique keys of the bag, so the tie-break by id leaves no two entries equal and the
  // order is the same on every build.
  std::sort(out.begin(), out.end(), [&](const std::string& a, const std::string& b) {
    const int ra = category_rank(data, a), rb = category_rank(data, b);
    return ra != rb ? ra < rb : a < b;
  });
  return out;
}

void InventoryPanel::setup() {
  title_text = "Inventory";
  title_icon = "bag";
  if (GameServices* s = panel_tools::services(*this); s && s->world) watch(s->world->inventory_changed);
}

void InventoryPanel::select(const std::string& item) {
  _selected = item;
  fill_detail();
}

void InventoryPanel::build() {
  // Reset ahead of the early returns, so that a select() after a build that made no detail box
  // finds null and does nothing.
  _detail = nullptr;
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data) return;
  const World& w = *s->world;
  const GameData& gd = *s->data;
  const int64_t kinds = gd.cfg_int({"inventory", "bag_kinds"}, 20);
  const int64_t per_kind = gd.cfg_int({"inventory", "bag_per_kind"}, 2);

  auto* top = body->add(UIKit::hbox(8));
  top->set_name("Limits");
  top->add(UIKit::label(fill("Bag: %d/%d kinds, up to %d of each", {w.bag_kinds(), kinds, per_kind})));
  // The maximum is raised to at least 1, so a configured limit of 0 never reaches the bar as its
  // range.
  top->add(panel_tools::bar(double(w.bag_kinds()), double(std::max<int64_t>(1, kinds)), 90));
  body->add(UIKit::wrap_label(w.has_attic() ? "Tools, wood and flowers don't count. What doesn't fit goes up to the attic chest."
                                            : "Tools, wood and flowers don't count. When it's full, sell, eat, plant or "
                                              "cook things to make room (the attic adds a big storage chest).",
                              "SmallLabel", 440));

  const std::vector<std::string> items = sorted_items(w, gd);
  if (items.empty()) {
    body->add(UIKit::wrap_label("Empty for now. Harvest crops, gather wildflowers, or visit the shops in town.", "", 400));
    return;
  }
  auto grid = std::make_unique<GridContainer>(COLUMNS, "Items");
  grid->set_separation(4, 4);
  for (const std::string& id : items) {
    auto* slot = grid->add(UIKit::item_slot(id, int(w.qty(id)), SLOT));
    slot->set_name("Slot_" + id);
    panel_tools::on_press(slot, [this, id] { select(id); });
  }
  body->add(std::move(grid));
  _detail = body->add(UIKit::vbox(4));
  _detail->set_name("Detail");
  // A choice survives a rebuild only while the item is still listed; once the last one has left
  // the bag, the detail goes blank instead of showing a quantity of 0.
  if (std::find(items.begin(), items.end(), _selected) == items.end()) _selected.clear();
  fill_detail();
}

void InventoryPanel::fill_detail() {
  if (!_detail) return;
  UIKit::clear(_detail);
  GameServices* s = panel_tools::services(*this);
  if (_selected.empty() || !s || !s->world || !s->data) return;
  const ItemDefinition* def = s->data->item(_selected);
  auto* line = _detail->add(UIKit::hbox(8));
  line->add(UIKit::icon(UIKit::item_icon(_selected), 28));
  auto* words = line->add(UIKit::vbox(2));
  words->add(UIKit::label(fill("%s  x%d", {s->data->item_name(_selected), s->world->qty(_selected)})))->set_name("Name");
  words->add(UIKit::wrap_label(def ? def->description : "", "SmallLabel", 300));
  line->add(UIKit::spacer());
  const std::string category = def ? def->category : "";
  // The buttons capture this copy, so each acts on the item it was drawn for and not on a later
  // selection.
  const std::string id = _selected;
  if (category == "furniture") {
    line->add(UIKit::button("Place", [this, id] { place(id); }, "PrimaryButton", "place"))->set_name("Place");
  } else if (category == "floor" || category == "wall") {
    line->add(UIKit::button("Use in this room", [this, id, category] { use_here(id, category); }))->set_name("UseHere");
  }
  if (def && def->sell_price > 0)
    line->add(UIKit::label(fill("Sells for %d at the market", {def->sell_price}), "SmallLabel"))->set_name("Price");
}

// The HUD is looked up before close(), since it is needed after the panel has closed. With
// decorating already active the item joins that session; otherwise a new one starts in the current
// area with the item in hand.
void InventoryPanel::place(const std::string& item) {
  GameUI* hud = ui.get();
  close();
  if (!hud || !hud->area() || !hud->decor) return;
  if (hud->decor->active) {
    hud->decor->begin_place(item);
  } else {
    hud->decor->start(hud->area(), item);
  }
}

void InventoryPanel::use_here(const std::string& item, const std::string& category) {
  GameServices* s = panel_tools::services(*this);
  GameUI* hud = ui.get();
  AreaView* a = hud ? hud->area() : nullptr;
  if (!s) return;
  if (!a || !a->is_indoor()) {
    s->ui().info("Go inside the room you want to redecorate.");
    return;
  }
  // The category itself is the key of the second field: a floor used in the bedroom sends {"room":
  // "bedroom", "floor": item}.
  Json payload = {{"room", a->key}, {category, item}};
  // The panel closes only once the answer is ok; after a refusal it stays open with the selection
  // kept.
  panel_tools::act<InventoryPanel>(*this, "style", std::move(payload), [](InventoryPanel& p, const Json& answer) {
    if (!jbool(answer, "ok")) return;
    panel_tools::sfx("sparkle");
    p.close();
  });
}

}  // namespace tw
