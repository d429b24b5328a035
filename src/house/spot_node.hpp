#pragma once
// One dirt or forage spot of a room: a small picture (a forage spot bobs), the prompt for
// cleaning or gathering, the tool check, and the one game action that cleans or gathers it.
// The spot leaves when the answer's patch takes it out of the room record.
#include <string>

#include "core/json.hpp"
#include "core/task.hpp"
#include "world/interactable.hpp"

namespace tw {

class AreaView;
class Sprite;
struct GameServices;

class SpotNode : public Interactable {
 public:
  static constexpr float REACH = 24.0f;
  static constexpr float REST_Y = -8.0f;
  static constexpr float BOB_PX = 0.4f;
  static constexpr double VANISH_SECONDS = 0.25;

  explicit SpotNode(GameServices& services);

  void setup(const Json& record, AreaView* area);

  Json data = Json::object();  // "id", "type", "x", "y", "t"
  Json def = Json::object();   // the spot type's entry (empty when unknown)
  Ref<AreaView> area;
  double phase = 0.0;

  std::string id() const { return jstr(data, "id"); }
  bool is_forage() const { return jstr(def, "kind", "dirt") == "forage"; }
  std::string tool() const { return jstr(def, "tool"); }
  Sprite* sprite() const { return _sprite; }
  // Fading out after leaving the room record: no longer to be cleaned.
  bool vanishing() const { return _vanishing; }

  // Sends the clean or forage action and shows its rewards.
  void _confirm();
  void vanish();

  std::string get_prompt() const override;
  std::string get_icon() const override;
  void interact(PlayerCharacter& player) override;
  void process(double dt) override;

 private:
  static Task<void> confirm_task(Ref<SpotNode> self, GameServices* s, bool forage, Json payload, Vec2 at);

  GameServices& _s;
  Sprite* _sprite = nullptr;
  bool _vanishing = false;
};

}  // namespace tw
