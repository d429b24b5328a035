#pragma once
// The farm's pen and pond: mirrors the world's pen and pond animals into actors, houses them,
// puts escaped ones outside the gate, lets them roam without a fence, and stages the fox at
// night from the world's last fox report (the visits themselves are the server's).
#include <map>
#include <string>

#include "animals/animal_random.hpp"
#include "core/json.hpp"
#include "core/signal.hpp"
#include "engine/math.hpp"
#include "engine/scene/node.hpp"

namespace tw {

class AnimalNode;
class AreaView;
class FoxVisitor;
struct GameServices;

class AnimalPen : public Node {
 public:
  static constexpr double CHASE_EVERY = 45.0;
  static constexpr double AMBIENT_CHANCE = 0.3;
  static constexpr double REPLAY_CHANCE = 0.8;
  static constexpr double CHASE_DELAY = 2.5;
  static constexpr float POND_INSET = 8.0f;
  static constexpr float PEN_INSET = 6.0f;
  static constexpr int POND_DEPTH = -5;

  explicit AnimalPen(GameServices& services);
  ~AnimalPen() override;

  void setup(AreaView* area);
  void sync();
  // Shows or removes the raid fox, and replays a reported chase once.
  void _update_fox();
  // The dog runs after a fox beside the pen, with that chance of starting.
  void chase(double chance = AMBIENT_CHANCE);

  AreaView* area() const { return _area; }
  Rect2 rect;
  Rect2 pond;
  std::map<std::string, Ref<AnimalNode>> nodes;
  Ref<FoxVisitor> fox;
  Ref<FoxVisitor> chase_fox;
  int64_t last_replayed_day = -1;
  // Seeds every animal the pen makes.
  AnimalRandomPtr rng = std::make_shared<AnimalRandom>();

  AnimalNode* node(const std::string& id) const;
  // "pen", "pond" or "pet".
  std::string habitat(const Json& animal) const;
  static std::string home_key(const Json& animal);
  bool roams(const Json& animal) const;
  Vec2 start_position(const Json& animal, const Rect2& home);
  Vec2 outside_gate() const;
  // Seconds until the next ambient chase roll.
  double chase_timer() const { return _chase_timer; }

 protected:
  void process(double dt) override;

 private:
  void compute_pond();
  void move_pond_animals();
  bool raid_showing() const;
  bool hens() const;
  AnimalNode* dog() const;
  FoxVisitor* add_fox(Vec2 from, Vec2 to);
  Vec2 random_point(const Rect2& r);

  GameServices& _s;
  AreaView* _area = nullptr;
  double _chase_timer = CHASE_EVERY;
  double _chase_delay = -1.0;
  bool _chasing = false;
  Ref<AnimalNode> _chase_dog;
  ConnectionScope _links;
};

}  // namespace tw
