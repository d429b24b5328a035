/*
 * Fills the panel for one room, named by the argument "room", with either styles or furniture to
 * choose from. Both lists are read from the world mirror on each build, and the watches on
 * inventory and rooms queue a rebuild when either changes. A furniture press closes the panel and
 * hands the item to the decor controller, which takes over from there. A style press leaves the
 * panel open and sends the "style" action.
 */
#include "ui/panels/decor_picker_panel.hpp"

#include <algorithm>

#include "core/defs/furniture.hpp"
#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "ui/hud/decor_controller.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {
constexpr Color CURRENT_TINT{0.8f, 1.0f, 0.8f, 1.0f};
}  // namespace

void DecorPickerPanel::setup() {
  title_text = "Decorate";
  title_icon = "home";
  if (GameServices* s = panel_tools::services(*this); s && s->world) {
    watch(s->world->inventory_changed);
    watch(s->world->room_changed);
  }
}

void DecorPickerPanel::build() {
  // Any value other than "styles" falls through to the furniture list.
  if (jstr(args, "tab") == "styles") {
    build_styles();
  } else {
    build_furniture();
  }
}

void DecorPickerPanel::build_styles() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data) return;
  const std::string room = jstr(args, "room");
  const AreaDefinition* area = s->data->area(room);
  // With no definition for the room the defaults are read from an empty object rather than through
  // a null pointer.
  const Json& raw = area ? area->raw : json_empty_object();
  const Json& record = jobj(s->world->rooms(), room);
  for (const char* kind : {"floor", "wall"}) {
    const std::string k = kind;
    section(k == "floor" ? "FLOORS" : "WALLPAPER");
    const std::string fallback = jstr(raw, k == "floor" ? "default_floor" : "default_wall");
    // The room's own record wins. While it names no style of this kind, the area's default counts
    // as the current one and gets the green tint.
    const std::string current = jstr(record, kind).empty() ? fallback : jstr(record, kind);
    auto* line = body->add(UIKit::hbox(4));
    line->set_name(k == "floor" ? "Floors" : "Walls");
    for (const auto& entry : s->data->items) {
      const std::string id = entry.first;
      if (entry.second.category != k) continue;
      // The default style counts as owned even at quantity 0, so a player can return to it without
      // ever having bought it.
      const bool owned = s->world->qty(id) > 0 || id == fallback;
      auto* slot = line->add(UIKit::item_slot(id, -1, STYLE_SLOT));
      slot->set_name("Style_" + id);
      Color tint = id == current ? CURRENT_TINT : Color::white();
      // Only the alpha changes, so a style that is current but not owned keeps its green tint at
      // 0.35 opacity.
      if (!owned) tint.a = NOT_OWNED_ALPHA;
      slot->set_modulate(tint);
      // Styles that are not owned stay pressable too: pick_style then answers with a hint where to
      // buy them.
      panel_tools::on_press(slot, [this, k, id, owned] { pick_style(k, id, owned); });
    }
  }
}

void DecorPickerPanel::build_furniture() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data) return;
  const AreaDefinition* area = s->data->area(jstr(args, "room"));
  const std::string kind = area ? area->kind : "";
  body->add(UIKit::label(fill("Tap something to place it in the %s.", {ascii_lower(area ? area->name : "")}),
                         "SmallLabel"));
  auto grid = std::make_unique<GridContainer>(COLUMNS, "Furniture");
  grid->set_separation(4, 4);
  int listed = 0;
  const Json& bag = s->world->inventory();
  for (auto it = bag.begin(); it != bag.end(); ++it) {
    const std::string id = it.key();
    const int64_t n = s->world->qty(id);
    const FurnitureDefinition* def = s->data->furniture.find(id);
    // An item is listed only if the bag holds at least one, it is defined as furniture, and its
    // placeable list names this area's kind. Food or seeds in the bag drop out because the
    // furniture lookup finds nothing.
    if (n <= 0 || !def || std::find(def->placeable.begin(), def->placeable.end(), kind) == def->placeable.end())
      continue;
    auto* slot = grid->add(UIKit::item_slot(id, int(n), SLOT));
    slot->set_name("Slot_" + id);
    panel_tools::on_press(slot, [this, id] { pick_furniture(id); });
    ++listed;
  }
  if (listed == 0) {
    body->add(UIKit::wrap_label("Nothing to place here yet. Juniper's Furniture Store in town has lovely things.", "",
                                420));
    // The grid was never added to the body, so its unique_ptr frees it here.
    return;
  }
  body->add(std::move(grid));
}

void DecorPickerPanel::pick_furniture(const std::string& item) {
  // close only queues the removal, so the rest of the method still runs on a living panel, and
  // listeners of closed are told before placing begins.
  close();
  if (DecorController* d = GameUI::decor_controller()) d->begin_place(item);
}

void DecorPickerPanel::pick_style(const std::string& kind, const std::string& item, bool owned) {
  GameServices* s = panel_tools::services(*this);
  if (!s) return;
  if (!owned) {
    s->ui().info(fill("Buy %s at the Furniture Store.", {s->data ? s->data->item_name(item) : item}), "shop");
    return;
  }
  // The kind itself is the second key: a wallpaper goes out as "room" plus "wall" with the item
  // id, a floor as "room" plus "floor".
  Json payload = {{"room", jstr(args, "room")}, {kind, item}};
  panel_tools::act<DecorPickerPanel>(*this, "style", std::move(payload), [](DecorPickerPanel&, const Json& answer) {
    if (jbool(answer, "ok")) panel_tools::sfx("sparkle");
  });
}

}  // namespace tw
