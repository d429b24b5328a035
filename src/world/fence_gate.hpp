#pragma once
// The pen's gate on the farm: it opens and closes for both players through one game action,
// and its look and its collision follow the farm record only.
#include "core/defs/common.hpp"
#include "core/signal.hpp"
#include "core/task.hpp"
#include "world/interactable.hpp"

namespace tw {

class AreaView;
class Sprite;
class StaticBody;
struct GameServices;

class FenceGate : public Interactable {
 public:
  static constexpr double HINT_HOURS = 72.0;
  static constexpr double DOOR_DB = -4.0;

  FenceGate(GameServices& services, AreaView* area, Cell cell);

  AreaView* area() const;
  Cell cell() const { return _cell; }
  bool is_open() const { return _open; }
  Sprite* sprite() const { return _sprite; }
  StaticBody* box() const { return _box; }

  void refresh();

  std::string get_prompt() const override;
  std::string get_icon() const override;
  void interact(PlayerCharacter& player) override;

 protected:
  void on_ready() override;

 private:
  static Task<void> run_toggle(Ref<FenceGate> self, bool open);

  GameServices& _s;
  Ref<AreaView> _area;
  Cell _cell;
  Sprite* _sprite = nullptr;
  StaticBody* _box = nullptr;
  bool _open = false;
  ConnectionScope _links;
};

}  // namespace tw
