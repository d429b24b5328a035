/*
 * Turns input into movement, one physics step at a time. Keys or the stick come first, then the
 * partner's hand, then the next waypoint of a path; the result sets velocity, and from that facing
 * and animation. walk_to fills the path and its target, and the step uses the target when the last
 * waypoint is reached. A rest ends the step early, and a lock holds the player still without
 * losing the path. The same step runs the timers for the stuck check and the focus scan, and does
 * nothing until enter_area has set an area.
 */
#include "characters/player_character.hpp"

#include <algorithm>
#include <cmath>

#include "characters/emote_bubble.hpp"
#include "characters/layered_character.hpp"
#include "characters/thought_bubble.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/input/input.hpp"
#include "engine/path/grid_astar.hpp"
#include "engine/scene/scene_tree.hpp"
#include "multiplayer/partner.hpp"
#include "world/area_view.hpp"
#include "world/fx.hpp"
#include "world/game_services.hpp"
#include "world/interactable.hpp"

namespace tw {

namespace {

// Where the focus scan looks from, by facing: a little ahead of the feet.
Vec2 probe_offset(const std::string& facing) {
  if (facing == "up") return {0.0f, -10.0f};
  if (facing == "left") return {-8.0f, -2.0f};
  if (facing == "right") return {8.0f, -2.0f};
  return {0.0f, 6.0f};
}

// Waypoints stand a little below a cell's centre, where the feet look right on the tile.
constexpr Vec2 kFeet{0.0f, 4.0f};

}  // namespace

PlayerCharacter::PlayerCharacter(GameServices& services) : CharacterBody("Player"), _s(services) {
  add_to_group(GROUP);
  // The node's origin is at the feet: the circle's centre sits at y -3 with radius 5, so it covers
  // y -8 to 2.
  set_circle_shape(BODY_RADIUS, {0.0f, -BODY_LIFT});
  set_collision_layer(layer_bit(BODY_LAYER));
  set_collision_mask(layer_bit(1));
  character = make_child<LayeredCharacter>(services, "Character");
  bubble = make_child<EmoteBubble>(services, "Bubble");
  bubble->set_position(BUBBLE_AT);
  thought = make_child<ThoughtBubble>(services, "Thought");
  thought->set_position(THOUGHT_AT);
}

PlayerCharacter::~PlayerCharacter() = default;

void PlayerCharacter::on_ready() {
  dress();
  if (_s.world)
    _s.world->members_changed.connect(_links, [this] {
      // Dresses again only for a look in the world's own record; without the test, a record
      // lacking one would bring back the interface's fallback look.
      if (jget(_s.world->me(), "appearance").is_object()) dress();
    });
}

void PlayerCharacter::dress() {
  const Json look = appearance();
  if (look.is_object()) character->set_appearance(look);
}

AreaView* PlayerCharacter::area() const { return _area.get(); }

Interactable* PlayerCharacter::path_target() const { return _path_target.get(); }

double PlayerCharacter::run_clock() const { return tree() ? tree()->run_time() : 0.0; }

// A lock can only be extended: with one running until 12.0, asking for 1 s at 10.0 keeps 12.0, so
// a short gesture cannot cut longer work short.
void PlayerCharacter::lock_for(double seconds) { _lock_until = std::max(_lock_until, run_clock() + seconds); }

double PlayerCharacter::tiredness() const {
  return _s.data ? GameRules::energy_speed(*_s.data, _s.ui().energy()) : 1.0;
}

Json PlayerCharacter::appearance() const {
  if (_s.world) {
    const Json& mine = jget(_s.world->me(), "appearance");
    if (mine.is_object()) return mine;
  }
  const Json character = _s.ui().character();
  const Json& theirs = jget(character, "appearance");
  return theirs.is_object() ? theirs : Json();
}

void PlayerCharacter::drop_path() {
  _path.clear();
  _path_target.reset();
}

void PlayerCharacter::play(const std::string& anim) {
  if (anim == _anim && facing == _shown_facing) return;
  _anim = anim;
  _shown_facing = facing;
  character->play(anim, facing);
}

// The larger axis wins and a tie goes to the vertical one, so an offset of (5, -5) gives "up". A
// zero offset gives "up" as well.
void PlayerCharacter::turn_toward(Vec2 point) {
  const Vec2 d = point - position();
  if (std::fabs(d.x) > std::fabs(d.y)) {
    facing = d.x > 0 ? "right" : "left";
  } else {
    facing = d.y > 0 ? "down" : "up";
  }
}

void PlayerCharacter::enter_area(AreaView* a, Vec2 pos) {
  _area = a;
  set_position(pos);
  set_velocity({});
  drop_path();
  // Ends the rest without stepping beside the piece. It does not enable the body again, hence the
  // call after it.
  end_rest_in_place();
  set_disabled(false);
  // The animal shows again where its record puts it.
  if (!carrying_animal.empty()) drop_animal();
  play("idle");
  _stuck_strikes = 0;
  // A spawn point inside solid cells is corrected once the frame's changes are in.
  Ref<AreaView> entered(a);
  call_deferred([this, entered] {
    // Skipped when yet another area was entered before this runs, since that entry defers its own
    // check.
    if (entered && _area == entered.get()) unstick(true);
  });
}

void PlayerCharacter::physics_process(double delta) {
  AreaView* a = _area.get();
  if (!a) return;
  UiLink& ui = _s.ui();

  Vec2 input;
  if (Input* in = tree() ? tree()->input() : nullptr)
    input = in->get_vector("move_left", "move_right", "move_up", "move_down");
  if (joystick_vector.length() > 0.15f) input = joystick_vector;
  const bool injured = ui.injured();
  // Blocked input does not stop a tapped walk: the path goes on while a modal is open, and of
  // these three only an injury drops it.
  if (ui.modal_open() || ui.typing() || injured) input = {};
  if (injured) drop_path();

  if (input.length() > 0.1f) {
    drop_path();
    stop_resting();
    // A push over 0.1 ends a path or a rest, but the hand is let go only above 0.6; between the
    // two the player steers and the hand stays held.
    if (hand_follow && input.length() > 0.6f) ui.release_hands();
  }

  if (!_resting.empty()) {
    set_velocity({});
    if (_resting == "sleep") apply_bed_pose();
    facing = "down";
    play(_resting);
    if (_s.partner) _s.partner->report_position({position().x, position().y}, "down", _resting);
    // Returning here also skips unstick, which could pull the player off the piece, and
    // scan_focus, so the focus stays as it was.
    return;
  }

  if (disabled()) set_disabled(false);

  if (hand_follow && input.length() <= 0.1f && !injured && _s.partner) {
    if (auto sample = _s.partner->buffer.sample(); sample && sample->room == a->key) {
      // The goal is 12 pixels to the right of the partner, with a still zone of 3. At 6 pixels the
      // strength is 0.5, at 3.6 it is raised to 0.4, and at 24 it is cut to 1.2, which
      // limit_length later brings down to 1.
      const Vec2 follow = Vec2{float(sample->pos.x), float(sample->pos.y)} + Vec2{12.0f, 0.0f};
      const Vec2 d = follow - position();
      const float dist = d.length();
      if (dist > 3.0f) input = d.normalized() * std::clamp(dist / 12.0f, 0.4f, 1.2f);
    }
  }

  Vec2 dir = input;
  if (input == Vec2{} && !_path.empty()) {
    const Vec2 next = _path.front();
    if (position().distance_to(next) <= 3.0f) {
      _path.erase(_path.begin());
      dir = {};
      if (_path.empty() && _path_target) {
        Ref<Interactable> target = _path_target;
        // Cleared before the use, because the interaction may start a new walk, whose target a
        // later reset would wipe out.
        _path_target.reset();
        use(target.get());
      }
    } else {
      dir = (next - position()).normalized();
    }
  }

  const bool locked = run_clock() < _lock_until;
  // A lock stops the feet but keeps the path for afterwards; the test of locked further down also
  // leaves the gesture's animation in place.
  if (locked) dir = {};

  set_velocity(dir.limit_length(1.0f) * SPEED * float(tiredness()));
  move_and_slide(delta);

  if (!locked) {
    const Vec2 v = velocity();
    if (v.length() > 4.0f) {
      // Sideways must win by a tenth, so near-diagonals show up or down: (50, 48) fails 50 > 52.8
      // and gives "down".
      if (std::fabs(v.x) > 1.1f * std::fabs(v.y)) {
        facing = v.x > 0 ? "right" : "left";
      } else {
        facing = v.y > 0 ? "down" : "up";
      }
      play("walk");
      _step_timer += delta;
      if (_step_timer > STEP_SECONDS) {
        _step_timer = 0.0;
        if (_s.audio) _s.audio->sfx(a->is_indoor() ? "footstep_wood" : "footstep", 0.12, -10.0);
      }
    } else {
      play("idle");
    }
  }

  if (_s.partner) _s.partner->report_position({position().x, position().y}, facing, _anim);

  _stuck_timer -= delta;
  if (_stuck_timer <= 0.0) {
    _stuck_timer = STUCK_SECONDS;
    unstick();
  }
  _scan_timer -= delta;
  if (_scan_timer <= 0.0) {
    _scan_timer = SCAN_SECONDS;
    scan_focus();
  }
}

void PlayerCharacter::walk_to(Vec2 point, Interactable* target) {
  AreaView* a = _area.get();
  if (!a) return;
  stop_resting();
  GridAStar grid(int(a->width()), int(a->height()));
  // The grid is built anew for each walk from what is solid now; changes made during the walk do
  // not alter the path.
  grid.fill_solid([a](Cell c) { return a->is_solid(c); });

  Cell start = AreaView::world_to_tile(position());
  if (grid.in_bounds(start) && grid.is_solid(start)) {
    static constexpr Cell kAround[] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    Cell best = start;
    float best_d = INFINITY;
    for (Cell d : kAround) {
      const Cell n = start + d;
      if (!grid.in_bounds(n) || grid.is_solid(n)) continue;
      const float dist = AreaView::tile_to_world(n).distance_to(position());
      if (dist < best_d) {
        best_d = dist;
        best = n;
      }
    }
    start = best;
  }

  Cell goal = AreaView::world_to_tile(point);
  if (grid.in_bounds(goal) && grid.is_solid(goal)) {
    static constexpr Cell kNear[] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, 1}};
    // best stays on the solid goal when no neighbour is free, and the check before the path search
    // then gives up.
    Cell best = goal;
    double best_d = INFINITY;
    for (Cell d : kNear) {
      const Cell n = goal + d;
      if (!grid.in_bounds(n) || grid.is_solid(n)) continue;
      const double dist = std::hypot(double(n.x - start.x), double(n.y - start.y));
      if (dist < best_d) {
        best_d = dist;
        best = n;
      }
    }
    goal = best;
  }
  if (!grid.in_bounds(start) || !grid.in_bounds(goal) || grid.is_solid(goal)) return;

  const std::vector<Cell> cells = grid.find_path(start, goal, true);
  _path.clear();
  for (Cell c : cells) _path.push_back(AreaView::tile_to_world(c) + kFeet);
  // A plain walk ends exactly at the tap, but only when the tapped cell itself was reached:
  // a point inside a wall or beyond reach would keep the player pushing at the wall.
  if (!target && !cells.empty() && cells.back() == AreaView::world_to_tile(point)) _path.back() = point;
  _path_target = target;
}

void PlayerCharacter::walk_to_interact(Interactable* object) {
  if (!object) return;
  if (!object->can_interact()) {
    _s.ui().info(object->get_prompt(), object->get_icon());
    return;
  }
  if (position().distance_to(object->stand_point()) <= object->reach) {
    use(object);
    return;
  }
  walk_to(object->stand_point(), object);
}

void PlayerCharacter::use(Interactable* object) {
  // Checked again here because the object may have stopped being usable during the walk to it.
  if (!object || !object->can_interact()) return;
  turn_toward(object->global_position());
  object->interact(*this);
}

void PlayerCharacter::interact_nearest() {
  // The order matters: with an animal in the arms the button puts it down whatever is focused, and
  // a resting player eats or gets up before the focus counts.
  if (!carrying_animal.empty()) {
    put_down_animal();
  } else if (_resting == "sit") {
    _s.ui().open("eat");
  } else if (_resting == "sleep") {
    stop_resting();
  } else if (Interactable* f = focused.get()) {
    use(f);
  }
}

void PlayerCharacter::scan_focus() {
  AreaView* a = _area.get();
  if (!a || !tree()) return;
  // Facing right at (100, 100) puts the probe at (108, 98), so an object ahead beats one equally
  // far behind.
  const Vec2 probe = position() + probe_offset(facing);
  Interactable* best = nullptr;
  float best_d = INFINITY;
  for (Node* n : tree()->nodes_in_group(Interactable::GROUP)) {
    auto* it = dynamic_cast<Interactable*>(n);
    if (!it || !it->is_visible_in_tree() || !a->is_ancestor_of(it) || !it->shows_prompt()) continue;
    const float d = it->stand_point().distance_to(probe);
    if (d < it->reach && d < best_d) {
      best_d = d;
      best = it;
    }
  }
  if (best == focused.get()) return;
  if (Interactable* old = focused.get()) old->set_focused(false);
  focused = best;
  if (best) best->set_focused(true);
  _s.ui().set_context(best);
}

bool PlayerCharacter::unstick(bool immediate) {
  AreaView* a = _area.get();
  if (!a || !is_inside_tree()) return false;
  if (!a->is_boxed_in(position(), BODY_RADIUS)) {
    _stuck_strikes = 0;
    return false;
  }
  ++_stuck_strikes;
  // The periodic checks come 0.5 s apart and a free one resets the count, so a brief squeeze moves
  // nobody; enter_area asks for the move at once.
  if (!immediate && _stuck_strikes < 2) return false;
  _stuck_strikes = 0;
  drop_path();
  const Vec2 p = a->rescue_point(position());
  set_position(p);
  set_velocity({});
  Fx::dust(_s, Ref<Node>(a->entities), p);
  return true;
}

}  // namespace tw
