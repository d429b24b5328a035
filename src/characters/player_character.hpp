#pragma once
// The local player's figure in the loaded area: a round body that slides along solid shapes,
// moved by keys, the on-screen stick, a tap (along a grid path) or the partner's hand; it
// keeps the nearest usable object focused for the Interact button, starts uses, and puts
// itself back on walkable ground when it ends up boxed in.
#include <string>
#include <vector>

#include "core/defs/common.hpp"
#include "core/json.hpp"
#include "core/signal.hpp"
#include "core/task.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/physics/physics.hpp"

namespace tw {

class AreaView;
class EmoteBubble;
class Interactable;
class LayeredCharacter;
class ThoughtBubble;
class RestPiece;
class Sprite;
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

  // --- carrying, resting, timed work and gestures ---
  static constexpr double TOOL_SECONDS = 0.45;
  static constexpr double TICK_FIRST = 0.1;
  static constexpr double TICK_EVERY = 0.45;
  static constexpr double ABOVE_SECONDS = 1.8;
  static constexpr double CARRY_SECONDS = 1.6;
  static constexpr double ABOVE_FADE_SECONDS = 0.3;
  static constexpr double WAVE_SECONDS = 1.0;
  static constexpr int REST_DEPTH = 2;
  static constexpr int HELD_DEPTH = 20;
  static constexpr int ABOVE_DEPTH = 25;
  static constexpr Vec2 REST_OFFSET{0.0f, -4.0f};
  static constexpr Vec2 HELD_AT{0.0f, -32.0f};
  static constexpr Vec2 ABOVE_AT{0.0f, -30.0f};
  // Where a player stands up when the piece it rested on is gone.
  static constexpr Vec2 STAND_UP_FALLBACK{0.0f, 14.0f};

  // The animal held in the arms ("" for none). Local only until "place_animal" succeeds.
  std::string carrying_animal;
  void carry_animal(const std::string& animal_id);
  // Puts the carried animal down on the cell the player faces.
  void put_down_animal();
  void drop_animal();
  // The cell a put-down goes to: the tile under the player plus the facing step.
  Cell put_down_cell() const;
  // A gained item above the head; the partner sees it too.
  void carry(const std::string& item_id);
  // A picture above the head for a while, then a short fade.
  void show_above(gfx::Texture picture, double seconds = ABOVE_SECONDS);
  // A short tool gesture.
  void play_tool(const std::string& tool);
  // A timed task: the player is held still (longer when tired) and the effect ticks.
  void work(double seconds, const std::string& fx = "");
  // "sit", "sleep" or "".
  const std::string& is_resting() const { return _resting; }
  RestPiece* rest_on() const;
  void rest(const std::string& kind, RestPiece* piece);
  // Gets up next to the piece rested on.
  void stop_resting();
  // Where getting up from the piece puts the player.
  Vec2 free_spot_near(RestPiece* piece);
  void emote(const std::string& name);
  void kiss_pose(Vec2 partner_position, double seconds);
  // The look's turn (a sleeper lies turned with its bed).
  float look_rotation() const { return _look_rotation; }
  Sprite* held_icon() const;

 protected:
  void on_ready() override;
  void physics_process(double dt) override;

 private:
  void drop_path();
  void use(Interactable* object);
  void turn_toward(Vec2 point);
  void play(const std::string& anim);
  void dress();
  void apply_bed_pose();
  // Ends a rest without standing up elsewhere (a change of area).
  void end_rest_in_place();
  void broadcast(const std::string& event, const Json& payload);
  void work_tick(const std::string& fx, Vec2 point, int index, double seconds);
  static Task<void> put_down_task(Ref<PlayerCharacter> self, std::string animal_id, Cell cell);
  static Task<void> rest_task(Ref<PlayerCharacter> self, std::string kind, std::string object_id);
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
  std::string _resting;
  Ref<Node2D> _rest_on;
  float _look_rotation = 0.0f;
  Ref<Sprite> _held;
  bool _putting_down = false;
  ConnectionScope _links;
};

}  // namespace tw
