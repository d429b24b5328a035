/*
 * Keeps one actor per pen or pond animal in step with the world's records and stages foxes beside
 * the pen at night. setup works out the pen and pond in pixels and connects to the world's and
 * clock's signals; changes then arrive through sync, which updates, creates and drops actors
 * before _update_fox looks at the last fox report. A chase begins either there or from the timer
 * in process. chase only places the fox; process later sets the dog on it and clears up once the
 * fox is gone.
 */
#include "animals/animal_pen.hpp"

#include <algorithm>
#include <set>

#include "animals/animal_node.hpp"
#include "animals/fox_visitor.hpp"
#include "core/clock.hpp"
#include "core/defs/animal.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/scene/scene_tree.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {

constexpr float T = float(AreaView::TILE);

bool four_numbers(const Json& v) {
  if (!v.is_array() || v.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (!v[i].is_number()) return false;
  return true;
}

Rect2 cells_to_pixels(int64_t x, int64_t y, int64_t w, int64_t h) {
  return {float(x) * T, float(y) * T, float(w) * T, float(h) * T};
}

// A side shorter than twice the inset ends at size 0, never negative: 10 wide with an inset of 8
// gives max(0, -6) = 0.
Rect2 shrunk(const Rect2& r, float by) {
  return {r.pos.x + by, r.pos.y + by, std::max(0.0f, r.size.x - 2 * by), std::max(0.0f, r.size.y - 2 * by)};
}

bool has_area(const Rect2& r) { return r.size.x > 0.0f && r.size.y > 0.0f; }

}  // namespace

AnimalPen::AnimalPen(GameServices& services) : Node("AnimalPen"), _s(services) {}

AnimalPen::~AnimalPen() = default;

AnimalNode* AnimalPen::node(const std::string& id) const {
  auto it = nodes.find(id);
  return it == nodes.end() ? nullptr : it->second.get();
}

void AnimalPen::setup(AreaView* area) {
  _area = area;
  const Json& pen = jget(area->def.raw, "pen_rect");
  rect = four_numbers(pen) ? cells_to_pixels(to_int(pen[0]), to_int(pen[1]), to_int(pen[2]), to_int(pen[3]))
                           : cells_to_pixels(0, 0, 1, 1);
  compute_pond();
  if (World* w = _s.world) {
    w->animals_changed.connect(_links, [this] { sync(); });
    w->features_changed.connect(_links, [this] { sync(); });
    // compute_pond must come first, as the move places animals by the new rect. sync alone would
    // not do, because it leaves the home_rect of existing actors as it was.
    w->buildings_moved.connect(_links, [this] {
      compute_pond();
      move_pond_animals();
      sync();
    });
  }
  if (Clock* c = _s.clock) c->phase_changed.connect(_links, [this](const std::string&) { _update_fox(); });
  _chase_timer = CHASE_EVERY;
  call_deferred([this] { sync(); });
}

// A pond among the feature structures wins, worked out with the current building positions;
// pond_rect is the fallback. With neither, the rect stays empty and sync shows no pond animals.
void AnimalPen::compute_pond() {
  pond = {};
  if (!_area) return;
  for (const Json& fs : jarr(_area->def.raw, "feature_structures")) {
    if (jstr(fs, "feature") != "pond") continue;
    const Rect r = GameRules::building_rect(fs, _s.world ? _s.world->building_pos() : Json::object());
    pond = cells_to_pixels(r.x, r.y, r.w, r.h);
    return;
  }
  const Json& pr = jget(_area->def.raw, "pond_rect");
  if (four_numbers(pr)) pond = cells_to_pixels(to_int(pr[0]), to_int(pr[1]), to_int(pr[2]), to_int(pr[3]));
}

// Koi already in the water go with the moved pond at once rather than float on the old spot.
void AnimalPen::move_pond_animals() {
  for (auto& [id, ref] : nodes) {
    AnimalNode* n = ref.get();
    if (!n || habitat(n->data) != "pond") continue;
    n->home_rect = shrunk(pond, POND_INSET);
    n->set_position(random_point(n->home_rect));
    n->_target = n->position();
  }
}

// A species without a definition counts as a pen animal, so it still gets an actor; kind "pet"
// wins over any habitat set in the definition.
std::string AnimalPen::habitat(const Json& animal) const {
  const AnimalDefinition* d = _s.data ? _s.data->animals.find(jstr(animal, "species", "chicken")) : nullptr;
  if (!d) return "pen";
  if (d->kind == "pet") return "pet";
  return d->habitat.empty() ? "pen" : d->habitat;
}

// A home at x 3, y 7 gives "3,7"; without a numeric home_x the key is "". sync compares it with
// the actor's stored key to notice that the home has changed.
std::string AnimalPen::home_key(const Json& animal) {
  const Json& x = jget(animal, "home_x");
  if (!x.is_number()) return "";
  return std::to_string(to_int(x)) + "," + std::to_string(jint(animal, "home_y", 0));
}

// Without a fence, or once escaped, an animal roams. Behind a fence, one with no home cell stays
// in, and one with a home roams only if that cell lies outside the pen.
bool AnimalPen::roams(const Json& animal) const {
  const World* w = _s.world;
  if (!(w && w->has_feature("fence")) || jbool(animal, "escaped")) return true;
  if (!jget(animal, "home_x").is_number()) return false;
  const Cell home{to_int(jget(animal, "home_x")), jint(animal, "home_y", 0)};
  return !(_area && GameRules::in_pen(_area->def.raw, home));
}

Vec2 AnimalPen::random_point(const Rect2& r) {
  return {float(r.pos.x + rng->real(0.0, r.size.x)), float(r.pos.y + rng->real(0.0, r.size.y))};
}

Vec2 AnimalPen::start_position(const Json& animal, const Rect2& home) {
  if (jget(animal, "home_x").is_number())
    return AreaView::tile_to_world({to_int(jget(animal, "home_x")), jint(animal, "home_y", 0)}) + Vec2{0.0f, 4.0f};
  return {float(home.pos.x + rng->real(2.0, home.size.x - 2.0)), float(home.pos.y + rng->real(4.0, home.size.y))};
}

Vec2 AnimalPen::outside_gate() const {
  // Default gate: a pen starting at cell (10, 5) gives (9, 7), one column left of the pen and two
  // rows down. The return steps one more cell left, to (8, 7).
  Cell gate{int64_t(rect.pos.x / T) - 1, int64_t(rect.pos.y / T) + 2};
  const Json& given = jget(jobj(_area ? _area->def.raw : Json::object(), "feature_anchors"), "fence_gate");
  if (given.is_array() && given.size() >= 2 && given[0].is_number() && given[1].is_number())
    gate = {to_int(given[0]), to_int(given[1])};
  return AreaView::tile_to_world(gate + Cell{-1, 0}) + Vec2{0.0f, 4.0f};
}

void AnimalPen::sync() {
  if (!_area || !_s.world) return;
  const World& w = *_s.world;
  const bool pond_open = has_area(pond) && w.has_feature("pond");
  std::set<std::string> seen;
  for (const Json& a : w.animals()) {
    const std::string where = habitat(a);
    if (where == "pet" || (where == "pond" && !pond_open)) continue;
    const std::string id = jstr(a, "id");
    // Animals of a closed pond were skipped above and so stay out of seen, which lets free_unseen
    // drop their actors. Of several records sharing an id, only the first counts.
    if (!seen.insert(id).second) continue;
    const bool roam = where == "pen" && roams(a);
    const bool esc = jbool(a, "escaped");
    const std::string key = home_key(a);
    if (AnimalNode* n = node(id)) {
      n->data = a;
      n->roam = roam;
      // Only the change to escaped moves the actor; testing esc alone would put it back at the
      // gate on each sync while it wanders.
      if (esc && !n->escaped) {
        n->set_position(outside_gate());
        n->_target = n->position();
      }
      n->escaped = esc;
      if (key != n->home_key) {
        n->home_key = key;
        n->set_position(where == "pond" ? random_point(n->home_rect) : start_position(a, n->home_rect));
        n->_target = n->position();
      }
      n->refresh();
      continue;
    }
    auto made = std::make_unique<AnimalNode>(_s);
    AnimalNode* n = made.get();
    n->data = a;
    n->area = _area;
    n->home_rect = where == "pond" ? shrunk(pond, POND_INSET) : shrunk(rect, PEN_INSET);
    n->roam = roam;
    n->escaped = esc;
    n->home_key = key;
    n->rng = rng->child();
    Vec2 at = where == "pond" ? random_point(n->home_rect) : start_position(a, n->home_rect);
    if (esc) at = outside_gate() + Vec2{float(rng->real(-40.0, 0.0)), float(rng->real(-20.0, 20.0))};
    n->set_position(at);
    if (where == "pond") {
      // On the water, beneath the sorted layer.
      n->set_z_index(POND_DEPTH);
      _area->add(std::move(made));
    } else {
      _area->entities->add(std::move(made));
    }
    nodes[id] = n;
  }
  AnimalNode::free_unseen(nodes, seen);
  _update_fox();
}

bool AnimalPen::hens() const {
  if (!_s.world) return false;
  for (const Json& a : _s.world->animals())
    if (jstr(a, "species", "chicken") == "chicken") return true;
  return false;
}

bool AnimalPen::raid_showing() const {
  const World* w = _s.world;
  return w && _s.clock && w->fox_recent() && jstr(w->fox_last(), "outcome") == "raid" && _s.clock->is_night() &&
         hens();
}

// The path must be set before add, because the fox's on_ready takes path_from as its position.
// Callers check _area first.
FoxVisitor* AnimalPen::add_fox(Vec2 from, Vec2 to) {
  auto f = std::make_unique<FoxVisitor>(_s);
  f->path_from = from;
  f->path_to = to;
  return _area->entities->add(std::move(f));
}

void AnimalPen::_update_fox() {
  if (!_area) return;
  const bool raid = raid_showing();
  if (raid && !fox.alive()) {
    fox = add_fox(rect.pos + Vec2{rect.size.x + 24.0f, rect.size.y * 0.5f},
                  rect.pos + Vec2{rect.size.x + 6.0f, rect.size.y * 0.3f});
  } else if (!raid && fox.alive()) {
    fox->queue_free();
    fox.reset();
  }
  const World* w = _s.world;
  if (!w || !_s.clock || !_s.clock->is_night() || !w->fox_recent()) return;
  const Json& report = w->fox_last();
  if (jstr(report, "outcome") != "chased") return;
  const int64_t day = jint(report, "day", -1);
  if (day == last_replayed_day) return;
  // Marked before the roll in chase, so a day's report gets one try: a roll of 0.9 against 0.8
  // starts nothing, and later calls for that day return above.
  last_replayed_day = day;
  chase(REPLAY_CHANCE);
}

AnimalNode* AnimalPen::dog() const {
  if (!tree() || !_area) return nullptr;
  for (Node* n : tree()->nodes_in_group("pet_dog"))
    if (_area->is_ancestor_of(n))
      if (auto* d = dynamic_cast<AnimalNode*>(n)) return d;
  return nullptr;
}

void AnimalPen::chase(double chance) {
  if (!_area || !_s.clock || !_s.clock->is_night() || !hens() || fox.alive() || chase_fox.alive()) return;
  AnimalNode* d = dog();
  if (!d || rng->roll() > chance) return;
  if (d->status().sick) return;
  chase_fox = add_fox(rect.pos + Vec2{rect.size.x + 30.0f, rect.size.y * 0.6f},
                      rect.pos + Vec2{rect.size.x + 4.0f, rect.size.y * 0.5f});
  _chase_dog = d;
  _chase_delay = CHASE_DELAY;
  _chasing = true;
}

void AnimalPen::process(double dt) {
  _chase_timer -= dt;
  if (_chase_timer <= 0.0) {
    // Adding keeps the overshoot: at -0.02 the next wait is 44.98, so the rolls don't drift later.
    _chase_timer += CHASE_EVERY;
    chase(AMBIENT_CHANCE);
  }
  if (!_chasing) return;
  // The delay counts down from 2.5, and this block runs for the last time when it drops below
  // zero, so the flight starts once. After that the chase only waits for the fox to vanish.
  if (_chase_delay >= 0.0) {
    _chase_delay -= dt;
    FoxVisitor* f = chase_fox.get();
    if (_chase_delay < 0.0 && f && _area) {
      // The point lies 40 pixels past the right edge, well beyond the fox's GONE_WITHIN of 4, so
      // it has left the area before it frees itself.
      const Vec2 away{float(_area->width() * AreaView::TILE) + 40.0f,
                      f->position().y + float(rng->real(-20.0, 20.0))};
      // Without the dog there is no chase, but the fox must not pace there for good.
      if (AnimalNode* d = _chase_dog.get()) {
        if (_s.audio) _s.audio->sfx("bark", 0.1);
        d->chase_target = Ref<Node2D>(f);
        f->flee(away);
        if (_s.audio) _s.audio->sfx("fox", 0.1, -6.0);
      } else {
        f->flee(away);
      }
    }
  }
  // The fox removes itself through queue_free, so it may still exist but be queued; either state
  // ends the chase. The dog's target is cleared too, so it stops running after a fox that has
  // gone.
  if (!chase_fox.alive() || chase_fox->is_queued_for_deletion()) {
    if (AnimalNode* d = _chase_dog.get()) d->chase_target.reset();
    chase_fox.reset();
    _chase_dog.reset();
    _chasing = false;
    _chase_delay = -1.0;
  }
}

}  // namespace tw
