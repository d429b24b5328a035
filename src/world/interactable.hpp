#pragma once
// The base of every object in the world the player can use: a pick region that blocks
// nothing, a use distance, a prompt and icon for the Interact button, a focus tint and the
// use itself. An object never changes the shared world by itself: a use opens a panel, shows
// a toast or sends one game action.
#include <string>

#include "core/signal.hpp"
#include "engine/physics/physics.hpp"

namespace tw {

class PlayerCharacter;

class Interactable : public Area {
 public:
  static constexpr const char* GROUP = "interactable";
  static constexpr int PICK_LAYER = 2;
  static constexpr float DEFAULT_REACH = 26.0f;

  explicit Interactable(std::string name = "Interactable");

  // The largest distance from the player at which the object can be used.
  float reach = DEFAULT_REACH;
  bool focused() const { return _focused; }
  // Tinted while the object is focused (may be null).
  Ref<CanvasItem> highlight_target;

  // One rectangle of `size` centred at `offset` from the origin as the pick shape.
  virtual void setup_shape(Vec2 size, Vec2 offset = {});
  // Where the player must be to use the object.
  virtual Vec2 stand_point() const;
  virtual std::string get_prompt() const;
  virtual std::string get_icon() const;
  // Whether a use does something now; when not, a use attempt shows the prompt instead.
  virtual bool can_interact() const;
  // Whether the object may take focus at all.
  virtual bool shows_prompt() const;
  virtual void interact(PlayerCharacter& player);
  virtual void set_focused(bool on);

  Signal<bool> focus_changed;

  void on_input_event(const InputEvent& ev, Vec2 world_point) override;

 private:
  bool _focused = false;
};

}  // namespace tw
