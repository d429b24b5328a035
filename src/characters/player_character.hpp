#pragma once
// The local player's figure in the loaded area: a round body that slides along solid shapes,
// moved by keys, the on-screen stick, a tap (along a grid path) or the partner's hand; it
// keeps the nearest usable object focused for the Interact button, starts uses, and puts
// itself back on walkable ground when it ends up boxed in.
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/signal.hpp"
#include "engine/physics/physics.hpp"

namespace tw {

class AreaView;
class EmoteBubble;
class Interactable;
class LayeredCharacter;
class ThoughtBubble;
struct GameServices;

class PlayerCharacter : public CharacterBody {
 public:
  static constexpr const char* GROUP = "local_player";
  // Pixels per second at full energy.
  static constexpr float SPEED = 72.0f;
  static constexpr float BODY_RADIUS = 5.0f;
  // The body's centre above the feet.
  static constexpr float BODY_LIFT = 3.0f;
  static constexpr int BODY_LAYER = 3;
  static constexpr double STUCK_SECONDS = 0.5;
  static constexpr double SCAN_SECONDS = 0.1;
  static constexpr double STEP_SECONDS = 0.32;
  static constexpr Vec2 BUBBLE_AT{0.0f, -34.0f};
  static constexpr Vec2 THOUGHT_AT{0.0f, -38.0f};

  explicit PlayerCharacter(GameServices& services);
  ~PlayerCharacter() override;

  // Called by the scene root for every area entered.
  void enter_area(AreaView* area, Vec2 position);
  AreaView* area() const;

  // Walks along a grid path to the point (area pixels); with a target, uses it on arrival.
  void walk_to(Vec2 point, Interactable* target = nullptr);
  // Uses the object at once when it is in reach, else walks to it first.
  void walk_to_interact(Interactable* object);
  // The Interact button and key.
  void interact_nearest();
  // Puts a boxed-in player on walkable ground; true when it moved. Without `immediate` it
  // takes two boxed-in checks in a row.
  bool unstick(bool immediate = false);
  // The speed factor from the player's energy.
  double tiredness() const;

  // The figure, the emote bubble and the chat bubble above it.
  LayeredCharacter* character = nullptr;
  EmoteBubble* bubble = nullptr;
  ThoughtBubble* thought = nullptr;

  std::string facing = "down";
  Ref<Interactable> focused;
  // The partner leads this player by the hand (the HUD sets it).
  bool hand_follow = false;
  // The on-screen stick's last vector (the HUD sets it).
  Vec2 joystick_vector;

  const std::vector<Vec2>& path() const { return _path; }
  Interactable* path_target() const;
  double lock_until() const { return _lock_until; }
  void lock_for(double seconds);
  // The animation the figure shows now.
  const std::string& animation() const { return _anim; }
  // The look record the figure is dressed with (null when none is known).
  Json appearance() const;

 protected:
  void on_ready() override;
  void physics_process(double dt) override;

 private:
  void drop_path();
  void use(Interactable* object);
  void turn_toward(Vec2 point);
  void play(const std::string& anim);
  void dress();
  void scan_focus();
  double run_clock() const;

  GameServices& _s;
  Ref<AreaView> _area;
  std::vector<Vec2> _path;
  Ref<Interactable> _path_target;
  double _lock_until = 0.0;
  double _stuck_timer = 0.0;
  int _stuck_strikes = 0;
  double _scan_timer = 0.0;
  double _step_timer = 0.0;
  std::string _anim = "idle";
  std::string _shown_facing = "down";
  ConnectionScope _links;
};

}  // namespace tw
