/*
 * Runs one animal in the world: it shows what the animal needs, picks somewhere to go and walks
 * there. A countdown in process triggers refresh and a new decision, which mostly just sets
 * _target; the frames in between move the animal towards it. Pets stay around the player, while
 * livestock keep to home_rect or, with roam set, wander the area. Being carried, chasing and
 * sleeping each take over from that walk.
 */
#include "animals/animal_node.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "animals/animal_art.hpp"
#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/defs/animal.hpp"
#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/label2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite.hpp"
#include "farming/farm_plots.hpp"
#include "farming/plot_node.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {
// The interface's plum; the world keeps its own copy rather than reach into the theme.
constexpr Color kPlum = Color::rgba8(0x2b, 0x1d, 0x2e);
constexpr float kBadgeShrinkAbove = 12.0f;
constexpr float kBadgeSmall = 0.75f;
constexpr int kTagDepth = 20;
}  // namespace

AnimalNode::AnimalNode(GameServices& services) : Interactable("Animal"), _s(services) {}

AnimalNode::~AnimalNode() = default;

float AnimalNode::speed_of(const std::string& species) {
  if (species == "chicken") return 18.0f;
  if (species == "fish") return 10.0f;
  if (species == "dog") return 34.0f;
  if (species == "cat") return 28.0f;
  return 9.0f;
}

void AnimalNode::free_unseen(std::map<std::string, Ref<AnimalNode>>& nodes, const std::set<std::string>& seen) {
  for (auto it = nodes.begin(); it != nodes.end();) {
    if (seen.count(it->first)) {
      ++it;
      continue;
    }
    if (AnimalNode* n = it->second.get()) n->queue_free();
    it = nodes.erase(it);
  }
}

double AnimalNode::now() const { return _s.clock ? _s.clock->now() : 0.0; }

AnimalStatus AnimalNode::status() const {
  return _s.data ? GameRules::animal_status(*_s.data, data, now()) : AnimalStatus{};
}

// The player found last time is reused while it is in the tree; otherwise the group is searched
// again. The result can be null, so callers must check it.
PlayerCharacter* AnimalNode::local_player() const {
  if (PlayerCharacter* p = _player.get(); p && p->is_inside_tree()) return p;
  _player.reset();
  if (!tree()) return nullptr;
  auto* p = dynamic_cast<PlayerCharacter*>(tree()->first_node_in_group(PlayerCharacter::GROUP));
  _player = p;
  return p;
}

// The definition and frame size come first because the badge, tag and shape are laid out from
// them. refresh runs last, as it needs the sprite and badge made here.
void AnimalNode::on_ready() {
  if (!rng) rng = std::make_shared<AnimalRandom>();
  const std::string sp = species();
  _def = _s.data ? _s.data->animals.find(sp) : nullptr;
  _pet = _def && _def->kind == "pet";
  _speed = speed_of(sp);
  set_name("Animal_" + id());
  if (_pet) add_to_group("pet_" + sp);

  const AnimalArt art = AnimalArt::load(sp);
  _frame_w = float(art.frame_w);
  _frame_h = float(art.frame_h);
  _sprite = add(AnimalArt::_frames(_s, art, "Look"));
  _sprite->anchor_bottom_center();
  highlight_target = Ref<CanvasItem>(_sprite);

  _badge = make_child<Sprite>("Badge");
  _badge->set_position({0.0f, -_frame_h - (_pet ? 18.0f : 8.0f)});
  _badge->hide();
  if (_pet) {
    _tag = make_child<Label2D>("NameTag");
    _tag->set_position({-40.0f, -_frame_h - 11.0f});
    _tag->set_box({0.0f, 0.0f, 80.0f, 10.0f});
    _tag->set_align(HAlign::Center);
    _tag->set_font_size(8);
    _tag->set_color(Color::white());
    _tag->set_outline(3, kPlum);
    _tag->set_z_index(kTagDepth);
  }
  setup_shape({_frame_w, _frame_h}, {0.0f, -_frame_h * 0.5f});
  reach = REACH;
  _target = position();
  refresh();
}

// One need is shown at a time, the first match winning: sick, product, thirst, hunger. A ready
// product with no item in the definition falls through to the later needs, and no match hides the
// badge.
void AnimalNode::refresh() {
  if (!_sprite) return;
  const AnimalStatus st = status();
  if (_tag) _tag->set_text(jstr(data, "name"));
  gfx::Texture pic;
  _badge_icon.clear();
  auto ui = [&](const char* name) {
    _badge_icon = name;
    if (_s.data) pic = EngineTextureSource::handle(_s.data->ui_icon(name));
  };
  auto item = [&](const std::string& id) {
    _badge_icon = "item:" + id;
    if (_s.data) pic = EngineTextureSource::handle(_s.data->icon(id));
  };
  if (st.sick) {
    ui("sick");
  } else if (st.product_ready && _def && !_def->product_item.empty()) {
    item(_def->product_item);
  } else if (st.can_water && st.thirsty) {
    ui("water_drop");
  } else if (st.hungry && _def && !_def->feed_items.empty()) {
    item(_def->feed_items.front());
  }
  _badge->set_texture(pic);
  _badge->set_visible(!_badge_icon.empty());
  const float s = float(pic.width) > kBadgeShrinkAbove ? kBadgeSmall : 1.0f;
  _badge->set_scale({s, s});
  _sprite->set_self_modulate(st.sick ? SICK_TINT : Color::white());
}

// Asking has a side effect: at night a player within WAKE_DISTANCE pushes _awake_until forward, so
// the animal stays awake for a while after the player leaves. By day or during a chase it returns
// before touching that time.
bool AnimalNode::asleep() const {
  if (!_s.clock || !_s.clock->is_night() || chase_target.alive()) return false;
  const double t = now();
  if (PlayerCharacter* p = local_player(); p && p->global_position().distance_to(global_position()) <= WAKE_DISTANCE)
    _awake_until = t + AWAKE_NEAR_SECONDS;
  return t > _awake_until;
}

void AnimalNode::play_first(std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (_sprite->has_animation(n)) {
      _sprite->play(n);
      return;
    }
}

// The order sets the priority: carried, then chasing, then asleep, then walking. A carried animal
// returns before the countdown, so it decides nothing until it is put down.
void AnimalNode::process(double dt) {
  if (!_sprite) return;
  if (PlayerCharacter* p = local_player(); p && !p->carrying_animal.empty() && p->carrying_animal == id()) {
    hide();
    return;
  }
  show();
  if (chase_target.alive()) {
    chase_step(dt);
    return;
  }
  chase_target.reset();

  _think -= dt;
  if (_think <= 0.0) {
    _think = rng->real(THINK_MIN, THINK_MAX) * (personality() == "sleepy" ? SLEEPY_THINK : 1.0);
    refresh();
    decide();
  }
  if (asleep()) {
    // Dropping the target stops the animal from resuming an old walk on waking, and cancels
    // whatever decide has just chosen for a pet.
    _target = position();
    play_first({"sleep", "idle"});
    return;
  }

  const Vec2 pos = position();
  const Vec2 to = _target - pos;
  const float len = to.length();
  if (len > ARRIVED) {
    const bool rush = _pet && len > PET_FAR;
    const float m = rush ? PET_RUSH : 1.0f;
    // The step is capped at the distance left, so it cannot overshoot. A chicken at 18 pixels a
    // second covers 0.3 pixels in a sixtieth of a second.
    const Vec2 next = pos + to * (std::min(len, _speed * m * float(dt)) / len);
    // Only a step from an open cell into a solid one is refused, so an animal already standing in
    // a solid cell can still walk out. Livestock without roam skip the test and are held by
    // home_rect alone.
    if ((_pet || roam) && area && !area->is_solid(AreaView::world_to_tile(pos)) &&
        area->is_solid(AreaView::world_to_tile(next))) {
      _target = pos;
      return;
    }
    set_position(next);
    _sprite->set_flip_h(to.x < 0.0f);
    if (rush && _sprite->has_animation("run")) _sprite->play("run");
    else _sprite->play("walk");
  } else if (_sprite->animation() == "walk" || _sprite->animation() == "run") {
    // Only the moving animations end here, so a peck or sleep picked by decide plays on until
    // something replaces it.
    _sprite->play("idle");
  }
}

// The caller has already checked that chase_target is alive. Unlike the normal walk, this one does
// not test for solid cells.
void AnimalNode::chase_step(double dt) {
  Node2D* t = chase_target.get();
  const Vec2 to = t->global_position() - global_position();
  const float len = to.length();
  if (len <= CHASE_CLOSE) return;
  set_position(position() + to * (std::min(len, _speed * CHASE_RUSH * float(dt)) / len));
  _sprite->set_flip_h(to.x < 0.0f);
  play_first({"run", "walk"});
}

void AnimalNode::sound(const std::string& name, double db) {
  if (_s.audio) _s.audio->sfx(name, 0.1, db);
}

void AnimalNode::decide() {
  if (_pet) decide_pet();
  else decide_livestock();
}

// One roll is compared against rising limits: a sleepy animal naps below 0.25, others peck or idle
// below 0.35, and higher rolls choose a place to walk.
void AnimalNode::decide_livestock() {
  if (asleep()) return;
  const double roll = rng->roll();
  const std::string mood = personality();
  const Vec2 pos = position();
  if (mood == "sleepy" && roll < 0.25 && _sprite->has_animation("sleep")) {
    _target = pos;
    _sprite->play("sleep");
    return;
  }
  PlayerCharacter* p = local_player();
  // Infinity fails the distance tests below, so p is used only when a player was found.
  const float d = p ? p->global_position().distance_to(global_position()) : std::numeric_limits<float>::infinity();
  if (roll < 0.35) {
    _target = pos;
    play_first({"peck", "idle"});
    if ((mood == "chatty" || mood == "dramatic") && rng->roll() < 0.4 && d <= 90.0f) sound(species(), -8.0);
    return;
  }
  Vec2 t;
  if (mood == "curious" && d <= 80.0f) {
    t = p->position();
  } else if (mood == "shy" && d <= 40.0f) {
    const Vec2 away = pos - p->position();
    // The gap is rescaled to 24 pixels: an offset of (3, 4) has length 5 and becomes (14.4, 19.2).
    // Standing exactly on the player gives no direction, so the animal stays.
    t = pos + (away.length() > 0.0f ? away * (24.0f / away.length()) : Vec2{});
  } else if (roam) {
    t = roam_target();
  } else {
    t = random_home_point();
  }
  if (roam) {
    t = clamp_to_area(t);
  } else {
    const Rect2& h = home_rect;
    // std::clamp needs an upper limit no lower than the lower one, so a negative size counts as
    // zero.
    t = {std::clamp(t.x, h.pos.x, h.pos.x + std::max(0.0f, h.size.x)),
         std::clamp(t.y, h.pos.y, h.pos.y + std::max(0.0f, h.size.y))};
  }
  _target = t;
}

// Beyond 90 pixels a pet always follows; between 28 and 90 it does so on a roll under 0.45.
// Otherwise it strolls below 0.75, and in the remaining quarter makes a sound three times in ten.
void AnimalNode::decide_pet() {
  PlayerCharacter* p = local_player();
  if (!p) return;
  const Vec2 pos = position();
  const Vec2 at = p->position();
  const float d = at.distance_to(pos);
  const double roll = rng->roll();
  Vec2 t = pos;
  if (d > 90.0f || (roll < 0.45 && d > 28.0f)) {
    t = at + Vec2{float(rng->real(-20.0, 20.0)), float(rng->real(6.0, 16.0))};
  } else if (roll < 0.75) {
    t = pos + Vec2{float(rng->real(-28.0, 28.0)), float(rng->real(-18.0, 18.0))};
  } else if (rng->roll() < 0.3) {
    sound(species() == "dog" ? "bark" : "meow", -10.0);
  }
  _target = clamp_to_area(t);
}

Vec2 AnimalNode::random_home_point() {
  const Rect2& h = home_rect;
  return {float(h.pos.x + rng->real(0.0, std::max(0.0f, h.size.x))),
          float(h.pos.y + rng->real(0.0, std::max(0.0f, h.size.y)))};
}

Vec2 AnimalNode::clamp_to_area(Vec2 p) const {
  if (!area) return p;
  const Rect2 b = area->bounds();
  const float x0 = b.pos.x + MARGIN_SIDE, x1 = std::max(x0, b.pos.x + b.size.x - MARGIN_SIDE);
  const float y0 = b.pos.y + MARGIN_TOP, y1 = std::max(y0, b.pos.y + b.size.y - MARGIN_BOTTOM);
  return {std::clamp(p.x, x0, x1), std::clamp(p.y, y0, y1)};
}

Vec2 AnimalNode::roam_target() {
  const Vec2 pos = position();
  if (!area) return pos;
  // An escaped animal heads for a planted plot seven times in ten, leaving out bare tilled soil
  // and orchard plots. With no such plot it wanders as usual.
  if (escaped && area->farm_view && rng->roll() < 0.7) {
    std::vector<PlotNode*> crops;
    for (PlotNode* plot : area->farm_view->plots())
      if (plot->state != "tilled" && !plot->orchard) crops.push_back(plot);
    if (!crops.empty()) {
      PlotNode* pick = crops[size_t(rng->whole(0, int64_t(crops.size()) - 1))];
      return pick->position() + Vec2{float(rng->real(-4.0, 4.0)), 2.0f};
    }
  }
  const Cell here = AreaView::world_to_tile(pos);
  const CellSet& reach = area->reachable();
  const CellSet exits = area->exit_cells();
  // Ten random cells nearby are tried, and exits are refused even when reachable. If all fail, the
  // animal stays put for this decision.
  for (int i = 0; i < 10; ++i) {
    const Cell c = here + Cell{rng->whole(-5, 5), rng->whole(-4, 4)};
    if (reach.contains(c) && !exits.contains(c))
      return AreaView::tile_to_world(c) + Vec2{float(rng->real(-4.0, 4.0)), float(rng->real(0.0, 4.0))};
  }
  return pos;
}

std::string AnimalNode::get_prompt() const {
  const std::string name = jstr(data, "name", "Friend");
  const AnimalStatus st = status();
  if (st.sick) return fill("%s is unwell: feed and water", {name});
  if (st.product_ready) return fill("Collect from %s", {name});
  if (st.can_water && st.thirsty) return fill("%s is thirsty", {name});
  if (st.can_feed) return fill("Feed %s", {name});
  if (asleep()) return fill("%s is sleeping", {name});
  if (_pet) return fill("Pet %s", {name});
  return fill("Say hi to %s", {name});
}

std::string AnimalNode::get_icon() const {
  // Sickness has no icon of its own here and falls through to the later tests.
  const AnimalStatus st = status();
  if (st.product_ready) return "basket";
  if (st.can_water && st.thirsty) return "water_drop";
  if (_pet) return "paw";
  return "heart";
}

void AnimalNode::interact(PlayerCharacter& player) {
  (void)player;
  _awake_until = now() + AWAKE_USED_SECONDS;
  Json args = Json::object();
  args["animal"] = id();
  _s.ui().open("animal", args);
}

}  // namespace tw
