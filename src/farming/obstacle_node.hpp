#pragma once
// One old tree, stump, bush or other obstacle of the garden: a picture standing on its
// rectangle, a solid box, and the short timed work that clears it (with the right tool).
#include <string>

#include "core/defs/common.hpp"
#include "core/json.hpp"
#include "core/rules/garden_state.hpp"
#include "core/task.hpp"
#include "world/interactable.hpp"

namespace tw {

class AreaView;
class Sprite;
class StaticBody;
struct GameServices;

class ObstacleNode : public Interactable {
 public:
  static constexpr float REACH = 26.0f;
  static constexpr double SHAKE_EVERY = 0.35;

  ObstacleNode(GameServices& services, Json record, AreaView* area);

  Json data;  // the record it was made with
  Json def;   // its type's entry (empty for an undefined type)
  Rect rect;  // cells

  // The tool needed ("" for none).
  std::string tool() const;
  // The base work time, before the player's tiredness stretches it.
  double base_seconds() const;
  void vanish();
  bool busy() const { return _busy; }

  Vec2 stand_point() const override;
  std::string get_prompt() const override;
  std::string get_icon() const override;
  bool can_interact() const override;
  void interact(PlayerCharacter& player) override;

  Sprite* sprite() const { return _sprite; }
  StaticBody* box() const { return _box; }
  // How many shakes the last use scheduled.
  int shakes = 0;

 protected:
  void on_ready() override;

 private:
  bool missing_tool() const;
  void shake_once();
  static Task<void> clear_task(Ref<ObstacleNode> self, double wait);

  GameServices& _s;
  Ref<AreaView> _area;
  Sprite* _sprite = nullptr;
  StaticBody* _box = nullptr;
  bool _busy = false;
};

}  // namespace tw
