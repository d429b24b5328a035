/*
 * Provides the defaults that concrete objects override, and handles focus and touch for them.
 * Focus tints a target and emits a signal; a touch doesn't use the object directly but sends the
 * player walking to it.
 */
#include "world/interactable.hpp"

#include "characters/player_character.hpp"
#include "engine/scene/scene_tree.hpp"

namespace tw {

namespace {
// Multiplied into the sprite's colours, so values above 1 brighten it.
constexpr Color kFocusTint{1.15f, 1.12f, 1.0f, 1.0f};
}  // namespace

Interactable::Interactable(std::string name) : Area(std::move(name)) {
  set_collision_layer(layer_bit(PICK_LAYER));
  // With no mask and no monitoring the object detects nothing itself; it can only be picked.
  set_collision_mask(0);
  set_monitoring(false);
  set_input_pickable(true);
  add_to_group(GROUP);
}

void Interactable::setup_shape(Vec2 size, Vec2 offset) { set_rect_shape(size, offset); }

Vec2 Interactable::stand_point() const { return global_position(); }

std::string Interactable::get_prompt() const { return "Interact"; }

std::string Interactable::get_icon() const { return "hand"; }

bool Interactable::can_interact() const { return true; }

bool Interactable::shows_prompt() const { return can_interact(); }

void Interactable::interact(PlayerCharacter& player) { (void)player; }

void Interactable::set_focused(bool on) {
  // Repeated calls with the same value stop here, so `focus_changed` fires only on a real change.
  if (on == _focused) return;
  _focused = on;
  if (CanvasItem* t = highlight_target.get()) t->set_modulate(on ? kFocusTint : Color::white());
  focus_changed.emit(on);
}

void Interactable::on_input_event(const InputEvent& ev, Vec2 world_point) {
  Area::on_input_event(ev, world_point);
  if (ev.type != InputEvent::Type::TouchDown || ev.repeat || !tree()) return;
  auto* player = dynamic_cast<PlayerCharacter*>(tree()->first_node_in_group(PlayerCharacter::GROUP));
  if (!player) return;
  // Marked only once a player is found; otherwise the touch stays unhandled.
  ev.handled = true;
  player->walk_to_interact(this);
}

}  // namespace tw
