// What the player does besides walking: carrying an animal and putting it down, showing a
// gained item, sitting and sleeping, timed work with its effects, emotes and the kiss pose.
#include <algorithm>
#include <cmath>
#include <limits>

#include "characters/player_character.hpp"
#include "characters/emote_bubble.hpp"
#include "characters/layered_character.hpp"
#include "characters/rest_piece.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/anim/tween.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite.hpp"
#include "multiplayer/partner.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"
#include "world/area_view.hpp"
#include "world/fx.hpp"
#include "world/game_services.hpp"
#include "world/interactable.hpp"

namespace tw {

namespace {

Cell facing_step(const std::string& facing) {
  if (facing == "up") return {0, -1};
  if (facing == "left") return {-1, 0};
  if (facing == "right") return {1, 0};
  return {0, 1};
}

Vec2 facing_reach(const std::string& facing) {
  if (facing == "up") return {0.0f, -12.0f};
  if (facing == "left") return {-12.0f, 0.0f};
  if (facing == "right") return {12.0f, 0.0f};
  return {0.0f, 12.0f};
}

// The top 24 bits of the state divided by 2^24 give a fraction in [0, 1), so the result lies in
// [-4, 4); a fraction of 0.75 gives 2. The fixed starting state repeats the same sequence in every
// run.
float jitter4() {
  static uint32_t state = 0x9e3779b9u;
  state = state * 1664525u + 1013904223u;
  return float(state >> 8) / float(1u << 24) * 8.0f - 4.0f;
}

void launch(const GameServices& s, Task<void> task) {
  if (s.scheduler) s.scheduler->spawn(std::move(task));
}

gfx::Texture picture(const GameServices& s, const std::string& path) {
  return s.data ? EngineTextureSource::handle(s.data->tex(path)) : gfx::Texture{};
}

}  // namespace

// ------------------------------------------------------------------ carrying

Sprite* PlayerCharacter::held_icon() const { return _held.get(); }

void PlayerCharacter::carry_animal(const std::string& id) {
  if (!_s.world) return;
  const Json& animal = _s.world->animal(id);
  if (animal.empty()) return;
  carrying_animal = id;
  const std::string species = jstr(animal, "species");
  Sprite* held = _held.get();
  // The sprite is made once and reused: drop_animal only hides it, so a later pick-up just needs a
  // new texture and show().
  if (!held) {
    held = make_child<Sprite>("Held");
    held->set_position(HELD_AT);
    held->set_z_index(HELD_DEPTH);
    _held = held;
  }
  held->set_texture(_s.data ? EngineTextureSource::handle(_s.data->icon("animal_" + species)) : gfx::Texture{});
  held->show();
  if (_s.audio) _s.audio->sfx(species.empty() ? "chicken" : species, 0.1, -6.0);
  const std::string name = jstr(animal, "name");
  _s.ui().hint("carrying",
               fill("Carrying %s: face the pen or some grass and press Interact to put them down.",
                    {name.empty() ? "them" : name}),
               "pickup", 72.0);
  // scan_focus reports only a change of focus, so picking up an animal while the same object stays
  // focused has to refresh the context here.
  _s.ui().set_context(focused.get());
}

// Facing left from tile (5, 5) gives (4, 5). Nothing here tests whether that cell is free;
// put_down_animal sends it as it is.
Cell PlayerCharacter::put_down_cell() const { return AreaView::world_to_tile(position()) + facing_step(facing); }

void PlayerCharacter::put_down_animal() {
  if (carrying_animal.empty() || !_area || !_s.net || _putting_down) return;
  // Stays set until the answer arrives, so pressing Interact again sends no second request. The id
  // and cell go in by value, so walking on does not change them.
  _putting_down = true;
  launch(_s, put_down_task(Ref<PlayerCharacter>(this), carrying_animal, put_down_cell()));
}

Task<void> PlayerCharacter::put_down_task(Ref<PlayerCharacter> self, std::string id, Cell cell) {
  GameServices& s = self->_s;
  // Kept from before the wait: the player may have entered another area by the time the answer
  // comes, and the dust belongs where the animal was put.
  Ref<AreaView> area = self->_area;
  Json payload = Json::object();
  payload["animal"] = id;
  payload["x"] = cell.x;
  payload["y"] = cell.y;
  const Json answer = co_await s.net->action("place_animal", payload);
  // The player can be gone after the wait, so self is tested before any member is touched; s
  // refers to the services, not into the player.
  if (!self) co_return;
  self->_putting_down = false;
  // A refusal keeps the animal in the arms; the gateway has already said why.
  if (!jbool(answer, "ok")) co_return;
  // enter_area may have emptied the arms during the wait, and another animal may have been picked
  // up since; only the one just placed is dropped.
  if (self->carrying_animal == id) self->drop_animal();
  AreaView* a = area.get();
  if (!a) co_return;
  Fx::dust(s, Ref<Node>(a->entities), AreaView::tile_to_world(cell) + Vec2{0.0f, 4.0f});
  const std::string name = s.world ? jstr(s.world->animal(id), "name") : "";
  UiLink& ui = s.ui();
  if (GameRules::in_pen(a->def.raw, cell)) {
    if (s.world && s.world->has_feature("fence")) {
      ui.info(fill("%s is back in the pen.", {name.empty() ? "They" : name}), "heart");
    } else {
      ui.hint("pen_no_fence",
              fill("%s is in the pen, but without a fence they'll wander off again.", {name.empty() ? "They" : name}),
              "heart", 24.0);
    }
  } else {
    ui.hint("put_down", fill("You put %s down. They'll wander around from here.", {name.empty() ? "them" : name}),
            "heart", 24.0);
  }
}

void PlayerCharacter::drop_animal() {
  carrying_animal.clear();
  if (Sprite* held = _held.get()) held->hide();
  _s.ui().set_context(focused.get());
}

void PlayerCharacter::carry(const std::string& item_id) {
  show_above(_s.data ? EngineTextureSource::handle(_s.data->icon(item_id)) : gfx::Texture{}, CARRY_SECONDS);
  Json payload = Json::object();
  payload["i"] = item_id;
  broadcast("carry", payload);
}

// Each call adds its own sprite, which waits, fades and then frees itself, so callers have nothing
// to clean up. Calls that overlap in time draw over one another at the same spot.
void PlayerCharacter::show_above(gfx::Texture pic, double seconds) {
  auto* above = make_child<Sprite>("Above");
  above->set_texture(pic);
  above->set_position(ABOVE_AT);
  above->set_z_index(ABOVE_DEPTH);
  auto tw = above->create_tween();
  tw->tween_interval(std::max(0.0, seconds));
  tw->tween_property(above, props::modulate_a(), 0.0f, ABOVE_FADE_SECONDS);
  tw->tween_callback([r = Ref<Node>(above)] {
    if (Node* n = r.get()) n->queue_free();
  });
}

// ------------------------------------------------------------------ tasks and gestures

void PlayerCharacter::play_tool(const std::string&) {
  // Dividing by the speed factor stretches the gesture for a tired player: 0.45 s at a factor of
  // 0.75 becomes 0.6 s.
  lock_for(TOOL_SECONDS / tiredness());
  play("tool");
}

void PlayerCharacter::work(double seconds, const std::string& fx) {
  // The lock, the tick count and the food picture all use the stretched time: 2 s at a factor of
  // 0.8 becomes 2.5 s, which gives int(2.5 / 0.45) = 5 ticks, at 0.1, 0.55, 1.0, 1.45 and 1.9 s.
  seconds /= tiredness();
  Vec2 point = position() + facing_reach(facing);
  if (Interactable* f = focused.get(); f && parent()) {
    if (auto* layer = dynamic_cast<Node2D*>(parent())) point = layer->to_local(f->global_position());
  }
  // A lock only pauses a path, so without this an unfinished walk would go on when the work ends.
  drop_path();
  turn_toward(point);
  play(fx == "eat" ? "idle" : "tool");
  lock_for(seconds);
  if (fx.empty() || !_area || !tree()) return;
  const int ticks = std::max(1, int(seconds / TICK_EVERY));
  for (int i = 0; i < ticks; ++i) {
    // _links ties the timers to this player, whose pointer the callback captures. The point is
    // captured too, so the effects stay at the spot chosen at the start.
    auto timer = tree()->create_timer(TICK_FIRST + TICK_EVERY * i);
    timer->timeout.connect(_links, [this, fx, point, i, seconds] { work_tick(fx, point, i, seconds); });
  }
}

void PlayerCharacter::work_tick(const std::string& fx, Vec2 point, int index, double seconds) {
  AreaView* a = _area.get();
  if (!a || !a->entities) return;
  Ref<Node> layer(a->entities);
  if (fx == "cook") {
    Fx::sparkle(_s, layer, point + Vec2{jitter4(), -12.0f});
  } else if (fx == "water") {
    Fx::splash(_s, layer, point);
  } else if (fx == "pet") {
    Fx::hearts(_s, layer, point + Vec2{0.0f, -10.0f});
  } else if (fx == "eat") {
    if (index == 0) show_above(picture(_s, "assets/sprites/fx/food_bowl.png"), seconds);
  } else {
    Fx::dust(_s, layer, point + Vec2{jitter4(), 0.0f});
  }
}

void PlayerCharacter::emote(const std::string& name) {
  bubble->show_emote(name);
  if (_s.partner) _s.partner->send_emote(name);
  if (name == "wave") {
    play("wave");
    // Outside a lock physics_process picks walk or idle on every step, which would replace the
    // wave at once.
    lock_for(WAVE_SECONDS);
  }
}

void PlayerCharacter::kiss_pose(Vec2 partner_position, double seconds) {
  drop_path();
  turn_toward(partner_position);
  play("idle");
  lock_for(seconds);
}

// ------------------------------------------------------------------ resting

RestPiece* PlayerCharacter::rest_on() const { return dynamic_cast<RestPiece*>(_rest_on.get()); }

void PlayerCharacter::broadcast(const std::string& event, const Json& payload) {
  if (_s.realtime) _s.realtime->send(event, payload);
}

void PlayerCharacter::rest(const std::string& kind, RestPiece* piece) {
  if (!piece || !piece->rest_node() || (kind != "sit" && kind != "sleep")) return;
  drop_path();
  joystick_vector = {};
  _resting = kind;
  _rest_on = piece->rest_node();
  // The body stops colliding once this physics step is over.
  Ref<PlayerCharacter> self(this);
  call_deferred([self] {
    // _resting is checked again because a rest that ended before this runs must not leave a
    // standing player without collision.
    if (PlayerCharacter* p = self.get(); p && !p->_resting.empty()) p->set_disabled(true);
  });
  set_position(piece->rest_node()->position() + REST_OFFSET);
  set_z_index(REST_DEPTH);
  if (kind == "sleep") apply_bed_pose();
  facing = "down";
  play(kind);
  const std::string object_id = jstr(piece->rest_record(), "id");
  Json payload = Json::object();
  payload["k"] = kind;
  payload["o"] = object_id;
  broadcast("rest", payload);
  _s.ui().notify_event("rest");
  if (_s.net) launch(_s, rest_task(self, kind, object_id));
}

Task<void> PlayerCharacter::rest_task(Ref<PlayerCharacter> self, std::string kind, std::string object_id) {
  GameServices& s = self->_s;
  Json payload = Json::object();
  payload["kind"] = kind;
  const Json answer = co_await s.net->action("rest", payload, true);
  if (!self) co_return;
  // A player who got up while the answer was on its way is no longer offered the rest's
  // button.
  const bool still = self->_resting == kind && jstr(self->rest_on() ? self->rest_on()->rest_record() : Json(), "id") ==
                                                   object_id;
  if (jbool(answer, "ok") && still) s.ui().set_rest_context(kind);
  if (kind != "sleep") co_return;
  self->bubble->show_emote("sleepy");
  Partner* partner = s.partner;
  // Only a partner already known to be asleep on the same object turns this sleep into a shared
  // nap.
  if (!partner || !partner->online || partner->rest_kind != "sleep" || partner->rest_object != object_id) co_return;
  Json nap = Json::object();
  nap["kind"] = "nap";
  const Json done = co_await s.net->action("couple_action", nap, true);
  if (!jbool(done, "ok")) co_return;
  // self is not used after this second wait, so it needs no new test; s.partner is read again, as
  // the pointer taken earlier may be out of date.
  if (s.partner) s.partner->send_coop("couple_done", nap);
  s.ui().couple_moment("nap", jint(jget(done, "result"), "synergy", 0));
}

// physics_process repeats this on every step of a sleep, so the sleeper follows the pose the piece
// gives at that moment.
void PlayerCharacter::apply_bed_pose() {
  RestPiece* piece = rest_on();
  if (!piece) return;
  const RestPiece::Pose pose = piece->sleep_pose(piece->sleeper_side(true));
  set_position(pose.pos);
  _look_rotation = pose.rot;
  if (character) character->set_rotation(_look_rotation);
}

// Leaves position and collision alone; both callers, enter_area and stop_resting, place the player
// and enable the body themselves. With no rest to end it returns early, so an ordinary change of
// area broadcasts no rest event.
void PlayerCharacter::end_rest_in_place() {
  if (_resting.empty()) return;
  _resting.clear();
  _rest_on.reset();
  set_z_index(0);
  _look_rotation = 0.0f;
  if (character) character->set_rotation(0.0f);
  Json payload = Json::object();
  payload["k"] = "";
  payload["o"] = "";
  broadcast("rest", payload);
  _s.ui().set_rest_context("");
}

void PlayerCharacter::stop_resting() {
  if (_resting.empty()) return;
  // Read first, because end_rest_in_place clears _rest_on and the piece could no longer be found
  // through it.
  RestPiece* piece = rest_on();
  const Vec2 spot = free_spot_near(piece);
  end_rest_in_place();
  set_position(spot);
  set_disabled(false);
  play("idle");
}

// Tries the ring of cells around the footprint. A 2 by 1 piece recorded at (4, 6) gives x 3 to 6
// in row 7, then (3, 6) and (6, 6), then x 3 to 6 in row 5: ten cells.
Vec2 PlayerCharacter::free_spot_near(RestPiece* piece) {
  AreaView* a = _area.get();
  if (!a || !piece || !piece->rest_node()) return position() + STAND_UP_FALLBACK;
  const Json& rec = piece->rest_record();
  const int64_t ox = jint(rec, "x"), oy = jint(rec, "y");
  const Vec2i fp = piece->rest_footprint();
  // A zero size counts as one cell; otherwise the ring would include the piece's own cell.
  const int64_t w = std::max<int64_t>(1, fp.x), h = std::max<int64_t>(1, fp.y);
  std::vector<Cell> candidates;
  for (int64_t x = ox - 1; x <= ox + w; ++x) candidates.push_back({x, oy + h});
  for (int64_t y = oy; y < oy + h; ++y) {
    candidates.push_back({ox - 1, y});
    candidates.push_back({ox + w, y});
  }
  for (int64_t x = ox - 1; x <= ox + w; ++x) candidates.push_back({x, oy - 1});

  const Vec2 at = piece->rest_node()->position();
  const CellSet& reachable = a->reachable();
  bool found = false;
  Vec2 best;
  float best_d = std::numeric_limits<float>::infinity();
  for (Cell c : candidates) {
    if (a->is_solid(c) || !reachable.contains(c)) continue;
    const Vec2 p = AreaView::tile_to_world(c) + Vec2{0.0f, 4.0f};
    const float d = p.distance_to(at);
    // The strict comparison keeps the earlier of two equally near cells, so the row below goes
    // before the sides, and the sides before the row above.
    if (d < best_d) {
      best_d = d;
      best = p;
      found = true;
    }
  }
  return found ? best : a->rescue_point(at);
}

}  // namespace tw
