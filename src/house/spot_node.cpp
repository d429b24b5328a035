#include "house/spot_node.hpp"

#include <cmath>
#include <random>

#include "core/game_data.hpp"
#include "core/scheduler.hpp"
#include "core/settings.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/anim/tween.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/sprite.hpp"
#include "networking/net.hpp"
#include "world/area_view.hpp"
#include "world/fx.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {

double random_phase() {
  static std::minstd_rand gen(std::random_device{}());
  return std::uniform_real_distribution<double>(0.0, 10.0)(gen);
}

}  // namespace

SpotNode::SpotNode(GameServices& services) : Interactable("Spot"), _s(services) {}

void SpotNode::setup(const Json& record, AreaView* a) {
  data = record.is_object() ? record : Json::object();
  area = a;
  set_name("Spot_" + id());
  const std::string type = jstr(data, "type");
  const SpotTypeEntry* entry = _s.data ? _s.data->spots.find(type) : nullptr;
  def = entry ? entry->raw : Json::object();
  phase = random_phase();
  const float T = float(AreaView::TILE);
  set_position({float(jint(data, "x")) * T + 8.0f, float(jint(data, "y")) * T + 15.0f});
  _sprite = make_child<Sprite>("Picture");
  if (_s.data)
    _sprite->set_texture(
        EngineTextureSource::handle(_s.data->tex("assets/sprites/spots/" + jstr(def, "sprite", type) + ".png")));
  _sprite->set_position({0.0f, REST_Y});
  highlight_target = Ref<CanvasItem>(_sprite);
  setup_shape({16.0f, 16.0f}, {0.0f, -8.0f});
  reach = REACH;
}

void SpotNode::process(double dt) {
  if (_s.settings && _s.settings->reduced_motion()) return;
  phase += dt;
  if (_sprite && is_forage()) _sprite->set_position({0.0f, REST_Y + float(std::sin(2.0 * phase)) * BOB_PX});
}

std::string SpotNode::get_prompt() const {
  const std::string name = ascii_lower(jstr(def, "name", "mess"));
  return (is_forage() ? "Gather " : "Clean the ") + name;
}

std::string SpotNode::get_icon() const {
  if (is_forage()) return "leaf";
  return tool() == "broom" ? "broom" : "sparkle";
}

void SpotNode::interact(PlayerCharacter&) {
  if (_vanishing) return;
  if (is_forage()) {
    _confirm();
    return;
  }
  const std::string t = tool();
  if (!t.empty() && !(_s.world && _s.world->qty(t) >= 1)) {
    Json code = Json::object();
    code["error"] = "need_" + t;
    _s.ui().warn(_s.net ? _s.net->friendly(code) : code["error"].get<std::string>());
    return;
  }
  // A panel argument is plain data: the game finds the spot again by its room and id.
  Json args = Json::object();
  args["spot"] = id();
  if (const AreaView* a = area.get()) args["room"] = a->key;
  _s.ui().open("clean", args);
}

void SpotNode::_confirm() {
  const AreaView* a = area.get();
  if (!a || !_s.net || !_s.scheduler || _vanishing) return;
  Json payload = Json::object();
  payload["room"] = a->key;
  payload["spot"] = id();
  _s.scheduler->spawn(confirm_task(Ref<SpotNode>(this), &_s, is_forage(), std::move(payload), position()));
}

Task<void> SpotNode::confirm_task(Ref<SpotNode> self, GameServices* s, bool forage, Json payload, Vec2 at) {
  Ref<AreaView> area = self->area;
  const Json answer = co_await s->net->action(forage ? "forage" : "clean", payload);
  if (!jbool(answer, "ok")) co_return;
  const Json& r = jobj(answer, "result");
  AreaView* a = area.get();
  Ref<Node> layer = a ? Ref<Node>(a->entities) : Ref<Node>();
  if (s->audio) s->audio->sfx("sparkle");
  Fx::sparkle(*s, layer, at + Vec2{0.0f, -8.0f});
  if (forage) {
    const Json& gives = jget(r, "gives");
    if (gives.is_object())
      for (auto it = gives.begin(); it != gives.end(); ++it)
        Fx::float_text(*s, layer, at + Vec2{0.0f, -16.0f},
                       fill("+%d %s", {to_int(it.value(), 0), s->data ? s->data->item_name(it.key()) : it.key()}));
    co_return;
  }
  std::string text = fill("+%d coins", {jint(r, "coins", 0)});
  if (jbool(r, "star")) text += "  +1 star";
  Fx::float_text(*s, layer, at + Vec2{0.0f, -16.0f}, text);
  if (jget(r, "coop").is_object()) s->ui().success("Cleaning together! Co-op bonus star.", "heart");
  s->ui().notify_event("clean");
}

void SpotNode::vanish() {
  if (_vanishing) return;
  _vanishing = true;
  remove_from_group(GROUP);
  set_disabled(true);
  auto tw = create_tween();
  tw->tween_property(this, props::modulate_a(), 0.0f, VANISH_SECONDS);
  tw->tween_callback([self = Ref<Node>(this)] {
    if (Node* n = self.get()) n->queue_free();
  });
}

}  // namespace tw
