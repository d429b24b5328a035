/*
 * Draws a gate whose state lives in the farm record. A use only requests the opposite state over
 * the net; `refresh`, run when ready and on `farm_changed`, reads the record and updates picture,
 * collision and prompt state together.
 */
#include "world/fence_gate.hpp"

#include "core/game_data.hpp"
#include "core/scheduler.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/sprite.hpp"
#include "networking/net.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"

namespace tw {

FenceGate::FenceGate(GameServices& services, AreaView* area, Cell cell)
    : Interactable("FenceGate"), _s(services), _area(area), _cell(cell) {}

AreaView* FenceGate::area() const { return _area.get(); }

void FenceGate::on_ready() {
  const float t = float(AreaView::TILE);
  // With this origin, the 16 by 16 rectangles centred 8 above it begin exactly at the cell's
  // top-left corner.
  set_position({float(_cell.x) * t + 8.0f, float(_cell.y) * t + 16.0f});
  _sprite = make_child<Sprite>("Picture");
  highlight_target = Ref<CanvasItem>(_sprite);
  setup_shape({16.0f, 16.0f}, {0.0f, -8.0f});
  reach = DEFAULT_REACH;
  _box = make_child<StaticBody>("Box");
  _box->set_rect_shape({16.0f, 16.0f}, {0.0f, -8.0f});
  _box->set_collision_layer(layer_bit(1));
  _box->set_collision_mask(0);
  if (_s.world) _s.world->farm_changed.connect(_links, [this] { refresh(); });
  refresh();
}

void FenceGate::refresh() {
  if (!is_inside_tree()) return;
  // Without a world or a `gate_open` field the gate counts as closed, and so blocks the way.
  _open = _s.world && jbool(_s.world->farm(), "gate_open", false);
  const char* pic = _open ? "assets/sprites/structures/fence_gate_open.png"
                          : "assets/sprites/structures/fence_gate_closed.png";
  _sprite->set_texture(_s.data ? EngineTextureSource::handle(_s.data->tex(pic)) : gfx::Texture{});
  _sprite->anchor_bottom_center();
  _box->set_disabled_deferred(_open);
}

std::string FenceGate::get_prompt() const { return _open ? "Close the gate" : "Open the gate"; }

std::string FenceGate::get_icon() const { return _open ? "lock" : "hand"; }

void FenceGate::interact(PlayerCharacter&) {
  if (!_s.net || !_s.scheduler) return;
  // The request carries a target state, not a flip: two quick uses before the record changes both
  // ask for the same thing.
  _s.scheduler->spawn(run_toggle(Ref<FenceGate>(this), !_open));
}

// After the await only `s` is used, not `self`, because the gate may be freed while the answer is
// on its way. `_open` is left alone here; it changes through `refresh`.
Task<void> FenceGate::run_toggle(Ref<FenceGate> self, bool open) {
  GameServices* s = &self->_s;
  Json payload = Json::object();
  payload["open"] = open;
  const Json answer = co_await s->net->action("gate", std::move(payload));
  if (!jbool(answer, "ok")) co_return;
  if (s->audio) s->audio->sfx("door", 0.05, DOOR_DB);
  if (jbool(jobj(answer, "result"), "open"))
    s->ui().hint("gate_open", "Close the gate behind you, or the animals will wander off and eat the garden!", "paw",
                 HINT_HOURS);
}

}  // namespace tw
