#pragma once
// One animal in the world: livestock in the pen, a pond animal or a pet following the player.
// Its state is the mirror's record judged by the shared care rules; all it does by itself
// (wandering, napping, running after the fox) is local and cosmetic, and a use opens its
// care panel, which sends every care action.
#include <initializer_list>
#include <map>
#include <set>
#include <string>

#include "animals/animal_random.hpp"
#include "core/json.hpp"
#include "core/rules/game_rules.hpp"
#include "engine/math.hpp"
#include "world/interactable.hpp"

namespace tw {

class AnimatedSprite;
class AreaView;
class Label2D;
class PlayerCharacter;
class Sprite;
struct AnimalDefinition;
struct GameServices;

class AnimalNode : public Interactable {
 public:
  static constexpr float WAKE_DISTANCE = 36.0f;
  static constexpr double AWAKE_NEAR_SECONDS = 6.0;
  static constexpr double AWAKE_USED_SECONDS = 10.0;
  static constexpr double THINK_MIN = 1.5;
  static constexpr double THINK_MAX = 4.0;
  static constexpr double SLEEPY_THINK = 1.8;
  static constexpr float PET_FAR = 60.0f;
  static constexpr float PET_RUSH = 1.8f;
  static constexpr float CHASE_RUSH = 1.6f;
  static constexpr float CHASE_CLOSE = 6.0f;
  static constexpr float ARRIVED = 2.0f;
  static constexpr float REACH = 26.0f;
  // The area's bounds less these margins hold every target.
  static constexpr float MARGIN_SIDE = 10.0f;
  static constexpr float MARGIN_TOP = 12.0f;
  static constexpr float MARGIN_BOTTOM = 4.0f;
  static constexpr Color SICK_TINT{0.85f, 0.9f, 0.8f, 1.0f};

  explicit AnimalNode(GameServices& services);
  ~AnimalNode() override;

  // Set by the creator before the node enters the scene (with the position).
  Json data = Json::object();
  AreaView* area = nullptr;
  Rect2 home_rect;  // empty for pets
  bool roam = false;
  bool escaped = false;
  // The pen's record of the home cell the node was placed for.
  std::string home_key;
  // Shared with the creator, so one seed drives a whole scene.
  AnimalRandomPtr rng;
  // A node to run after (the fox, set by the pen's chase).
  Ref<Node2D> chase_target;

  static float speed_of(const std::string& species);
  // Frees the nodes of animals the last sync did not see and forgets them.
  static void free_unseen(std::map<std::string, Ref<AnimalNode>>& nodes, const std::set<std::string>& seen);

  std::string id() const { return jstr(data, "id"); }
  std::string species() const { return jstr(data, "species", "chicken"); }
  std::string personality() const { return jstr(data, "personality", "curious"); }
  bool is_pet() const { return _pet; }
  const AnimalDefinition* definition() const { return _def; }
  float speed() const { return _speed; }
  AnimalStatus status() const;

  // Reads the record again: name tag, badge, sick tint.
  void refresh();
  bool asleep() const;
  // The target point; the pen resets it to the position when it moves the animal.
  Vec2 _target;
  double think_timer() const { return _think; }
  // Picks what to do next (livestock and pond animals, or pets).
  void decide();
  Vec2 roam_target();

  AnimatedSprite* sprite() const { return _sprite; }
  Sprite* badge() const { return _badge; }
  Label2D* tag() const { return _tag; }
  // The badge's icon name ("" when hidden); item icons are prefixed "item:".
  const std::string& badge_icon() const { return _badge_icon; }

  std::string get_prompt() const override;
  std::string get_icon() const override;
  void interact(PlayerCharacter& player) override;

 protected:
  void on_ready() override;
  void process(double dt) override;

 private:
  PlayerCharacter* local_player() const;
  double now() const;
  void play_first(std::initializer_list<const char*> names);
  void decide_livestock();
  void decide_pet();
  Vec2 clamp_to_area(Vec2 p) const;
  Vec2 random_home_point();
  void chase_step(double dt);
  void sound(const std::string& name, double db);

  GameServices& _s;
  const AnimalDefinition* _def = nullptr;
  bool _pet = false;
  float _speed = 9.0f;
  float _frame_w = 16.0f;
  float _frame_h = 16.0f;
  double _think = 0.0;
  mutable double _awake_until = 0.0;
  AnimatedSprite* _sprite = nullptr;
  Sprite* _badge = nullptr;
  Label2D* _tag = nullptr;
  std::string _badge_icon;
  mutable Ref<PlayerCharacter> _player;
  mutable double _player_looked = -1.0;
};

}  // namespace tw
