/*
 * Shows one obstacle record as a picture with a solid box, and lets the player clear it. interact
 * checks the tool, marks the node busy, starts the shakes and spawns clear_task, which waits out
 * the work time before sending the request. clear_task reports the rewards but does not remove the
 * node; vanish does that as a separate step. Both the tasks and the timers hold a Ref, because the
 * node can be freed before they finish.
 */
#include "farming/obstacle_node.hpp"

#include <cmath>

#include "characters/player_character.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/scheduler.hpp"
#include "core/settings.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/anim/easing.hpp"
#include "engine/anim/tween.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine_textures.hpp"
#include "engine/physics/physics.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite.hpp"
#include "networking/net.hpp"
#include "world/area_view.hpp"
#include "world/fx.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {

bool reduced_motion(const GameServices& s) { return s.settings && s.settings->reduced_motion(); }

}  // namespace

// The base class is initialised first, so the name reads the id before record is moved into data;
// the body must use data. An unknown type leaves def an empty object, and later lookups fall back
// to their defaults.
ObstacleNode::ObstacleNode(GameServices& services, Json record, AreaView* area)
    : Interactable("Obstacle_" + jstr(record, "id")), data(std::move(record)), _s(services), _area(area) {
  reach = REACH;
  const ObstacleTypeEntry* type = _s.data ? _s.data->obstacles.find(jstr(data, "type")) : nullptr;
  def = type ? type->raw : Json::object();
  rect = _s.data ? GameRules::obstacle_rect(*_s.data, data) : Rect{jint(data, "x"), jint(data, "y"), 1, 1};
}

std::string ObstacleNode::tool() const {
  const Json& t = jget(def, "tool");
  return t.is_string() ? t.get<std::string>() : "";
}

double ObstacleNode::base_seconds() const {
  const std::string t = tool();
  if (t == "axe") return 1.4;
  if (t == "saw") return 1.6;
  return 0.9;
}

// The node's origin is the bottom-left corner of its footprint: a rect at y 6 with h 2 puts it at
// the top of row 8, and the shapes reach up from there with negative y. The solid box covers the
// footprint, while the interaction shape uses sprite_h, so a tall tree can be picked by its crown
// without blocking the ground behind it.
void ObstacleNode::on_ready() {
  Interactable::on_ready();
  const float T = float(AreaView::TILE);
  set_position({float(rect.x) * T, float(rect.y + rect.h) * T});
  const int64_t sh = jint(def, "sprite_h", rect.h);
  const std::string pic = jstr(def, "sprite", "bush");
  _sprite = make_child<Sprite>("Picture");
  if (_s.data) _sprite->set_texture(EngineTextureSource::handle(_s.data->tex("assets/sprites/structures/" + pic + ".png")));
  // The pivot is the middle of the bottom edge, so shakes and the fall turn about it.
  const Vec2 size = _sprite->frame_size();
  _sprite->set_position({size.x * 0.5f, 0.0f});
  _sprite->anchor_bottom_center();
  highlight_target = Ref<CanvasItem>(_sprite);
  _box = make_child<StaticBody>("Box");
  _box->set_rect_shape({float(rect.w) * T, float(rect.h) * T}, {float(rect.w) * T * 0.5f, -float(rect.h) * T * 0.5f});
  _box->set_collision_layer(layer_bit(1));
  _box->set_collision_mask(0);
  setup_shape({float(rect.w) * T, float(sh) * T}, {float(rect.w) * T * 0.5f, -float(sh) * T * 0.5f});
}

Vec2 ObstacleNode::stand_point() const { return global_position() + Vec2{float(rect.w) * 8.0f, -8.0f}; }

// An empty tool name means bare hands will do. Without a world, a named tool counts as missing.
bool ObstacleNode::missing_tool() const {
  const std::string t = tool();
  return !t.empty() && (!_s.world || _s.world->qty(t) <= 0);
}

std::string ObstacleNode::get_prompt() const {
  const std::string verb = jstr(def, "verb", "Clear it");
  if (!missing_tool()) return verb;
  return fill("%s (needs %s from Hazel's shop)", {verb, ascii_lower(_s.data ? _s.data->item_name(tool()) : tool())});
}

std::string ObstacleNode::get_icon() const {
  const std::string t = tool();
  return t == "axe" || t == "saw" ? "hammer" : "hand";
}

bool ObstacleNode::can_interact() const { return !_busy && is_inside_tree(); }

void ObstacleNode::interact(PlayerCharacter& player) {
  if (_busy) return;
  if (missing_tool()) {
    const std::string t = tool();
    const std::string name = ascii_lower(_s.data ? _s.data->item_name(t) : t);
    _s.ui().info(fill("You'll need %s for that. Hazel's General Store in town sells one.",
                      {(t == "axe" ? "an " : "a ") + name}),
                 "hammer");
    return;
  }
  _busy = true;
  const double base = base_seconds();
  player.work(base, "chop");
  // Tiredness divides, so a lower value means a longer wait: 0.9 s of work at 0.5 takes 1.8 s.
  const double wait = base / player.tiredness();
  shakes = 0;
  if (!reduced_motion(_s) && tree()) {
    // Whole intervals only: a wait of three and a half intervals gives 3 shakes, the first after
    // 0.1 s.
    const int n = int(std::floor(wait / SHAKE_EVERY));
    for (int i = 0; i < n; ++i) {
      auto timer = tree()->create_timer(0.1 + i * SHAKE_EVERY);
      Ref<ObstacleNode> self(this);
      timer->timeout.connect([self] {
        if (ObstacleNode* o = self.get()) o->shake_once();
      });
      ++shakes;
    }
  }
  if (_s.scheduler) _s.scheduler->spawn(clear_task(Ref<ObstacleNode>(this), wait));
}

void ObstacleNode::shake_once() {
  if (!_sprite || reduced_motion(_s)) return;
  // The current position is taken as the resting one, so a shake must end (0.13 s in all) before
  // the next begins, or the picture would creep sideways.
  const Vec2 rest = _sprite->position();
  auto tw = _sprite->create_tween();
  tw->tween_property(_sprite, props::position(), rest + Vec2{1.5f, 0.0f}, 0.05);
  tw->tween_property(_sprite, props::position(), rest, 0.08);
}

Task<void> ObstacleNode::clear_task(Ref<ObstacleNode> self, double wait) {
  GameServices& s = self->_s;
  co_await s.scheduler->wait(wait);
  // If the node went away during the wait, nothing is sent. Past this check self can be used
  // directly up to the next await, after which it has to be tested again.
  if (!self || !s.net) {
    if (ObstacleNode* o = self.get()) o->_busy = false;
    co_return;
  }
  Json payload = Json::object();
  payload["obstacle"] = jstr(self->data, "id");
  const Json answer = co_await s.net->action("clear_obstacle", payload);
  // Released before the answer is examined, so a refused request leaves the obstacle ready for
  // another try.
  if (ObstacleNode* o = self.get()) o->_busy = false;
  if (!jbool(answer, "ok")) co_return;
  const Json& r = jobj(answer, "result");
  if (s.audio) s.audio->sfx("harvest");
  std::string text;
  // Parts are joined by two spaces: three of an item named Wood and 5 coins read "+3 Wood  +5
  // coins".
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "  ") + part; };
  const Json& gives = jget(r, "gives");
  if (gives.is_object())
    for (auto it = gives.begin(); it != gives.end(); ++it)
      add(fill("+%d %s", {it.value().is_number() ? it.value().get<int64_t>() : 0,
                          s.data ? s.data->item_name(it.key()) : it.key()}));
  if (jint(r, "coins") > 0) add(fill("+%d coins", {jint(r, "coins")}));
  if (ObstacleNode* o = self.get(); o && o->_area.get() && !text.empty()) {
    AreaView* a = o->_area.get();
    Fx::float_text(s, Ref<Node>(a->entities), a->entities->to_local(o->stand_point()) + Vec2{0, -18}, text);
  }
  if (jint(r, "plot_bonus") > 0) s.ui().success("The land is free: room for one more plot!", "hoe");
}

// The box and the group membership go at once, so the obstacle stops blocking the way while its
// picture is still fading. With reduced motion, or no picture, the node is freed without any
// animation.
void ObstacleNode::vanish() {
  _busy = true;
  if (_box) _box->set_disabled(true);
  remove_from_group(GROUP);
  if (reduced_motion(_s) || !_sprite) {
    queue_free();
    return;
  }
  if (AreaView* a = _area.get()) Fx::dust(_s, Ref<Node>(a->entities), a->entities->to_local(stand_point()));
  auto tw = create_tween();
  tw->set_parallel(true);
  // Tall pictures tip over by 1.45 radians, about 83 degrees; low ones are squashed flat. Without
  // a sprite_h the obstacle counts as low here, whatever its footprint.
  if (jint(def, "sprite_h", 1) > 1) {
    tw->tween_property(_sprite, props::rotation(), 1.45f, 0.6).set_trans(Trans::Quad).set_ease(Ease::In);
  } else {
    tw->tween_property(_sprite, props::scale(), Vec2{1.2f, 0.2f}, 0.3);
  }
  // A second tween, because these steps must run in turn while the first one is parallel. The fade
  // starts at 0.3 s and ends at 0.8 s, after the 0.6 s fall, and only then is the node freed.
  auto fade = create_tween();
  fade->tween_interval(0.3);
  fade->tween_property(_sprite, props::modulate_a(), 0.0f, 0.5);
  fade->tween_callback([self = Ref<Node>(this)] {
    if (Node* n = self.get()) n->queue_free();
  });
}

}  // namespace tw
