/*
 * Decorating mode is a small state machine: the mode string is "idle", "placing", "moving" or
 * "building", and item, object_id, building, cell and rot describe what is being held. Taps,
 * nudges and turns change those fields and then call update_ghost, which redraws the preview,
 * works out the error code and rebuilds the button bar. Rules checked here only decide whether the
 * confirm button is enabled; confirm and put_away send the request through Net and wait for its
 * answer before going back to idle. start must run first, since the entry points do nothing
 * without an active mode and a living area.
 */
#include "ui/hud/decor_controller.hpp"

#include <algorithm>

#include "core/defs/furniture.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/task.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/sprite.hpp"
#include "multiplayer/partner.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/ui_kit.hpp"
#include "world/area_view.hpp"
#include "world/fx.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {

constexpr float T = float(AreaView::TILE);
// The %s becomes " or a building" in a garden area and nothing elsewhere.
const char* const IDLE_TEXT = "Decorating: tap furniture%s to move it, or add something new.";

// Lists the tiles row by row, so (4, 2) sized 2 by 2 gives (4,2), (5,2), (4,3), (5,3). A zero or
// negative size gives an empty list.
std::vector<Cell> rect_cells(int64_t x, int64_t y, int64_t w, int64_t h) {
  std::vector<Cell> out;
  for (int64_t yy = y; yy < y + h; ++yy)
    for (int64_t xx = x; xx < x + w; ++xx) out.push_back({xx, yy});
  return out;
}

// The one answer a confirm waits for, handed back while the controller still exists.
Task<void> send_action(Ref<DecorController> self, Net* net, std::string name, Json payload,
                       std::function<void(DecorController&, const Json&)> then) {
  // The name, payload and callback are taken by value because the coroutine outlives the statement
  // that spawned it; references to the caller's locals would dangle once it suspends here.
  const Json answer = co_await net->action(name, std::move(payload));
  if (DecorController* c = self.get()) then(*c, answer);
}

}  // namespace

namespace {
// Reads the box and the valid flag from its parent at each draw, so update_ghost only has to set
// those two fields. Under a parent of another type it draws nothing.
struct GhostBox : Node2D {
  GhostBox() : Node2D("Box") {}
  void draw(Canvas& canvas) override {
    auto* g = dynamic_cast<DecorGhost*>(parent());
    if (!g) return;
    const Color fill = g->valid ? Color{0.5f, 0.85f, 0.5f, 0.35f} : Color{0.95f, 0.45f, 0.45f, 0.4f};
    canvas.rect(g->box, fill);
    canvas.rect_outline(g->box, with_alpha(fill, 0.9f), 1.0f);
  }
};
}  // namespace

DecorGhost::DecorGhost() : Node2D("DecorGhost") {
  picture = make_child<Sprite>("Picture");
  // The offsets set in update_ghost are measured from the picture's top-left corner, so centring
  // has to be off.
  picture->set_centered(false);
  picture->set_modulate(with_alpha(Color::white(), PICTURE_ALPHA));
  make_child<GhostBox>();
}

DecorController::DecorController(GameUI& hud) : Node("DecorController"), _hud(hud) {}

// The ghost hangs under the area view and the bar under the HUD root, not under this node, so they
// would stay on screen if they were not freed here.
DecorController::~DecorController() {
  if (DecorGhost* g = ghost.get()) g->queue_free();
  if (PanelContainer* b = bar.get()) b->queue_free();
}

// Falls back to an empty object when the area view is gone, so lookups by key get their defaults
// and callers need no null check.
const Json& DecorController::area_raw() const {
  AreaView* a = area.get();
  return a ? a->def.raw : json_empty_object();
}

const FurnitureDefinition* DecorController::piece_def() const {
  const GameData* gd = _hud.services().data;
  return gd ? gd->furniture.find(item) : nullptr;
}

// Null when the area's definition lists no structure for the held feature. building_error turns
// that into "not_movable"; tap and update_ghost fall back to a size of 1.
const Json* DecorController::building_entry() const {
  for (const Json& fs : jarr(area_raw(), "feature_structures"))
    if (jstr(fs, "feature") == building) return &fs;
  return nullptr;
}

// Wraps the code as a failed answer so that a local refusal goes through the same wording as one
// that came back from an action. Without a Net the static message table is used.
std::string DecorController::player_text(const std::string& code) const {
  const GameServices& s = _hud.services();
  return s.net ? s.net->friendly(Json{{"ok", false}, {"error", code}}) : Net::message(code);
}

bool DecorController::partner_online() const {
  const Partner* p = _hud.services().partner;
  return p && p->online;
}

std::string DecorController::partner_name() const {
  const World* w = _hud.services().world;
  return w ? w->partner_name() : "";
}

void DecorController::start(AreaView* where, const std::string& place_item) {
  GameServices& s = _hud.services();
  // The conditional yields a temporary, whose life is extended by the reference, so rect stays
  // usable for the whole function even when where is null.
  const Json& rect = where ? jget(where->def.raw, "placement_rect") : Json();
  if (!where || !rect.is_array() || rect.size() < 4) {
    s.ui().info("You can decorate inside the house and on the farm.");
    return;
  }
  // The third entry is the width. A negative one, as in [0, 0, -1, -1], means the area has the key
  // but no room to decorate.
  if (!rect[2].is_number() || rect[2].get<double>() < 0) {
    s.ui().info("Nothing to decorate here.");
    return;
  }
  area = where;
  // Must be set before begin_place, which returns at once while the mode is not active.
  active = true;
  // The bar comes before the first mode change because set_info and rebuild_buttons quietly skip
  // their work while their widgets are null.
  build_bar();
  if (!place_item.empty()) {
    begin_place(place_item);
  } else {
    set_mode("idle");
  }
  GameUI::set_context(nullptr);
}

// Sets the mode directly instead of through set_mode, which would fill the bar with new buttons
// just before it goes. A request still under way is not cancelled; its callback looks at active
// before it returns to idle on success.
void DecorController::stop() {
  active = false;
  mode = "idle";
  if (DecorGhost* g = ghost.get()) g->queue_free();
  ghost.reset();
  if (PanelContainer* b = bar.get()) b->queue_free();
  bar.reset();
  // Both are plain pointers into the bar that was just released, so they are nulled to make later
  // set_info and rebuild_buttons calls harmless.
  info = nullptr;
  buttons = nullptr;
  if (_hud.bottom_bar) _hud.bottom_bar->set_visible(!_hud.collapsed());
  _hud.queue_hud_layout();
}

// Starts a new piece in the middle of the placement rectangle: for x 2, y 3, width 10, height 6
// the cell is (7, 6). The empty object_id marks it as not yet standing anywhere, so piece_error
// frees no tiles for it.
void DecorController::begin_place(const std::string& type) {
  if (!active || !area.get()) return;
  item = type;
  object_id.clear();
  building.clear();
  rot = 0;
  const Rect2i r = area->def.placement_rect();
  cell = {r.x + r.w / 2, r.y + r.h / 2};
  const FurnitureDefinition* d = piece_def();
  // Wall pieces hang on one fixed row, which the area may set itself; the middle of the floor
  // would be wrong for them.
  if (d && d->layer == "wall") cell.y = jint(area_raw(), "wall_row", WALL_ROW);
  set_mode("placing");
}

void DecorController::select_existing(const Json& record) {
  if (!active || !record.is_object()) return;
  // Accepts records that name the piece under "type" as well as those that use "item"; "type" wins
  // when both are there.
  item = jhas(record, "type") ? jstr(record, "type") : jstr(record, "item");
  object_id = jstr(record, "id");
  building.clear();
  // The rest of the code handles the four quarter turns 0 to 3, so a stored value outside them is
  // clamped: 5 becomes 3.
  rot = std::clamp<int64_t>(jint(record, "rot", 0), 0, 3);
  cell = {jint(record, "x", 0), jint(record, "y", 0)};
  // Comes after all held fields are set, because it runs update_ghost, which checks and draws from
  // them.
  set_mode("moving");
  const FurnitureDefinition* d = piece_def();
  if (d && d->heavy && partner_online())
    _hud.services().ui().info(
        fill("Heavy! Ask %s to help for a co-op bonus (or just move it yourself).", {partner_name()}), "hand");
}

// Picks up a building at its current origin, which takes the world's moved positions into account.
// Without a world an empty set of positions is passed.
void DecorController::select_building(const Json& entry) {
  if (!active) return;
  building = jstr(entry, "feature");
  item.clear();
  object_id.clear();
  rot = 0;
  const World* w = _hud.services().world;
  cell = GameRules::building_origin(entry, w ? w->building_pos() : json_empty_object());
  set_mode("building");
}

// Answers true when decorating used the tap. In idle that needs a hit on a piece or building;
// while something is held, a tap anywhere in the area moves it there, even to a spot that is then
// shown as invalid.
bool DecorController::tap(Vec2 world_point) {
  if (!active || !area.get()) return false;
  const Cell t = AreaView::world_to_tile(world_point);
  const GameServices& s = _hud.services();
  if (mode == "idle") {
    if (s.world && s.data) {
      // Map order of the pieces' views: by record id.
      std::vector<const Json*> pieces;
      for (const Json& o : s.world->room_objects(area->key))
        if (o.is_object()) pieces.push_back(&o);
      // When footprints overlap, the first match in this order is picked up, so the sort makes the
      // choice independent of the order of the records. Ids compare as text: "10" comes before
      // "9".
      std::stable_sort(pieces.begin(), pieces.end(),
                       [](const Json* a, const Json* b) { return jstr(*a, "id") < jstr(*b, "id"); });
      for (const Json* o : pieces) {
        const FurnitureDefinition* d = s.data->furniture.find(jstr(*o, "type"));
        if (!d) continue;
        const Vec2i fp = d->footprint(jint(*o, "rot", 0));
        const Rect r{jint(*o, "x", 0), jint(*o, "y", 0), fp.x, fp.y};
        if (!r.contains(t)) continue;
        select_existing(*o);
        return true;
      }
    }
    // Reached only when no piece was hit, so a piece lying over a building's tiles is picked
    // first. Buildings whose feature the world does not have are skipped.
    if (jbool(area_raw(), "garden") && s.world) {
      for (const Json& fs : jarr(area_raw(), "feature_structures")) {
        const Cell o = GameRules::building_origin(fs, s.world->building_pos());
        const Rect r{o.x, o.y, jint(fs, "w", 1), jint(fs, "h", 1)};
        if (!s.world->has_feature(jstr(fs, "feature")) || !r.contains(t)) continue;
        select_building(fs);
        return true;
      }
    }
    return false;
  }
  if (mode == "building") {
    const Json* fs = building_entry();
    const int64_t w = fs ? jint(*fs, "w", 1) : 1, h = fs ? jint(*fs, "h", 1) : 1;
    // Puts the tapped tile in the bottom row and the middle column. A 3 by 2 building tapped at
    // (10, 8) gets cell (9, 7) and spans x 9 to 11, y 7 to 8.
    cell = {t.x - w / 2, t.y - h + 1};
    update_ghost();
    return true;
  }
  const FurnitureDefinition* d = piece_def();
  const Vec2i fp = d ? d->footprint(rot) : Vec2i{1, 1};
  // Same anchoring as for buildings, using the footprint of the current rotation. With an even
  // width the tapped tile is right of the middle: 2 by 1 at (10, 8) starts at x 9.
  cell = {t.x - fp.x / 2, t.y - fp.y + 1};
  if (d && d->layer == "wall") cell.y = jint(area_raw(), "wall_row", WALL_ROW);
  update_ghost();
  return true;
}

// Each change drops the old ghost and, unless idle, makes a new one under the area. Both ways out
// end in rebuild_buttons, the first through update_ghost. If the area is gone, valid is left
// false, so the confirm button stays disabled.
void DecorController::set_mode(const std::string& m) {
  mode = m;
  if (DecorGhost* g = ghost.get()) g->queue_free();
  ghost.reset();
  if (mode != "idle" && area.get()) {
    auto* g = area->make_child<DecorGhost>();
    g->set_z_index(DecorGhost::DEPTH);
    ghost = g;
    update_ghost();
    return;
  }
  error.clear();
  valid = false;
  rebuild_buttons();
}

// Returns the first reason the held building cannot stand at the given origin, or "" when none is
// found. The cheap bounds test comes first, then the garden rules, then the check that the way
// stays open.
std::string DecorController::building_error(Cell at) const {
  const Json* fs = building_entry();
  if (!fs) return "not_movable";
  const int64_t w = jint(*fs, "w", 1), h = jint(*fs, "h", 1);
  // The right and bottom limits are exclusive: a building 3 wide may start at MAX_RIGHT - 3 but
  // not one tile further.
  if (at.x < MIN_X || at.y < MIN_Y || at.x + w > MAX_RIGHT || at.y + h > MAX_BOTTOM) return "cannot_place_here";
  const GameServices& s = _hud.services();
  if (!s.world || !s.data) return "";
  // Works on a copy of the positions with the proposed one filled in, so building_rect answers for
  // the new place while the world's own record stays as it is.
  Json moved = s.world->building_pos();
  if (!moved.is_object()) moved = Json::object();
  moved[building] = Json::array({at.x, at.y});
  const Rect r = GameRules::building_rect(*fs, moved);
  const GardenState g = s.world->garden_state();
  std::string code = GameRules::garden_blocked(*s.data, area_raw(), g, r, "building", building);
  if (!code.empty()) return code;
  // The tiles the building covers today are handed over as freed, since moving it opens them.
  const Rect now = GameRules::building_rect(*fs, s.world->building_pos());
  AreaView* a = area.get();
  if (a && a->placement_cuts_off(rect_cells(r.x, r.y, r.w, r.h), rect_cells(now.x, now.y, now.w, now.h)))
    return "blocks_way";
  return "";
}

// Like building_error, but for furniture. object_id is passed along so the placement rules know
// which existing piece is being moved; it is empty for a new one.
std::string DecorController::piece_error(Cell at, int64_t r) const {
  const GameServices& s = _hud.services();
  AreaView* a = area.get();
  if (!s.world || !s.data || !a) return "";
  const Json& objects = s.world->room_objects(a->key);
  const Json& features = jobj(s.world->world(), "features");
  std::string code = GameRules::validate_placement(*s.data, a->def, objects, item, at.x, at.y, r, object_id,
                                                   features, s.world->garden_state());
  if (!code.empty()) return code;
  const FurnitureDefinition* d = piece_def();
  // Only the "object" layer goes on to the blocked-way check; pieces on other layers are done once
  // the placement rules accept them.
  if (!d || d->layer != "object") return "";
  const Vec2i fp = d->footprint(r);
  std::vector<Cell> freed;
  if (!object_id.empty()) {
    for (const Json& o : objects) {
      if (jstr(o, "id") != object_id) continue;
      const FurnitureDefinition* od = s.data->furniture.find(jstr(o, "type"));
      // The freed tiles use the stored position and stored rotation, not the proposed ones. A 2 by
      // 1 piece turned in the preview still frees the tiles it really stands on.
      const Vec2i ofp = od ? od->footprint(jint(o, "rot", 0)) : Vec2i{1, 1};
      freed = rect_cells(jint(o, "x", 0), jint(o, "y", 0), ofp.x, ofp.y);
    }
  }
  if (a->placement_cuts_off(rect_cells(at.x, at.y, fp.x, fp.y), freed)) return "blocks_way";
  return "";
}

// Brings preview, error, text and buttons in line with the held fields, so it has to follow each
// change to them. The ghost may be missing; the check and the bar are updated all the same.
void DecorController::update_ghost() {
  DecorGhost* g = ghost.get();
  const GameServices& s = _hud.services();
  auto texture = [&](const std::string& path) {
    return s.data ? EngineTextureSource::handle(s.data->tex(path)) : gfx::Texture{};
  };
  std::string name;
  if (mode == "building") {
    const Json* fs = building_entry();
    const int64_t h = fs ? jint(*fs, "h", 1) : 1;
    if (g) {
      g->picture->set_texture(texture("assets/sprites/structures/" + (fs ? jstr(*fs, "sprite") : "") + ".png"));
      g->picture->set_flip_h(false);
      g->set_position({float(cell.x) * T, float(cell.y) * T});
      // Lines the picture's bottom edge up with the bottom of the footprint, so tall art rises
      // above it: 48 pixels of tiles and a 64 pixel picture give -16. The texture must be set
      // first, as the frame size comes from it.
      g->picture->set_offset({0.0f, float(h) * T - g->picture->frame_size().y});
      if (fs) {
        const World* w = s.world;
        Json moved = w && w->building_pos().is_object() ? w->building_pos() : Json::object();
        moved[building] = Json::array({cell.x, cell.y});
        const Rect r = GameRules::building_rect(*fs, moved);
        // The box is relative to the ghost's own position, hence the subtraction of cell. It shows
        // the rectangle that building_error tests, which need not start at the origin.
        g->box = Rect2{{float(r.x - cell.x) * T, float(r.y - cell.y) * T}, {float(r.w) * T, float(r.h) * T}};
      }
    }
    error = building_error(cell);
    name = s.data ? s.data->projects_feature_name(building) : building;
  } else {
    const FurnitureDefinition* d = piece_def();
    const Vec2i fp = d ? d->footprint(rot) : Vec2i{1, 1};
    if (g) {
      const Json* art = s.data ? &jobj(s.data->furniture_art, item) : nullptr;
      std::string path = art ? jstr(*art, "file") : "";
      // Four rotations come from at most two pictures: 1 and 3 use the "r1" art when there is
      // some, and 2 and 3 are mirrored. Without "r1", rotation 1 looks like 0 and 3 looks like 2.
      if (art && (rot == 1 || rot == 3) && !jstr(*art, "r1").empty()) path = jstr(*art, "r1");
      g->picture->set_texture(texture(path));
      g->picture->set_flip_h(rot == 2 || rot == 3);
      g->set_position({float(cell.x) * T, float(cell.y) * T});
      const Vec2 size = g->picture->frame_size();
      // Centres the art across the footprint and rests it on the bottom edge. A picture 40 wide
      // over 32 pixels of tiles is shifted by -4.
      g->picture->set_offset({(float(fp.x) * T - size.x) / 2.0f, float(fp.y) * T - size.y});
      g->box = Rect2{{0.0f, 0.0f}, {float(fp.x) * T, float(fp.y) * T}};
    }
    error = piece_error(cell, rot);
    name = s.data ? s.data->item_name(item) : item;
  }
  // Has to be settled before rebuild_buttons, which enables or disables the confirm button by it.
  valid = error.empty();
  if (g) g->valid = valid;
  set_info(valid ? name : name + "  •  " + player_text(error));
  rebuild_buttons();
}

void DecorController::set_info(const std::string& text) {
  if (info) info->set_text(text);
}

// Replaces an earlier bar if there is one and hides the HUD's bottom bar, which stop shows again
// unless the HUD is collapsed.
void DecorController::build_bar() {
  if (PanelContainer* old = bar.get()) old->queue_free();
  if (!_hud.root) return;
  auto* panel = _hud.root->add(UIKit::panel());
  panel->set_name("DecorBar");
  panel->set_mouse_filter(MouseFilter::Stop);
  panel->set_custom_minimum_size({BAR_WIDTH, 0});
  auto* column = panel->add(UIKit::vbox(4));
  column->set_name("Column");
  // Wrapped, so a long reason grows the bar upward instead of past the screen's edge.
  info = column->add(UIKit::wrap_label("Decorating: tap furniture to move it, or add something new.", "SmallLabel",
                                       BAR_WIDTH - 24));
  info->set_h_align(HAlign::Center);
  info->set_name("Info");
  buttons = column->add(UIKit::hbox(6));
  buttons->set_name("Buttons");
  buttons->set_alignment(BoxAlign::Center);
  // Stored before place_bar, which finds the panel through this reference and does nothing without
  // it.
  bar = panel;
  if (_hud.bottom_bar) _hud.bottom_bar->set_visible(false);
  place_bar();
}

void DecorController::place_bar() {
  PanelContainer* b = bar.get();
  if (!b || !_hud.root) return;
  const Vec2 size = _hud.root->size();
  const Vec2 want = b->combined_minimum_size();
  // The top edge sits 92 above the screen's bottom until the bar is taller than 88; then it grows
  // upward and keeps a gap of 4. On a height of 360, a bar of 60 starts at 268 and one of 120 at
  // 236.
  b->set_position({std::floor(size.x / 2 - BAR_WIDTH / 2), std::min(size.y - 92, size.y - want.y - 4)});
  b->set_size(want);
}

// Buttons are made anew instead of updated, since the set depends on the mode, the piece, its
// validity and whether the partner is online. It ends in place_bar because new text or buttons can
// change the bar's size.
void DecorController::rebuild_buttons() {
  if (!buttons) return;
  UIKit::clear(buttons);
  auto add_icon = [this](const std::string& icon, const std::string& tip, const std::string& name,
                         std::function<void()> act) {
    auto* b = buttons->add(UIKit::icon_button(icon, std::move(act), tip, 40));
    b->set_name(name);
    return b;
  };
  auto add_text = [this](const std::string& text, const std::string& style, const std::string& icon,
                         std::function<void()> act) {
    auto* b = buttons->add(UIKit::button(text, std::move(act), style, icon));
    b->set_name(text);
    return b;
  };
  AreaView* a = area.get();
  if (mode == "idle") {
    // Copied into the callbacks as text, so a later click does not depend on the area view still
    // existing.
    const std::string key = a ? a->key : "";
    add_text("Add item", "PrimaryButton", "place", [key] { GameUI::open("decor_picker", {{"room", key}}); });
    if (a && a->is_indoor())
      add_text("Floor & walls", "", "home", [key] { GameUI::open("decor_picker", {{"room", key}, {"tab", "styles"}}); });
    add_text("Done", "", "check", [this] { stop(); });
    set_info(fill(IDLE_TEXT, {jbool(area_raw(), "garden") ? " or a building" : ""}));
  } else {
    add_icon("arrow_left", "Nudge", "NudgeLeft", [this] { nudge(-1, 0); });
    add_icon("arrow_right", "Nudge", "NudgeRight", [this] { nudge(1, 0); });
    add_text("Up", "", "", [this] { nudge(0, -1); });
    add_text("Down", "", "", [this] { nudge(0, 1); });
    // Left null for buildings, which therefore get no rotate button.
    const FurnitureDefinition* d = mode == "building" ? nullptr : piece_def();
    if (d && d->rotatable) add_icon("rotate", "Rotate", "Rotate", [this] { rotate(); });
    if (mode == "building") {
      add_text("Move here", "PrimaryButton", "check", [this] { confirm(); })->set_disabled(!valid);
    } else {
      add_text(mode == "placing" ? "Place" : "Move here", "PrimaryButton", "check", [this] { confirm(); })
          ->set_disabled(!valid);
      if (mode == "moving") {
        // A piece with no known definition can still be put away; only one known to be fixed
        // cannot. put_away repeats the same test.
        if (!d || !d->fixed) add_icon("pickup", "Put away", "PutAway", [this] { put_away(); });
        if (d && d->heavy && partner_online()) add_text("Ask for help", "", "hand", [this] { ask_help(); });
      }
    }
    add_icon("close", "Cancel", "Cancel", [this] { cancel(); });
  }
  place_bar();
}

// The cell is not clamped. Stepping out of bounds leaves it to the checks in update_ghost to show
// the reason and disable the confirm button.
void DecorController::nudge(int64_t dx, int64_t dy) {
  if (mode == "idle") return;
  cell.x += dx;
  cell.y += dy;
  update_ghost();
}

void DecorController::rotate() {
  const FurnitureDefinition* d = piece_def();
  if (mode == "idle" || mode == "building" || !d || !d->rotatable) return;
  // Wraps from 3 back to 0. The cell stays the top-left corner, so a piece that is not square
  // covers other tiles after the turn and is checked again.
  rot = (rot + 1) % 4;
  update_ghost();
}

// Sends the action that fits the mode. _busy allows one request at a time, shared with put_away,
// so a double click cannot send the same placement twice; the callback clears it whether the
// action succeeded or not.
void DecorController::confirm() {
  GameServices& s = _hud.services();
  AreaView* a = area.get();
  if (!valid || mode == "idle" || _busy || !a || !s.net || !s.scheduler) return;
  Json payload = Json::object();
  std::string name;
  if (mode == "building") {
    name = "move_building";
    payload = {{"feature", building}, {"x", cell.x}, {"y", cell.y}};
  } else if (mode == "placing") {
    name = "place";
    payload = {{"room", a->key}, {"item", item}, {"x", cell.x}, {"y", cell.y}, {"rot", rot}};
  } else {
    name = "move";
    payload = {{"room", a->key}, {"object", object_id}, {"x", cell.x}, {"y", cell.y}, {"rot", rot}};
  }
  _busy = true;
  // Place and kind are captured now because the player can nudge, cancel or pick up something else
  // before the answer comes; the effects belong to what was sent.
  const Cell at = cell;
  const bool moving_building = mode == "building";
  s.scheduler->spawn(send_action(Ref<DecorController>(this), s.net, name, std::move(payload),
                                 [at, moving_building](DecorController& c, const Json& answer) {
                                   c._busy = false;
                                   GameServices& sv = c._hud.services();
                                   AreaView* where = c.area.get();
                                   Ref<Node> layer(where ? static_cast<Node*>(where->entities) : nullptr);
                                   if (!jbool(answer, "ok")) {
                                     const std::string code = jstr(answer, "error");
                                     // With these two errors the held piece is no longer there to
                                     // place or move, so the preview is dropped. After other
                                     // errors it stays, and the player can try another spot.
                                     if (!moving_building && (code == "not_enough_items" || code == "no_object"))
                                       c.set_mode("idle");
                                     return;
                                   }
                                   if (sv.audio) sv.audio->sfx("sparkle");
                                   const Vec2 px{float(at.x) * T, float(at.y) * T};
                                   if (moving_building) {
                                     Fx::dust(sv, layer, px + Vec2{16, 16});
                                   } else {
                                     Fx::sparkle(sv, layer, px + Vec2{8, 8});
                                     if (jget(jobj(answer, "result"), "coop").is_object())
                                       sv.ui().success("Moved it together! Co-op bonus.", "heart");
                                     sv.ui().notify_event("place");
                                   }
                                   // Decorating may have been stopped while the request was under
                                   // way; then there is no mode to go back to.
                                   if (c.active) c.set_mode("idle");
                                 }));
}

// Sends the held piece back by its id; the cell and rotation in the preview play no part. On
// failure the mode and ghost stay, so the piece remains selected.
void DecorController::put_away() {
  GameServices& s = _hud.services();
  AreaView* a = area.get();
  const FurnitureDefinition* d = piece_def();
  if (mode != "moving" || (d && d->fixed) || _busy || !a || !s.net || !s.scheduler) return;
  _busy = true;
  s.scheduler->spawn(send_action(Ref<DecorController>(this), s.net, "pickup",
                                 {{"room", a->key}, {"object", object_id}},
                                 [](DecorController& c, const Json& answer) {
                                   c._busy = false;
                                   if (!jbool(answer, "ok")) return;
                                   GameServices& sv = c._hud.services();
                                   if (sv.audio) sv.audio->sfx("ui_close");
                                   if (c.active) c.set_mode("idle");
                                 }));
}

// Only sends the partner a message. The piece stays held and unmoved, and the player still has to
// confirm the move.
void DecorController::ask_help() {
  GameServices& s = _hud.services();
  if (mode != "moving" || !s.partner) return;
  s.partner->send_coop("assist_request", {{"object", object_id}, {"item", item}});
  s.ui().info(fill("Asked %s to help.", {partner_name()}), "hand");
}

}  // namespace tw
