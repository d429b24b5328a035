/*
 * Builds what stands on an area from its JSON definition and the world's state, then follows world
 * and clock signals. setup() makes the fixed pieces once, while rebuild_features() removes and
 * remakes whatever depends on built features. Both kinds note repairable sprites in _repairs,
 * which storm_look() walks to swap pictures and scaffolds. Nodes replaced here are detached at
 * once but stay alive in a deferred call, so code still running on them keeps a valid object. Pets
 * are matched to the animal list by id.
 */
#include "world/area_dressing.hpp"

#include <filesystem>
#include <set>

#include "animals/animal_node.hpp"
#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/defs/animal.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/rules/game_rules.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/engine_textures.hpp"
#include "engine/physics/physics.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite.hpp"
#include "engine/scene/tile_layer.hpp"
#include "house/furniture_node.hpp"
#include "world/area_view.hpp"
#include "world/board_interactable.hpp"
#include "world/butterfly.hpp"
#include "world/fence_gate.hpp"
#include "world/game_services.hpp"
#include "world/tile_factory.hpp"

namespace tw {

namespace {

constexpr float T = float(AreaView::TILE);
constexpr Color kGlowTint{1.0f, 0.85f, 0.55f, 0.55f};
constexpr float kWildlifeInset = 24.0f;
constexpr int kButterflies = 3;

// Anything but an array starting with four numbers gives a default rect; callers use a rect only
// if its w and h are above zero.
Rect2i rect_of(const Json& v) {
  if (!v.is_array() || v.size() < 4) return {};
  for (size_t i = 0; i < 4; ++i)
    if (!v[i].is_number()) return {};
  return {to_int(v[0]), to_int(v[1]), to_int(v[2]), to_int(v[3])};
}

// On bad input this returns false and leaves out untouched.
bool cell_of(const Json& v, Cell& out) {
  if (!v.is_array() || v.size() < 2 || !v[0].is_number() || !v[1].is_number()) return false;
  out = {to_int(v[0]), to_int(v[1])};
  return true;
}

}  // namespace

AreaDressing::AreaDressing(AreaView& area, GameServices& services) : _a(area), _s(services) {}

AreaDressing::~AreaDressing() = default;

Sprite* AreaDressing::house() const { return _house.get(); }
FenceGate* AreaDressing::gate() const { return _gate.get(); }

std::string AreaDressing::picture_path(const std::string& name) { return "assets/sprites/structures/" + name + ".png"; }

bool AreaDressing::picture_exists(const std::string& name) {
  // With an error_code, a failed file lookup counts as a missing picture instead of throwing.
  std::error_code ec;
  return !name.empty() && std::filesystem::exists(res_path(picture_path(name)), ec);
}

void AreaDressing::set_picture(Sprite* sp, const std::string& name) {
  sp->set_texture(_s.data ? EngineTextureSource::handle(_s.data->tex(picture_path(name))) : gfx::Texture{});
}

Sprite* AreaDressing::picture(Node* into, const std::string& name, const std::string& node_name) {
  auto* sp = into->make_child<Sprite>(node_name);
  set_picture(sp, name);
  return sp;
}

// Structures come before the feature build because build_house_variant() needs _house and
// storm_look() needs the _repairs entries made there.
void AreaDressing::setup() {
  build_structures();
  build_boards();
  build_exits();
  rebuild_features();
  build_wildlife();
  update_glow_visibility();

  if (World* w = _s.world) {
    // Both signals rebuild every feature piece, since a moved building changes its sprite, solid
    // body, board and blocked cells together.
    auto features = [this] { rebuild_features(); };
    w->features_changed.connect(_links, features);
    w->buildings_moved.connect(_links, features);
    w->damage_changed.connect(_links, [this] { storm_look(); });
    w->animals_changed.connect(_links, [this] { sync_pets(); });
  }
  // A new pet starts beside the player only if the player is already under this area, so the first
  // pass runs late; otherwise it would start from the default spawn.
  _a.call_deferred([this] { sync_pets(); });
  if (Clock* c = _s.clock) c->phase_changed.connect(_links, [this](const std::string&) { update_glow_visibility(); });
}

void AreaDressing::build_structures() {
  const Json repairs = _s.data ? _s.data->cfg({"storms", "repairs"}, Json::object()) : Json::object();
  for (const Json& st : jarr(_a.def.raw, "structures")) {
    const std::string name = jstr(st, "sprite");
    const int64_t x = jint(st, "x", 0), y = jint(st, "y", 0), h = jint(st, "h", 1);
    Sprite* sp = picture(_a.entities, name, "Structure_" + name);
    // The sprite hangs from its foot: with y 4 and h 2 the bottom edge lies at 6 tiles, the lower
    // side of row 5.
    sp->set_position({float(x) * T, float(y + h) * T});
    sp->anchor_bottom_left();
    // Structures are keyed by sprite name here, feature buildings by feature name later; the same
    // key is used to ask the world about damage.
    if (repairs.is_object() && repairs.contains(name)) _repairs[name] = {Ref<Sprite>(sp), name};
    if (name == "house_exterior") {
      _house = sp;
      _house_cell = {x, y};
      _house_h = h;
    }
    // The solid rect is taken in area tiles as it stands; x and y are not added to it.
    if (st.contains("solid")) {
      const Rect2i r = rect_of(jget(st, "solid"));
      if (r.w > 0 && r.h > 0) _a.add_blocker_rect(r);
    }
    if (name == "lamp_post") add_glow({float(x) * T + 8.0f, float(y) * T + 6.0f}, LAMP_GLOW, false);
  }
  for (const Json& d : jarr(_a.def.raw, "decor")) {
    const std::string name = jstr(d, "sprite");
    Sprite* sp = picture(_a.decor, name, "Decor_" + name);
    sp->set_centered(false);
    sp->set_position({float(jint(d, "x", 0)) * T, float(jint(d, "y", 0)) * T});
  }
}

// The caller must still place the board and give it a shape. Only boards that are also put in
// _feature_nodes go away on a rebuild.
BoardInteractable* AreaDressing::board(const std::string& action, const std::string& target, const std::string& label) {
  auto* b = _a.entities->make_child<BoardInteractable>(_s, "Board_" + (action.empty() ? std::string("none") : action));
  b->action = action;
  b->target = target;
  b->label_text = label;
  return b;
}

void AreaDressing::build_boards() {
  for (const Json& e : jarr(_a.def.raw, "interactables")) {
    const int64_t x = jint(e, "x", 0), y = jint(e, "y", 0), w = std::max<int64_t>(1, jint(e, "w", 1));
    BoardInteractable* b = board(jstr(e, "action"), jstr(e, "target"), jstr(e, "label"));
    // With 16-pixel tiles, w * 8 is half the width, so the board sits at the middle of its tiles,
    // 2 pixels above their lower edge.
    b->set_position({float(x) * T + float(w) * 8.0f, float(y + 1) * T - 2.0f});
    b->setup_shape({float(w) * T, T}, {0.0f, -8.0f});
    const std::string name = jstr(e, "sprite");
    if (name.empty()) continue;
    // A signpost on the origin cell of a structure gets no picture, highlight or blocker of its
    // own, only the usable board; any blocking is then up to the structure's solid rect.
    bool drawn_by_structure = false;
    if (name == "signpost")
      for (const Json& st : jarr(_a.def.raw, "structures"))
        if (jint(st, "x", 0) == x && jint(st, "y", 0) == y) drawn_by_structure = true;
    if (drawn_by_structure) continue;
    Sprite* sp = picture(b, name, "Picture");
    // The 2 pixels down cancel the board's 2 pixels up, so the picture's foot rests on the tile's
    // lower edge.
    sp->set_position({0.0f, 2.0f});
    sp->anchor_bottom_center();
    b->highlight_target = Ref<CanvasItem>(sp);
    if (name != "counter_sign") _a.add_blocker_rect({x, y, w, 1});
  }
}

std::string AreaDressing::area_label(const std::string& id) {
  if (const AreaDefinition* d = _s.data ? _s.data->area(id) : nullptr) return ascii_lower(d->name);
  // A locked exit into an area the data lacks still speaks, by the area's id.
  log::warn("Area " + _a.key + ": an exit leads to the undefined area " + id);
  return id;
}

// Each exit with a usable rect gets a detector, and a locked one also gets a doorway board. A
// required feature takes precedence over a required unlock, and its board is made whether or not
// the feature is built. With no world, an unlock counts as missing.
void AreaDressing::build_exits() {
  const World* w = _s.world;
  for (const Json& exit : _a.def.exits()) {
    const Rect2i r = rect_of(jget(exit, "rect"));
    if (r.w <= 0 || r.h <= 0) continue;
    const Vec2 size{float(r.w) * T, float(r.h) * T};
    const Vec2 centre{float(r.x) * T + size.x * 0.5f, float(r.y) * T + size.y * 0.5f};
    auto* detector = _a.make_child<Area>("Exit_" + jstr(exit, "to"));
    detector->set_rect_shape(size, centre);
    // On no layer itself, the detector cannot be hit or found by others; it only watches for
    // bodies on layer 3.
    detector->set_collision_layer(0);
    detector->set_collision_mask(layer_bit(3));
    detector->set_monitoring(true);
    AreaView* view = &_a;
    // The exit record is captured by value, so the handler does not depend on the loop's variable.
    // The group test ignores other bodies on the watched layer.
    detector->body_entered.connect(_links, [view, exit](CollisionObject* body) {
      if (body && body->is_in_group("local_player")) view->exit_entered.emit(exit);
    });

    const std::string feature = jstr(exit, "requires_feature");
    const std::string unlock = jstr(exit, "requires_unlock");
    BoardInteractable* b = nullptr;
    if (!feature.empty()) {
      b = board("needs_feature", feature, area_label(jstr(exit, "to")));
    } else if (!unlock.empty() && !(w && w->has_unlock(unlock))) {
      b = board("unlock_door", unlock, area_label(jstr(exit, "to")));
    }
    if (!b) continue;
    b->set_position(centre);
    // The board reaches 6 pixels past the exit on every side.
    b->setup_shape(size + Vec2{12.0f, 12.0f});
  }
}

void AreaDressing::rebuild_features() {
  // Out of the world at once; freed at the end of the frame (a use may be running).
  std::vector<std::shared_ptr<Node>> gone;
  // Holds bare addresses for comparison only; they stay unique because gone keeps the nodes alive
  // meanwhile.
  std::set<const Node*> gone_set;
  for (Ref<Node>& r : _feature_nodes)
    if (Node* n = r.get(); n && n->parent()) {
      gone_set.insert(n);
      gone.emplace_back(n->parent()->remove_child(n).release());
    }
  _feature_nodes.clear();
  _gate.reset();
  // Only entries whose sprite was just removed are dropped. Those of fixed structures must stay,
  // because build_structures() does not run again to restore them.
  for (auto it = _repairs.begin(); it != _repairs.end();)
    it = gone_set.count(it->second.sprite.get()) ? _repairs.erase(it) : std::next(it);
  if (!gone.empty()) {
    // The empty lambda does its work by its capture: it owns the nodes until the queue lets go of
    // it. Without a tree they are freed when this method returns.
    if (SceneTree* t = _a.tree()) t->call_deferred([gone] {});
  }
  _a.features->clear();
  _a.feature_cells.clear();

  build_feature_buildings();
  build_house_variant();
  build_anchors();
  // Comes after the builders have refilled feature_cells, so navigation worked out afterwards sees
  // the new obstacles.
  _a.invalidate_nav();
  // Must be last: the new sprites and the house have just been given their undamaged pictures.
  storm_look();
}

void AreaDressing::build_feature_buildings() {
  const World* w = _s.world;
  if (!w) return;
  const Json repairs = _s.data ? _s.data->cfg({"storms", "repairs"}, Json::object()) : Json::object();
  const Json& pos = w->building_pos();
  for (const Json& fs : jarr(_a.def.raw, "feature_structures")) {
    const std::string feature = jstr(fs, "feature");
    if (feature.empty() || !w->has_feature(feature)) continue;
    // The origin takes the world's building positions into account, so a moved building's picture,
    // body and board all shift together.
    const Cell o = GameRules::building_origin(fs, pos);
    const int64_t bw = std::max<int64_t>(1, jint(fs, "w", 1)), bh = std::max<int64_t>(1, jint(fs, "h", 1));
    const std::string name = jstr(fs, "sprite");
    // The pond is parented to the area itself at its own depth, not put among the entities.
    const bool pond = feature == "pond";
    Sprite* sp = picture(pond ? static_cast<Node*>(&_a) : _a.entities, name, "Feature_" + name);
    if (pond) sp->set_z_index(AreaView::DEPTH_POND);
    sp->set_position({float(o.x) * T, float(o.y + bh) * T});
    sp->anchor_bottom_left();
    _feature_nodes.emplace_back(sp);
    if (repairs.is_object() && repairs.contains(feature)) _repairs[feature] = {Ref<Sprite>(sp), name};

    if (fs.contains("solid")) {
      const Rect r = GameRules::building_rect(fs, pos);
      if (r.w > 0 && r.h > 0) {
        // A body of its own, tracked in _feature_nodes, can be taken away at the next rebuild
        // along with the picture.
        auto* box = _a.make_child<StaticBody>("FeatureSolid_" + feature);
        // The shape is placed by its centre: a rect at 4,2 sized 3 by 2 is centred on tile
        // coordinates 5.5,3.
        box->set_rect_shape({float(r.w) * T, float(r.h) * T},
                            {(float(r.x) + float(r.w) * 0.5f) * T, (float(r.y) + float(r.h) * 0.5f) * T});
        box->set_collision_layer(layer_bit(1));
        box->set_collision_mask(0);
        _feature_nodes.emplace_back(box);
        // The end is exclusive: x 4 with w 3 marks columns 4, 5 and 6.
        for (int64_t y = r.y; y < r.y + r.h; ++y)
          for (int64_t x = r.x; x < r.x + r.w; ++x) _a.feature_cells.insert({x, y});
      }
    }
    const Json& it = jget(fs, "interactable");
    if (it.is_object()) {
      BoardInteractable* b = board(jstr(it, "action"), jstr(it, "target"), jstr(it, "label"));
      b->set_position({float(o.x) * T + float(bw) * 8.0f, float(o.y + bh) * T + 4.0f});
      b->setup_shape({float(bw) * T, T}, {0.0f, -8.0f});
      b->highlight_target = Ref<CanvasItem>(sp);
      _feature_nodes.emplace_back(b);
    }
  }
}

std::string AreaDressing::house_picture() const {
  const World* w = _s.world;
  const bool upstairs = w && w->has_feature("second_floor");
  const bool balcony = w && w->has_feature("balcony");
  // With both features built the key is "second_floor+balcony", not one of the two; a variant
  // without a picture falls back to the plain exterior.
  const std::string key = upstairs && balcony ? "second_floor+balcony" : upstairs ? "second_floor" : balcony ? "balcony" : "";
  const std::string pic = jstr(jobj(_a.def.raw, "house_variants"), key);
  return pic.empty() ? "house_exterior" : pic;
}

void AreaDressing::build_house_variant() {
  Sprite* h = _house.get();
  if (!h) return;
  set_picture(h, house_picture());
  h->set_name("Structure_" + house_picture());
  h->set_position({float(_house_cell.x) * T, float(_house_cell.y + _house_h) * T});
  // Position and anchor are set again after the picture, so the foot stays on the same line if the
  // variant has another size.
  h->anchor_bottom_left();
}

void AreaDressing::build_anchors() {
  const Json& anchors = jget(_a.def.raw, "feature_anchors");
  const World* w = _s.world;
  if (!anchors.is_object() || !w) return;

  const Rect2i fence = rect_of(jget(anchors, "fence"));
  if (w->has_feature("fence") && anchors.contains("fence") && fence.w > 0 && fence.h > 0) {
    // The ring runs just outside the fenced rect: 10,5 sized 4 by 3 gives x 9 to 14 and y 4 to 8,
    // with the default gate in the west side at 9,6.
    const int64_t x0 = fence.x - 1, y0 = fence.y - 1, x1 = fence.x + fence.w, y1 = fence.y + fence.h;
    Cell gate{x0, (y0 + y1) / 2};
    Cell given;
    if (cell_of(jget(anchors, "fence_gate"), given)) gate = given;
    const TileFactory* tiles = _s.tiles;
    auto put = [&](Cell c, const char* tile) {
      // The gate's cell gets neither tile nor blocked mark, leaving the gap that FenceGate fills;
      // cells off the grid are skipped.
      if (c == gate || !_a.in_grid(c)) return;
      _a.features->set_cell(c, TileFactory::SOURCE_SOLID, tiles ? tiles->coords(tile) : Cell{});
      _a.feature_cells.insert(c);
    };
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y : {y0, y1}) put({x, y}, (x == x0 || x == x1) ? "fence_post" : "fence_h");
    // Starts and stops one short, so the corner posts set by the loop above are not overwritten.
    for (int64_t y = y0 + 1; y < y1; ++y)
      for (int64_t x : {x0, x1}) put({x, y}, "fence_v");
    auto* g = _a.entities->make_child<FenceGate>(_s, &_a, gate);
    _gate = g;
    _feature_nodes.emplace_back(g);
  }
  Cell picnic;
  if (w->has_feature("picnic_corner") && cell_of(jget(anchors, "picnic_corner"), picnic)) {
    auto* blanket = _a.floor_items->make_child<FurnitureNode>(_s);
    // The blanket is made from a record written here with a fixed id, not from the world's
    // furniture.
    blanket->setup({{"id", "feature_picnic"}, {"type", "picnic_blanket"}, {"x", picnic.x}, {"y", picnic.y}, {"rot", 0}},
                   &_a);
    _feature_nodes.emplace_back(blanket);
  }
  if (w->has_feature("flower_garden")) {
    for (const Json& at : jarr(anchors, "flower_garden")) {
      Cell c;
      // A malformed entry is skipped alone; the other patches still appear.
      if (!cell_of(at, c)) continue;
      Sprite* sp = picture(_a.entities, "flower_patch", "FlowerPatch");
      sp->set_position({float(c.x) * T, float(c.y + 1) * T});
      sp->anchor_bottom_left();
      _feature_nodes.emplace_back(sp);
    }
  }
}

// Safe to repeat: each call sets picture and scaffold from the current records, whatever was shown
// before. Entries whose sprite is gone or detached are erased on the way, so the iterator moves on
// by hand.
void AreaDressing::storm_look() {
  const World* w = _s.world;
  for (auto it = _repairs.begin(); it != _repairs.end();) {
    Sprite* sp = it->second.sprite.get();
    if (!sp || !sp->parent()) {
      it = _repairs.erase(it);
      continue;
    }
    const std::string& id = it->first;
    const std::string& pic = it->second.picture;
    const bool damaged = w && w->building_damaged(id);
    const bool repairing = damaged && w->repair_until(id) > 0;
    // A damaged building with no "_damaged" picture keeps its usual one.
    set_picture(sp, damaged && picture_exists(pic + "_damaged") ? pic + "_damaged" : pic);
    sp->anchor_bottom_left();
    Node* scaffold = sp->find_child("Scaffold", false);
    if (repairing && !scaffold) {
      Sprite* sc = picture(sp, "repair_scaffold", "Scaffold");
      // Lines up the right edges with an overhang: a 96-pixel picture and a 40-pixel scaffold give
      // x 62, so the scaffold ends at 102, 6 pixels past the picture.
      sc->set_position({sp->frame_size().x + SCAFFOLD_OVERHANG.x - sc->frame_size().x, 0.0f});
      sc->anchor_bottom_left();
    } else if (!repairing && scaffold) {
      // Detaching now means the next call no longer finds the scaffold by name, even before it is
      // freed.
      std::shared_ptr<Node> gone(sp->remove_child(scaffold).release());
      if (SceneTree* t = _a.tree()) t->call_deferred([gone] {});
    }
    ++it;
  }
}

// Strength sets the size of the glow, not its brightness: 1.2 draws the picture at 1.2 times its
// size.
void AreaDressing::add_glow(Vec2 point, float strength, bool dynamic) {
  auto* sp = _a.glows->make_child<Sprite>(dynamic ? "DynamicGlow" : "Glow");
  sp->set_texture(_s.data ? EngineTextureSource::handle(_s.data->tex("assets/sprites/fx/light_glow.png")) : gfx::Texture{});
  sp->set_position(point);
  sp->set_scale({strength, strength});
  sp->set_blend_mode(BlendMode::Additive);
  sp->set_modulate(kGlowTint);
  _glows.push_back({Ref<Sprite>(sp), dynamic});
}

void AreaDressing::add_dynamic_glow(Vec2 point, float strength) {
  add_glow(point, strength, true);
  update_glow_visibility();
}

void AreaDressing::clear_dynamic_glows() {
  // Fixed glows are carried over, and entries whose sprite no longer exists are dropped too.
  std::vector<Glow> kept;
  for (Glow& g : _glows) {
    Sprite* sp = g.sprite.get();
    if (!sp) continue;
    if (g.dynamic) {
      std::shared_ptr<Node> gone(sp->parent()->remove_child(sp).release());
      if (SceneTree* t = _a.tree()) t->call_deferred([gone] {});
      continue;
    }
    kept.push_back(g);
  }
  _glows = std::move(kept);
}

void AreaDressing::update_glow_visibility() {
  const Clock* c = _s.clock;
  const bool on = c && (c->is_night() || c->game_time().phase == "evening");
  // Switches the parent node, so glows added later follow the same state. Without a clock they
  // stay hidden.
  _a.glows->set_visible(on);
}

void AreaDressing::build_wildlife() {
  if (_a.is_indoor() || !_s.data || !_s.clock) return;
  const SeasonDefinition* season = _s.data->seasons.find(_s.clock->season());
  if (!season) return;
  bool butterflies = false;
  for (const std::string& w : season->wildlife) butterflies |= w == "butterfly";
  if (!butterflies) return;
  const Rect2 b = _a.bounds();
  // Bounds of 320 by 200 at 0,0 leave a roaming area of 272 by 152 at 24,24; a side shorter than
  // 48 pixels shrinks to zero, not below.
  const Rect2 roam{b.pos.x + kWildlifeInset, b.pos.y + kWildlifeInset, std::max(0.0f, b.size.x - 2 * kWildlifeInset),
                   std::max(0.0f, b.size.y - 2 * kWildlifeInset)};
  for (int i = 0; i < kButterflies; ++i) {
    auto fly = std::make_unique<Butterfly>(_s);
    fly->area_rect = roam;
    _a.entities->add_child(std::move(fly));
  }
}

// Pets already here get fresh data and keep their place; only new ids make a node. Called again on
// every animal change, so it must not add a pet twice.
void AreaDressing::sync_pets() {
  const World* w = _s.world;
  if (!w || !_s.data || _a.is_indoor()) return;
  std::set<std::string> seen;
  for (const Json& animal : w->animals()) {
    const AnimalDefinition* d = _s.data->animals.find(jstr(animal, "species", "chicken"));
    if (!d || d->kind != "pet") continue;
    const std::string id = jstr(animal, "id");
    // For a repeated id the first record wins.
    if (!seen.insert(id).second) continue;
    if (AnimalNode* n = _pets.count(id) ? _pets[id].get() : nullptr) {
      n->data = animal;
      n->refresh();
      continue;
    }
    Vec2 base = AreaView::tile_to_world(Cell(_a.def.spawn("default")));
    if (SceneTree* t = _a.tree())
      if (auto* p = dynamic_cast<PlayerCharacter*>(t->first_node_in_group(PlayerCharacter::GROUP));
          p && _a.is_ancestor_of(p))
        base = p->position();
    // Up to 18 pixels to either side and 8 to 14 below the base. If that tile is solid, the pet
    // starts on the base point itself.
    Vec2 at = base + Vec2{float(pet_rng->real(-18.0, 18.0)), float(pet_rng->real(8.0, 14.0))};
    if (_a.is_solid(AreaView::world_to_tile(at))) at = base;
    auto pet = std::make_unique<AnimalNode>(_s);
    pet->data = animal;
    pet->area = &_a;
    // Each new pet takes two draws and a child generator from pet_rng, so for one seed the results
    // depend on the order of the animal list.
    pet->rng = pet_rng->child();
    pet->set_position(at);
    _pets[id] = _a.entities->add(std::move(pet));
  }
  // seen holds the ids of all listed pets, so those left over in _pets are the ones no longer in
  // the world.
  AnimalNode::free_unseen(_pets, seen);
}

}  // namespace tw
